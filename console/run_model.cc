#include "console/run_model.h"

#include <algorithm>

namespace zendrivo::console {

void RunModel::Append(Actions& actions, std::string_view bytes, Effect effect) {
  actions.write += bytes;
  segments_.push_back(Segment{actions.write.size() - bytes.size(), actions.write.size(), effect});
}

bool RunModel::PopOwed() const {
  // A push still in its write may reach the terminal before a fatal signal
  // does.
  return protocol_ == Protocol::kPushing || protocol_ == Protocol::kPushed ||
         protocol_ == Protocol::kKeysUnder;
}

std::string RunModel::RestoreText() const {
  std::string text;
  // First, so that a frame's update cut short shows what the rest does.
  if (synchronized_) text += kEndUpdate;
  if (exit_) {
    // Under the picture or the form shown, where the shell goes on.
    text += "\x1b[" + std::to_string(exit_->row) + ";" + std::to_string(exit_->column) + "H";
  }
  text += kResetColours;
  for (auto mode = kScreenModes.rbegin(); mode != kScreenModes.rend(); ++mode) text += mode->reset;
  if (PopOwed()) text += kProtocolPop;
  return text;
}

void RunModel::Rearm(Actions& actions) {
  if (phase_ != Phase::kRunning) return;
  // The text is made again only when what it says may have changed: the
  // exit position, whether updates are synchronized, whether a pop is owed.
  const ArmedFor now{exit_, synchronized_, PopOwed()};
  if (!armed_.empty() && now == armed_for_) return;
  armed_for_ = now;
  std::string text = RestoreText();
  if (text == armed_) return;
  armed_ = text;
  actions.arm = std::move(text);
}

Actions RunModel::Start(bool has_settings) {
  Actions actions;
  if (phase_ != Phase::kNotStarted) return actions;
  phase_ = Phase::kRunning;
  has_settings_ = has_settings;
  actions.take_settings = has_settings;
  Rearm(actions);
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  return actions;
}

Actions RunModel::RepliesComeBack() {
  if (protocol_ == Protocol::kNotAsked) protocol_ = Protocol::kQueryDue;
  return {};
}

Actions RunModel::FrameReady(std::string frame, WindowPosition exit) {
  Actions actions;
  if (phase_ != Phase::kRunning || output_closed_) return actions;
  // No window has more rows or columns: the restore text stays within
  // kLongestRestoreText.
  exit_ = WindowPosition{std::clamp(exit.row, 1, kLargestPosition),
                         std::clamp(exit.column, 1, kLargestPosition)};
  Rearm(actions);
  if (protocol_ == Protocol::kQueryDue) {
    // With the first frame, which paints over anything a terminal that
    // misreads the query might show.
    protocol_ = Protocol::kQuerying;
    Append(actions, kProtocolQuery, Effect::kQuery);
  }
  if (synchronized_) frame = std::string(kBeginUpdate) + frame + std::string(kEndUpdate);
  Append(actions, frame, Effect::kFrame);
  return actions;
}

bool RunModel::Took(std::size_t count, Millis now, Actions& actions) {
  bool restore_cut = false;
  for (const Segment& segment : segments_) {
    const bool whole = count >= segment.end;
    switch (segment.effect) {
      // A mode given back twice does no harm: one byte out counts as given.
      case Effect::kModesSet:
        if (count > segment.start) screen_modes_given_ = true;
        break;
      case Effect::kModesReset:
        if (whole) screen_modes_given_ = false;
        restore_cut = restore_cut || !whole;
        break;
      // A sequence cut short is abandoned by the ESC the next write starts
      // with: only a whole one counts.
      case Effect::kQuery:
        if (protocol_ != Protocol::kQuerying) break;
        protocol_ = whole ? Protocol::kQueried : Protocol::kUnsupported;
        if (whole) requests_.push_back(Request{true, now + kReplyWindow, taken_ + segment.end});
        break;
      case Effect::kPush:
        if (protocol_ == Protocol::kPushing) {
          protocol_ = whole ? Protocol::kPushed : Protocol::kSupported;
        }
        if (whole) stack_changed_ = taken_ + segment.end;
        break;
      case Effect::kPushRequest:
        if (whole) requests_.push_back(Request{false, now + kReplyWindow, taken_ + segment.end});
        break;
      case Effect::kPop:
        if (whole && PopOwed()) protocol_ = Protocol::kSupported;
        if (whole) stack_changed_ = taken_ + segment.end;
        restore_cut = restore_cut || !whole;
        break;
      case Effect::kFrame:
        if (!whole) actions.redraw_in_full = true;
        break;
    }
  }
  segments_.clear();
  taken_ += count;
  // What reached the terminal may change what a restore must undo.
  Rearm(actions);
  return restore_cut;
}

Actions RunModel::Wrote(std::size_t count, Millis now) {
  Actions actions;
  const bool restore_cut = Took(count, now, actions);
  if (!hand_back_ || hand_back_->step != HandBack::Step::kRestore) return actions;
  // A hand-back's restore the output did not take whole: the terminal is
  // not reading.
  if (restore_cut && !hand_back_->dropped) {
    hand_back_->step = HandBack::Step::kDrop;
    actions.drop_unread_output = true;
    return actions;
  }
  return AfterRestore(now);
}

Actions RunModel::WriteFailed(std::size_t count, Millis now) {
  Actions actions;
  Took(count, now, actions);
  output_closed_ = true;
  if (hand_back_ && hand_back_->step == HandBack::Step::kRestore) return FinishHandBack();
  return actions;
}

void RunModel::QueryDecided() {
  if (protocol_ == Protocol::kQueried) protocol_ = Protocol::kUnsupported;
  if (protocol_ == Protocol::kFlagsHeard) protocol_ = Protocol::kSupported;
}

void RunModel::Forgive(Millis now) {
  while (!requests_.empty() && now >= requests_.front().deadline) {
    if (requests_.front().is_query) QueryDecided();
    requests_.pop_front();
  }
}

bool RunModel::MayPush() const {
  return phase_ == Phase::kRunning && !output_closed_ && protocol_ == Protocol::kSupported;
}

Actions RunModel::Waiting(Millis now) {
  Forgive(now);
  Actions actions;
  if (!MayPush()) return actions;
  // The pop is armed before the push is out.
  protocol_ = Protocol::kPushing;
  Rearm(actions);
  Append(actions, kProtocolPush, Effect::kPush);
  Append(actions, kAttributesRequest, Effect::kPushRequest);
  return actions;
}

Actions RunModel::GiveBack(Millis now, HandBackBudget budget, bool settings_back,
                           bool write_restore) {
  Forgive(now);
  HandBack hand_back;
  hand_back.deadline = now + budget.within;
  hand_back.reserve = budget.rewrite;
  hand_back.settings_back = settings_back;
  // An ending after a stop that dropped the unread output drops nothing
  // more: what the terminal holds now it has read since.
  if (hand_back_) hand_back.dropped = hand_back_->dropped;
  hand_back_ = hand_back;
  if (output_closed_) return FinishHandBack();
  if (write_restore) return WriteRestore();
  return AfterRestore(now);
}

Actions RunModel::WriteRestore() {
  HandBack& hand_back = *hand_back_;
  hand_back.step = HandBack::Step::kRestore;
  Actions actions;
  actions.write = RestoreText();
  // The rewrite into an emptied output has the budget's rest.
  actions.write_until =
      hand_back.dropped ? hand_back.deadline : hand_back.deadline - hand_back.reserve;
  // It ends with the modes' resets and, where pushed, the pop.
  const bool popped = PopOwed();
  const std::size_t pop = popped ? kProtocolPop.size() : 0;
  std::size_t resets = 0;
  for (const ScreenMode& mode : kScreenModes) resets += mode.reset.size();
  const std::size_t end = actions.write.size();
  segments_.push_back(Segment{end - pop - resets, end - pop, Effect::kModesReset});
  if (popped) segments_.push_back(Segment{end - pop, end, Effect::kPop});
  return actions;
}

Actions RunModel::AfterRestore(Millis now) {
  HandBack& hand_back = *hand_back_;
  // Read before the settings go back: a reply read then would be echoed.
  if (hand_back.read_away || requests_.empty()) return FinishHandBack();
  hand_back.step = HandBack::Step::kReadAway;
  hand_back.read_away = true;
  hand_back.read_until =
      std::max(now, std::min(requests_.back().deadline, hand_back.deadline - hand_back.reserve));
  Actions actions;
  actions.read_away_replies_until = hand_back.read_until;
  return actions;
}

Actions RunModel::RepliesReadAway(Millis now) {
  if (!hand_back_ || hand_back_->step != HandBack::Step::kReadAway) return {};
  // A reply that has not come by the end of a read that ran its course,
  // past its window or not, would come to the shell: the terminal is not
  // reading. A read a signal cut short tells nothing.
  if (!requests_.empty() && now >= hand_back_->read_until && !hand_back_->dropped) {
    hand_back_->step = HandBack::Step::kDrop;
    Actions actions;
    actions.drop_unread_output = true;
    return actions;
  }
  return FinishHandBack();
}

Actions RunModel::Dropped(Millis) {
  if (!hand_back_ || hand_back_->step != HandBack::Step::kDrop) return {};
  hand_back_->dropped = true;
  // What was dropped may have held any of the hand-back's restore: it is
  // all written again. It pops too where a push or a pop went out that the
  // terminal is not known to have read: the push may have reached it, the
  // pop not (a pop of an empty stack does no harm; a push left for the
  // shell would). The requests stay due for their windows: a system may
  // keep what it has passed on to the terminal, which then answers them
  // once it reads again, in their order.
  segments_.clear();
  screen_modes_given_ = true;
  if (stack_changed_ > known_read_ && protocol_ == Protocol::kSupported) {
    protocol_ = Protocol::kPushed;
  }
  return WriteRestore();
}

Actions RunModel::DropRefused(Millis now) {
  if (!hand_back_ || hand_back_->step != HandBack::Step::kDrop) return {};
  hand_back_->dropped = true;
  return AfterRestore(now);
}

Actions RunModel::FinishHandBack() {
  HandBack& hand_back = *hand_back_;
  hand_back.step = HandBack::Step::kDone;
  // An ending waits no longer: what has not come is owed no more. An
  // output that failed has gone: nothing will answer.
  if (phase_ == Phase::kEnded || output_closed_) requests_.clear();
  Actions actions;
  actions.discard_input = has_settings_;
  actions.give_back_settings = hand_back.settings_back;
  actions.disarm = true;
  armed_.clear();
  return actions;
}

Actions RunModel::Stop(Millis now) {
  if (phase_ != Phase::kRunning) return {};
  phase_ = Phase::kStopped;
  return GiveBack(now, kStopBudget, has_settings_, true);
}

Actions RunModel::Continue(Millis now) {
  Actions actions;
  // Continued from a stop no handler saw (SIGSTOP): the shell may have
  // changed the settings and the modes all the same, so they are set again.
  if (phase_ != Phase::kStopped && phase_ != Phase::kRunning) return actions;
  phase_ = Phase::kRunning;
  hand_back_.reset();
  Forgive(now);
  actions.take_settings = has_settings_;
  // A pop that did not reach the terminal left the protocol pushed: it is
  // not pushed again.
  if (MayPush()) protocol_ = Protocol::kPushing;
  // Armed even for an output that failed: a fatal signal still puts the
  // settings back.
  Rearm(actions);
  if (output_closed_) return actions;
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  if (protocol_ == Protocol::kPushing) {
    Append(actions, kProtocolPush, Effect::kPush);
    Append(actions, kAttributesRequest, Effect::kPushRequest);
  }
  return actions;
}

Actions RunModel::End(Millis now) {
  switch (phase_) {
    case Phase::kRunning:
      phase_ = Phase::kEnded;
      return GiveBack(now, kEndBudget, has_settings_, true);
    case Phase::kStopped:
      // Only a continued clock comes to its end, before it has taken the
      // terminal again: what the stop's hand-back could not write is tried
      // once more, and replies still due, from a terminal that read its
      // requests late, are read away briefly with the rest of what its
      // input holds (with the shell's settings they may not be readable,
      // but they are discarded all the same): the terminal is the shell's.
      phase_ = Phase::kEnded;
      return GiveBack(now, kStopBudget, false, PopOwed() || screen_modes_given_);
    case Phase::kNotStarted:
    case Phase::kEnded: return {};
  }
  return {};
}

Actions RunModel::Abandon(Millis now) {
  // A write found the output gone: the input's settings still go back, as
  // the keyboard may be another terminal.
  if (output_closed_) return End(now);
  if (phase_ == Phase::kNotStarted || phase_ == Phase::kEnded) return {};
  phase_ = Phase::kEnded;
  output_closed_ = true;
  hand_back_.reset();
  requests_.clear();
  Actions actions;
  actions.disarm = true;
  armed_.clear();
  return actions;
}

void RunModel::Heard(Reply reply, Millis now) {
  Forgive(now);
  if (requests_.empty()) return;  // a reply nobody asked for counts for nothing
  const Request front = requests_.front();
  // Only in answer to the query, before its attributes close it.
  if (reply == Reply::kSynchronizedOutput) {
    if (front.is_query) synchronized_ = true;
    return;
  }
  if (reply == Reply::kProtocolFlags) {
    if (front.is_query && protocol_ == Protocol::kQueried) protocol_ = Protocol::kFlagsHeard;
    return;
  }
  requests_.pop_front();
  known_read_ = std::max(known_read_, front.end);
  if (front.is_query) {
    QueryDecided();
  } else if (protocol_ == Protocol::kPushed) {
    protocol_ = Protocol::kKeysUnder;
  }
}

std::size_t RunModel::RepliesOwed(Millis now) const {
  const auto due = std::count_if(requests_.begin(), requests_.end(),
                                 [now](const Request& request) { return now < request.deadline; });
  const auto in_write =
      std::count_if(segments_.begin(), segments_.end(), [](const Segment& segment) {
        return segment.effect == Effect::kQuery || segment.effect == Effect::kPushRequest;
      });
  return static_cast<std::size_t>(due + in_write);
}

bool RunModel::RepliesDue(Millis now) const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [now](const Request& request) { return now < request.deadline; });
}

}  // namespace zendrivo::console
