// The Windows console display on a screen buffer of its own. It needs a
// console: without one (a test run whose output is not a terminal) the
// tests are skipped; the wine end-to-end tests run them on a terminal.
#include "console/windows/console_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clock/drawing.h"
#include "clock/window_drawing.h"
#include "console/windows/console_font.h"
#include "console/windows/control_events.h"

namespace zendrivo::console {
namespace {

// A wait, however short, is followed by a look at the window; a zero one
// between keys looks only now and then.
constexpr auto kShortWait = std::chrono::milliseconds(1);
// How the half-size form shows a lone block at the upper left of its cell
// in an 80-column window, and how many of the picture's columns a cell
// stands for: quadrants where the console's font has them, else the half
// height (clock/half_blocks.h).
struct HalfForm {
  wchar_t upper_left;
  short columns_per_cell;
  short columns;  // the form's, a blank column at either side
};
HalfForm HalfFormOf(HANDLE output) {
  CONSOLE_FONT_INFOEX font{};
  font.cbSize = sizeof font;
  const bool quadrants = GetCurrentConsoleFontEx(output, FALSE, &font) &&
                         FontHasQuadrants(std::wstring_view(font.FaceName));
  return quadrants ? HalfForm{L'\u2598', 2, 40} : HalfForm{L'\u2580', 1, 77};
}
constexpr short kBufferRows = 3 * kRows;
const std::wstring kDate = L"Datum: 07.03.2024";

// A screen buffer taller than its window, as a console's is, closed at the
// end; and the control handler the display needs.
class ScreenBuffer {
 public:
  explicit ScreenBuffer(short columns = kColumns, short rows = kBufferRows)
      : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr)),
        columns_(columns),
        rows_(rows) {
    // A new buffer has the size of the console's window, which may be
    // wider than the buffer wanted: the window is made smaller first.
    if (valid()) {
      const SMALL_RECT window{0, 0, kColumns - 1, kRows - 1};
      SetConsoleWindowInfo(handle_, TRUE, &window);
      SetConsoleScreenBufferSize(handle_, COORD{columns_, rows_});
    }
    InstallControlHandler();
  }
  ~ScreenBuffer() {
    RemoveControlHandler();
    if (valid()) CloseHandle(handle_);
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool HasTheWantedSize() const {
    const COORD size = Info().dwSize;
    return size.X == columns_ && size.Y == rows_;
  }
  HANDLE handle() const { return handle_; }
  CONSOLE_SCREEN_BUFFER_INFO Info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle_, &info);
    return info;
  }
  CONSOLE_CURSOR_INFO Cursor() const {
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(handle_, &cursor);
    return cursor;
  }
  // Moves the window, `rows` high and `columns` wide, to start at buffer
  // row `top` (from 0).
  bool ShowFrom(short top, short rows = kRows, short columns = kColumns) {
    const SMALL_RECT window{0, top, static_cast<SHORT>(columns - 1),
                            static_cast<SHORT>(top + rows - 1)};
    return SetConsoleWindowInfo(handle_, TRUE, &window) != 0;
  }
  // The characters of buffer row `row` (from 0), all its columns.
  std::wstring Row(short row) const {
    std::wstring text(static_cast<std::size_t>(columns_), L'\0');
    DWORD done = 0;
    ReadConsoleOutputCharacterW(handle_, text.data(), static_cast<DWORD>(columns_), COORD{0, row},
                                &done);
    text.resize(done);
    return text;
  }
  WORD Attribute(short row, short column) const {
    WORD attribute = 0;
    DWORD done = 0;
    ReadConsoleOutputAttribute(handle_, &attribute, 1, COORD{column, row}, &done);
    return attribute;
  }
  // The buffer rows that hold `text`.
  std::vector<short> RowsWith(const std::wstring& text) const {
    std::vector<short> rows;
    for (short row = 0; row < rows_; ++row) {
      if (Row(row).find(text) != std::wstring::npos) rows.push_back(row);
    }
    return rows;
  }

 private:
  HANDLE handle_;
  short columns_;
  short rows_;
};

Screen Picture(std::string_view title = "Zendrivo") {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  screen.MoveCursor(1, 1);
  screen.WriteText(title);
  screen.MoveCursor(10, 40);
  screen.SetColour(4, 7);
  screen.WriteText("\xdb");
  screen.MoveCursor(22, 32);
  screen.WriteText("Datum: 07.03.2024");
  return screen;
}

// A picture with all the parts the other forms take from it: the frame of
// blocks with the banner and the hint over it, one block of the digits at
// row 10, column 40, and the date line.
Screen Framed() {
  Screen screen;
  screen.SetColour(4, 7);
  screen.ClearScreen();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (row != 1 && row != kRows && column != 1 && column != kColumns) continue;
      screen.MoveCursor(row, column);
      screen.WriteText("\xdb");
    }
  }
  screen.MoveCursor(10, 40);
  screen.WriteText("\xdb");
  screen.SetColour(15, 4);
  screen.MoveCursor(1, 35);
  screen.WriteText(" Zendrivo ");
  screen.MoveCursor(kRows, 58);
  screen.WriteText("Beenden mit Esc-Taste ");
  screen.SetColour(1, 7);
  screen.MoveCursor(22, 32);
  screen.WriteText("Datum: 07.03.2024");
  return screen;
}

// What the clock draws of `screen`: its digit area as the time's digit
// rows, and the date line.
clock::ClockFace FaceOf(const Screen& screen, std::string_view time) {
  clock::ClockFace face;
  face.time = time;
  face.date_line = "Datum: 07.03.2024";
  for (int row = 0; row < 14; ++row) {
    for (int column = 0; column < 75; ++column) {
      face.digits[static_cast<std::size_t>(row)].push_back(
          static_cast<char>(screen.at(6 + row, 4 + column).character));
    }
  }
  return face;
}

// Presents the grid the clock draws of `screen` for the window, showing
// `time`; `fill` as with --fill.
void Show(ConsoleWindow& window, const Screen& screen, bool fill = false,
          std::string_view time = "12:34:56") {
  clock::WindowDrawing drawing(fill);
  Grid grid;
  drawing.Draw(window.Window(), screen, FaceOf(screen, time), grid);
  window.Present(grid);
}

// The user scrolls back to read the history: the clock stays where it was
// drawn, also with the next second's change, and writes nothing over
// what the view shows.
TEST(ConsoleWindowTest, AScrolledViewLeavesThePictureWhereItWasDrawn) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(kRows + 15));
  const COORD history{0, 2};
  DWORD done = 0;
  ASSERT_TRUE(WriteConsoleOutputCharacterW(buffer.handle(), L"history", 7, history, &done));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Picture());
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{kRows + 15 + 21});

  ASSERT_TRUE(buffer.ShowFrom(0));
  window.Wait(kShortWait);
  Show(window, Picture("Zendrivx"));
  EXPECT_EQ(buffer.Row(2).substr(0, 7), L"history");
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{kRows + 15 + 21});
  EXPECT_EQ(buffer.Row(kRows + 15).substr(0, 8), L"Zendrivx");
  EXPECT_EQ(buffer.Info().srWindow.Top, 0) << "the view was left where the user put it";
  window.Finish();
}

// The clock at the end of a long history, the view scrolled back to read
// it, then the window made shorter: the new form is drawn where the
// picture was, and every line of the history stays, also after the end.
TEST(ConsoleWindowTest, AWindowResizedWhileScrolledBackLeavesTheHistory) {
  constexpr short kTall = 300;
  constexpr short kPictureTop = kTall - 31;
  ScreenBuffer buffer(kColumns, kTall);
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  const auto history = [](short row) { return L"history line " + std::to_wstring(row); };
  for (short row = 0; row < kPictureTop; ++row) {
    const std::wstring line = history(row);
    DWORD done = 0;
    ASSERT_TRUE(WriteConsoleOutputCharacterW(
        buffer.handle(), line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &done));
  }
  ASSERT_TRUE(buffer.ShowFrom(kPictureTop, 31));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Picture());
  ASSERT_EQ(buffer.RowsWith(kDate), std::vector<short>{kPictureTop + 3 + 21});

  ASSERT_TRUE(buffer.ShowFrom(100, 31));
  window.Wait(kShortWait);
  ASSERT_TRUE(buffer.ShowFrom(100, 22));
  window.Wait(kShortWait);
  Show(window, Picture());
  // 22 rows: three spacer rows above the digits are left out.
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{kPictureTop + 21 - 3});
  EXPECT_EQ(buffer.RowsWith(L"Zendrivo"), std::vector<short>{kPictureTop});
  EXPECT_EQ(buffer.Info().srWindow.Top, 100) << "the view was left where the user put it";
  const auto history_kept = [&] {
    for (short row = 0; row < kPictureTop; ++row) {
      if (!buffer.Row(row).starts_with(history(row) + L" ")) return false;
    }
    return true;
  };
  EXPECT_TRUE(history_kept());
  window.Finish();
  EXPECT_TRUE(history_kept()) << "after the end";
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, kPictureTop + 21 - 3 + 1) << "under the date";
}

// A shorter window: the picture is drawn anew in it, and nothing of the
// old one is left below it in the buffer.
TEST(ConsoleWindowTest, AShorterWindowLeavesNoRowsOfTheOldPicture) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(10, 31));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Picture());
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{10 + 3 + 21});

  ASSERT_TRUE(buffer.ShowFrom(10, 22));
  window.Wait(kShortWait);
  Show(window, Picture());
  // 22 rows: three spacer rows above the digits are left out.
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{10 + 21 - 3});
  EXPECT_EQ(buffer.RowsWith(L"Zendrivo"), std::vector<short>{10});
  const std::wstring blank(kColumns, L' ');
  for (short row = 10 + 22; row < 10 + 31; ++row) EXPECT_EQ(buffer.Row(row), blank) << row;
  window.Finish();
}

// After each frame the cursor rests under the date line, so that a forced
// end leaves the prompt there; the end gives the cursor back as it was.
TEST(ConsoleWindowTest, TheCursorRestsUnderThePictureAfterEachFrameAndAtTheEnd) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(20, 31));
  const CONSOLE_CURSOR_INFO before = buffer.Cursor();
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  EXPECT_FALSE(buffer.Cursor().bVisible);
  for (const char* title : {"Zendrivo", "Zendrivx"}) {
    Show(window, Picture(title));
    const COORD at = buffer.Info().dwCursorPosition;
    EXPECT_EQ(at.Y, 20 + 3 + 22) << title;
    EXPECT_EQ(at.X, 0) << title;
  }
  window.Finish();
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, 20 + 3 + 22);
  EXPECT_EQ(buffer.Cursor().bVisible, before.bVisible);
  EXPECT_EQ(buffer.Cursor().dwSize, before.dwSize);
}

TEST(ConsoleWindowTest, AbandonedGivesTheCursorBackWithoutMovingIt) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(0));
  const CONSOLE_CURSOR_INFO before = buffer.Cursor();
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Picture());
  ASSERT_TRUE(SetConsoleCursorPosition(buffer.handle(), COORD{5, 5}));
  window.Abandon();
  EXPECT_EQ(buffer.Cursor().bVisible, before.bVisible);
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, 5);
  window.Finish();
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, 5) << "nothing after abandoning";
}

// Without colours the text is in the console's own colours and a block is
// a space in them reversed.
TEST(ConsoleWindowTest, WithoutColoursBlocksAreReverseVideoInThePlainColours) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(0));
  const WORD plain = buffer.Info().wAttributes;
  const WORD reversed =
      static_cast<WORD>((plain & 0xff00) | (plain & 0x0f) << 4 | (plain & 0xf0) >> 4);
  ConsoleWindow window(nullptr, buffer.handle(), nullptr, false);
  // Two by two blocks below and right of the one at row 10, column 40:
  // one whole cell at half size.
  Screen screen = Picture();
  screen.SetColour(4, 7);
  for (const int row : {12, 13}) {
    screen.MoveCursor(row, 50);
    screen.WriteText("\xdb\xdb");
  }
  Show(window, screen);
  EXPECT_EQ(buffer.Row(9)[39], L' ');
  EXPECT_EQ(buffer.Attribute(9, 39), reversed);
  EXPECT_EQ(buffer.Attribute(0, 0), plain);
  EXPECT_EQ(buffer.Attribute(21, 31), plain);

  // At half size a block element is in the plain colours, a whole block
  // a space in them reversed.
  ASSERT_TRUE(buffer.ShowFrom(0, 12));
  window.Wait(kShortWait);
  Show(window, screen);
  const HalfForm half = HalfFormOf(buffer.handle());
  const std::vector<short> quarter = buffer.RowsWith(std::wstring(1, half.upper_left));
  ASSERT_EQ(quarter.size(), 1U);
  const auto column = static_cast<short>(buffer.Row(quarter[0]).find(half.upper_left));
  EXPECT_EQ(buffer.Attribute(quarter[0], column), plain);
  const auto whole_row = static_cast<short>(quarter[0] + 1);
  const auto whole_column = static_cast<short>(column + 10 / half.columns_per_cell);
  const auto after_whole = static_cast<short>(whole_column + 2 / half.columns_per_cell);
  EXPECT_EQ(buffer.Row(whole_row)[static_cast<std::size_t>(whole_column)], L' ');
  EXPECT_EQ(buffer.Attribute(whole_row, whole_column), reversed);
  EXPECT_EQ(buffer.Attribute(whole_row, after_whole), plain);
  window.Finish();
}

// A window too small for the picture shows the digits at half size, and a
// smaller one the time as text; each form, when the window changes, is
// drawn on rows where nothing of the one before is left.
TEST(ConsoleWindowTest, ASmallWindowShowsASmallerFormAndNothingOfTheOneBefore) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(10, 31));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Picture());
  ASSERT_EQ(buffer.RowsWith(kDate), std::vector<short>{10 + 3 + 21});
  const std::wstring blank(kColumns, L' ');

  // 12 rows: the digit area's block at row 10, column 40 is the upper
  // left quarter (or the upper half) of a half-size cell, in the digits'
  // colours.
  ASSERT_TRUE(buffer.ShowFrom(10, 12));
  window.Wait(kShortWait);
  Show(window, Picture());
  const HalfForm half = HalfFormOf(buffer.handle());
  const std::vector<short> quarter = buffer.RowsWith(std::wstring(1, half.upper_left));
  ASSERT_EQ(quarter.size(), 1U);
  const auto column = static_cast<short>(buffer.Row(quarter[0]).find(half.upper_left));
  EXPECT_EQ(buffer.Attribute(quarter[0], column), 0x71);
  const std::vector<short> date = buffer.RowsWith(kDate);
  ASSERT_EQ(date.size(), 1U);
  EXPECT_GT(date[0], quarter[0]);
  EXPECT_LT(date[0], 10 + 12);
  // The hint under the date, and the cursor under the form's left edge,
  // as under the picture's: the form, with a blank column at either side,
  // stands centred.
  EXPECT_EQ(buffer.RowsWith(L"Beenden mit Esc-Taste"),
            std::vector<short>{static_cast<short>(date[0] + 1)});
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, date[0] + 2);
  EXPECT_EQ(buffer.Info().dwCursorPosition.X, (kColumns - half.columns) / 2);
  EXPECT_TRUE(buffer.RowsWith(L"Zendrivo").empty());
  for (short row = 10 + 12; row < 10 + 31; ++row) EXPECT_EQ(buffer.Row(row), blank) << row;

  // 6 rows: the time as text, the date and the hint.
  ASSERT_TRUE(buffer.ShowFrom(10, 6));
  window.Wait(kShortWait);
  Show(window, Picture());
  const std::vector<short> time = buffer.RowsWith(L"12:34:56");
  ASSERT_EQ(time.size(), 1U);
  EXPECT_GE(time[0], 10);
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{static_cast<short>(time[0] + 1)});
  EXPECT_EQ(buffer.RowsWith(L"Beenden mit Esc-Taste"),
            std::vector<short>{static_cast<short>(time[0] + 2)});
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, time[0] + 3);
  EXPECT_TRUE(buffer.RowsWith(std::wstring(1, half.upper_left)).empty());
  for (short row = 10 + 6; row < 10 + 31; ++row) EXPECT_EQ(buffer.Row(row), blank) << row;

  // The next second changes the text in place.
  Show(window, Picture(), false, "12:34:57");
  EXPECT_EQ(buffer.RowsWith(L"12:34:57"), time);
  EXPECT_TRUE(buffer.RowsWith(L"12:34:56").empty());
  window.Finish();
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, time[0] + 3);
}

// With --fill a window of 160 x 40 shows the digits at twice their size:
// each cell of the digit area two by two cells, the frame along the
// window's edge, the banner and the hint on it, the cursor under the date.
TEST(ConsoleWindowTest, FillShowsTheDigitsScaledToALargeWindow) {
  constexpr short kWide = 160;
  constexpr short kHigh = 40;
  ScreenBuffer buffer(kWide, 3 * kHigh);
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(kHigh, kHigh, kWide));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  Show(window, Framed(), true);

  const std::wstring edge(kWide, L'\u2588');
  const std::wstring top = buffer.Row(kHigh);
  // The banner, 68 columns, centred.
  EXPECT_EQ(top.substr(0, 46), edge.substr(0, 46));
  EXPECT_EQ(top.substr(46, 10), L" Zendrivo ");
  EXPECT_EQ(buffer.Attribute(kHigh, 0), 0x74);
  EXPECT_EQ(buffer.Attribute(kHigh, 46), 0x4F);
  EXPECT_NE(buffer.Row(2 * kHigh - 1).find(L"Beenden mit Esc-Taste"), std::wstring::npos);
  std::vector<COORD> blocks;
  for (short row = kHigh + 1; row < 2 * kHigh - 1; ++row) {
    const std::wstring text = buffer.Row(row);
    EXPECT_EQ(text.front(), L'\u2588') << row;
    EXPECT_EQ(text.back(), L'\u2588') << row;
    for (short column = 1; column < kWide - 1; ++column) {
      if (text[static_cast<std::size_t>(column)] == L'\u2588') blocks.push_back({column, row});
    }
  }
  ASSERT_EQ(blocks.size(), 4U);
  EXPECT_EQ(blocks[1].X, blocks[0].X + 1);
  EXPECT_EQ(blocks[2].Y, blocks[0].Y + 1);
  EXPECT_EQ(blocks[3].X, blocks[2].X + 1);
  EXPECT_EQ(blocks[2].X, blocks[0].X);
  const std::vector<short> date = buffer.RowsWith(kDate);
  ASSERT_EQ(date.size(), 1U);
  EXPECT_GT(date[0], blocks[3].Y);
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, date[0] + 1);
  EXPECT_EQ(buffer.Info().dwCursorPosition.X, 0);
  for (const short row : {short{0}, short{kHigh - 1}, short{2 * kHigh}}) {
    EXPECT_EQ(buffer.Row(row), std::wstring(kWide, L' ')) << row;
  }
  window.Finish();
}

}  // namespace
}  // namespace zendrivo::console
