#include "console/run_model.h"

#include <algorithm>

namespace zendrivo::console {

void RunModel::Append(Actions& actions, std::string_view bytes, Effect effect) {
  actions.write += bytes;
  segments_.push_back(Segment{actions.write.size() - bytes.size(), actions.write.size(), effect});
}

std::string RunModel::RestoreText() const {
  std::string text;
  if (exit_) {
    // Under the picture, or under the notice, where the shell goes on.
    text += "\x1b[" + std::to_string(exit_->row) + ";" + std::to_string(exit_->column) + "H";
  }
  text += kResetColours;
  for (auto mode = kScreenModes.rbegin(); mode != kScreenModes.rend(); ++mode) text += mode->reset;
  // A push still in its write may reach the terminal before a fatal
  // signal does.
  if (pushed_ || push_in_write_) text += kProtocolPop;
  return text;
}

void RunModel::Rearm(Actions& actions) {
  if (phase_ != Phase::kRunning) return;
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
  actions.take_settings = settings_taken_ = has_settings;
  Rearm(actions);
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  return actions;
}

void RunModel::MayQuery() {
  if (queried_) return;
  queried_ = true;
  query_due_ = true;
}

Actions RunModel::Frame(std::string frame, WindowPosition exit, Millis) {
  Actions actions;
  if (phase_ != Phase::kRunning || writes_closed_) return actions;
  // No window has more rows or columns: the restore text stays within
  // kLongestRestoreText.
  exit_ = WindowPosition{std::clamp(exit.row, 1, kLargestPosition),
                         std::clamp(exit.column, 1, kLargestPosition)};
  Rearm(actions);
  if (query_due_) {
    // With the first frame, which paints over anything a terminal that
    // misreads the query might show.
    query_due_ = false;
    Append(actions, kProtocolQuery, Effect::kQuery);
  }
  Append(actions, frame, Effect::kFrame);
  return actions;
}

Actions RunModel::Wrote(std::size_t count, Millis now) {
  for (const Segment& segment : segments_) {
    const bool whole = count >= segment.end;
    switch (segment.effect) {
      // A mode given back twice does no harm: one byte out counts as given.
      case Effect::kModesSet:
        if (count > segment.start) screen_modes_given_ = true;
        break;
      case Effect::kModesReset:
        if (whole) screen_modes_given_ = false;
        break;
      // A sequence cut short is abandoned by the ESC the next write starts
      // with: only a whole one counts.
      case Effect::kQuery:
        if (whole) {
          flags_heard_ = false;
          requests_.push_back(Request{true, now + kReplyWindow});
        }
        break;
      case Effect::kPush:
        if (whole) pushed_ = true;
        break;
      case Effect::kPushRequest:
        if (whole) requests_.push_back(Request{false, now + kReplyWindow});
        break;
      case Effect::kPop:
        if (whole) {
          pushed_ = false;
          keys_under_protocol_ = false;
        }
        break;
      case Effect::kFrame: frame_cut_ = !whole; break;
    }
  }
  // A hand-back's restore the output did not take whole: the terminal is
  // not reading.
  const bool restore_cut =
      std::any_of(segments_.begin(), segments_.end(), [count](const Segment& segment) {
        return (segment.effect == Effect::kModesReset || segment.effect == Effect::kPop) &&
               count < segment.end;
      });
  segments_.clear();
  push_in_write_ = false;
  Actions actions;
  Rearm(actions);
  if (restore_cut && MayDrop()) actions.drop_unsent_output = true;
  return actions;
}

void RunModel::WriteFailed() {
  writes_closed_ = true;
  segments_.clear();
  push_in_write_ = false;
}

void RunModel::Forgive(Millis now) {
  while (!requests_.empty() && now >= requests_.front().deadline) {
    if (requests_.front().is_query && !supported_) supported_ = flags_heard_;
    requests_.pop_front();
  }
}

bool RunModel::MayPush() const {
  return phase_ == Phase::kRunning && !writes_closed_ && supported_ == true && !pushed_ &&
         !push_in_write_;
}

Actions RunModel::TimePassed(Millis now) {
  Forgive(now);
  Actions actions;
  if (!MayPush()) return actions;
  // The pop is armed before the push is out.
  push_in_write_ = true;
  Rearm(actions);
  Append(actions, kProtocolPush, Effect::kPush);
  Append(actions, kAttributesRequest, Effect::kPushRequest);
  return actions;
}

void RunModel::AppendRestore(Actions& actions) {
  actions.write = RestoreText();
  // It ends with the modes' resets and, where pushed, the pop.
  restore_popped_ = pushed_;
  const std::size_t pop = pushed_ ? kProtocolPop.size() : 0;
  std::size_t resets = 0;
  for (const ScreenMode& mode : kScreenModes) resets += mode.reset.size();
  const std::size_t end = actions.write.size();
  segments_.push_back(Segment{end - pop - resets, end - pop, Effect::kModesReset});
  if (pushed_) segments_.push_back(Segment{end - pop, end, Effect::kPop});
}

bool RunModel::MayDrop() const {
  return (phase_ == Phase::kStopped || phase_ == Phase::kEnded) && !writes_closed_ && !dropped_;
}

Actions RunModel::RepliesAwaited(Millis now) {
  Actions actions;
  // A reply that has not come by the end of a wait that ran its course,
  // past its window or not, would come to the shell: the terminal is not
  // reading. A wait a signal cut short tells nothing.
  const bool waited_out = awaiting_until_ && now >= *awaiting_until_;
  awaiting_until_.reset();
  if (!requests_.empty() && MayDrop() && waited_out) actions.drop_unsent_output = true;
  // An ending waits no longer: what has not come is owed no more.
  if (phase_ == Phase::kEnded) Forgive(Millis::max());
  return actions;
}

Actions RunModel::Dropped(Millis) {
  Actions actions;
  if (!MayDrop()) return actions;
  dropped_ = true;
  // What was dropped may have held any of the hand-back's restore: it is
  // all written again, the pop too if the restore had it (a pop of an empty
  // stack does no harm; a push left for the shell would). The requests stay
  // due for their windows: a system may keep what it has passed on to the
  // terminal, which then answers them once it reads again, in their order.
  segments_.clear();
  screen_modes_given_ = true;
  pushed_ = restore_popped_;
  AppendRestore(actions);
  return actions;
}

Actions RunModel::GiveBack(Millis now, Millis reply_wait) {
  Forgive(now);
  Actions actions;
  if (!writes_closed_) {
    AppendRestore(actions);
    if (!requests_.empty()) {
      actions.await_replies_until = std::min(requests_.back().deadline, now + reply_wait);
      awaiting_until_ = actions.await_replies_until;
    }
  }
  // An output that failed has gone: nothing will answer.
  if (writes_closed_) requests_.clear();
  actions.discard_input = has_settings_;
  actions.give_back_settings = settings_taken_;
  settings_taken_ = false;
  actions.disarm = true;
  armed_.clear();
  return actions;
}

Actions RunModel::Stop(Millis now) {
  if (phase_ != Phase::kRunning) return {};
  Actions actions = GiveBack(now, kStopReplyWait);
  phase_ = Phase::kStopped;
  return actions;
}

Actions RunModel::Continue(Millis now) {
  Actions actions;
  // Continued from a stop no handler saw (SIGSTOP): the shell may have
  // changed the settings and the modes all the same, so they are set again.
  if (phase_ != Phase::kStopped && phase_ != Phase::kRunning) return actions;
  phase_ = Phase::kRunning;
  dropped_ = false;
  Forgive(now);
  actions.take_settings = settings_taken_ = has_settings_;
  // A pop that did not reach the terminal left the protocol pushed: it is
  // not pushed again.
  if (MayPush()) push_in_write_ = true;
  // Armed even for an output that failed: a fatal signal still puts the
  // settings back.
  Rearm(actions);
  if (writes_closed_) return actions;
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  if (push_in_write_) {
    Append(actions, kProtocolPush, Effect::kPush);
    Append(actions, kAttributesRequest, Effect::kPushRequest);
  }
  return actions;
}

Actions RunModel::End(Millis now) {
  switch (phase_) {
    case Phase::kRunning: {
      Actions actions = GiveBack(now, kEndReplyWait);
      phase_ = Phase::kEnded;
      return actions;
    }
    case Phase::kStopped: {
      // What the stop's hand-back could not write is tried once more.
      Actions actions;
      if (!writes_closed_ && (pushed_ || screen_modes_given_)) {
        actions = GiveBack(now, Millis{0});
        actions.await_replies_until.reset();
        awaiting_until_.reset();
      }
      // Replies still due may come now, from a terminal that read its
      // requests late: they are waited for briefly, and go with the rest of
      // what its input holds (with the shell's settings they may not be
      // readable, but they are discarded all the same).
      Forgive(now);
      if (!writes_closed_ && !requests_.empty()) {
        actions.await_replies_until = std::min(requests_.back().deadline, now + kStopReplyWait);
        awaiting_until_ = actions.await_replies_until;
      }
      // Only a continued clock comes to its end: what its terminal holds
      // unread was typed for it, after the continue.
      actions.discard_input = has_settings_;
      phase_ = Phase::kEnded;
      return actions;
    }
    case Phase::kNotStarted:
    case Phase::kEnded:
    case Phase::kAbandoned: return {};
  }
  return {};
}

Actions RunModel::Abandon(Millis now) {
  // A write found the output gone: the input's settings still go back, as
  // the keyboard may be another terminal.
  if (writes_closed_) return End(now);
  if (phase_ == Phase::kNotStarted || phase_ == Phase::kEnded) return {};
  phase_ = Phase::kAbandoned;
  Actions actions;
  actions.disarm = true;
  armed_.clear();
  return actions;
}

void RunModel::Heard(Reply reply, Millis now) {
  Forgive(now);
  if (requests_.empty()) return;  // a reply nobody asked for counts for nothing
  const Request front = requests_.front();
  if (reply == Reply::kProtocolFlags) {
    if (front.is_query) flags_heard_ = true;
    return;
  }
  requests_.pop_front();
  if (front.is_query) {
    if (!supported_) supported_ = flags_heard_;
  } else if (pushed_) {
    keys_under_protocol_ = true;
  }
}

bool RunModel::RepliesDue(Millis now) const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [now](const Request& request) { return now < request.deadline; });
}

}  // namespace zendrivo::console
