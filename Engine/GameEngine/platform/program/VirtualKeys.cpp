// Translation between the desktop's virtual-key numbers and the engine's input
// codes. Keyboard input codes are the virtual-key numbers themselves, so
// stored input maps stay valid on every platform; the mouse buttons are 768,
// 769 and 770 as input codes and 1, 2 and 4 as virtual keys.
#include "platform/program/KVPlatform.h"

namespace {

// Virtual keys (and input codes) that stand for themselves, as inclusive ranges.
struct KeyRange {
  int32_t mFirst;
  int32_t mLast;
};

// Shared by both directions except for 91..93 (the system and menu keys),
// which are input codes with no virtual key to ask about.
constexpr KeyRange kSelfKeys[] = {
    {8, 9},     {12, 13},   {16, 20},   {27, 27},   {32, 40},   {42, 42},  {44, 57},   {65, 90},
    {96, 105},  {112, 123}, {144, 145}, {160, 183}, {186, 192}, {219, 222},
};

bool IsSelfKey(int32_t key) {
  for (const KeyRange& range : kSelfKeys)
    if (key >= range.mFirst && key <= range.mLast) return true;
  return false;
}

constexpr int32_t kMouseVirtualKeys[3] = {1, 2, 4};
constexpr int32_t kMouseInputCodes[3] = {768, 769, 770};

}  // namespace

int32_t VirtualKeyToInputCode(int32_t virtualKey) {
  if (IsSelfKey(virtualKey) || (virtualKey >= 91 && virtualKey <= 93)) return virtualKey;
  if (virtualKey == 223) return 192;
  for (int i = 0; i < 3; ++i)
    if (virtualKey == kMouseVirtualKeys[i]) return kMouseInputCodes[i];
  return 0;
}

int32_t InputCodeToVirtualKey(int32_t inputCode) {
  if (IsSelfKey(inputCode)) return inputCode;
  for (int i = 0; i < 3; ++i)
    if (inputCode == kMouseInputCodes[i]) return kMouseVirtualKeys[i];
  return 0;
}
