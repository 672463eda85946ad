#include "clock_run.h"

#include <algorithm>
#include <sstream>

namespace zendrivo::e2e {

namespace {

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
  for (std::size_t k = 0; k < std::max(seen_lines.size(), wanted_lines.size()); ++k) {
    const std::string got = k < seen_lines.size() ? seen_lines[k] : "";
    const std::string want = k < wanted_lines.size() ? wanted_lines[k] : "";
    if (want == "characters:" || want == "ink:" || want == "paint:") {
      layer = want.substr(0, want.size() - 1);
      row = 0;
      continue;
    }
    ++row;
    if (got != want) {
      out << layer << ", row " << row << "\n  seen: \"" << got
          << "\"\n  want: \"" << want << "\"\n";
    }
  }
  return out.str();
}

}  // namespace

SessionOptions ClockAt(std::string_view start, int columns, int rows) {
  SessionOptions options;
  options.program = ZENDRIVO_BINARY;
  options.columns = columns;
  options.rows = rows;
  options.environment = {
      "TZ=UTC",
      // Colours as an xterm without a truecolor claim shows them.
      "TERM=xterm-256color",
      "COLORTERM=",
      "LD_PRELOAD=" FAKETIME_LIBRARY,
      "FAKETIME=@" + std::string(start),
      // Only the wall clock is pinned; the Esc timeout runs on real time.
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
  };
  return options;
}

int PictureTop(const ScreenState& screen) { return (screen.rows - kPictureRows) / 2; }
int PictureLeft(const ScreenState& screen) { return (screen.columns - kPictureColumns) / 2; }

std::string PictureAppearance(const ScreenState& screen) {
  return Appearance(screen, PictureTop(screen), PictureLeft(screen));
}

::testing::AssertionResult WaitsForPicture(TerminalSession& session,
                                           const std::vector<Picture>& pictures) {
  std::vector<std::string> wanted;
  for (const Picture& picture : pictures) wanted.push_back(Appearance(picture));
  const auto shown = [&](const ScreenState& screen) {
    const std::string seen = PictureAppearance(screen);
    return std::find(wanted.begin(), wanted.end(), seen) != wanted.end();
  };
  if (session.WaitFor(shown, kDeadline)) return ::testing::AssertionSuccess();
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

::testing::AssertionResult BlankAroundPicture(const ScreenState& screen) {
  const int top = PictureTop(screen);
  const int left = PictureLeft(screen);
  for (int row = 1; row <= screen.rows; ++row) {
    for (int column = 1; column <= screen.columns; ++column) {
      const bool inside = row > top && row <= top + kPictureRows && column > left &&
                          column <= left + kPictureColumns;
      const Cell& cell = screen.at(row, column);
      if (!inside && (cell.text != " " || !(cell.style == Style{}))) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << column << " holds \"" << cell.text
               << "\" on background " << cell.style.background;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Restored(const TerminalSession& session) {
  const termios now = session.Settings();
  if (!SameSettings(now, session.SettingsAtStart())) {
    return ::testing::AssertionFailure() << "terminal settings differ:\n  before: "
                                         << Describe(session.SettingsAtStart())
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

}  // namespace zendrivo::e2e
