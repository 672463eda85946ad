/*
 * Feeds console face names to FontHasQuadrants and compares its verdicts: letter case makes no
 * difference and variants such as "Cascadia Code PL" pass, while the bare family name "Cascadia"
 * and an empty name are refused.
 */
#include "console/windows/console_font.h"

#include <gtest/gtest.h>

namespace zendrivo::console {
namespace {

TEST(ConsoleFontTest, OnlyFacesKnownToHaveTheQuadrantsHaveThem) {
  const struct {
    const wchar_t* face;
    bool quadrants;
  } cases[] = {
      {L"Cascadia Mono", true},    {L"Cascadia Code PL", true},
      {L"cascadia mono nf", true}, {L"DejaVu Sans Mono", true},
      {L"Consolas", false},        {L"Lucida Console", false},
      {L"Terminal", false},        {L"Liberation Mono", false},
      {L"Courier New", false},     {L"", false},
      {L"Cascadia", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontHasQuadrants(c.face), c.quadrants) << std::wstring(c.face).size();
  }
}

}  // namespace
}  // namespace zendrivo::console
