/*
 * Builds the options for running the clock under a pinned, moving or real time, and checks the
 * screens that result. The option builders share FakedClock and then add or replace environment
 * entries for their time source; a test starts a TerminalSession from the outcome. The picture
 * checks turn both the screen and the expected Picture into the same layered text through
 * Appearance, so a match is plain string equality and Differences can name the rows that disagree.
 * Window positions are offsets from 0, while screen cells are counted from 1.
 */
#include "clock_run.h"

#include <algorithm>
#include <ctime>
#include <sstream>

namespace zendrivo::e2e {

namespace {

// A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `seen` that differ from `wanted`, each beside the wanted one.
std::string Differences(const std::string& seen, const std::string& wanted) {
  const std::vector<std::string> seen_lines = Lines(seen);
  const std::vector<std::string> wanted_lines = Lines(wanted);
  std::ostringstream out;
  std::string layer;
  std::size_t row = 0;
  // Runs to the longer of the two texts, so a row present on one side only is compared with an
  // empty string instead of being read out of range.
  for (std::size_t k = 0; k < std::max(seen_lines.size(), wanted_lines.size()); ++k) {
    const std::string got = k < seen_lines.size() ? seen_lines[k] : "";
    const std::string want = k < wanted_lines.size() ? wanted_lines[k] : "";
    // Layer labels are recognised in the wanted text. They restart the count, so the line right
    // after "ink:" is reported as "ink, row 1".
    if (want == "characters:" || want == "ink:" || want == "paint:") {
      layer = want.substr(0, want.size() - 1);
      row = 0;
      continue;
    }
    ++row;
    if (got != want) {
      out << layer << ", row " << row << "\n  seen: \"" << got << "\"\n  want: \"" << want
          << "\"\n";
    }
  }
  return out.str();
}

// The clock on a terminal of the given size, in UTC, with libfaketime
// loaded; the caller says which time it gives.
SessionOptions FakedClock(int columns, int rows) {
  SessionOptions options;
  options.program = ZENDRIVO_BINARY;
  options.columns = columns;
  options.rows = rows;
  // Assigns the whole list, so the builders that call this must add their own entries afterwards.
  options.environment = {
      "TZ=UTC",
      // Colours as an xterm without a truecolor claim shows them.
      "TERM=xterm-256color",
      "COLORTERM=",
      "NO_COLOR=",
      "LD_PRELOAD=" FAKETIME_LIBRARY,
      // Only the wall clock is faked; the Esc timeout runs on real time.
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
  };
  return options;
}

}  // namespace

SessionOptions ClockAt(std::string_view start, int columns, int rows) {
  SessionOptions options = FakedClock(columns, rows);
  // With the "@", libfaketime takes the time as a starting point and lets it run on; without it,
  // as in ClockStoppedAt, the time stands still.
  options.environment.push_back("FAKETIME=@" + std::string(start));
  return options;
}

SessionOptions ClockStoppedAt(std::string_view time) {
  SessionOptions options = FakedClock(kPictureColumns, kPictureRows);
  options.environment.push_back("FAKETIME=" + std::string(time));
  return options;
}

const Picture& StoppedPicture() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The time and date must agree with kStoppedTime.
  static const Picture picture = ClockPicture("12:34:56", "07.03.2024");
  return picture;
}

SessionOptions ClockFollowing(const std::string& timestamp_file) {
  SessionOptions options = FakedClock(kPictureColumns, kPictureRows);
  options.environment.push_back("FAKETIME_TIMESTAMP_FILE=" + timestamp_file);
  // Without this, libfaketime keeps what it last read from the file for a while, and a rewritten
  // file would step the clock late.
  options.environment.push_back("FAKETIME_NO_CACHE=1");
  return options;
}

SessionOptions RealClock() {
  SessionOptions options = FakedClock(kPictureColumns, kPictureRows);
  // An empty value preloads nothing. The remaining libfaketime setting then has no reader, while
  // TZ and TERM still apply.
  SetVariable(options, "LD_PRELOAD=");
  return options;
}

// Covers the seconds from `first` up to but not including `first + count`. The list can be longer
// than `count`: 86399 with a count of 2 gives 23:59:59 and 24:00:00 on 01.01.1970, then 00:00:00
// on 02.01.1970. A count of 0 gives an empty list, which WaitsForPicture and ShowsOneOf must not
// be given, as their failure messages use the first picture.
std::vector<Picture> PicturesFrom(std::int64_t first, int count) {
  std::vector<Picture> pictures;
  for (std::int64_t second = first; second < first + count; ++second) {
    const auto when = static_cast<std::time_t>(second);
    std::tm parts{};
    // UTC here matches the TZ=UTC set in FakedClock, whatever the zone of the machine running the
    // tests.
    gmtime_r(&when, &parts);
    char time[16];
    char date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &parts);
    std::strftime(date, sizeof date, "%d.%m.%Y", &parts);
    pictures.push_back(ClockPicture(time, date));
    // Rounded up from the second half of the day's last second.
    if (std::string_view(time) == "23:59:59") pictures.push_back(ClockPicture("24:00:00", date));
  }
  return pictures;
}

void SetVariable(SessionOptions& options, const std::string& entry) {
  // Keeps the "=" in the prefix, so setting "TERM=dumb" removes "TERM=xterm-256color" but would
  // leave an entry such as "TERMINFO=x" alone. The entry must contain "=".
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(options.environment,
                [&](const std::string& existing) { return existing.starts_with(name); });
  options.environment.push_back(entry);
}

// Integer division puts an odd spare row below the picture: 40 rows give (40 - 25) / 2 = 7 above
// and 8 below.
int PictureTop(const ScreenState& screen) { return (screen.rows - kPictureRows) / 2; }
int PictureLeft(const ScreenState& screen) { return (screen.columns - kPictureColumns) / 2; }

std::string PictureAppearance(const ScreenState& screen) {
  return Appearance(screen, PictureTop(screen), PictureLeft(screen));
}

::testing::AssertionResult WaitsForPicture(TerminalSession& session,
                                           const std::vector<Picture>& pictures) {
  std::vector<std::string> wanted;
  // Rendered once up front, since the predicate may be tried on many screens during the wait.
  for (const Picture& picture : pictures) wanted.push_back(Appearance(picture));
  const auto shown = [&](const ScreenState& screen) {
    const std::string seen = PictureAppearance(screen);
    return std::find(wanted.begin(), wanted.end(), seen) != wanted.end();
  };
  if (session.WaitFor(shown, kDeadline)) return ::testing::AssertionSuccess();
  // The screen is fetched again here, after the wait has given up, and is compared with the first
  // wanted picture only.
  return ::testing::AssertionFailure()
         << "the picture never appeared, and the program "
         << (session.Running() ? "still runs" : "has ended") << "; the last screen:\n"
         << Differences(PictureAppearance(session.Screen()), wanted.front());
}

::testing::AssertionResult WaitsForPicture(TerminalSession& session, const Picture& picture) {
  return WaitsForPicture(session, std::vector<Picture>{picture});
}

::testing::AssertionResult ShowsOneOf(const ScreenState& screen,
                                      const std::vector<Picture>& pictures) {
  const std::string seen = PictureAppearance(screen);
  for (const Picture& picture : pictures) {
    if (seen == Appearance(picture)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "not the expected picture:\n"
                                       << Differences(seen, Appearance(pictures.front()));
}

::testing::AssertionResult BlankOutside(const ScreenState& screen, const WindowArea& area) {
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns; ++column) {
      // Offsets count from 0 and cells from 1, hence "greater than" at the near edge: a top of 7
      // with 25 rows covers rows 8 to 32.
      const bool inside = row > area.top && row <= area.top + area.rows && column > area.left &&
                          column <= area.left + area.columns;
      const Cell& cell = screen.at(row, column);
      // The whole style has to be the default, so a space on a coloured background or with an
      // attribute set also fails.
      if (!inside && (cell.text != " " || !(cell.style == Style{}))) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << column << " holds \"" << cell.text
               << "\" on background " << cell.style.background;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BlankAroundPicture(const ScreenState& screen) {
  return BlankOutside(
      screen, WindowArea{PictureTop(screen), PictureLeft(screen), kPictureRows, kPictureColumns});
}

::testing::AssertionResult Restored(const TerminalSession& session) {
  // Meant for after the program has ended, since the clock holds the terminal in raw mode while it
  // runs. The first difference found is the one reported.
  const termios now = session.Settings();
  if (!SameSettings(now, session.SettingsAtStart())) {
    return ::testing::AssertionFailure()
           << "terminal settings differ:\n  before: " << Describe(session.SettingsAtStart())
           << "\n  after:  " << Describe(now);
  }
  const ScreenState screen = session.Screen();
  if (!screen.cursor.visible) return ::testing::AssertionFailure() << "cursor hidden";
  if (!(screen.pen == Style{})) {
    return ::testing::AssertionFailure()
           << "colours or attributes not reset: foreground " << screen.pen.foreground
           << ", background " << screen.pen.background;
  }
  return ::testing::AssertionSuccess();
}

OutputRecording::OutputRecording(SessionOptions& options) {
  // The callback holds its own reference to the shared buffer, so it stays valid even if the
  // recording is destroyed before the session. It runs on the reader thread, hence the lock.
  // Assigning it replaces a callback set earlier.
  options.on_output = [shared = shared_](const OutputChunk& chunk) {
    const std::lock_guard lock(shared->mutex);
    shared->bytes += chunk.bytes;
  };
}

std::string OutputRecording::Bytes() const {
  const std::lock_guard lock(shared_->mutex);
  // The copy is made before the lock is released, so the caller's string is unaffected by later
  // output.
  return shared_->bytes;
}

void OutputRecording::Clear() {
  const std::lock_guard lock(shared_->mutex);
  shared_->bytes.clear();
}

}  // namespace zendrivo::e2e
