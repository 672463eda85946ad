// What the window shows of the clock, and what to draw to bring it up to
// date, as a pure state machine that both displays execute.
//
// The window is a view of a surface: on a terminal the window is all there
// is and never moves; the Windows console's window is a view of its screen
// buffer, which the user may scroll. Whatever is drawn is drawn relative to
// the window's top-left corner, in its rows and columns from 1.
//
// - The picture's first frame clears the window and writes every cell.
//   After that each redraw (each Present) writes the cells that changed
//   and, whether they changed or not, every cell of the redrawn areas: the
//   fourteen digit rows and the date line, so that anything another
//   process wrote over them is gone at the next second. A refresh asked
//   for (the clock asks at each new minute) writes every cell again,
//   without clearing first, so nothing flickers.
// - A change of the window's size or position, a frame cut short and a
//   repaint asked for (the screen may have been drawn over) draw it all
//   again.
// - When the window has moved, what the picture or another form covered
//   at its old place is blanked first: the surface keeps it, and the user
//   would find a stale copy of the clock there when scrolling back.
// - The window shows the form console/picture_form.h chooses for its size:
//   the picture or one of the other forms. A form is drawn like the
//   picture: in full on a cleared window, then only its cells that
//   changed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/form_cells.h"
#include "console/picture_form.h"
#include "console/picture_parts.h"
#include "console/screen.h"
#include "console/window_fit.h"

namespace zendrivo::console {

// Where the window stands on its surface, and its size.
struct WindowGeometry {
  int top = 0;  // surface rows above the window
  int left = 0;
  int rows = kRows;
  int columns = kColumns;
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

// A rectangle of the picture, in its rows and columns from 1.
struct PictureArea {
  int top;
  int bottom;
  int left;
  int right;
};

// What every redraw writes again: the digit rows (6 to 19, from column 4
// to 78) and the date line (row 22, columns 32 to 48), where the clock
// draws the time.
inline constexpr std::array<PictureArea, 2> kRedrawnAreas = {{
    {kDigitAreaTop, kDigitAreaTop + kDigitAreaRows - 1, kDigitAreaLeft,
     kDigitAreaLeft + kDigitAreaColumns - 1},
    {kDateRow, kDateRow, 32, 48},
}};

// What to draw, in this order.
struct Frame {
  // Blanked first: what was shown at the window's old place.
  std::optional<Region> blank;
  // Then the whole window cleared to the default colours.
  bool clear = false;
  // Then the picture: `next` written where `placement` puts it, only the
  // cells that differ from `previous`, or all of them when `previous` is
  // null. `previous` is what the window shows, but for the cells the
  // redraw writes again, which differ from `next` there.
  const Cells* previous = nullptr;
  const Cells* next = nullptr;
  Placement placement;
  // Or another form: `form` written, only the cells that differ from
  // `form_previous`, or all of them when that is null.
  const FormCells* form_previous = nullptr;
  const FormCells* form = nullptr;
  // Where the cursor rests afterwards, as at the end.
  WindowPosition exit;
};

// What a frame mends besides the cells that changed: the rows every redraw
// writes again and the whole picture a refresh writes (kRewrite), or
// nothing yet (kChangesOnly), for an output that cannot carry them in
// time. Left out, they stay owed, and go out with the next frame taken to
// rewrite.
enum class Mending { kRewrite, kChangesOnly };

class Presentation {
 public:
  // The cells to show.
  void Present(const Cells& cells);
  // The time the cells presented next show ("hh:mm:ss"), which a window
  // too small for the digits shows as text.
  void SetTimeText(std::string_view time);
  // How the forms are drawn; a change draws everything again.
  void SetFormOptions(const FormOptions& options);
  // Where the window now stands; a change draws everything again.
  void PlaceWindow(const WindowGeometry& window);
  // Everything is drawn again, as after someone else has drawn on the
  // window.
  void Repaint();
  // The frame last taken did not arrive whole: everything is drawn again.
  void Cut();
  // The next frame of the picture writes every cell again, over what the
  // window shows, without clearing it first.
  void Refresh();

  // What brings the window up to date with the latest cells, or nothing
  // when it is. A frame taken counts as drawn; its pointers stay valid
  // until the next call of a member that is not const. A repaint, a
  // resize, a change of form and a cut frame are changes: every mending
  // draws them.
  std::optional<Frame> NextFrame(Mending mending = Mending::kRewrite);

  // Where the cursor goes at the end, in the window: under the picture or
  // another form's date; nothing while nothing whole is shown.
  std::optional<WindowPosition> Exit() const;
  const WindowFit& fit() const { return fit_; }
  const PictureForm& form() const { return form_; }
  const FormOptions& form_options() const { return options_; }

 private:
  enum class Showing { kNothing, kPicture, kForm };
  // Brings shown_ up to the frame last taken.
  void CatchUp();

  WindowGeometry window_;
  WindowFit fit_ = FitWindow(kRows, kColumns);
  FormOptions options_;
  PictureForm form_;
  std::optional<Cells> latest_;
  std::string time_;       // the time text last told
  FormCells form_shown_;   // another form's cells while showing_ is kForm
  FormCells form_before_;  // what they replaced
  Showing showing_ = Showing::kNothing;
  Cells shown_{};              // the picture's cells while showing_ is kPicture
  bool shown_behind_ = false;  // shown_ is still to become latest_
  bool redraw_ = false;        // cells were presented since the last frame
  bool rewrite_owed_ = false;  // the redrawn areas, left out of a frame
  bool refresh_ = false;
  Cells basis_{};  // a frame's `previous`: shown_ less the redrawn cells
  // What the last frame covered, on the surface (relative to its corner),
  // until a frame at another place blanks it.
  std::optional<Region> drawn_;
  WindowGeometry drawn_window_;  // the window it was drawn in
};

}  // namespace zendrivo::console
