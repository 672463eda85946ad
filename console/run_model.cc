#include "console/run_model.h"

#include <algorithm>

namespace zendrivo::console {

void RunModel::Append(Actions& actions, std::string_view bytes, Effect effect) {
  segments_.push_back(Segment{pending_.size(), pending_.size() + bytes.size(), effect});
  pending_ += bytes;
  actions.write = pending_;
}

bool RunModel::PopOwed() const {
  // A push still in its write may reach the terminal before a fatal signal
  // does.
  return protocol_ == Protocol::kPushing || protocol_ == Protocol::kPushed ||
         protocol_ == Protocol::kKeysUnder;
}

std::string RunModel::RestoreText() const {
  std::string text;
  // A push the output has taken in part is completed, so that the pop
  // finds it: a pop of a level never pushed would pop the shell's.
  if (!segments_.empty() && segments_.front().effect == Effect::kPush && segments_.front().begun) {
    text = pending_.substr(0, segments_.front().end);
  }
  // Then the end of an update a frame left begun, so that a frame cut
  // short shows what the rest does.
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

Actions RunModel::Start(bool has_settings, bool recording) {
  Actions actions;
  if (phase_ != Phase::kNotStarted) return actions;
  phase_ = Phase::kRunning;
  has_settings_ = has_settings;
  recording_ = recording;
  actions.take_settings = has_settings;
  Rearm(actions);
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  return actions;
}

Actions RunModel::RepliesComeBack() {
  if (protocol_ == Protocol::kNotAsked) protocol_ = Protocol::kQueryDue;
  paced_ = true;
  return {};
}

Actions RunModel::FrameReady(std::string frame, WindowPosition exit, Mending mending) {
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
  if (paced_ && (!keeps_up_ || ++unasked_frames_ >= kProbeFrames)) {
    unasked_frames_ = 0;
    Append(actions, kStatusRequest, Effect::kStatus);
    segments_.back().frame = frame.size();
    segments_.back().rewrite = mending == Mending::kRewrite;
    if (!status_checked_) {
      status_checked_ = true;
      Append(actions, kAttributesRequest, Effect::kStatusCheck);
    }
  }
  return actions;
}

void RunModel::Asked(const Request& request) {
  requests_.push_back(request);
  asked_ = request.end;
}

void RunModel::Settle(const Segment& segment, bool whole, Millis now, Actions& actions,
                      bool& restore_cut) {
  switch (segment.effect) {
    // A mode given back twice does no harm: one byte out counts as given.
    case Effect::kModesSet: break;
    case Effect::kModesReset:
      if (whole) screen_modes_given_ = false;
      restore_cut = restore_cut || !whole;
      break;
    // A sequence cut short is abandoned by the ESC the next write starts
    // with: only a whole one counts.
    case Effect::kQuery:
      if (protocol_ != Protocol::kQuerying) break;
      protocol_ = whole ? Protocol::kQueried : Protocol::kUnsupported;
      if (whole) Asked(Request{Request::Kind::kQuery, now + kReplyWindow, taken_ + segment.end});
      break;
    case Effect::kPush:
      if (protocol_ == Protocol::kPushing) {
        protocol_ = whole ? Protocol::kPushed : Protocol::kSupported;
      }
      if (whole) stack_changed_ = taken_ + segment.end;
      break;
    case Effect::kPushRequest:
      if (whole) Asked(Request{Request::Kind::kPush, now + kReplyWindow, taken_ + segment.end});
      break;
    case Effect::kStatusCheck:
      if (whole) {
        Asked(Request{Request::Kind::kStatusCheck, now + kReplyWindow, taken_ + segment.end});
      }
      break;
    case Effect::kPop:
      if (whole && PopOwed()) protocol_ = Protocol::kSupported;
      if (whole) stack_changed_ = taken_ + segment.end;
      restore_cut = restore_cut || !whole;
      break;
    case Effect::kFrame:
      if (!whole) actions.redraw_in_full = true;
      break;
    case Effect::kStatus:
      if (whole) {
        const Millis crossing{static_cast<Millis::rep>(segment.frame * 1000 / kSlowestLink)};
        Asked(Request{Request::Kind::kStatus, now + kStatusWindow + crossing, taken_ + segment.end,
                      now, segment.frame, segment.rewrite});
      }
      break;
  }
}

bool RunModel::Took(std::size_t count, Millis now, Actions& actions, bool keep_rest) {
  bool restore_cut = false;
  std::vector<Segment> rest;
  for (const Segment& segment : segments_) {
    if (segment.effect == Effect::kModesSet && count > segment.start) screen_modes_given_ = true;
    if (count >= segment.end) {
      Settle(segment, true, now, actions, restore_cut);
    } else if (keep_rest) {
      rest.push_back(Segment{segment.start > count ? segment.start - count : 0,
                             segment.end - count, segment.effect,
                             segment.begun || count > segment.start});
    } else {
      Settle(segment, false, now, actions, restore_cut);
    }
  }
  segments_ = std::move(rest);
  // A terminal that reads again after its output was full reads the
  // requests it held from now on: their windows start again.
  if (!pending_.empty() && count > 0) {
    for (Request& request : requests_) request.deadline = std::max(request.deadline, now + kReplyWindow);
  }
  // An output that does not take a write whole is not keeping up.
  if (keep_rest && count < pending_.size()) keeps_up_ = false;
  if (keep_rest) {
    pending_.erase(0, count);
  } else {
    pending_.clear();
  }
  taken_ += count;
  // What reached the terminal may change what a restore must undo.
  Rearm(actions);
  return restore_cut;
}

void RunModel::DropUnsent(Millis now, Actions& actions) {
  bool restore_cut = false;
  for (const Segment& segment : segments_) Settle(segment, false, now, actions, restore_cut);
  segments_.clear();
  pending_.clear();
}

Actions RunModel::Wrote(std::size_t count, Millis now) {
  Actions actions;
  const bool restoring = hand_back_ && hand_back_->step == HandBack::Step::kRestore;
  const bool restore_cut = Took(count, now, actions, !restoring);
  if (!restoring) return actions;
  // A hand-back's restore the output did not take whole: the terminal is
  // not reading.
  if (restore_cut && !hand_back_->dropped) {
    hand_back_->step = HandBack::Step::kDrop;
    actions.drop_unread_output = true;
    return actions;
  }
  return AfterRestore(now);
}

Actions RunModel::OutputRoom(Millis) {
  Actions actions;
  if (phase_ == Phase::kRunning && !output_closed_) actions.write = pending_;
  return actions;
}

bool RunModel::MayTakeFrame(Millis now) const {
  if (phase_ != Phase::kRunning || output_closed_ || !pending_.empty()) return false;
  const auto held = FrameHeldUntil();
  return !held || now >= *held;
}

std::optional<Millis> RunModel::FrameHeldUntil() const {
  for (const Request& request : requests_) {
    if (request.kind == Request::Kind::kStatus) return request.deadline;
  }
  return std::nullopt;
}

Millis RunModel::ExpectedAnswer(const Request& request) const {
  // Unknown before the first answer: as soon as a terminal that keeps up
  // gives it.
  if (!rate_) return request.sent;
  const double seconds = static_cast<double>(request.frame + kStatusRequest.size()) / *rate_;
  return request.sent + Millis{static_cast<Millis::rep>(seconds * 1000)};
}

Mending RunModel::FrameMending() const {
  // Until an answer tells the rate, as at a terminal that keeps up.
  if (!rate_ || rewrite_bytes_ == 0) return Mending::kRewrite;
  const double seconds = static_cast<double>(rewrite_bytes_) / *rate_;
  return seconds * 1000 <= static_cast<double>(kRewriteWithin.count()) ? Mending::kRewrite
                                                                      : Mending::kChangesOnly;
}

Actions RunModel::WriteFailed(std::size_t count, Millis now) {
  Actions actions;
  Took(count, now, actions, false);
  output_closed_ = true;
  if (hand_back_ && hand_back_->step == HandBack::Step::kRestore) return FinishHandBack();
  return actions;
}

void RunModel::QueryDecided() {
  if (protocol_ == Protocol::kQueried) protocol_ = Protocol::kUnsupported;
  if (protocol_ == Protocol::kFlagsHeard) protocol_ = Protocol::kSupported;
}

void RunModel::Forgive(Millis now) {
  // While the output holds what it has not taken, the terminal is not
  // reading: its requests may still be unread, and their windows wait.
  if (!pending_.empty()) return;
  bool query_given_up = false;
  for (auto request = requests_.begin(); request != requests_.end();) {
    if (now < request->deadline) {
      ++request;
      continue;
    }
    query_given_up = query_given_up || request->kind == Request::Kind::kQuery;
    given_up_.push_back(*request);
    request = requests_.erase(request);
  }
  if (!query_given_up) return;
  QueryDecided();
  // A terminal that does not answer the query would hold every frame for
  // the status window: its output is paced by what the kernel takes alone.
  paced_ = false;
  std::erase_if(requests_, [](const Request& r) { return r.kind == Request::Kind::kStatus; });
}

bool RunModel::MayPush() const {
  return phase_ == Phase::kRunning && !output_closed_ && protocol_ == Protocol::kSupported;
}

Actions RunModel::Waiting(Millis now) {
  Forgive(now);
  // The input has just been read: an answer to a request given up on that
  // was not in it is late, and taken for none.
  given_up_.clear();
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
  if (!pending_.empty()) hand_back.full_until = now + kFullOutputPatience;
  hand_back_ = hand_back;
  // On a terminal the restore goes out ahead of what waits: the frame it
  // cuts is drawn in full after a continue. A recording keeps it whole.
  Actions unsent;
  if (!recording_) DropUnsent(now, unsent);
  Actions actions = output_closed_ ? FinishHandBack()
                    : write_restore ? WriteRestore()
                                    : AfterRestore(now);
  actions.redraw_in_full = actions.redraw_in_full || unsent.redraw_in_full;
  return actions;
}

Actions RunModel::WriteRestore() {
  HandBack& hand_back = *hand_back_;
  hand_back.step = HandBack::Step::kRestore;
  Actions actions;
  // Led by what waits, in a recording.
  actions.write = pending_ + RestoreText();
  // The rewrite into an emptied output has the budget's rest.
  actions.write_until =
      hand_back.dropped ? hand_back.deadline : hand_back.deadline - hand_back.reserve;
  if (!hand_back.dropped && hand_back.full_until) {
    actions.write_until = std::min(*actions.write_until, *hand_back.full_until);
  }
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
  // A request given up on that the terminal has not answered may still be
  // read by it, behind a queue it has not read: what it has not read is
  // dropped, so that it answers nothing to the shell.
  if (!hand_back.dropped && !hand_back.read_away && requests_.empty() && asked_ > known_read_) {
    hand_back.step = HandBack::Step::kDrop;
    Actions actions;
    actions.drop_unread_output = true;
    return actions;
  }
  // Read before the settings go back: a reply read then would be echoed.
  if (hand_back.read_away || requests_.empty()) return FinishHandBack();
  hand_back.step = HandBack::Step::kReadAway;
  hand_back.read_away = true;
  Millis last = now;
  for (const Request& request : requests_) {
    if (request.kind != Request::Kind::kStatus) {
      last = std::max(last, request.deadline);
    } else if (ExpectedAnswer(request) <= now + kStatusGrace) {
      last = std::max(last, std::min(request.deadline, now + kStatusGrace));
    }
  }
  hand_back.read_until = std::max(now, std::min(last, hand_back.deadline - hand_back.reserve));
  Actions actions;
  actions.read_away_replies_until = hand_back.read_until;
  return actions;
}

Actions RunModel::RepliesReadAway(Millis now) {
  if (!hand_back_ || hand_back_->step != HandBack::Step::kReadAway) return {};
  // A reply that has not come by the end of a read that ran its course,
  // past its window or not, would come to the shell: the terminal is not
  // reading. A read a signal cut short tells nothing. One that gave up on
  // the last requests due, unanswered, leaves them to be read as before it.
  const bool unanswered = requests_.empty() ? asked_ > known_read_
                                            : now >= hand_back_->read_until;
  if (unanswered && !hand_back_->dropped) {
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
  // A status request the terminal is not known to have read was dropped
  // with the rest: its answer will not come, and it holds no frame (the
  // repaint after a continue is owed at once). Should it come all the
  // same, it answers the request given up on, as a late answer does.
  for (auto request = requests_.begin(); request != requests_.end();) {
    if (request->kind != Request::Kind::kStatus || request->end <= known_read_) {
      ++request;
      continue;
    }
    given_up_.push_back(*request);
    request = requests_.erase(request);
  }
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
  // The answers still unread to requests given up on go with the input.
  if (has_settings_) given_up_.clear();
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
  // One still waiting to go out is not pushed twice.
  const bool push = MayPush();
  if (push) protocol_ = Protocol::kPushing;
  // Armed even for an output that failed: a fatal signal still puts the
  // settings back.
  Rearm(actions);
  if (output_closed_) return actions;
  for (const ScreenMode& mode : kScreenModes) Append(actions, mode.set, Effect::kModesSet);
  if (push) {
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
  given_up_.clear();
  pending_.clear();
  segments_.clear();
  Actions actions;
  actions.disarm = true;
  armed_.clear();
  return actions;
}

void RunModel::Heard(Reply reply, Millis now) {
  Forgive(now);
  // Only in answer to the query, before its attributes close it.
  if (reply == Reply::kSynchronizedOutput) {
    if (!requests_.empty() && requests_.front().kind == Request::Kind::kQuery) {
      synchronized_ = true;
    }
    return;
  }
  // Each answers the oldest request of its kind; one nobody asked for
  // counts for nothing.
  const bool status = reply == Reply::kStatus;
  const auto answered = std::find_if(requests_.begin(), requests_.end(), [status](const Request& r) {
    return (r.kind == Request::Kind::kStatus) == status;
  });
  // A request given up on before the input was read again may have its
  // answer in what is read now: terminals answer in order, so an answer
  // older than the oldest request due is that one's, and answers no
  // later request.
  const auto stale = std::find_if(given_up_.begin(), given_up_.end(), [status](const Request& r) {
    return (r.kind == Request::Kind::kStatus) == status;
  });
  if (reply != Reply::kProtocolFlags && stale != given_up_.end() &&
      (answered == requests_.end() || stale->end < answered->end)) {
    known_read_ = std::max(known_read_, stale->end);
    given_up_.erase(stale);
    return;
  }
  if (answered == requests_.end()) return;
  const Request request = *answered;
  if (reply == Reply::kProtocolFlags) {
    if (request.kind == Request::Kind::kQuery && protocol_ == Protocol::kQueried) {
      protocol_ = Protocol::kFlagsHeard;
    }
    return;
  }
  requests_.erase(answered);
  known_read_ = std::max(known_read_, request.end);
  if (request.kind == Request::Kind::kStatusCheck) {
    // Terminals answer in order: a status request before it still owed
    // will never be answered.
    const bool unanswered = std::any_of(requests_.begin(), requests_.end(), [&](const Request& r) {
      return r.kind == Request::Kind::kStatus && r.end < request.end;
    });
    if (unanswered) {
      paced_ = false;
      std::erase_if(requests_, [](const Request& r) { return r.kind == Request::Kind::kStatus; });
    }
  } else if (status) {
    // The frame's bytes over the time they took to be read: the rate of
    // the whole way to the terminal, its latency included.
    const double seconds = static_cast<double>(std::max(now - request.sent, Millis{1}).count()) / 1000;
    rate_ = static_cast<double>(request.frame + kStatusRequest.size()) / seconds;
    keeps_up_ = now - request.sent <= kKeepsUpWithin;
    if (request.rewrite) rewrite_bytes_ = request.frame;
  } else if (request.kind == Request::Kind::kQuery) {
    QueryDecided();
  } else if (protocol_ == Protocol::kPushed && known_read_ >= stack_changed_) {
    // Only a request sent after the latest push tells that the terminal
    // has read it: an answer to an older one (read late, after a stop)
    // says nothing of the push, and a terminal that has not taken it
    // still sends a bare Esc.
    protocol_ = Protocol::kKeysUnder;
  }
}

std::size_t RunModel::RepliesOwed(Millis now) const {
  const auto due = std::count_if(requests_.begin(), requests_.end(),
                                 [now](const Request& request) { return now < request.deadline; });
  const auto in_write =
      std::count_if(segments_.begin(), segments_.end(), [](const Segment& segment) {
        return segment.effect == Effect::kQuery || segment.effect == Effect::kPushRequest ||
               segment.effect == Effect::kStatus || segment.effect == Effect::kStatusCheck;
      });
  return static_cast<std::size_t>(due + in_write);
}

bool RunModel::RepliesDue(Millis now) const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [now](const Request& request) { return now < request.deadline; });
}

bool RunModel::SplitRepliesDue(Millis now) const {
  return std::any_of(requests_.begin(), requests_.end(), [now](const Request& request) {
    return request.kind != Request::Kind::kStatus && now < request.deadline;
  });
}

}  // namespace zendrivo::console
