// What the window shows of the clock, and what to draw to bring it up to
// date, as a pure state machine that both displays execute.
//
// The window is a view of a surface: on a terminal the window is all there
// is and never moves; the Windows console's window is a view of its screen
// buffer, which the user may scroll. Whatever is drawn is drawn relative to
// the window's top-left corner, in its rows and columns from 1.
//
// The clock presents a grid of the window's size, in whatever form it
// draws. The presentation keeps one copy of what the terminal was given
// and draws what differs from it:
//
// - The first frame clears the window and writes every cell that is not
//   plain (a blank in the terminal's own colours, as the clear leaves it).
// - After that each frame writes the cells that changed and, whether they
//   changed or not, the grid's spans to rewrite (the rows that show the
//   time), so that anything another process wrote over them is gone at the
//   next second. A refresh asked for (the clock asks at each new minute)
//   writes every cell again, without clearing first, so nothing flickers.
// - A change of the window's size or position, a frame cut short and a
//   repaint asked for (the window may have been drawn over) draw it all
//   again, cleared first.
// - When the window has moved, what the last frame covered at its old
//   place is blanked first: the surface keeps it, and the user would find
//   a stale copy of the clock there when scrolling back.
// - A grid of another size than the window's (drawn before the window
//   changed) is not drawn: the clock draws one that fits next.
//
// An output that has no room for the spans to rewrite and the refresh can
// take frames of the changes alone (Mending::kChangesOnly): what they leave
// out stays owed and goes out with the next frame taken with kRewrite.
#pragma once

#include <optional>

#include "console/grid.h"

namespace zendrivo::console {

// Where the window stands on its surface, and its size.
struct WindowGeometry {
  int top = 0;  // surface rows above the window
  int left = 0;
  int rows = 25;
  int columns = 80;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// A rectangle relative to the window, in its rows and columns from 1; it
// may lie partly or wholly outside the window.
struct Region {
  int top = 1;
  int left = 1;
  int rows = 0;
  int columns = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

// Whether a frame mends: writes the spans to rewrite and a refresh owed,
// or carries only the cells that differ from what the terminal was given.
enum class Mending { kRewrite, kChangesOnly };

// What to draw, in this order.
struct Frame {
  // Blanked first: what was shown at the window's old place.
  std::optional<Region> blank;
  // Then the whole window cleared to the terminal's own colours.
  bool clear = false;
  // Then the cells of `grid` that `written` marks.
  const Grid* grid = nullptr;
  const WriteMarks* written = nullptr;
  // Where the cursor rests afterwards, as at the end.
  WindowPosition exit;
};

class Presentation {
 public:
  // The cells to show, as large as the window.
  void Present(const Grid& grid);
  // Where the window now stands; a change draws everything again.
  void PlaceWindow(const WindowGeometry& window);
  const WindowGeometry& window() const { return window_; }
  // Everything is drawn again, as after someone else has drawn on the
  // window.
  void Repaint();
  // The frame last taken did not arrive whole: everything is drawn again.
  void Cut();
  // The next frame that mends writes every cell again, over what the
  // window shows, without clearing it first.
  void Refresh();

  // What brings the window up to date with the latest cells, or nothing
  // when it is. A frame taken counts as drawn; its pointers stay valid
  // until the next call of a member that is not const.
  std::optional<Frame> NextFrame(Mending mending = Mending::kRewrite);

  // Where the cursor goes at the end, in the window: where the last frame
  // left it; nothing while nothing whole is shown.
  std::optional<WindowPosition> Exit() const;

 private:
  WindowGeometry window_;
  std::optional<Grid> latest_;
  Grid shown_;               // what the terminal was given, while shown_whole_
  bool shown_whole_ = false;
  bool presented_ = false;     // a grid has come since the last look at one
  bool rewrite_owed_ = false;  // the latest grid's spans to rewrite
  bool refresh_owed_ = false;
  WriteMarks marks_;
  WindowPosition exit_;
  // What the last frame covered, on the surface (relative to its corner),
  // until a frame at another place blanks it.
  std::optional<Region> drawn_;
  WindowGeometry drawn_window_;  // the window it was drawn in
};

}  // namespace zendrivo::console
