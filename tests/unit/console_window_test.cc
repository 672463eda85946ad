// The Windows console display on a screen buffer of its own. It needs a
// console: without one (a test run whose output is not a terminal) the
// tests are skipped; the wine end-to-end tests run them on a terminal.
#include "console/windows/console_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/windows/control_events.h"

namespace zendrivo::console {
namespace {

constexpr auto kNoWait = std::chrono::nanoseconds(0);
constexpr short kBufferRows = 3 * kRows;
const std::wstring kDate = L"Datum: 07.03.2024";

// A screen buffer taller than its window, as a console's is, closed at the
// end; and the control handler the display needs.
class ScreenBuffer {
 public:
  ScreenBuffer()
      : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr)) {
    // A new buffer has the size of the console's window, which may be
    // wider than the buffer wanted: the window is made smaller first.
    if (valid()) {
      const SMALL_RECT window{0, 0, kColumns - 1, kRows - 1};
      SetConsoleWindowInfo(handle_, TRUE, &window);
      SetConsoleScreenBufferSize(handle_, COORD{kColumns, kBufferRows});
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
    return size.X == kColumns && size.Y == kBufferRows;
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
  // Moves the window, `rows` high, to start at buffer row `top` (from 0).
  bool ShowFrom(short top, short rows = kRows) {
    const SMALL_RECT window{0, top, kColumns - 1, static_cast<SHORT>(top + rows - 1)};
    return SetConsoleWindowInfo(handle_, TRUE, &window) != 0;
  }
  // The characters of buffer row `row` (from 0), kColumns of them.
  std::wstring Row(short row) const {
    std::wstring text(kColumns, L'\0');
    DWORD done = 0;
    ReadConsoleOutputCharacterW(handle_, text.data(), kColumns, COORD{0, row}, &done);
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
    for (short row = 0; row < kBufferRows; ++row) {
      if (Row(row).find(text) != std::wstring::npos) rows.push_back(row);
    }
    return rows;
  }

 private:
  HANDLE handle_;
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
  window.Present(Picture());
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{kRows + 15 + 21});

  ASSERT_TRUE(buffer.ShowFrom(0));
  window.Wait(kNoWait);
  window.Present(Picture("Zendrivx"));
  EXPECT_EQ(buffer.Row(2).substr(0, 7), L"history");
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{kRows + 15 + 21});
  EXPECT_EQ(buffer.Row(kRows + 15).substr(0, 8), L"Zendrivx");
  EXPECT_EQ(buffer.Info().srWindow.Top, 0) << "the view was left where the user put it";
  window.Finish();
}

// A shorter window: the picture is drawn anew in it, and nothing of the
// old one is left below it in the buffer.
TEST(ConsoleWindowTest, AShorterWindowLeavesNoRowsOfTheOldPicture) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_TRUE(buffer.HasTheWantedSize());
  ASSERT_TRUE(buffer.ShowFrom(10, 31));
  ConsoleWindow window(nullptr, buffer.handle(), nullptr);
  window.Present(Picture());
  EXPECT_EQ(buffer.RowsWith(kDate), std::vector<short>{10 + 3 + 21});

  ASSERT_TRUE(buffer.ShowFrom(10, 22));
  window.Wait(kNoWait);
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
    window.Present(Picture(title));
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
  window.Present(Picture());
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
  const WORD reversed = static_cast<WORD>((plain & 0xff00) | (plain & 0x0f) << 4 |
                                          (plain & 0xf0) >> 4);
  ConsoleWindow window(nullptr, buffer.handle(), nullptr, false);
  window.Present(Picture());
  EXPECT_EQ(buffer.Row(9)[39], L' ');
  EXPECT_EQ(buffer.Attribute(9, 39), reversed);
  EXPECT_EQ(buffer.Attribute(0, 0), plain);
  EXPECT_EQ(buffer.Attribute(21, 31), plain);
  window.Finish();
}

}  // namespace
}  // namespace zendrivo::console
