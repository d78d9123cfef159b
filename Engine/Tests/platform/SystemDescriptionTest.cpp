/*
 * Checks the one-line texts that describe a Windows system, a graphics adapter and a Linux system.
 * The formatting functions get hand-made records and strings, so the results don't depend on the
 * machine that runs the tests. Record builds a Windows record that counts as valid, and a test
 * then spoils one field to see the line vanish. Missing main input, such as an adapter without a
 * name, gives an empty line, while a missing detail only drops its part of the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/program/SystemDescription.h"

namespace {

// Sets the valid flag and the NT platform id, without which no line is made. Service pack and
// suite mask may be left out, as many cases have neither.
WindowsVersionRecord Record(uint32_t major, uint32_t minor, uint32_t build, uint8_t productType,
                            uint16_t architecture, uint32_t edition, const char* servicePack = "",
                            uint16_t suite = 0) {
  WindowsVersionRecord r;
  r.mbValid = true;
  r.mPlatformId = WindowsVersionRecord::kPlatformNT;
  r.mMajor = major;
  r.mMinor = minor;
  r.mBuild = build;
  r.mProductType = productType;
  r.mArchitecture = architecture;
  r.mEdition = edition;
  r.mServicePack = servicePack;
  r.mSuiteMask = suite;
  return r;
}

constexpr uint8_t kWork = WindowsVersionRecord::kWorkstation;
constexpr uint8_t kServer = 3;
constexpr uint16_t kX64 = WindowsVersionRecord::kArchitectureX64;
constexpr uint16_t kX86 = WindowsVersionRecord::kArchitectureX86;
constexpr uint16_t kItanium = WindowsVersionRecord::kArchitectureItanium;

}  // namespace

// The rows with major version 6 pick the edition from the edition number, those with 5 from the
// suite mask, product type and architecture. The bitness ending appears only on the version 6 rows
// for x64 and x86. Version 4.0 gives an empty line.
TEST(SystemDescription, OperatingSystemLines) {
  const struct {
    WindowsVersionRecord record;
    const char* line;
  } kCases[] = {
      {Record(6, 1, 7601, kWork, kX64, 3, "Service Pack 1"),
       "Microsoft Windows 7 Home Premium Edition Service Pack 1 (build 7601), 64-bit"},
      {Record(6, 3, 9600, kWork, kX64, 48), "Microsoft Professional (build 9600), 64-bit"},
      {Record(6, 0, 6002, kServer, kX86, 8), "Microsoft Windows Server 2008 Datacenter Edition (build 6002), 32-bit"},
      {Record(6, 2, 9200, kWork, kItanium, 99), "Microsoft Windows 8 Unknown (build 9200)"},
      {Record(5, 1, 2600, kWork, kX86, 0, "Service Pack 3", 0x200),
       "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
      {Record(5, 2, 3790, kWork, kX64, 0), "Microsoft Windows XP Professional x64 Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, kX64, 0, "", 0x2),
       "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, kItanium, 0, "", 0x80),
       "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
      {Record(5, 2, 3790, kServer, kX86, 0, "", 0x400), "Microsoft Windows Server 2003, Web Edition (build 3790)"},
      {Record(5, 2, 3790, kServer, kX86, 0, "", 0x2000 | 0x80),
       "Microsoft Windows Storage Server 2003Datacenter Edition (build 3790)"},
      {Record(5, 0, 2195, kServer, kX86, 0, "", 0x2), "Microsoft Windows 2000 Advanced Server (build 2195)"},
      {Record(4, 0, 1381, kWork, kX86, 0), ""},
  };
  for (const auto& c : kCases) EXPECT_STREQ(FormatWindowsOSLine(c.record).c_str(), c.line);

  // Starts from values that do give a line, so the one field changed afterwards must be what
  // empties it.
  WindowsVersionRecord notNT = Record(6, 1, 7601, kWork, kX64, 3);
  notNT.mPlatformId = 1;
  EXPECT_TRUE(FormatWindowsOSLine(notNT).empty());
  WindowsVersionRecord unread = Record(6, 1, 7601, kWork, kX64, 3);
  unread.mbValid = false;
  EXPECT_TRUE(FormatWindowsOSLine(unread).empty());
}

TEST(SystemDescription, LongLinesEndWhereTheBufferEnds) {
  const std::string pack(300, 'x');
  const String line = FormatWindowsOSLine(Record(6, 1, 7601, kWork, kX64, 3, pack.c_str()));
  // The text before the service pack takes 41 units, so 214 of the 300 letters fit.
  EXPECT_EQ(line.size(), 255u);  // 256 units with the terminator
  EXPECT_TRUE(line.StartsWith(String("Microsoft Windows 7 Home Premium Edition xxx")));

  // Units, not bytes: a two-byte character is one unit.
  std::string wide;
  // Two bytes in UTF-8 but a single UTF-16 unit, which tells a limit in units from a limit in
  // bytes.
  for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
  const String cut = FormatWindowsOSLine(Record(6, 1, 7601, kWork, kX64, 3, wide.c_str()));
  const uint32_t prefix = static_cast<uint32_t>(strlen("Microsoft Windows 7 Home Premium Edition "));
  // The 41 units of plain text take one byte each and the remaining 214 characters two, so 41 +
  // 428 = 469 bytes.
  EXPECT_EQ(cut.size(), prefix + (255u - prefix) * 2u);
}

TEST(SystemDescription, GraphicsLine) {
  EXPECT_STREQ(FormatGPULine(String("Adapter"), 268435456u, 0u).c_str(), "Adapter 256MB (0MB dedicated)");
  // Sizes are rounded down to whole megabytes: one byte short of 1048576 gives 0, and five bytes
  // over three megabytes still give 3.
  EXPECT_STREQ(FormatGPULine(String("A"), 1048575u, 3u * 1048576u + 5u).c_str(), "A 0MB (3MB dedicated)");
  // Without an adapter name there is no line, even though the memory size is known.
  EXPECT_TRUE(FormatGPULine(String(), 268435456u, 0u).empty());
}

TEST(SystemDescription, LinuxLine) {
  // The distribution's name is preferred to the plain system name, which steps in only when the
  // first is empty, as in the next case.
  EXPECT_STREQ(FormatLinuxOSLine(String("Debian GNU/Linux 12 (bookworm)"), String("Linux"), String("6.1.0-18-amd64"),
                                 String("x86_64"))
                   .c_str(),
               "Debian GNU/Linux 12 (bookworm) (build 6.1.0-18-amd64), 64-bit");
  EXPECT_STREQ(FormatLinuxOSLine(String(), String("Linux"), String("5.10"), String("i686")).c_str(),
               "Linux (build 5.10), 32-bit");
  // An empty release drops the build part, and a machine name that isn't matched drops the
  // bitness, even though this one ends in 64.
  EXPECT_STREQ(FormatLinuxOSLine(String(), String("Linux"), String(), String("riscv64")).c_str(), "Linux");
  // With both names empty nothing is written, although release and machine are known.
  EXPECT_TRUE(FormatLinuxOSLine(String(), String(), String("5.10"), String("x86_64")).empty());
}
