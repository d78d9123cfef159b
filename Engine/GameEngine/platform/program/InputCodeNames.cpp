// Display names of the input codes: the name of the code itself, followed,
// when the platform table is present, by the platform controller codes that
// translate to it: "Button 6 (Xbox Back, Wii Home, ...)".
#include <cstdio>

#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"

namespace {

// OwnName falls back to this text for a code in neither the runs nor the table. GetInputCodeName
// may still append platform names to it, so the text can be the start of a longer name.
constexpr const char* kUnknownName = " - UNKNOWN - ";

struct CodeName {
  int32_t mCode;
  const char* mName;
};

// Codes named one by one; the numbered runs are built in OwnName.
constexpr CodeName kCodeNames[] = {
    {0, "None"},
    {8, "Backspace"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Return"},
    {16, "Shift"},
    {17, "Control"},
    {18, "Alt"},
    {19, "Pause"},
    {20, "Caps Lock"},
    {27, "Escape"},
    {32, "Space Bar"},
    {33, "Page Up"},
    {34, "Page Down"},
    {35, "End"},
    {36, "Home"},
    {37, "Left"},
    {38, "Up"},
    {39, "Right"},
    {40, "Down"},
    {42, "Print Screen"},
    {44, "Snapshot"},
    {45, "Insert"},
    {46, "Delete"},
    {47, "Delp"},
    {91, "Left Windows"},
    {92, "Right Windows"},
    {93, "Application"},
    {106, "NumberPad *"},
    {107, "NumberPad +"},
    {109, "NumberPad -"},
    {110, "NumberPad ."},
    {111, "NumberPad /"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {146, "Android Back"},
    {160, "Left Shift"},
    {161, "Right Shift"},
    {162, "Left Control"},
    {163, "Right Control"},
    {164, "Left Menu"},
    {165, "Right Menu"},
    {186, "Colon"},
    {187, "Equals"},
    {188, "Comma"},
    {189, "Minus"},
    {190, "Period"},
    {191, "Slash"},
    {192, "Tilde"},
    {219, "Left Bracket"},
    {220, "Backslash"},
    {221, "Right Bracket"},
    {222, "Quote"},
    {256, "Enter"},
    {524, "D-Pad Up"},
    {525, "D-Pad Down"},
    {526, "D-Pad Right"},
    {527, "D-Pad Left"},
    {768, "Mouse Left Button"},
    {769, "Mouse Right Button"},
    {770, "Mouse Middle Button"},
    {771, "Mouse X Button"},
    {772, "Mouse Double Left Button"},
    {784, "Mouse Move"},
    {800, "Mouse Rollover"},
    {801, "Mouse Wheel Up"},
    {802, "Mouse Wheel Down"},
    {1024, "Left stick move"},
    {1025, "Right stick move"},
    {1026, "Trigger move"},
    {1280, "Gesture 2-Touch Single Tap"},
    {1281, "Gesture 2-Touch Double Tap"},
    {1296, "Gesture 1-Touch Swipe Left"},
    {1297, "Gesture 1-Touch Swipe Up"},
    {1298, "Gesture 1-Touch Swipe Right"},
    {1299, "Gesture 1-Touch Swipe Down"},
    {1300, "Gesture 2-Touches Swipe Left"},
    {1301, "Gesture 2-Touches Swipe Up"},
    {1302, "Gesture 2-Touches Swipe Right"},
    {1303, "Gesture 2-Touches Swipe Down"},
    {1304, "2-Touches Down"},
    {1305, "3-Touches Down"},
};

// The code's own name; runs of numbered names are built, the rest looked up.
String OwnName(int32_t code) {
  // Zero-filled, so writing text[0] alone already gives a terminated one-character string. The
  // longest name built here, "NumberPad 9", takes 12 bytes with its terminator.
  char text[32] = {};
  // In these two ranges the input codes equal the ASCII codes, so no table is needed: 53 gives "5"
  // and 65 gives "A".
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
    text[0] = static_cast<char>(code);  // the digit or capital letter itself
    return String(text);
  }
  // The offset makes the first key of the run zero: 96 gives "NumberPad 0", 105 gives "NumberPad
  // 9".
  if (code >= 96 && code <= 105) {
    std::snprintf(text, sizeof text, "NumberPad %d", code - 96);
    return String(text);
  }
  // Subtracting 111, not 112, starts the count at one: 112 gives "F1", 123 gives "F12".
  if (code >= 112 && code <= 123) {
    std::snprintf(text, sizeof text, "F%d", code - 111);
    return String(text);
  }
  // These buttons count from zero: 512 gives "Button 0", 518 gives "Button 6", 523 gives "Button
  // 11". The D-pad codes follow from 524 and come from the table.
  if (code >= 512 && code <= 523) {
    std::snprintf(text, sizeof text, "Button %d", code - 512);
    return String(text);
  }
  // The table's codes are distinct and lie outside the runs above, so neither the order of its
  // rows nor the order of these tests changes a result.
  for (const CodeName& entry : kCodeNames)
    if (entry.mCode == code) return String(entry.mName);
  return String(kUnknownName);
}

}  // namespace

// Starts from OwnName's result and appends the platform names in the order GetPlatformCodes lists
// them.
String InputMapper::GetInputCodeName(int32_t code) {
  String name = OwnName(code);
  if (PlatformInputMapper::Get() == nullptr) return name;
  DArray<int32_t> platformCodes;
  PlatformInputMapper::GetPlatformCodes(code, platformCodes);
  // Returning here keeps a code without platform equivalents from ending in an empty "()".
  if (platformCodes.GetSize() == 0) return name;
  name += " (";
  for (int32_t i = 0; i < platformCodes.GetSize(); ++i) {
    // The separator goes before each name but the first, so the list has no trailing comma.
    if (i > 0) name += ", ";
    name += PlatformInputMapper::GetPlatformInputCodeName(platformCodes[i]);
  }
  name += ")";
  return name;
}
