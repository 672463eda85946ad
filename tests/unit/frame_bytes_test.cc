/*
 * Pins the exact bytes AppendFrameBytes produces for frames that carry a FormCells picture. Small
 * forms are wrapped in a Frame, with or without an earlier form to compare against, and a table
 * pairs each with terminal capabilities and the full expected string. Any difference in the choice
 * or order of escape sequences therefore fails here, even if the screen would look the same.
 */
#include "console/frame_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace zendrivo::console {
namespace {

// Background in the high four bits, ink in the low: 7 and 1, which the expected bytes carry as 47
// and 34.
constexpr std::uint8_t kBlueOnGrey = 0x71;

// One row of three cells at row 2, column 3 of a window 10 columns wide:
// an upper-left quarter block, a full block and an 'x'.
FormCells Row(char32_t last = U'x') {
  FormCells form = FormCells::Blank(1, 2, 1, 3, kBlueOnGrey);
  form.at(0, 0).character = U'\u2598';
  form.at(0, 1).character = kFullBlockCharacter;
  form.at(0, 2).character = last;
  return form;
}

// A frame of `next`, in full on a cleared window when `previous` is null.
Frame FormFrame(const FormCells* previous, const FormCells& next) {
  Frame frame;
  frame.clear = previous == nullptr;
  // The frame holds bare pointers, so both forms must outlive it; a temporary passed here would
  // dangle once stored in the case table.
  frame.form_previous = previous;
  frame.form = &next;
  return frame;
}

TEST(FrameBytesTest, ExactBytesOfAnotherForm) {
  const FormCells row = Row();
  const FormCells changed = Row(U'y');
  FormCells far = FormCells::Blank(0, 0, 1, 10, kBlueOnGrey);
  FormCells far_changed = far;
  far_changed.at(0, 0).character = U'a';
  far_changed.at(0, 9).character = U'b';
  const Capabilities utf8{ColourDepth::kAnsi16, true, true};
  const Capabilities ascii{ColourDepth::kAnsi16, false, true};
  const Capabilities mono{ColourDepth::kNone, true, true};
  const struct {
    const char* what;
    Capabilities capabilities;
    Frame frame;
    std::string bytes;
  } cases[] = {
      {"in full: the window cleared, a block element in UTF-8, a full block as "
       "a space on its colour, here in reverse video, with an ink that contrasts",
       utf8, FormFrame(nullptr, row),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0;34;47m\xe2\x96\x98\x1b[7m \x1b[27mx"},
      {"a block element outside UTF-8", ascii, FormFrame(nullptr, row),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0;34;47m?\x1b[7m \x1b[27mx"},
      {"without colours: a block in reverse video", mono, FormFrame(nullptr, row),
       "\x1b[0m\x1b[2J\x1b[2;3H\x1b[0m\xe2\x96\x98\x1b[7m \x1b[0mx"},
      {"only the cell that changed", utf8, FormFrame(&row, changed), "\x1b[2;5H\x1b[0;34;47my"},
      {"a gap on the row jumped over", utf8, FormFrame(&far, far_changed),
       "\x1b[1H\x1b[0;34;47ma\x1b[8Cb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new encoder for each case has no pen to build on, so even a one-cell change starts its
    // colours with a 0 parameter.
    FrameEncoder encoder(c.capabilities);
    std::string out;
    AppendFrameBytes(c.frame, 10, encoder, out);
    EXPECT_EQ(out, c.bytes);
  }
}

}  // namespace
}  // namespace zendrivo::console
