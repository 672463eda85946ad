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

// A screen buffer taller than its window, as a console's is, closed at the
// end.
class ScreenBuffer {
 public:
  ScreenBuffer()
      : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr)) {
    if (valid()) SetConsoleScreenBufferSize(handle_, COORD{kColumns, 3 * kRows});
  }
  ~ScreenBuffer() {
    if (valid()) CloseHandle(handle_);
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }
  short rows() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(handle_, &info) ? info.dwSize.Y : 0;
  }
  // Moves the window, kRows high, to start at buffer row `top` (from 0).
  bool ShowFrom(short top) {
    const SMALL_RECT window{0, top, kColumns - 1, static_cast<SHORT>(top + kRows - 1)};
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

 private:
  HANDLE handle_;
};

Screen Picture() {
  Screen screen;
  screen.SetColour(1, 7);
  screen.ClearScreen();
  screen.MoveCursor(1, 1);
  screen.WriteText("Zendrivo");
  screen.MoveCursor(22, 32);
  screen.WriteText("Datum: 07.03.2024");
  return screen;
}

// The view scrolled while the clock runs: the clock shows at the new place
// and leaves no copy of itself at the old one.
TEST(ConsoleWindowTest, AScrolledViewMovesThePictureAndBlanksItsOldPlace) {
  ScreenBuffer buffer;
  if (!buffer.valid()) GTEST_SKIP() << "no console";
  ASSERT_GE(buffer.rows(), 2 * kRows + 15);
  ASSERT_TRUE(buffer.ShowFrom(0));
  InstallControlHandler();
  {
    ConsoleWindow window(nullptr, buffer.handle(), nullptr);
    window.Present(Picture());
    EXPECT_EQ(buffer.Row(0).substr(0, 8), L"Zendrivo");
    EXPECT_EQ(buffer.Row(21).substr(31, 17), L"Datum: 07.03.2024");

    ASSERT_TRUE(buffer.ShowFrom(kRows + 15));
    window.Wait(std::chrono::nanoseconds(0));
    const std::wstring blank(kColumns, L' ');
    for (short row = 0; row < kRows; ++row) {
      EXPECT_EQ(buffer.Row(row), blank) << "buffer row " << row;
    }
    EXPECT_EQ(buffer.Row(kRows + 15).substr(0, 8), L"Zendrivo");
    EXPECT_EQ(buffer.Row(kRows + 15 + 21).substr(31, 17), L"Datum: 07.03.2024");
    window.Finish();
  }
  RemoveControlHandler();
}

}  // namespace
}  // namespace zendrivo::console
