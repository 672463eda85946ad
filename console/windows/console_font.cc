#include "console/windows/console_font.h"

#include <algorithm>
#include <array>

namespace zendrivo::console {

namespace {

wchar_t Lower(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(),
                    [](wchar_t a, wchar_t b) { return Lower(a) == Lower(b); });
}

// Faces by their start: "Cascadia Mono PL", "Cascadia Code NF" and the
// like draw the same blocks.
constexpr std::array<std::wstring_view, 3> kFacesWithQuadrants = {
    L"Cascadia Code", L"Cascadia Mono", L"DejaVu Sans Mono"};

}  // namespace

bool FontHasQuadrants(std::wstring_view face_name) {
  return std::any_of(
      kFacesWithQuadrants.begin(), kFacesWithQuadrants.end(),
      [&](std::wstring_view face) { return StartsWithIgnoringCase(face_name, face); });
}

}  // namespace zendrivo::console
