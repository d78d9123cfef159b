// ePlatform: the platforms the engine's data can be made for. Resources and
// effect binaries keep the value they were built for, so the numbers are part
// of the file formats; this program runs as ePlatform_PC.
#pragma once

#include <cstdint>

enum ePlatform : int32_t {
  ePlatform_None = 0,
  ePlatform_All = 1,
  ePlatform_PC = 2,
  ePlatform_Wii = 3,
  ePlatform_Xbox = 4,
  ePlatform_PS3 = 5,
  ePlatform_Mac = 6,
  ePlatform_iPhone = 7,
  ePlatform_Android = 8,
  ePlatform_Vita = 9,
  ePlatform_Linux = 10,
  ePlatform_PS4 = 11,
  ePlatform_XBOne = 12,
  ePlatform_Count = 13,
};
