#include "console/presentation.h"

#include <utility>

namespace zendrivo::console {

namespace {

std::optional<Region> Covered(const FormCells& form) {
  if (form.cells.empty()) return std::nullopt;
  return Region{form.top + 1, form.left + 1, form.rows, form.columns};
}

// What the picture drawn with `fit` covers of its window: its first and
// last rows always show.
Region Covered(const WindowFit& fit) {
  const Placement& placement = fit.placement;
  return Region{placement.rows.front(), placement.left + 1,
                placement.rows.back() - placement.rows.front() + 1, kColumns};
}

}  // namespace

void Presentation::Present(const Cells& cells) {
  CatchUp();
  latest_ = cells;
  redraw_ = true;
}

void Presentation::PlaceWindow(const WindowGeometry& window) {
  if (window == window_) return;
  window_ = window;
  fit_ = FitWindow(window.rows, window.columns);
  form_ = ChooseForm(window.rows, window.columns, options_);
  showing_ = Showing::kNothing;
}

void Presentation::SetTimeText(std::string_view time) { time_ = time; }

void Presentation::SetFormOptions(const FormOptions& options) {
  if (options == options_) return;
  options_ = options;
  form_ = ChooseForm(window_.rows, window_.columns, options_);
  showing_ = Showing::kNothing;
}

void Presentation::Repaint() { showing_ = Showing::kNothing; }

void Presentation::Cut() { showing_ = Showing::kNothing; }

void Presentation::Refresh() { refresh_ = true; }

void Presentation::CatchUp() {
  if (!shown_behind_) return;
  shown_ = *latest_;
  shown_behind_ = false;
}

std::optional<Frame> Presentation::NextFrame(Mending mending) {
  if (!latest_) return std::nullopt;
  CatchUp();
  // Cells presented owe their redrawn areas until a frame rewrites them.
  rewrite_owed_ = std::exchange(redraw_, false) || rewrite_owed_;
  const bool rewrite = mending == Mending::kRewrite;
  const bool redraw = rewrite && std::exchange(rewrite_owed_, false);
  const bool refresh = rewrite && std::exchange(refresh_, false);
  Frame frame;
  Showing now = Showing::kForm;
  if (form_.kind == FormKind::kPicture) {
    const bool shown = showing_ == Showing::kPicture;
    if (shown && !redraw && !refresh && shown_ == *latest_) return std::nullopt;
    if (shown && !refresh) {
      basis_ = shown_;
      if (redraw) {
        for (const PictureArea& area : kRedrawnAreas) {
          for (int row = area.top; row <= area.bottom; ++row) {
            for (int column = area.left; column <= area.right; ++column) {
              const auto index = static_cast<std::size_t>((row - 1) * kColumns + column - 1);
              // Unlike the cell to show, so that it is written.
              basis_[index] = (*latest_)[index];
              basis_[index].character = static_cast<unsigned char>(basis_[index].character ^ 1);
            }
          }
        }
      }
      frame.previous = &basis_;
    }
    frame.next = &*latest_;
    frame.placement = fit_.placement;
    shown_behind_ = true;
    now = Showing::kPicture;
  } else {
    const bool shown = showing_ == Showing::kForm;
    if (shown) form_before_ = form_shown_;
    form_shown_ = DrawForm(form_, *latest_, time_, window_.rows, window_.columns);
    if (shown && form_shown_ == form_before_) return std::nullopt;
    if (shown) frame.form_previous = &form_before_;
    frame.form = &form_shown_;
  }
  // A refresh writes every cell without clearing.
  frame.clear = showing_ != now;
  if (frame.clear && drawn_ &&
      (drawn_window_.top != window_.top || drawn_window_.left != window_.left)) {
    Region old = *drawn_;
    old.top -= window_.top;
    old.left -= window_.left;
    frame.blank = old;
  }
  if (frame.clear) {
    drawn_ = now == Showing::kForm ? Covered(form_shown_) : Covered(fit_);
    if (drawn_) {
      drawn_->top += window_.top;
      drawn_->left += window_.left;
    }
    drawn_window_ = window_;
  }
  showing_ = now;
  frame.exit = *Exit();
  return frame;
}

std::optional<WindowPosition> Presentation::Exit() const {
  if (showing_ == Showing::kNothing) return std::nullopt;
  if (showing_ == Showing::kForm) return form_shown_.exit;
  return ExitPosition(fit_);
}

}  // namespace zendrivo::console
