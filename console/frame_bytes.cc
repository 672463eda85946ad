/*
 * Clears first if the frame asks, then has the encoder append the marked cells.
 */
#include "console/frame_bytes.h"

#include <string_view>

namespace zendrivo::console {

namespace {
constexpr std::string_view kClearWindow = "\x1b[0m\x1b[2J";
}  // namespace

void AppendFrameBytes(const Frame& frame, FrameEncoder& encoder, std::string& out) {
  if (frame.clear) {
    out += kClearWindow;
    // The reset just appended outdates the pen it remembers.
    encoder.Forget();
  }
  encoder.Encode(*frame.grid, *frame.written, out);
}

}  // namespace zendrivo::console
