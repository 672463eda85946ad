#include "console/posix/keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console/posix/descriptor_wait.h"
#include "console/terminal_errors.h"

namespace zendrivo::console {

namespace {

// Input bytes are taken only while the decoder holds fewer than this, so a
// flood of input costs no memory.
constexpr std::size_t kReadChunk = 256;

}  // namespace

std::chrono::nanoseconds MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Millis ArrivalMillis(std::chrono::nanoseconds instant) {
  return std::chrono::ceil<Millis>(instant);
}

Millis DecisionMillis(std::chrono::nanoseconds instant) {
  return std::chrono::floor<Millis>(instant);
}

Keyboard::Keyboard(int fd) : fd_(fd), is_terminal_(isatty(fd) == 1) {}

std::string Keyboard::PollKey() {
  if (!is_terminal_) {
    if (ended_) return {};
    // Redirected input: one byte a poll, undecoded.
    char byte = 0;
    return ReadAvailable(&byte, 1) == 1 ? std::string(1, byte) : std::string{};
  }
  if (ended_) throw TerminalGone();
  if (decoder_.Buffered() < kReadChunk) {
    FeedDecoder();
    if (ended_) throw TerminalGone();
  }
  if (decoder_.Buffered() == 0) return {};
  return decoder_.Next(DecisionMillis(MonotonicNow())).value_or(std::string{});
}

void Keyboard::FeedDecoder() {
  char buffer[kReadChunk];
  const std::size_t got = ReadAvailable(buffer, sizeof buffer);
  if (got > 0) decoder_.Feed(std::string_view(buffer, got), ArrivalMillis(MonotonicNow()));
}

int Keyboard::WaitDescriptor() const {
  if (ended_ || (is_terminal_ && decoder_.Buffered() >= kReadChunk)) return -1;
  return fd_;
}

void Keyboard::Saw(short revents) {
  if (revents & POLLIN) {
    seen_ = Readiness::kData;
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // A hang-up without data: nothing more can come.
    seen_ = Readiness::kGone;
  } else {
    seen_ = Readiness::kNone;
  }
}

Keyboard::Readiness Keyboard::Look() {
  const Readiness seen = seen_;
  // Good for one poll: input may come at any time after the wait.
  seen_ = Readiness::kUnknown;
  if (seen != Readiness::kUnknown) return seen;
  pollfd entry{fd_, POLLIN, 0};
  for (;;) {
    const int ready = WaitOnDescriptors(&entry, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Readiness::kGone;
    if (ready == 0) return Readiness::kNone;
    if (entry.revents & POLLIN) return Readiness::kData;
    return Readiness::kGone;
  }
}

void Keyboard::ReportRepliesTo(ReplyListener* listener) {
  listener_ = listener;
  decoder_.ReportRepliesTo(listener);
}

void Keyboard::ReadAwayReplies(Millis until, const std::function<bool()>& cut_short) {
  const auto due = [this] {
    return listener_ != nullptr && listener_->RepliesDue(DecisionMillis(MonotonicNow()));
  };
  // Keys are dropped only while a reply is due: otherwise they stay for a
  // clock that continues after a stop.
  while (!ended_ && is_terminal_ && due()) {
    while (due() && decoder_.Next(DecisionMillis(MonotonicNow()))) {
    }
    if (!due()) return;
    const Millis left = until - DecisionMillis(MonotonicNow());
    if (left.count() <= 0) return;
    pollfd entry{fd_, POLLIN, 0};
    const int ready = WaitOnDescriptors(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      Saw(entry.revents);
      FeedDecoder();
    }
    // A background job's read raises SIGTTIN at every try: it cannot read
    // the reply, and the stop (or an ending) must not wait.
    if (cut_short && cut_short()) return;
  }
}

std::size_t Keyboard::ReadAvailable(char* buffer, std::size_t size) {
  switch (Look()) {
    case Readiness::kUnknown:
    case Readiness::kNone: return 0;
    case Readiness::kGone: ended_ = true; return 0;
    case Readiness::kData: break;
  }
  const ssize_t got = read(fd_, buffer, size);
  if (got > 0) return static_cast<std::size_t>(got);
  // A signal came: the loop takes it before the next read. (For a
  // background job the read itself raises SIGTTIN, again at every try.)
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  // The end of the input, or EIO from a terminal that has been hung up.
  ended_ = true;
  return 0;
}

std::optional<std::chrono::nanoseconds> Keyboard::UntilKeyMayBeReady() const {
  if (ended_) return std::chrono::nanoseconds(0);
  const auto deadline = decoder_.Deadline();
  if (deadline) {
    const auto left = std::chrono::nanoseconds(*deadline) - MonotonicNow();
    return left.count() > 0 ? left : std::chrono::nanoseconds(0);
  }
  if (decoder_.KeyReady()) return std::chrono::nanoseconds(0);
  return std::nullopt;
}

}  // namespace zendrivo::console
