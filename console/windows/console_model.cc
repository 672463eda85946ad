#include "console/windows/console_model.h"

#include <algorithm>

#include "console/capabilities.h"

namespace zendrivo::console {

namespace {

// What the console would do with keys that the clock wants as events.
constexpr std::uint32_t kKeysOnly =
    kProcessedInput | kLineInput | kEchoInput | kMouseInput | kVirtualTerminalInput;

bool SameSize(const WindowGeometry& a, const WindowGeometry& b) {
  return a.rows == b.rows && a.columns == b.columns;
}

bool FitsBuffer(const WindowGeometry& window, int rows, int columns) {
  // The ends are exclusive: 25 rows from top 75 just fit a buffer of 100.
  return window.top >= 0 && window.left >= 0 && window.top + window.rows <= rows &&
         window.left + window.columns <= columns;
}

bool Shows(const WindowGeometry& window, const BufferPosition& place) {
  return place.row >= window.top && place.row < window.top + window.rows &&
         place.column >= window.left && place.column < window.left + window.columns;
}

}  // namespace

ConsolePalette PcPalette() {
  ConsolePalette palette{};
  for (std::size_t k = 0; k < palette.size(); ++k) {
    const Rgb& colour = kPcColours[k];
    // Red goes in the lowest byte: red 1, green 2, blue 3 give 0x030201.
    palette[k] = static_cast<std::uint32_t>(colour.red) |
                 static_cast<std::uint32_t>(colour.green) << 8 |
                 static_cast<std::uint32_t>(colour.blue) << 16;
  }
  return palette;
}

ConsoleActions ConsoleModel::Start(const ConsoleSettings& found, bool colours) {
  ConsoleActions actions;
  if (phase_ != Phase::kNotStarted) return actions;
  phase_ = Phase::kRunning;
  if (found.input_mode) {
    // A setting that was not found is neither changed nor owed, so nothing made up is ever
    // restored.
    owed_.input_mode = found.input_mode;
    actions.set.input_mode = (*found.input_mode & ~kKeysOnly) | kWindowInput;
  }
  if (found.output_mode) {
    owed_.output_mode = found.output_mode;
    actions.set.output_mode = *found.output_mode & ~kWrapAtEndOfLine;
  }
  if (found.cursor) {
    owed_.cursor = found.cursor;
    actions.set.cursor = CursorLook{found.cursor->size, false};
  }
  if (found.palette && colours) {
    owed_.palette = found.palette;
    actions.set.palette = PcPalette();
  }
  armed_ = owed_;
  actions.arm = owed_;
  return actions;
}

ConsoleActions ConsoleModel::Viewed(const ConsoleView& view) {
  ConsoleActions actions;
  if (phase_ != Phase::kRunning) return actions;
  cursor_ = view.cursor;
  view_ = view.window;
  buffer_rows_ = view.buffer_rows;
  buffer_columns_ = view.buffer_columns;
  // A scrolled view leaves the picture where it is; a window of another
  // size, or one whose old place the buffer no longer holds, moves it.
  if (seen_ && SameSize(placed_for_, view.window) &&
      FitsBuffer(anchor_, view.buffer_rows, view.buffer_columns)) {
    return actions;
  }
  if (drawn_ && !writes_closed_) actions.blank = anchor_;
  seen_ = true;
  placed_for_ = view.window;
  anchor_ = PlaceFor(view);
  drawn_ = false;
  exit_.reset();
  actions.place = WindowGeometry{0, 0, anchor_.rows, anchor_.columns};
  return actions;
}

WindowGeometry ConsoleModel::PlaceFor(const ConsoleView& view) const {
  const WindowGeometry& window = view.window;
  if (!drawn_top_ || window.top >= *drawn_top_) return window;
  // Scrolled back into the history: the new form goes where the picture
  // was, in as many of the window's rows as the buffer has from there.
  const int rows = std::min(window.rows, view.buffer_rows - *drawn_top_);
  if (rows <= 0) return window;
  return WindowGeometry{*drawn_top_, window.left, rows, window.columns};
}

ConsoleActions ConsoleModel::Drawn(const WindowPosition& exit) {
  ConsoleActions actions;
  if (phase_ != Phase::kRunning || writes_closed_) return actions;
  drawn_ = true;
  drawn_top_ = anchor_.top;
  exit_ = BufferPosition{anchor_.top + exit.row - 1, anchor_.left + exit.column - 1};
  // Moved to a place the view does not show (the form drawn where the
  // picture was, the view scrolled back), the cursor would scroll the view
  // away from the history it shows: it waits for a frame the view shows.
  if (cursor_ != exit_ && (!view_ || Shows(*view_, *exit_))) {
    actions.park = exit_;
    cursor_ = exit_;
  }
  return actions;
}

// From here on nothing is blanked or parked, but End still returns the settings.
void ConsoleModel::Failed() { writes_closed_ = true; }

ConsoleActions ConsoleModel::End() {
  if (phase_ != Phase::kRunning) return {};
  phase_ = Phase::kEnded;
  return GiveBack(!writes_closed_);
}

ConsoleActions ConsoleModel::Abandon() {
  if (phase_ != Phase::kRunning) return {};
  phase_ = Phase::kAbandoned;
  // Closed for good, so that a late Drawn or Viewed cannot ask for output.
  writes_closed_ = true;
  return GiveBack(false);
}

ConsoleActions ConsoleModel::GiveBack(bool park) {
  ConsoleActions actions;
  // The end scrolls the view back to the picture, the prompt under it.
  if (park && exit_) actions.park = exit_;
  actions.set = owed_;
  owed_ = {};
  armed_.reset();
  actions.disarm = true;
  return actions;
}

}  // namespace zendrivo::console
