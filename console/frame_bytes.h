// A presentation's frame as the bytes a terminal takes, as a pure function
// of the frame and the encoder's knowledge of the terminal. A terminal's
// window is all there is and never moves: no frame of it has an old place
// to blank.
#pragma once

#include <string>

#include "console/frame_encoder.h"
#include "console/presentation.h"

namespace zendrivo::console {

// Appends to `out` what draws `frame`: the window cleared, then the cells
// it writes. The cursor is left where the last of them leaves it.
void AppendFrameBytes(const Frame& frame, FrameEncoder& encoder, std::string& out);

}  // namespace zendrivo::console
