// Running the built clock on a pseudo-terminal with its time pinned, and
// checking what it shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "expected_picture.h"
#include "terminal_session.h"

namespace zendrivo::e2e {

// Generous: a state a test waits for comes within a second or two.
inline constexpr std::chrono::milliseconds kDeadline{10'000};

// Runs the clock on a terminal of the given size, its local time (UTC)
// starting at `start`, "yyyy-mm-dd hh:mm:ss.f", and running on at the real
// rate from there.
SessionOptions ClockAt(std::string_view start, int columns = kPictureColumns,
                       int rows = kPictureRows);
// The same with the clock stopped at `time`, "yyyy-mm-dd hh:mm:ss": the
// picture never changes by itself.
SessionOptions ClockStoppedAt(std::string_view time);

// A clock stopped at 12:34:56 on 7 March 2024, and the one picture it shows.
inline constexpr char kStoppedTime[] = "2024-03-07 12:34:56";
const Picture& StoppedPicture();
// The same with the clock read from `timestamp_file` afresh at every
// reading, so that rewriting the file steps the clock: a line such as
// "+3600" or "-86400" sets the clock that many seconds off the real time.
SessionOptions ClockFollowing(const std::string& timestamp_file);

// The clock on the system's own clock, in UTC, without libfaketime.
SessionOptions RealClock();

// The pictures the clock may show during `count` seconds in UTC, from
// `first`, in seconds since the epoch, on.
std::vector<Picture> PicturesFrom(std::int64_t first, int count);

// Everything the program writes to the terminal, collected as it arrives
// on the session's reader thread.
class OutputRecording {
 public:
  // Hooks the recording into `options`, before the session starts.
  explicit OutputRecording(SessionOptions& options);
  // What has arrived so far.
  std::string Bytes() const;
  // Forgets what has arrived so far.
  void Clear();

 private:
  struct Shared {
    std::mutex mutex;
    std::string bytes;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Sets `entry`, "NAME=value", in the environment of `options`, in place of
// any entry of that name.
void SetVariable(SessionOptions& options, const std::string& entry);

// The picture's offsets from the top and the left of the window: centred.
int PictureTop(const ScreenState& screen);
int PictureLeft(const ScreenState& screen);

// The appearance of the 80 x 25 cells where the picture stands.
std::string PictureAppearance(const ScreenState& screen);

// Waits until the screen shows one of `pictures`, centred; on failure tells
// which rows of which layer of the last screen seen differ from the first.
::testing::AssertionResult WaitsForPicture(TerminalSession& session,
                                           const std::vector<Picture>& pictures);
::testing::AssertionResult WaitsForPicture(TerminalSession& session, const Picture& picture);

// Whether the screen shows one of `pictures` now.
::testing::AssertionResult ShowsOneOf(const ScreenState& screen,
                                      const std::vector<Picture>& pictures);

// A rectangle of the window, offsets from its top-left corner.
struct WindowArea {
  int top;
  int left;
  int rows;
  int columns;
};

// Whether every cell of the window outside `area` is blank in the
// terminal's default colours.
::testing::AssertionResult BlankOutside(const ScreenState& screen, const WindowArea& area);
// The same outside the picture.
::testing::AssertionResult BlankAroundPicture(const ScreenState& screen);

// Whether the terminal is back as before the start: same settings, cursor
// shown, colours and attributes reset.
::testing::AssertionResult Restored(const TerminalSession& session);

}  // namespace zendrivo::e2e
