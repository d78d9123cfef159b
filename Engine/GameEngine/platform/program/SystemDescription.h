// SystemDescription: one line of text each for the operating system, the
// processor and the graphics adapter, stored as usage data and sent with the
// online account.
//
// The desktop form of the operating-system line is a pure function of the
// system's version record, so it can be checked on any machine; this platform
// fills its own line from the system's name, release and distribution.
// Every line is built in UTF-16 within the stated number of units
// (terminator included) and cut where that buffer ends.
// Threads: any thread; nothing is shared.
#pragma once

#include <cstdint>

#include "core/String.h"

// The desktop system's extended version record and native system information.
struct WindowsVersionRecord {
  static constexpr uint32_t kPlatformNT = 2;
  static constexpr uint8_t kWorkstation = 1;
  static constexpr uint16_t kArchitectureX86 = 0;
  static constexpr uint16_t kArchitectureItanium = 6;
  static constexpr uint16_t kArchitectureX64 = 9;

  bool mbValid = false;          // the record could be read
  uint32_t mPlatformId = 0;      // kPlatformNT for the NT family
  uint32_t mMajor = 0;
  uint32_t mMinor = 0;
  uint32_t mBuild = 0;
  String mServicePack;           // "Service Pack 1", or empty
  uint16_t mSuiteMask = 0;
  uint8_t mProductType = 0;      // kWorkstation, or a server type
  uint16_t mArchitecture = 0;    // processor architecture
  uint32_t mEdition = 0;         // the product-information edition number
};

String FormatWindowsOSLine(const WindowsVersionRecord& record);   // 256 units; empty when not NT 5+
// "%s %dMB (%dMB dedicated)" in 1,024 units; empty when the adapter is unknown.
String FormatGPULine(const String& adapter, uint32_t videoMemoryBytes, uint32_t dedicatedBytes);
// This platform's line: "<distribution> (build <release>), 64-bit"; the
// distribution falls back to the system name; empty when both are unknown.
String FormatLinuxOSLine(const String& distribution, const String& systemName, const String& release,
                         const String& machine);
