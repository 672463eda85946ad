#include "console/windows/console_window.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "console/windows/console_cells.h"
#include "console/windows/console_font.h"
#include "console/windows/control_events.h"

namespace zendrivo::console {

namespace {

// The run model speaks the console API's own values.
static_assert(kProcessedInput == ENABLE_PROCESSED_INPUT && kLineInput == ENABLE_LINE_INPUT &&
              kEchoInput == ENABLE_ECHO_INPUT && kWindowInput == ENABLE_WINDOW_INPUT &&
              kMouseInput == ENABLE_MOUSE_INPUT &&
              kVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT &&
              kWrapAtEndOfLine == ENABLE_WRAP_AT_EOL_OUTPUT);
static_assert(sizeof(COLORREF) == sizeof(ConsolePalette::value_type));

bool SameRect(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Sets the console's 16 colours, leaving its window as it is now.
void SetPalette(HANDLE output, const ConsolePalette& palette) {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(output, &info)) return;
  const SMALL_RECT window = info.srWindow;
  std::copy(palette.begin(), palette.end(), info.ColorTable);
  // The setter takes the window's right and bottom edges as exclusive,
  // unlike the getter; consoles that do not are put right below.
  ++info.srWindow.Right;
  ++info.srWindow.Bottom;
  SetConsoleScreenBufferInfoEx(output, &info);
  CONSOLE_SCREEN_BUFFER_INFO now{};
  if (GetConsoleScreenBufferInfo(output, &now) && !SameRect(now.srWindow, window)) {
    SetConsoleWindowInfo(output, TRUE, &window);
  }
}

// Whether the console's font shows the quadrant blocks; a console that
// does not tell its font is taken to lack them.
bool ShowsQuadrants(HANDLE output) {
  CONSOLE_FONT_INFOEX font{};
  font.cbSize = sizeof font;
  if (!GetCurrentConsoleFontEx(output, FALSE, &font)) return false;
  const wchar_t* const end = std::find(std::begin(font.FaceName), std::end(font.FaceName), L'\0');
  return FontHasQuadrants(
      std::wstring_view(font.FaceName, static_cast<std::size_t>(end - font.FaceName)));
}

// How early a timed wait may end by the system's timer resolution.
constexpr DWORD kTimerSlackMs = 20;

DWORD WaitMillis(std::chrono::nanoseconds timeout) {
  if (timeout.count() <= 0) return 0;
  // Rounded up: a wait that ends early would only be followed by another.
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<DWORD>(std::min<long long>(millis, 0x7fffffff));
}

SHORT Short(int value) { return static_cast<SHORT>(std::clamp<int>(value, SHRT_MIN, SHRT_MAX)); }

}  // namespace

ConsoleWindow::ConsoleWindow(HANDLE input, HANDLE output, HANDLE input_ready, bool colours)
    : input_(input), output_(output), input_ready_(input_ready), colours_(colours) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleScreenBufferInfo(output_, &info) || !GetConsoleCursorInfo(output_, &cursor)) {
    throw RefusedCall();
  }
  plain_attributes_ = info.wAttributes;
  ConsoleSettings found;
  found.cursor = CursorLook{cursor.dwSize, cursor.bVisible != FALSE};
  DWORD mode = 0;
  if (input_ != nullptr && GetConsoleMode(input_, &mode)) found.input_mode = mode;
  if (GetConsoleMode(output_, &mode)) found.output_mode = mode;
  CONSOLE_SCREEN_BUFFER_INFOEX colours_now{};
  colours_now.cbSize = sizeof colours_now;
  if (GetConsoleScreenBufferInfoEx(output_, &colours_now)) {
    found.palette.emplace();
    std::copy(std::begin(colours_now.ColorTable), std::end(colours_now.ColorTable),
              found.palette->begin());
  }
  quadrants_ = ShowsQuadrants(output_);
  Execute(model_.Start(found, colours_));
  ReadWindow();
}

ConsoleWindow::~ConsoleWindow() { Execute(model_.End()); }

void ConsoleWindow::Execute(const ConsoleActions& actions) {
  if (actions.arm) SetCrashRestore(PutBack, this);
  if (actions.blank) Blank(*actions.blank);
  if (actions.place) {
    presentation_.PlaceWindow(*actions.place);
    presentation_.Repaint();
  }
  // A console that has gone refuses it; the next write tells.
  if (actions.park) {
    SetConsoleCursorPosition(output_, COORD{Short(actions.park->column), Short(actions.park->row)});
  }
  Apply(actions.set);
  if (actions.disarm) SetCrashRestore(nullptr, nullptr);
}

// Whatever the console refuses here stays as it is: there is nothing
// better to do on the way in, and nothing at all on the way out.
void ConsoleWindow::Apply(const ConsoleSettings& settings) const {
  if (settings.input_mode) SetConsoleMode(input_, *settings.input_mode);
  if (settings.output_mode) SetConsoleMode(output_, *settings.output_mode);
  if (settings.cursor) {
    const CONSOLE_CURSOR_INFO cursor{settings.cursor->size, settings.cursor->visible};
    SetConsoleCursorInfo(output_, &cursor);
  }
  if (settings.palette) SetPalette(output_, *settings.palette);
}

void ConsoleWindow::PutBack(const void* window) {
  const auto& self = *static_cast<const ConsoleWindow*>(window);
  if (const auto& armed = self.model_.armed()) self.Apply(*armed);
}

void ConsoleWindow::ReadWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // A console that has gone away shows it at the next write.
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  Execute(model_.Viewed(
      ConsoleView{WindowGeometry{window.Top, window.Left, window.Bottom - window.Top + 1,
                                 window.Right - window.Left + 1},
                  info.dwSize.Y, info.dwSize.X,
                  BufferPosition{info.dwCursorPosition.Y, info.dwCursorPosition.X}}));
}

WindowShape ConsoleWindow::Window() const {
  const WindowGeometry& window = presentation_.window();
  // The console holds UTF-16 characters whatever its code page; its font
  // may lack the quadrants.
  return WindowShape{window.rows, window.columns, true, quadrants_};
}

void ConsoleWindow::Present(const Grid& grid) {
  if (model_.writes_closed()) throw TerminalGone();
  presentation_.Present(grid);
  DrawFrame();
}

void ConsoleWindow::Refresh() { presentation_.Refresh(); }

void ConsoleWindow::DrawFrame() {
  if (model_.writes_closed()) return;
  const std::optional<Frame> frame = presentation_.NextFrame();
  if (!frame) return;
  if (frame->blank) {
    const BufferPosition origin = model_.origin();
    const Region& region = *frame->blank;
    Blank(WindowGeometry{origin.row + region.top - 1, origin.column + region.left - 1, region.rows,
                         region.columns});
  }
  if (frame->clear) ClearWindow();
  WriteRowBands(*frame->grid, BandsToWrite(*frame->written));
  Execute(model_.Drawn(frame->exit));
}

void ConsoleWindow::Blank(const WindowGeometry& region) {
  const int top = std::max(0, region.top);
  const int bottom = std::min(model_.buffer_rows(), region.top + region.rows);
  const int left = std::max(0, region.left);
  const int right = std::min(model_.buffer_columns(), region.left + region.columns);
  if (left >= right) return;
  const auto cells = static_cast<DWORD>(right - left);
  for (int row = top; row < bottom; ++row) {
    const COORD at{Short(left), Short(row)};
    DWORD done = 0;
    Check(FillConsoleOutputCharacterW(output_, L' ', cells, at, &done));
    Check(FillConsoleOutputAttribute(output_, plain_attributes_, cells, at, &done));
  }
}

// The window's rows across the whole buffer: what a resize of the
// window's width may bring into view is clean too.
void ConsoleWindow::ClearWindow() {
  Blank(WindowGeometry{model_.origin().row, 0, presentation_.window().rows,
                       model_.buffer_columns()});
}

void ConsoleWindow::WriteRowBands(const Grid& grid, const std::vector<RowBand>& bands) {
  const BufferPosition origin = model_.origin();
  std::vector<CHAR_INFO> buffer;
  for (const RowBand& band : bands) {
    buffer.resize(static_cast<std::size_t>(band.count * band.columns));
    std::size_t k = 0;
    for (int row = band.first_row; row < band.first_row + band.count; ++row) {
      for (int column = band.left; column < band.left + band.columns; ++column) {
        const ConsoleCell shown_as =
            ToConsoleCell(grid.at(row, column), colours_, plain_attributes_);
        buffer[k].Char.UnicodeChar = static_cast<WCHAR>(shown_as.character);
        buffer[k].Attributes = shown_as.attributes;
        ++k;
      }
    }
    const SHORT top = Short(origin.row + band.first_row);
    const SHORT left = Short(origin.column + band.left);
    SMALL_RECT region{left, top, Short(left + band.columns - 1), Short(top + band.count - 1)};
    Check(WriteConsoleOutputW(output_, buffer.data(), COORD{Short(band.columns), Short(band.count)},
                              COORD{0, 0}, &region));
  }
}

void ConsoleWindow::Finish() { Execute(model_.End()); }

void ConsoleWindow::Abandon() { Execute(model_.Abandon()); }

void ConsoleWindow::Wait(std::chrono::nanoseconds timeout) {
  const bool waits = timeout.count() > 0;
  if (waits) WaitForWake(timeout);
  if (EndRequested()) {
    Execute(model_.End());
    throw CloseRequested();
  }
  // Keys read one after the other (a redirected input) would each pay a
  // round trip to the console host for the look.
  const ULONGLONG now = GetTickCount64();
  if (!waits && !looks_.DueBetweenKeys(now)) return;
  looks_.Looked(now);
  ReadWindow();
  DrawFrame();
}

void ConsoleWindow::WaitForWake(std::chrono::nanoseconds timeout) {
  std::array<HANDLE, 2> handles{ControlWakeEvent(), input_ready_};
  const DWORD count = input_ready_ != nullptr ? 2 : 1;
  const DWORD millis = WaitMillis(timeout);
  const ULONGLONG start = GetTickCount64();
  const DWORD woken = WaitForMultipleObjects(count, handles.data(), FALSE, millis);
  const ULONGLONG waited = GetTickCount64() - start;
  const auto rest = static_cast<DWORD>(waited < millis ? millis - waited : 0);
  DWORD events = 0;
  const bool input_woke = (woken == WAIT_OBJECT_0 + 1 || woken == WAIT_FAILED) &&
                          GetNumberOfConsoleInputEvents(input_ready_, &events) && events == 0;
  // A wait that ends with nothing to read, or times out well before its
  // time (wine's console host, once its terminal's input has ended), would
  // make every pass end at once: the rest of it is slept.
  if (input_woke || (woken == WAIT_TIMEOUT && rest > kTimerSlackMs)) Sleep(rest);
}

void ConsoleWindow::Check(BOOL ok) {
  if (ok) return;
  model_.Failed();
  throw TerminalGone();
}

}  // namespace zendrivo::console
