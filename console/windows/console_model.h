// The life of one run in a Windows console, as a pure state machine: what
// the clock took from the console and must give back, where the picture
// stands in the console's screen buffer, and where the cursor rests.
//
// Given: the input mode (keys as events: no line editing, no echo, Ctrl-C
// as a key, window events on), the output mode (no wrap at the end of a
// line, as autowrap is off on a terminal), the cursor hidden (its shape
// kept) and, where the console lets a program set them and colours are
// wanted, the PC's 16 colours as the palette. Each is given back, exactly
// as it was found, on every way out; a crash puts back what is armed.
//
// The console's window is a view of a screen buffer that the user may
// scroll. The picture is drawn at the place the window had when the clock
// first saw it, or when its size last changed, and stays there while the
// view scrolls, so that the history the user scrolled to stays as it was.
// A change of the window's size moves the picture to the window's new
// place, and what the clock drew in the old window is blanked first: the
// buffer keeps it, and a shorter window would leave its lower rows behind.
// A window resized while its view is scrolled back above the picture
// would put the new form over the history the user reads: the form is
// drawn where the picture was instead, in as many of the window's rows as
// the buffer has from there.
//
// After each frame the cursor rests where a restore leaves it (under the
// date line of the picture or of the form shown), so that even a forced
// end leaves the next prompt under the clock. It is moved only when it is elsewhere: a
// move makes the console scroll its view to the cursor. For that reason,
// too, it waits while the view does not show where it belongs (a form
// drawn where the picture was, the view scrolled back): it is moved at the
// first frame the view shows it, or at the end.
//
// Each event returns the ConsoleActions to take; an executor carries them
// out in the order the fields are declared and reports back what it saw
// (Viewed), what it drew (Drawn) and a console call that failed (Failed).
// It decides nothing about the console itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/presentation.h"
#include "console/grid.h"
#include "console/screen.h"

namespace zendrivo::console {

// The console API's mode bits the clock changes, by their values, so that
// the model needs no platform header (the executor checks them).
inline constexpr std::uint32_t kProcessedInput = 0x0001;
inline constexpr std::uint32_t kLineInput = 0x0002;
inline constexpr std::uint32_t kEchoInput = 0x0004;
inline constexpr std::uint32_t kWindowInput = 0x0008;
inline constexpr std::uint32_t kMouseInput = 0x0010;
inline constexpr std::uint32_t kVirtualTerminalInput = 0x0200;
inline constexpr std::uint32_t kWrapAtEndOfLine = 0x0002;

// The console's 16 colours, as COLORREF values (0x00bbggrr).
using ConsolePalette = std::array<std::uint32_t, 16>;

// The PC's 16 colours as a console palette.
ConsolePalette PcPalette();

struct CursorLook {
  std::uint32_t size = 25;  // percent of the cell
  bool visible = true;
  friend bool operator==(const CursorLook&, const CursorLook&) = default;
};

// What the clock may change in the console; a field without a value is
// left as it is.
struct ConsoleSettings {
  std::optional<std::uint32_t> input_mode;  // when the input is a console
  std::optional<std::uint32_t> output_mode;
  std::optional<CursorLook> cursor;
  std::optional<ConsolePalette> palette;  // when the console lets it be set
  friend bool operator==(const ConsoleSettings&, const ConsoleSettings&) = default;
};

// A place in the screen buffer, in rows and columns from 0.
struct BufferPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const BufferPosition&, const BufferPosition&) = default;
};

// What a look at the console shows: its window on the buffer (rows and
// columns above and left of it, and its size), the buffer's size and the
// cursor's place.
struct ConsoleView {
  WindowGeometry window;
  int buffer_rows = kRows;
  int buffer_columns = kColumns;
  BufferPosition cursor;
  friend bool operator==(const ConsoleView&, const ConsoleView&) = default;
};

// What to do, in this order.
struct ConsoleActions {
  // What a crash puts back from now on: the settings as they were found.
  std::optional<ConsoleSettings> arm;
  // Blank this rectangle of the buffer, as far as it lies in it: what the
  // clock drew in a window that has changed size.
  std::optional<WindowGeometry> blank;
  // The window the presentation draws in has this size: it stands at
  // origin() in the buffer and never moves while it keeps its size.
  std::optional<WindowGeometry> place;
  // Move the cursor here.
  std::optional<BufferPosition> park;
  // Set what has a value.
  ConsoleSettings set;
  // Nothing for a crash to put back.
  bool disarm = false;
};

class ConsoleModel {
 public:
  enum class Phase { kNotStarted, kRunning, kEnded, kAbandoned };

  // The clock takes the console, found with `found`; the palette only when
  // `colours` are wanted.
  ConsoleActions Start(const ConsoleSettings& found, bool colours);
  // The console looked like `view`.
  ConsoleActions Viewed(const ConsoleView& view);
  // A frame was drawn; the cursor belongs at `exit`, in the window.
  ConsoleActions Drawn(const WindowPosition& exit);
  // A console call failed: the console has gone away, and nothing more is
  // written to it.
  void Failed();
  // Every ending that can still reach the console: Esc, the end of the
  // input, a close, logoff or shutdown. The cursor is left under what is
  // shown. Idempotent.
  ConsoleActions End();
  // The console has gone: the settings are given back as far as it still
  // takes them, nothing is written. Idempotent.
  ConsoleActions Abandon();

  Phase phase() const { return phase_; }
  bool writes_closed() const { return writes_closed_; }
  // Where the presentation's window stands in the buffer, and the
  // buffer's size, as last seen.
  BufferPosition origin() const { return {anchor_.top, anchor_.left}; }
  int buffer_rows() const { return buffer_rows_; }
  int buffer_columns() const { return buffer_columns_; }
  // What the clock has changed and not given back: the values to restore.
  const ConsoleSettings& owed() const { return owed_; }
  // What a crash would put back now.
  const std::optional<ConsoleSettings>& armed() const { return armed_; }

 private:
  // The settings owed, handed back; with the cursor parked when `park`.
  ConsoleActions GiveBack(bool park);
  // Where in the buffer a window of `view`'s size is drawn.
  WindowGeometry PlaceFor(const ConsoleView& view) const;

  Phase phase_ = Phase::kNotStarted;
  bool writes_closed_ = false;
  ConsoleSettings owed_;
  std::optional<ConsoleSettings> armed_;
  bool seen_ = false;                     // a view has placed the window
  WindowGeometry placed_for_;             // the console's window anchor_ was placed for
  WindowGeometry anchor_;                 // the window the picture is drawn in
  bool drawn_ = false;                    // the clock has drawn in anchor_
  std::optional<int> drawn_top_;          // the buffer row the last frame began at
  std::optional<BufferPosition> exit_;    // where the cursor belongs
  std::optional<BufferPosition> cursor_;  // where it is, as far as known
  std::optional<WindowGeometry> view_;    // the console's window, as last seen
  int buffer_rows_ = kRows;
  int buffer_columns_ = kColumns;
};

// How often the console's window is looked at while the clock reads keys
// without waiting between them (a redirected input with bytes waiting):
// a look is a round trip to the console host, hundreds of times dearer
// than a key, and a resize is still seen within this time.
inline constexpr std::uint64_t kLookBetweenKeysMs = 50;

// When the window was last looked at, on a millisecond clock.
class WindowLooks {
 public:
  // A look between keys is due: none taken yet, or the last one
  // kLookBetweenKeysMs ago or more.
  bool DueBetweenKeys(std::uint64_t now_ms) const {
    return !last_ms_ || now_ms - *last_ms_ >= kLookBetweenKeysMs;
  }
  void Looked(std::uint64_t now_ms) { last_ms_ = now_ms; }

 private:
  std::optional<std::uint64_t> last_ms_;
};

}  // namespace zendrivo::console
