/*
 * Emits a frame as clear, picture, then form, one encoder carrying cursor and pen throughout.
 */
#include "console/frame_bytes.h"

#include <string_view>

namespace zendrivo::console {

namespace {
// SGR 0 goes first because many terminals erase with the background currently set.
constexpr std::string_view kClearWindow = "\x1b[0m\x1b[2J";
}  // namespace

void AppendFrameBytes(const Frame& frame, int window_columns, FrameEncoder& encoder,
                      std::string& out) {
  if (frame.clear) {
    out += kClearWindow;
    // Makes the next cell written start with an absolute move and a full pen.
    encoder.Forget();
  }
  if (frame.next != nullptr) encoder.Encode(frame.previous, *frame.next, frame.placement, out);
  if (frame.form != nullptr)
    encoder.EncodeForm(frame.form_previous, *frame.form, window_columns, out);
}

}  // namespace zendrivo::console
