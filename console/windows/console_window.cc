#include "console/windows/console_window.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/capabilities.h"
#include "console/windows/console_cells.h"
#include "console/windows/control_events.h"

namespace zendrivo::console {

namespace {

using Palette = std::array<COLORREF, 16>;

constexpr DWORD kKeysOnly = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                            ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

Palette PcPalette() {
  Palette palette{};
  for (std::size_t k = 0; k < palette.size(); ++k) {
    palette[k] = RGB(kPcColours[k].red, kPcColours[k].green, kPcColours[k].blue);
  }
  return palette;
}

bool SameRect(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Sets the console's 16 colours, leaving its window as it is now.
void SetPalette(HANDLE output, const Palette& palette) {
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

// Everything but the cursor's position, which only a normal end sets. Runs
// on the way out of a crash too.
void PutBack(const void* context) {
  const auto& saved = *static_cast<const SavedConsole*>(context);
  if (saved.input_mode) SetConsoleMode(saved.input, *saved.input_mode);
  SetConsoleCursorInfo(saved.output, &saved.cursor);
  if (saved.palette) SetPalette(saved.output, *saved.palette);
}

// How early a timed wait may end by the system's timer resolution.
constexpr DWORD kTimerSlackMs = 20;

DWORD WaitMillis(std::chrono::nanoseconds timeout) {
  if (timeout.count() <= 0) return 0;
  // Rounded up: a wait that ends early would only be followed by another.
  const auto millis = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<DWORD>(std::min<long long>(millis, 0x7fffffff));
}

}  // namespace

ConsoleWindow::ConsoleWindow(HANDLE input, HANDLE output, HANDLE input_ready)
    : output_(output), input_ready_(input_ready) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info) ||
      !GetConsoleCursorInfo(output_, &saved_.cursor)) {
    throw RefusedCall();
  }
  plain_attributes_ = info.wAttributes;
  saved_.input = input;
  saved_.output = output;
  DWORD mode = 0;
  if (input != nullptr && GetConsoleMode(input, &mode)) saved_.input_mode = mode;
  CONSOLE_SCREEN_BUFFER_INFOEX colours{};
  colours.cbSize = sizeof colours;
  if (GetConsoleScreenBufferInfoEx(output_, &colours)) {
    saved_.palette.emplace();
    std::copy(std::begin(colours.ColorTable), std::end(colours.ColorTable),
              saved_.palette->begin());
  }

  running_ = true;
  SetCrashRestore(PutBack, &saved_);
  if (saved_.input_mode)
    SetConsoleMode(input, (*saved_.input_mode & ~kKeysOnly) | ENABLE_WINDOW_INPUT);
  CONSOLE_CURSOR_INFO hidden = saved_.cursor;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(output_, &hidden);
  if (saved_.palette) SetPalette(output_, PcPalette());
  ReadWindow();
}

ConsoleWindow::~ConsoleWindow() { Restore(); }

bool ConsoleWindow::ReadWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // A console that has gone away shows it at the next write.
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  const bool changed = !SameRect(info.srWindow, window_);
  window_ = info.srWindow;
  buffer_rows_ = info.dwSize.Y;
  buffer_columns_ = info.dwSize.X;
  presentation_.PlaceWindow({window_.Top, window_.Left, window_.Bottom - window_.Top + 1,
                             window_.Right - window_.Left + 1});
  return changed;
}

void ConsoleWindow::Present(const Screen& screen) {
  if (gone_) throw TerminalGone();
  presentation_.Present(screen.cells());
  DrawFrame();
}

void ConsoleWindow::Refresh() { presentation_.Refresh(); }

void ConsoleWindow::DrawFrame() {
  if (gone_) return;
  const std::optional<Frame> frame = presentation_.NextFrame();
  if (!frame) return;
  if (frame->blank) Blank(*frame->blank);
  if (frame->clear) ClearWindow();
  WriteNotice(frame->notice);
  if (frame->next != nullptr) WriteBands(frame->previous, *frame->next, frame->placement);
}

void ConsoleWindow::Blank(const Region& region) {
  const int top = std::max(0, window_.Top + region.top - 1);
  const int bottom = std::min<int>(buffer_rows_, window_.Top + region.top - 1 + region.rows);
  const int left = std::max(0, window_.Left + region.left - 1);
  const int right = std::min<int>(buffer_columns_, window_.Left + region.left - 1 + region.columns);
  if (left >= right) return;
  const auto cells = static_cast<DWORD>(right - left);
  for (int row = top; row < bottom; ++row) {
    const COORD at{static_cast<SHORT>(left), static_cast<SHORT>(row)};
    DWORD done = 0;
    Check(FillConsoleOutputCharacterW(output_, L' ', cells, at, &done));
    Check(FillConsoleOutputAttribute(output_, plain_attributes_, cells, at, &done));
  }
}

void ConsoleWindow::ClearWindow() {
  const auto cells =
      static_cast<DWORD>(buffer_columns_) * static_cast<DWORD>(window_.Bottom - window_.Top + 1);
  const COORD origin{0, window_.Top};
  DWORD done = 0;
  Check(FillConsoleOutputCharacterW(output_, L' ', cells, origin, &done));
  Check(FillConsoleOutputAttribute(output_, plain_attributes_, cells, origin, &done));
}

void ConsoleWindow::WriteNotice(const std::vector<NoticeLine>& lines) {
  for (const NoticeLine& line : lines) {
    const std::wstring text(line.text.begin(), line.text.end());
    const COORD at{static_cast<SHORT>(window_.Left + line.start.column - 1),
                   static_cast<SHORT>(window_.Top + line.start.row - 1)};
    DWORD done = 0;
    Check(WriteConsoleOutputCharacterW(output_, text.data(), static_cast<DWORD>(text.size()), at,
                                       &done));
  }
}

void ConsoleWindow::WriteBands(const Cells* shown, const Cells& next, const Placement& placement) {
  std::vector<CHAR_INFO> buffer;
  const auto left = static_cast<SHORT>(window_.Left + placement.left);
  for (const RowBand& band : BandsToWrite(shown, next, placement)) {
    buffer.resize(static_cast<std::size_t>(band.count * kColumns));
    for (std::size_t k = 0; k < buffer.size(); ++k) {
      const Cell& cell = next[static_cast<std::size_t>(band.first_row * kColumns) + k];
      buffer[k].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.character));
      buffer[k].Attributes = ConsoleAttribute(cell.attribute);
    }
    const auto top = static_cast<SHORT>(window_.Top + band.window_row);
    SMALL_RECT region{left, top, static_cast<SHORT>(left + kColumns - 1),
                      static_cast<SHORT>(top + band.count - 1)};
    Check(WriteConsoleOutputW(output_, buffer.data(),
                              COORD{static_cast<SHORT>(kColumns), static_cast<SHORT>(band.count)},
                              COORD{0, 0}, &region));
  }
}

std::optional<COORD> ConsoleWindow::EndPosition() const {
  const std::optional<WindowPosition> at = presentation_.Exit();
  if (!at) return std::nullopt;
  return COORD{static_cast<SHORT>(window_.Left + at->column - 1),
               static_cast<SHORT>(window_.Top + at->row - 1)};
}

void ConsoleWindow::Finish() { Restore(); }

void ConsoleWindow::Restore() {
  if (!running_) return;
  running_ = false;
  if (!gone_) {
    if (const auto at = EndPosition()) SetConsoleCursorPosition(output_, *at);
  }
  PutBack(&saved_);
  SetCrashRestore(nullptr, nullptr);
}

void ConsoleWindow::Wait(std::chrono::nanoseconds timeout) {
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
  if (EndRequested()) {
    Restore();
    throw CloseRequested();
  }
  if (ReadWindow()) DrawFrame();
}

void ConsoleWindow::Check(BOOL ok) {
  if (ok) return;
  gone_ = true;
  throw TerminalGone();
}

}  // namespace zendrivo::console
