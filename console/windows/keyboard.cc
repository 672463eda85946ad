#include "console/windows/keyboard.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "console/terminal_errors.h"
#include "console/windows/key_events.h"

namespace zendrivo::console {

namespace {

// Read ahead of the clock at most this much: an endless input is not
// swallowed whole.
constexpr std::size_t kReadAhead = 16384;
constexpr DWORD kChunk = 4096;

}  // namespace

// The bytes of a redirected input, read on a thread of their own.
struct Keyboard::Redirected {
  std::mutex mutex;
  // The reader waits here for room for a whole chunk, and is woken once,
  // when a poll has made it: a wake is a call to the system, which the
  // clock's key after key would otherwise pay each time.
  std::condition_variable room;
  std::deque<char> bytes;        // guarded by mutex
  bool ended = false;            // guarded by mutex
  // Set while bytes wait or the input has ended (manual reset).
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  void Read(HANDLE input) {
    char chunk[kChunk];
    for (;;) {
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return bytes.size() + kChunk <= kReadAhead; });
      }
      DWORD got = 0;
      const BOOL ok = ReadFile(input, chunk, kChunk, &got, nullptr);
      const std::lock_guard lock(mutex);
      if (!ok || got == 0) {
        // The end of a file or a pipe, or an input that cannot be read.
        ended = true;
        SetEvent(ready);
        return;
      }
      bytes.insert(bytes.end(), chunk, chunk + got);
      SetEvent(ready);
    }
  }
};

Keyboard::Keyboard(HANDLE input) : input_(input) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    ended_ = true;
    return;
  }
  DWORD mode = 0;
  is_console_ = GetConsoleMode(input_, &mode) != 0;
  if (is_console_) return;
  redirected_ = std::make_shared<Redirected>();
  // Detached: a read that never returns must not hold up the end of the
  // program, and the state outlives the keyboard while the thread runs.
  std::thread([state = redirected_, input] { state->Read(input); }).detach();
}

Keyboard::~Keyboard() = default;

std::string Keyboard::PollKey() {
  if (gone_) throw TerminalGone();
  if (ended_) return {};
  if (redirected_) {
    Redirected& state = *redirected_;
    const std::lock_guard lock(state.mutex);
    if (state.bytes.empty()) {
      if (state.ended) ended_ = true;
      return {};
    }
    const char byte = state.bytes.front();
    state.bytes.pop_front();
    if (state.bytes.empty() && !state.ended) ResetEvent(state.ready);
    if (state.bytes.size() + kChunk == kReadAhead) state.room.notify_one();
    return std::string(1, byte);
  }
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      gone_ = true;
      throw TerminalGone();
    }
    if (waiting == 0) return {};
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &read)) {
      gone_ = true;
      throw TerminalGone();
    }
    if (read == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    std::string text =
        KeyTextFor(KeyEvent{key.bKeyDown != 0, key.wVirtualKeyCode, key.wVirtualScanCode,
                            static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
    if (!text.empty()) return text;
  }
}

bool Keyboard::Ended() const { return ended_; }

std::optional<std::chrono::nanoseconds> Keyboard::UntilKeyMayBeReady() const {
  if (redirected_) {
    const std::lock_guard lock(redirected_->mutex);
    if (!redirected_->bytes.empty() || redirected_->ended) return std::chrono::nanoseconds(0);
  }
  return std::nullopt;
}

HANDLE Keyboard::ReadyHandle() const {
  if (ended_ || gone_) return nullptr;
  return redirected_ ? redirected_->ready : input_;
}

}  // namespace zendrivo::console
