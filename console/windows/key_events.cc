#include "console/windows/key_events.h"

#include <optional>

#include "console/windows/console_cells.h"

namespace zendrivo::console {

namespace {

// The console's virtual-key codes and control-key flags (winuser.h,
// wincon.h), here so that the translation needs no system header.
constexpr std::uint16_t kVkCancel = 0x03;  // Ctrl-Break
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkMenu = 0x12;  // Alt
constexpr std::uint16_t kVkCapital = 0x14;
constexpr std::uint16_t kVkEscape = 0x1b;
constexpr std::uint16_t kVkLeftWindows = 0x5b;
constexpr std::uint16_t kVkRightWindows = 0x5c;
constexpr std::uint16_t kVkNumLock = 0x90;
constexpr std::uint16_t kVkScroll = 0x91;
constexpr std::uint16_t kVkLeftShift = 0xa0;  // to 0xa5, right Alt
constexpr std::uint16_t kVkRightMenu = 0xa5;

constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;

bool IsModifierAlone(std::uint16_t key) {
  return key == kVkShift || key == kVkControl || key == kVkMenu || key == kVkCapital ||
         key == kVkLeftWindows || key == kVkRightWindows || key == kVkNumLock || key == kVkScroll ||
         (key >= kVkLeftShift && key <= kVkRightMenu);
}

std::string ScanCodeKey(std::uint16_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code & 0xff)};
}

}  // namespace

std::string KeyTextFor(const KeyEvent& event) {
  if (!event.key_down || event.virtual_key == kVkCancel || IsModifierAlone(event.virtual_key)) {
    return {};
  }
  if (event.virtual_key == kVkEscape) return "\x1b";
  // AltGr, which types characters on many layouts, comes as right Alt with
  // left Ctrl: only Alt without Ctrl makes an Alt combination.
  const bool alt = (event.control_keys & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (event.control_keys & (kLeftCtrl | kRightCtrl)) != 0;
  if (event.character == 0 || (alt && !ctrl)) return ScanCodeKey(event.scan_code);
  const std::optional<unsigned char> code = UnicodeToCp437(event.character);
  if (!code) return {};
  return std::string(1, static_cast<char>(*code));
}

}  // namespace zendrivo::console
