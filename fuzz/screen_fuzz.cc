// The screen on arbitrary calls with arbitrary arguments, and the frame
// encoder on the pictures that come of them.
//
// The first two input bytes place the picture in a window; then each byte
// picks an operation and the bytes after it give its arguments. An argument
// byte b is the number b - 16, except 0xfd-0xff, which give numbers far out
// of every range. Only the first kMostPresents presentations of an input
// are made: each costs a pass over every cell, and more add nothing new.
//
// Checked: a call is refused exactly when an argument is out of its range,
// with the message "Unzulässiger Funktionsaufruf", and leaves the screen as
// it was; the cursor stays within rows 1-25 and columns 1-81; the last
// character of a text stands left of the cursor; only writes on row 25
// change row 25. A presented picture, replayed through the tests' model of
// a terminal, shows every cell's character and colours, and the bytes hold
// nothing but printable ASCII and the cursor and colour sequences, and
// write nothing outside the picture.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "clock/window_drawing.h"
#include "console/frame_bytes.h"
#include "console/frame_encoder.h"
#include "console/presentation.h"
#include "console/screen.h"
#include "terminal_model.h"

namespace {

using zendrivo::console::Capabilities;
using zendrivo::console::Cell;
using zendrivo::console::Cells;
using zendrivo::clock::kFewestRows;
using zendrivo::clock::WindowDrawing;
using zendrivo::console::FrameEncoder;
using zendrivo::console::Grid;
using zendrivo::console::kColumns;
using zendrivo::console::kRows;
using zendrivo::console::Presentation;
using zendrivo::console::RefusedCall;
using zendrivo::console::Screen;
using zendrivo::testing::Differences;
using zendrivo::testing::TerminalModel;

void Fail(const char* what) {
  std::fprintf(stderr, "screen: %s\n", what);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ == size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Number() {
    const std::uint8_t b = Byte();
    if (b == 0xff) return INT_MAX;
    if (b == 0xfe) return INT_MIN;
    if (b == 0xfd) return -1'000'000;
    return b - 16;
  }
  std::string_view Text() {
    const std::size_t wanted = Byte() % 100;
    const std::size_t length = wanted < size_ - at_ ? wanted : size_ - at_;
    const std::string_view text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The checking code is left out of the coverage feedback: only paths
// through the code under test should count as new.
#define ZENDRIVO_NOT_COVERED __attribute__((no_sanitize("coverage")))

ZENDRIVO_NOT_COVERED void ExpectShows(const TerminalModel& terminal, const Grid& grid) {
  if (!terminal.fault().empty()) {
    std::fprintf(stderr, "screen: the terminal was sent %s\n", terminal.fault().c_str());
    std::abort();
  }
  const std::string differences = Differences(terminal, grid);
  if (!differences.empty()) {
    std::fprintf(stderr, "screen: the window does not show the picture:\n%s", differences.c_str());
    std::abort();
  }
}

struct Snapshot {
  Cells cells;
  int row;
  int column;
  std::uint8_t attribute;
};

Snapshot Take(const Screen& screen) {
  return Snapshot{screen.cells(), screen.cursor_row(), screen.cursor_column(), screen.attribute()};
}

ZENDRIVO_NOT_COVERED bool Same(const Snapshot& a, const Snapshot& b) {
  return a.cells == b.cells && a.row == b.row && a.column == b.column && a.attribute == b.attribute;
}

ZENDRIVO_NOT_COVERED bool RowEquals(const Cells& a, const Cells& b, int row) {
  const auto start = static_cast<std::size_t>((row - 1) * kColumns);
  return std::memcmp(&a[start], &b[start], sizeof(Cell) * kColumns) == 0;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

constexpr int kMostPresents = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // Windows of 20 to 29 rows: fitted, exact and centred placements.
  const int window_rows = kFewestRows + input.Byte() % 10;
  const int window_columns = kColumns + input.Byte() % 7;
  const zendrivo::console::WindowShape window{window_rows, window_columns, false};

  Screen screen;
  const Capabilities capabilities{};
  FrameEncoder encoder{capabilities};
  TerminalModel terminal(window_rows, window_columns, capabilities);
  Presentation presentation;
  presentation.PlaceWindow({0, 0, window_rows, window_columns});
  Grid grid;
  // What the terminal layer does after each changed pass: the window's
  // grid drawn whole from the screen (a pass of the clock draws only the
  // time's rows again, where this one draws anywhere), presented, and the
  // frame written.
  const auto present = [&] {
    WindowDrawing(false).Draw(window, screen, {}, grid);
    presentation.Present(grid);
    std::string out;
    if (const auto frame = presentation.NextFrame()) {
      zendrivo::console::AppendFrameBytes(*frame, encoder, out);
    }
    terminal.Feed(out);
    ExpectShows(terminal, grid);
  };
  int presents = 0;

  while (!input.Empty()) {
    const Snapshot before = Take(screen);
    const std::uint8_t operation = input.Byte() % 8;
    if (operation >= 6 && ++presents > kMostPresents) continue;
    bool allowed = true;
    std::string_view text;
    try {
      switch (operation) {
        case 0: {
          const int foreground = input.Number();
          const int background = input.Number();
          allowed = InRange(foreground, 0, 31) && InRange(background, 0, 15);
          screen.SetColour(foreground, background);
          break;
        }
        case 1: screen.ClearScreen(); break;
        case 2: {
          const int row = input.Number();
          const int column = input.Number();
          allowed = InRange(row, 1, kRows) && InRange(column, 1, kColumns);
          screen.MoveCursor(row, column);
          break;
        }
        case 3: {
          const int column = input.Number();
          allowed = InRange(column, 1, kColumns);
          screen.MoveCursor(column);
          break;
        }
        case 4:
          text = input.Text();
          screen.WriteText(text);
          break;
        case 5:
          text = input.Text();
          screen.WriteLine(text);
          break;
        case 6: present(); break;
        default:
          // A repaint from scratch, as after a resize or a stop.
          presentation.Repaint();
          terminal = TerminalModel(window_rows, window_columns, capabilities);
          present();
          break;
      }
      Require(allowed, "an argument out of range was accepted");
    } catch (const RefusedCall& refusal) {
      Require(!allowed, "an argument in range was refused");
      Require(std::strcmp(refusal.what(), "Unzulässiger Funktionsaufruf") == 0,
              "wrong refusal message");
      Require(Same(before, Take(screen)), "a refused call changed the screen");
    }

    Require(InRange(screen.cursor_row(), 1, kRows), "cursor row out of range");
    Require(InRange(screen.cursor_column(), 1, kColumns + 1), "cursor column out of range");
    if (operation == 4 && !text.empty()) {
      Require(screen.cursor_column() >= 2, "cursor in column 1 after a text");
      const Cell last = screen.at(screen.cursor_row(), screen.cursor_column() - 1);
      Require(last == Cell{static_cast<unsigned char>(text.back()), screen.attribute()},
              "the last character is not left of the cursor");
    }
    if (operation == 5) Require(screen.cursor_column() == 1, "a line end not in column 1");
    if ((operation == 4 || operation == 5) && before.row != kRows) {
      Require(RowEquals(before.cells, screen.cells(), kRows),
              "row 25 changed by a write elsewhere");
    }
  }
  return 0;
}
