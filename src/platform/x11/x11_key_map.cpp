/*
 * Translates between virtual-key codes and keysyms, by offset for digits, letters and function
 * keys, whose codes run in sequence on both sides, and by a table for the rest. Both directions
 * scan the same table from the front, so its order decides between entries that share a code.
 */
#include "platform/x11/x11_key_map.hpp"

#include <X11/keysym.h>

#include <array>

namespace zarvo::platform {
namespace {

struct Named {
  std::uint16_t vk;
  KeySym keysym;
};

// Where a code appears twice, the first entry is the one sent: 0x0D gives XK_Return, while
// XK_KP_Enter still translates back to 0x0D.
constexpr std::array<Named, 29> kNamed{{
    {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0D, XK_Return},
    {0x13, XK_Pause},     {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},
    {0x20, XK_space},     {0x21, XK_Prior},     {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},      {0x25, XK_Left},
    {0x26, XK_Up},        {0x27, XK_Right},     {0x28, XK_Down},
    {0x2D, XK_Insert},    {0x2E, XK_Delete},    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},   {0xA2, XK_Control_L}, {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},     {0xA5, XK_Alt_R},     {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},   {0x0D, XK_KP_Enter},  {0xA5, XK_ISO_Level3_Shift},
    {0x5B, XK_Meta_L},    {0x5C, XK_Meta_R},
}};

}  // namespace

std::vector<KeySym> keysyms_for_virtual_key(std::uint16_t vk) {
  switch (vk) {
    case 0x10: return {XK_Shift_L, XK_Shift_R};
    case 0x11: return {XK_Control_L, XK_Control_R};
    case 0x12: return {XK_Alt_L, XK_Alt_R};
    default: break;
  }
  if ((vk >= 0x30 && vk <= 0x39)) return {static_cast<KeySym>(XK_0 + (vk - 0x30))};
  // Letters map to the lower-case keysym, so 0x44 gives XK_d.
  if (vk >= 0x41 && vk <= 0x5A) return {static_cast<KeySym>(XK_a + (vk - 0x41))};
  if (vk >= 0x70 && vk <= 0x87) return {static_cast<KeySym>(XK_F1 + (vk - 0x70))};
  for (const auto& named : kNamed)
    if (named.vk == vk) return {named.keysym};
  // An empty list means that no keysym is known for the code.
  return {};
}

std::uint16_t virtual_key_for_keysym(KeySym keysym) {
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(0x30 + (keysym - XK_0));
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>(0x41 + (keysym - XK_a));
  // Both cases share one code: XK_D and XK_d give 0x44.
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(0x41 + (keysym - XK_A));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint16_t>(0x70 + (keysym - XK_F1));
  for (const auto& named : kNamed)
    if (named.keysym == keysym) return named.vk;
  return kUnnamedVirtualKey;
}

}  // namespace zarvo::platform
