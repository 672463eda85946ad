// The release binary in real terminal emulators on a virtual X display:
// the picture as the window shows it, pixel by pixel; what the terminal
// and the shell are left with after Esc; how Esc was taken.
//
// Each case runs a script in the emulator: the probe records the
// terminal's replies, the clock runs (under strace, which shows from
// outside what it wrote, read and waited for), the probe asks again, and
// the window stays open to be looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cell_picture.h"
#include "clock_picture.h"
#include "x_display.h"

namespace zendrivo::emulators {
namespace {

using testing::FindProgram;
using testing::Process;
using testing::RunCommand;
using testing::SaveImage;
using testing::WaitFor;
using testing::XDisplay;

using std::chrono::seconds;

constexpr char kTime[] = "10:28:47";
constexpr char kDate[] = "07.03.2026";
constexpr char kFont[] = "DejaVu Sans Mono";
// The lone Esc's timeout, rounded up to poll's whole milliseconds: the
// longest wait on the keyboard the clock may still have after the Esc key
// has been read, unless it waits for a reply.
constexpr long kEscWaitMs = 51;

struct Emulator {
  std::string name;
  std::string program;  // must be installed
  // The command that runs `script` in a window of 80 x `rows` cells.
  std::function<std::vector<std::string>(int rows, const std::string& script)> command;
  bool keyboard_protocol = false;
  // Answers that it has synchronized output (mode 2026).
  bool synchronized_output = false;
  // Why the emulator cannot show a window of 80 x 25 cells; empty when it can.
  std::string no_full_window = {};
};

std::string Rows(int rows) { return "80x" + std::to_string(rows); }

const std::vector<Emulator>& Emulators() {
  static const std::vector<Emulator> emulators = {
      {"xterm", "xterm",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{"xterm", "-geometry", Rows(rows), "-fa",   kFont,
                                         "-fs",   "11",        "-bg",      "black", "-b",
                                         "0",     "+sb",       "-e",       "sh",    script};
       }},
      {"kitty", "kitty",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{"kitty",
                                         "--config",
                                         "NONE",
                                         "-o",
                                         "initial_window_width=80c",
                                         "-o",
                                         "initial_window_height=" + std::to_string(rows) + "c",
                                         "-o",
                                         "remember_window_size=no",
                                         "-o",
                                         "window_padding_width=0",
                                         "-o",
                                         std::string("font_family=") + kFont,
                                         "-o",
                                         "font_size=18",
                                         "-o",
                                         "placement_strategy=top-left",
                                         "sh",
                                         script};
       },
       true, true},
      {"alacritty", "alacritty",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{"alacritty",
                                         "--config-file",
                                         "/dev/null",
                                         "-o",
                                         "window.dimensions.columns=80",
                                         "-o",
                                         "window.dimensions.lines=" + std::to_string(rows),
                                         "-o",
                                         std::string("font.normal.family=") + kFont,
                                         "-o",
                                         "font.size=11",
                                         "-e",
                                         "sh",
                                         script};
       }},
      {"st", "stterm",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{
             "stterm", "-g", Rows(rows), "-f", std::string(kFont) + ":pixelsize=14",
             "-e",     "sh", script};
       }},
      {"urxvt", "urxvt",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{
             "urxvt", "-geometry", Rows(rows), "-fn", std::string("xft:") + kFont + ":pixelsize=14",
             "-bg",   "black",     "+sb",      "-b",  "0",
             "-e",    "sh",        script};
       }},
      {"xfce4-terminal", "xfce4-terminal",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{"dbus-run-session",
                                         "xfce4-terminal",
                                         "--disable-server",
                                         "--geometry",
                                         Rows(rows),
                                         "--hide-menubar",
                                         "--hide-scrollbar",
                                         "-x",
                                         "sh",
                                         script};
       }},
      {"konsole", "konsole",
       [](int rows, const std::string& script) {
         return std::vector<std::string>{"konsole",
                                         "--nofork",
                                         "--hide-menubar",
                                         "--hide-tabbar",
                                         "-p",
                                         "TerminalColumns=80",
                                         "-p",
                                         "TerminalRows=" + std::to_string(rows),
                                         "-e",
                                         "sh",
                                         script};
       },
       false, false, "its toolbar, which it shows without a window manager, takes a row"},
      {"tmux-in-xterm", "tmux",
       [](int rows, const std::string& script) {
         const std::string directory = script.substr(0, script.rfind('/'));
         const std::string config = directory + "/tmux.conf";
         std::ofstream(config) << "set -g status off\n"
                                  "set -g default-terminal tmux-256color\n"
                                  "set -as terminal-features ',xterm*:RGB'\n";
         return std::vector<std::string>{
             "xterm", "-geometry", Rows(rows),    "-fa",
             kFont,   "-fs",       "11",          "-bg",
             "black", "-b",        "0",           "+sb",
             "-e",    "tmux",      "-S",          directory + "/tmux.socket",
             "-f",    config,      "new-session", "sh " + script};
       }},
  };
  return emulators;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat s {};
  return stat(path.c_str(), &s) == 0;
}

// Control bytes shown as ^[ and the like, for messages.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      out += '^';
      out += static_cast<char>(u + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

// The replies without the cursor position report at their end, which
// tells only where the cursor stood.
std::string WithoutPositionReport(const std::string& replies) {
  const auto at = replies.rfind("\x1b[");
  return at == std::string::npos ? replies : replies.substr(0, at);
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool InCi() { return *Environment("CI") != '\0'; }

// The display, started once for the whole suite.
XDisplay* Display(std::string& why) {
  static std::string reason;
  static std::optional<XDisplay> display = XDisplay::Start(reason);
  why = reason;
  return display ? &*display : nullptr;
}

// What a case asks for.
struct Setting {
  int rows;
  bool true_colour;
};

class EmulatorTest : public ::testing::TestWithParam<Emulator> {
 protected:
  void SetUp() override {
    std::string why;
    display_ = Display(why);
    std::string missing = display_ == nullptr ? why : "";
    if (missing.empty() && FindProgram(GetParam().program).empty()) {
      missing = GetParam().program + " is not installed";
    }
    if (missing.empty() && FindProgram("xdotool").empty()) missing = "xdotool is not installed";
    if (missing.empty() && FindProgram("import").empty()) {
      missing = "import (imagemagick) is not installed";
    }
    if (!missing.empty()) {
      if (InCi()) FAIL() << missing;
      GTEST_SKIP() << "skipped: " << missing;
    }
  }

  // Starts the clock in the emulator and waits for its picture.
  void Start(const std::string& case_name, Setting run) {
    case_ = case_name;
    run_ = run;
    directory_ = std::string(ZENDRIVO_EMULATOR_OUTPUT) + "/" + GetParam().name + "/" + case_name;
    RunCommand({"rm", "-rf", directory_}, {});
    RunCommand({"mkdir", "-p", directory_}, {});
    const std::string script = directory_ + "/run.sh";
    std::ofstream(script)
        << "cd '" << directory_ << "' || exit 1\n"
        << "export LC_ALL=C.UTF-8 TERM=xterm-256color\n"
        << (run.true_colour ? "export COLORTERM=truecolor\n" : "unset COLORTERM\n") << "'"
        << ZENDRIVO_PROBE << "' before.replies\n"
        << "strace -o trace.txt -s 4096 -e trace=read,write,poll,ppoll,select,pselect6"
        << " -E LD_PRELOAD=" << FAKETIME_LIBRARY << " -E 'FAKETIME=2026-03-07 " << kTime << "'"
        << " -E FAKETIME_DONT_FAKE_MONOTONIC=1 '" << ZENDRIVO_BINARY << "'\n"
        << "echo $? >status\n"
        << "'" << ZENDRIVO_PROBE << "' after.replies\n"
        << "echo done >after.done\n"
        << "exec sleep 3600\n";
    // Glyphs drawn without anti-aliasing, wherever the emulator asks
    // fontconfig, so that text shows its exact ink.
    const std::string fonts = directory_ + "/fonts.conf";
    std::ofstream(fonts) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";
    emulator_.emplace(GetParam().command(run.rows, script),
                      std::vector<std::string>{display_->Variable(), "LC_ALL=C.UTF-8",
                                               "NO_AT_BRIDGE=1", "FONTCONFIG_FILE=" + fonts});
    expected_ = FittedPicture(testing::ClockPicture(kTime, kDate), run.rows);
  }

  void TearDown() override {
    emulator_.reset();
    if (GetParam().name == "tmux-in-xterm" && !directory_.empty()) {
      RunCommand({"tmux", "-S", directory_ + "/tmux.socket", "kill-server"}, {});
    }
  }

  const Palette& Colours() const { return run_.true_colour ? kTrueColours : kPaletteColours; }

  // Waits for the expected picture, the cell at (skip_row, skip_column)
  // left out; on failure keeps the last screenshot and says why.
  ::testing::AssertionResult ShowsPicture(const std::string& stage, int skip_row = 0,
                                          int skip_column = 0) {
    std::string why = "no screenshot";
    Image last;
    const bool shown = WaitFor(
        [&] {
          last = display_->Screenshot();
          const auto grid = FindGrid(last, Colours(), run_.rows, why);
          if (!grid) return false;
          grid_ = *grid;
          const auto differences =
              CompareCells(last, *grid, expected_, Colours(), skip_row, skip_column);
          why.clear();
          for (const std::string& d : differences) why += "\n  " + d;
          return differences.empty();
        },
        std::chrono::seconds(60));
    if (shown) return ::testing::AssertionSuccess();
    const std::string shot = std::string(ZENDRIVO_EMULATOR_OUTPUT) + "/" + GetParam().name + "-" +
                             case_ + "-" + stage + ".ppm";
    SaveImage(last, shot);
    return ::testing::AssertionFailure() << GetParam().name << ", " << case_ << ", " << stage
                                         << ": " << why << "\n  screenshot: " << shot;
  }

  // Waits until the cursor shows on the frame block at (row, column), from
  // 1: some of the cell's pixels are not the block's red, as many as a
  // bar cursor's at least. Terminals that paint the cursor in the cell's
  // own colours show it only where a block's unseen ink differs from its
  // colour. A blinking cursor shows within the deadline.
  ::testing::AssertionResult CursorShows(const std::string& stage, int row, int column) {
    Image last;
    int seen = 0;
    const bool shown = WaitFor(
        [&] {
          last = display_->Screenshot();
          seen = 0;
          for (int dy = 0; dy < grid_.cell_height; ++dy) {
            for (int dx = 0; dx < grid_.cell_width; ++dx) {
              seen += last.At(grid_.left + (column - 1) * grid_.cell_width + dx,
                              grid_.top + (row - 1) * grid_.cell_height + dy) != Colours().red;
            }
          }
          return seen >= grid_.cell_height;
        },
        std::chrono::seconds(20));
    if (shown) return ::testing::AssertionSuccess();
    const std::string shot = std::string(ZENDRIVO_EMULATOR_OUTPUT) + "/" + GetParam().name + "-" +
                             case_ + "-" + stage + ".ppm";
    SaveImage(last, shot);
    return ::testing::AssertionFailure()
           << GetParam().name << ", " << case_ << ", " << stage << ": no cursor at row " << row
           << ", column " << column << " (" << seen << " pixels not red)\n  screenshot: " << shot;
  }

  // Presses Esc in the window and waits for the script to have probed
  // the terminal after the clock.
  ::testing::AssertionResult EndWithEsc() {
    const int x = grid_.left + 40 * grid_.cell_width;
    const int y = grid_.top + 12 * grid_.cell_height;
    RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)},
               {display_->Variable()});
    display_->PressKey("Escape");
    if (WaitFor([&] { return Exists(directory_ + "/after.done"); }, std::chrono::seconds(60))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << GetParam().name << ", " << case_ << ": the clock did not end on Esc (files in "
           << directory_ << ")";
  }

  std::string File(const std::string& name) const { return ReadFile(directory_ + "/" + name); }

  XDisplay* display_ = nullptr;
  std::optional<Process> emulator_;
  std::string case_;
  std::string directory_;
  Setting run_{};
  Grid grid_{};
  testing::Picture expected_;
};

// strace's lines, from the one that read the Esc key on.
std::vector<std::string> TraceAfterEsc(const std::string& trace, const std::string& esc) {
  std::vector<std::string> lines;
  std::stringstream in(trace);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  const std::string read_esc = "read(0, \"" + esc + "\"";
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (lines[i].rfind(read_esc, 0) == 0)
      return {lines.begin() + static_cast<long>(i), lines.end()};
  }
  return {};
}

// What the writes to the terminal among strace's `lines` wrote, as strace
// shows it (ESC as \33): those to standard output, or to the descriptor
// the clock opens on the terminal for writes that never wait; never those
// to standard error.
std::string Written(const std::vector<std::string>& lines) {
  static const std::regex write(R"re(^write\((\d+), "(.*)", \d+\) += \d+$)re");
  std::string written;
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_search(line, m, write) && m[1] != "2") written += m[2];
  }
  return written;
}

// The longest wait on the keyboard, in milliseconds, of the poll calls
// among `lines`.
long LongestWait(const std::vector<std::string>& lines) {
  static const std::regex poll(R"(^poll\(\[.*\], \d+, (-?\d+)\))");
  static const std::regex ppoll(R"(^ppoll\(\[.*\], \d+, \{tv_sec=(\d+), tv_nsec=(\d+)\})");
  long longest = 0;
  for (const std::string& line : lines) {
    if (line.find("{fd=0, events=POLLIN}") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(line, m, poll)) {
      const long wait = std::stol(m[1]);
      longest = std::max(longest, wait < 0 ? 1'000'000L : wait);
    } else if (std::regex_search(line, m, ppoll)) {
      longest = std::max(longest, std::stol(m[1]) * 1000 + std::stol(m[2]) / 1'000'000);
    }
  }
  return longest;
}

TEST_P(EmulatorTest, TrueColourPictureAndTheTerminalAfterEsc) {
  if (!GetParam().no_full_window.empty()) {
    GTEST_SKIP() << "skipped: " << GetParam().name
                 << " has no 80 x 25 window here: " << GetParam().no_full_window;
  }
  Start("truecolour-80x25", {testing::kPictureRows, true});
  ASSERT_TRUE(ShowsPicture("running"));
  ASSERT_TRUE(EndWithEsc());
  EXPECT_EQ(File("status"), "0\n");
  const std::string before = File("before.replies");
  const std::string after = File("after.replies");
  std::cout << "[ replies  ] " << GetParam().name << ": " << Visible(WithoutPositionReport(before))
            << std::endl;
  // The same answers as before the clock, and nothing ahead of them that
  // the clock left unread; in kitty the protocol's flags as they were.
  EXPECT_EQ(Visible(WithoutPositionReport(after)), Visible(WithoutPositionReport(before)));
  // The picture stays; only the cursor, shown again, stands at row 23,
  // where it can be seen.
  EXPECT_TRUE(ShowsPicture("after-esc", 23, 1));
  EXPECT_TRUE(CursorShows("cursor", 23, 1));

  const std::string trace = File("trace.txt");
  const std::string esc = GetParam().keyboard_protocol ? "\\33[27u" : "\\33";
  const auto after_esc = TraceAfterEsc(trace, esc);
  ASSERT_FALSE(after_esc.empty()) << "no read of " << esc << " in " << directory_ << "/trace.txt";
  if (GetParam().keyboard_protocol) {
    EXPECT_NE(trace.find("\\33[>1u"), std::string::npos) << "the protocol was not pushed";
  }
  // Where the terminal said it has synchronized output, the restore ends
  // an update first; elsewhere none is ever begun or ended.
  EXPECT_EQ(Written(after_esc).starts_with("\\33[?2026l"), GetParam().synchronized_output)
      << Written(after_esc);
  if (!GetParam().synchronized_output) {
    EXPECT_EQ(trace.find("\\33[?2026h"), std::string::npos) << "an update begun";
  }
  // A reply still due at the end would be waited for: the terminal
  // answered everything, so no wait may outlast the Esc timeout.
  EXPECT_LE(LongestWait(after_esc), kEscWaitMs)
      << "the clock waited for a reply after Esc (" << directory_ << "/trace.txt)";
}

TEST_P(EmulatorTest, PaletteColoursInAFittedWindow) {
  Start("256colours-80x24", {testing::kPictureRows - 1, false});
  ASSERT_TRUE(ShowsPicture("running"));
  ASSERT_TRUE(EndWithEsc());
  EXPECT_EQ(File("status"), "0\n");
  // The picture's row 23 is the window's 22nd: a row of the gap above the
  // digits is left out.
  EXPECT_TRUE(ShowsPicture("after-esc", 22, 1));
  EXPECT_TRUE(CursorShows("cursor", 22, 1));
}

void PrintTo(const Emulator& emulator, std::ostream* out) { *out << emulator.name; }

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorTest, ::testing::ValuesIn(Emulators()),
                         [](const auto& test_info) {
                           std::string name = test_info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zendrivo::emulators
