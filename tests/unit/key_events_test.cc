/*
 * Checks KeyTextFor against a table of console key events, each with the text it must give: a
 * character's byte, a NUL and scan code for keys told by their position, or empty text for events
 * that give no key, such as releases and lone modifiers.
 */
#include "console/windows/key_events.h"

#include <gtest/gtest.h>

#include <string>

namespace zendrivo::console {
namespace {

// Braces choose the list constructor, so the text keeps both bytes, its leading NUL included.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

TEST(KeyEventsTest, GivesTheKeyTextOfEachConsoleEvent) {
  constexpr std::uint32_t kLeftAlt = 0x0002;
  constexpr std::uint32_t kRightAlt = 0x0001;
  constexpr std::uint32_t kLeftCtrl = 0x0008;
  struct Case {
    const char* what;
    KeyEvent event;
    std::string text;
  };
  // An event lists pressed, key code, scan code, character and modifier bits. Alt-x gives scan
  // code 45 despite its character, but right Alt with left Ctrl is AltGr, whose character counts.
  const Case cases[] = {
      {"letter", {true, 'A', 30, u'a', 0}, "a"},
      {"Esc with its character", {true, 0x1b, 1, u'\x1b', 0}, "\x1b"},
      {"Esc without a character", {true, 0x1b, 1, 0, 0}, "\x1b"},
      {"Ctrl-C", {true, 'C', 46, u'\x03', kLeftCtrl}, "\x03"},
      {"Enter", {true, 0x0d, 28, u'\r', 0}, "\r"},
      {"F1", {true, 0x70, 59, 0, 0}, Scan(59)},
      {"cursor up", {true, 0x26, 72, 0, 0}, Scan(72)},
      {"Alt-x", {true, 'X', 45, u'x', kLeftAlt}, Scan(45)},
      {"AltGr-q types @", {true, 'Q', 16, u'@', kRightAlt | kLeftCtrl}, "@"},
      {"a umlaut", {true, 0xde, 40, u'\u00E4', 0}, "\x84"},
      {"euro sign, not in the code page", {true, 'E', 18, u'\u20AC', kRightAlt | kLeftCtrl}, ""},
      {"release", {false, 'A', 30, u'a', 0}, ""},
      {"release of Esc", {false, 0x1b, 1, 0, 0}, ""},
      {"Shift alone", {true, 0x10, 42, 0, 0}, ""},
      {"left Ctrl alone", {true, 0xa2, 29, 0, 0}, ""},
      {"Caps Lock", {true, 0x14, 58, 0, 0}, ""},
      {"Ctrl-Break", {true, 0x03, 70, 0, kLeftCtrl}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyTextFor(c.event), c.text) << c.what;
}

}  // namespace
}  // namespace zendrivo::console
