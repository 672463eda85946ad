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
// change row 25. A presented picture, replayed through a small model of
// the terminal, shows every cell's character and colours, and the bytes
// hold nothing but printable ASCII and the cursor and colour sequences,
// and write nothing outside the picture.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame_encoder.h"
#include "console/screen.h"
#include "console/window_fit.h"

namespace {

using zendrivo::console::Capabilities;
using zendrivo::console::Cell;
using zendrivo::console::Cells;
using zendrivo::console::FitWindow;
using zendrivo::console::FrameEncoder;
using zendrivo::console::kColumns;
using zendrivo::console::kFewestRows;
using zendrivo::console::kFullBlock;
using zendrivo::console::kRows;
using zendrivo::console::Placement;
using zendrivo::console::RefusedCall;
using zendrivo::console::Screen;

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

// What one cell of the window shows: a character in ANSI SGR colours
// (-1 the default), and whether anything was ever written there.
struct Shown {
  char character = ' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool written = false;
};

// The checking code is left out of the coverage feedback: only paths
// through the code under test should count as new.
#define ZENDRIVO_NOT_COVERED __attribute__((no_sanitize("coverage")))

// A terminal with autowrap off that knows only what the encoder may send:
// printable ASCII, CUP, CUF and SGR.
class MiniTerminal {
 public:
  MiniTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  ZENDRIVO_NOT_COVERED void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c != 0x1b) {
        Require(c >= 0x20 && c <= 0x7e, "a byte other than printable ASCII or ESC");
        At(row_, column_) = Shown{static_cast<char>(c), foreground_, background_, blink_, true};
        if (column_ < columns_) ++column_;
        continue;
      }
      Require(i + 1 < bytes.size() && bytes[i + 1] == '[', "ESC without [");
      std::vector<int> numbers;
      int number = -1;
      std::size_t end = i + 2;
      for (; end < bytes.size(); ++end) {
        const char p = bytes[end];
        if (p >= '0' && p <= '9') {
          number = (number < 0 ? 0 : number * 10) + (p - '0');
          Require(number < 10'000, "a huge parameter");
        } else if (p == ';') {
          numbers.push_back(number);
          number = -1;
        } else {
          break;
        }
      }
      Require(end < bytes.size(), "a sequence cut short");
      numbers.push_back(number);
      Apply(bytes[end], numbers);
      i = end;
    }
  }

  const Shown& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

 private:
  Shown& At(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }

  ZENDRIVO_NOT_COVERED void Apply(char final, const std::vector<int>& numbers) {
    const auto arg = [&](std::size_t k) {
      return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1;
    };
    switch (final) {
      case 'H':
        Require(numbers.size() <= 2, "CUP with too many parameters");
        row_ = arg(0);
        column_ = arg(1);
        Require(row_ <= rows_ && column_ <= columns_, "CUP outside the window");
        break;
      case 'C':
        Require(numbers.size() == 1, "CUF with several parameters");
        Require(column_ + arg(0) <= columns_, "CUF beyond the window");
        column_ += arg(0);
        break;
      case 'm':
        for (const int n : numbers) {
          if (n <= 0) {
            foreground_ = background_ = -1;
            blink_ = false;
          } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            foreground_ = n;
          } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            background_ = n;
          } else if (n == 5 || n == 25) {
            blink_ = n == 5;
          } else {
            Fail("unknown SGR parameter");
          }
        }
        break;
      default: Fail("unknown sequence");
    }
  }

  int rows_;
  int columns_;
  std::vector<Shown> cells_;
  int row_ = 1;
  int column_ = 1;
  int foreground_ = -1;
  int background_ = -1;
  bool blink_ = false;
};

int Sgr(int pc, int normal, int bright) {
  const int ansi = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return ((pc & 8) != 0 ? bright : normal) + ansi;
}

ZENDRIVO_NOT_COVERED void ExpectShows(const MiniTerminal& terminal, const Cells& cells,
                                      const Placement& placement, int window_rows) {
  std::vector<int> picture_row_of(static_cast<std::size_t>(window_rows) + 1, 0);
  for (int row = 1; row <= kRows; ++row) {
    const int window_row = placement.rows[static_cast<std::size_t>(row - 1)];
    Require(window_row >= 0 && window_row <= window_rows, "a row placed outside the window");
    if (window_row != 0) picture_row_of[static_cast<std::size_t>(window_row)] = row;
  }
  for (int row = 1; row <= window_rows; ++row) {
    for (int column = 1; column <= placement.columns; ++column) {
      const Shown& shown = terminal.At(row, column);
      const int picture_row = picture_row_of[static_cast<std::size_t>(row)];
      const int picture_column = column - placement.left;
      if (picture_row == 0 || picture_column < 1 || picture_column > kColumns) {
        Require(!shown.written, "a write outside the picture");
        continue;
      }
      const Cell cell =
          cells[static_cast<std::size_t>((picture_row - 1) * kColumns + picture_column - 1)];
      const int foreground = cell.attribute & 0x0f;
      const bool block = cell.character == kFullBlock;
      const int background = block ? foreground : (cell.attribute >> 4) & 0x07;
      const bool printable = cell.character >= 0x20 && cell.character <= 0x7e;
      const char character = block ? ' ' : printable ? static_cast<char>(cell.character) : '?';
      Require(shown.written, "a cell never written");
      Require(shown.character == character, "wrong character shown");
      Require(shown.foreground == Sgr(foreground, 30, 90), "wrong foreground shown");
      Require(shown.background == Sgr(background, 40, 100), "wrong background shown");
      Require(shown.blink == ((cell.attribute & 0x80) != 0), "wrong blink shown");
    }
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
  const Placement placement = FitWindow(window_rows, kColumns + input.Byte() % 7).placement;

  Screen screen;
  FrameEncoder encoder{Capabilities{}};  // the 16 ANSI colours the model knows
  MiniTerminal terminal(window_rows, placement.columns);
  std::optional<Cells> shown;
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
        case 6: {
          // What the terminal layer does after each changed pass.
          std::string out;
          encoder.Encode(shown ? &*shown : nullptr, screen.cells(), placement, out);
          terminal.Feed(out);
          shown = screen.cells();
          ExpectShows(terminal, *shown, placement, window_rows);
          break;
        }
        default: {
          // A repaint from scratch, as after a resize or a stop.
          std::string out;
          encoder.Forget();
          terminal = MiniTerminal(window_rows, placement.columns);
          encoder.Encode(nullptr, screen.cells(), placement, out);
          terminal.Feed(out);
          shown = screen.cells();
          ExpectShows(terminal, *shown, placement, window_rows);
          break;
        }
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
