// What the Windows console's font is known to show, from its face name.
//
// The fonts a console offers by default (Consolas, Lucida Console, the
// raster fonts, and wine's Liberation Mono, Courier New) have the block
// elements of code page 437, the halves and the full block, but not the
// quadrant blocks U+2596-U+259F, which they show as empty boxes. Only a
// face known to have them counts: Cascadia Code and Cascadia Mono (and
// their variants), Windows Terminal's fonts, and DejaVu Sans Mono.
#pragma once

#include <string_view>

namespace zendrivo::console {

bool FontHasQuadrants(std::wstring_view face_name);

}  // namespace zendrivo::console
