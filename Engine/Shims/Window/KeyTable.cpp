// Display key codes to the desktop's virtual-key numbers and back. Both
// sides of a Shift, Control or Alt key give the generic virtual key, as the
// desktop's key messages do; the way back picks the left key.
#include <SDL2/SDL_scancode.h>

#include "Window/WindowBackend.h"

namespace WindowShim {
namespace {

// Translates between SDL scancodes and virtual-key numbers by scanning constant tables from the
// front; nothing is built at start-up and no state is kept. Key events go from scancode to virtual
// key, while asking whether a key is held goes the other way and needs every scancode behind one
// virtual key. The main table serves all lookups, and the sided one is read only when collecting
// all scancodes, so both functions that return a single value ignore the sided numbers.
struct KeyPair {
  int32_t mScancode;
  int32_t mVirtualKey;
};

// Each scancode appears once, but the virtual keys 13, 16, 17 and 18 appear twice, and there the
// order matters: the entry listed first is the one the single reverse lookup returns. Scancodes
// name positions on a US keyboard, not printed letters, so the key labelled Q on a French layout
// gives 65, the number of A.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_CLEAR, 12},
    {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},     {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},       {SDL_SCANCODE_LCTRL, 17},        {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},         {SDL_SCANCODE_RALT, 18},         {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},     {SDL_SCANCODE_ESCAPE, 27},       {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},       {SDL_SCANCODE_PAGEDOWN, 34},     {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},         {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},        {SDL_SCANCODE_DOWN, 40},         {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},       {SDL_SCANCODE_DELETE, 46},       {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_1, 49},            {SDL_SCANCODE_2, 50},            {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},            {SDL_SCANCODE_5, 53},            {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},            {SDL_SCANCODE_8, 56},            {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_A, 65},            {SDL_SCANCODE_B, 66},            {SDL_SCANCODE_C, 67},
    {SDL_SCANCODE_D, 68},            {SDL_SCANCODE_E, 69},            {SDL_SCANCODE_F, 70},
    {SDL_SCANCODE_G, 71},            {SDL_SCANCODE_H, 72},            {SDL_SCANCODE_I, 73},
    {SDL_SCANCODE_J, 74},            {SDL_SCANCODE_K, 75},            {SDL_SCANCODE_L, 76},
    {SDL_SCANCODE_M, 77},            {SDL_SCANCODE_N, 78},            {SDL_SCANCODE_O, 79},
    {SDL_SCANCODE_P, 80},            {SDL_SCANCODE_Q, 81},            {SDL_SCANCODE_R, 82},
    {SDL_SCANCODE_S, 83},            {SDL_SCANCODE_T, 84},            {SDL_SCANCODE_U, 85},
    {SDL_SCANCODE_V, 86},            {SDL_SCANCODE_W, 87},            {SDL_SCANCODE_X, 88},
    {SDL_SCANCODE_Y, 89},            {SDL_SCANCODE_Z, 90},            {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},         {SDL_SCANCODE_APPLICATION, 93},  {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},         {SDL_SCANCODE_KP_2, 98},         {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},        {SDL_SCANCODE_KP_5, 101},        {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},        {SDL_SCANCODE_KP_8, 104},        {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},     {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},   {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},          {SDL_SCANCODE_F3, 114},          {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},          {SDL_SCANCODE_F6, 117},          {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},          {SDL_SCANCODE_F9, 120},          {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},         {SDL_SCANCODE_F12, 123},         {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_SEMICOLON, 186},   {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},       {SDL_SCANCODE_MINUS, 189},       {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},       {SDL_SCANCODE_GRAVE, 192},       {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
};

// The sided virtual keys, which no key event gives (its key is the generic one).
constexpr KeyPair kSidedKeys[] = {
    {SDL_SCANCODE_LSHIFT, 160}, {SDL_SCANCODE_RSHIFT, 161}, {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},  {SDL_SCANCODE_LALT, 164},   {SDL_SCANCODE_RALT, 165},
};

}  // namespace

// A key outside the table gives 0, which no entry uses as a virtual key, so callers can tell it
// from a real one.
int32_t ScancodeToVirtualKey(int32_t scancode) {
  for (const KeyPair& key : kKeys)
    if (key.mScancode == scancode) return key.mVirtualKey;
  return 0;
}

// Returns the first match: 13 gives the main Return key rather than the keypad's Enter. A sided
// number such as 160 gives 0, which is SDL's unknown scancode.
int32_t VirtualKeyToScancode(int32_t virtualKey) {
  for (const KeyPair& key : kKeys)
    if (key.mVirtualKey == virtualKey) return key.mScancode;
  return 0;
}

// `out` must have room for kMaxKeysPerVirtualKey entries; matches beyond that are dropped, and
// only the first `count` elements are written. For 17 the main table supplies left and then right
// Control, so either key counts as held; an unknown number returns 0 and leaves `out` untouched.
int32_t ScancodesOfVirtualKey(int32_t virtualKey, int32_t* out) {
  int32_t count = 0;
  for (const KeyPair& key : kKeys)
    if (key.mVirtualKey == virtualKey && count < kMaxKeysPerVirtualKey) out[count++] = key.mScancode;
  // The numbers here do not occur in the main table, so a virtual key is matched by one table or
  // the other and no scancode is listed twice: 163 finds right Control alone.
  for (const KeyPair& key : kSidedKeys)
    if (key.mVirtualKey == virtualKey && count < kMaxKeysPerVirtualKey) out[count++] = key.mScancode;
  return count;
}

}  // namespace WindowShim
