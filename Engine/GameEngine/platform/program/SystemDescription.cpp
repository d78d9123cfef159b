// SystemDescription: the operating-system, processor and graphics lines.
#include "platform/program/SystemDescription.h"

#include <cstdio>
#include <vector>

#include "core/Utf.h"

namespace {

// A UTF-16 buffer of fixed capacity (terminator included) that cuts every
// append at its end, as the desktop's bounded string calls do.
class WideLine {
 public:
  // The capacity includes the terminator, so 256 gives at most 255 units of text. The zero fill
  // makes an untouched line read as empty.
  explicit WideLine(uint32_t capacity) : mUnits(capacity, u'\0') {}

  // Keeps two rules between calls: mSize never passes the capacity less one, and mUnits[mSize] is
  // the terminator. A null text or a full line is silently ignored.
  void Append(const char* text) {
    // Written as mSize + 1 so that the subtraction for the room below cannot wrap under zero.
    if (text == nullptr || mSize + 1 >= mUnits.size()) return;
    uint32_t bytes = 0;
    while (text[bytes] != '\0') ++bytes;
    const uint32_t room = static_cast<uint32_t>(mUnits.size()) - 1 - mSize;
    // The first call has no output buffer and only counts the units; the second fills a buffer of
    // exactly that size.
    const uint32_t wanted = Utf8ToUtf16(text, bytes, nullptr, 0);
    std::vector<char16_t> converted(wanted);
    Utf8ToUtf16(text, bytes, converted.data(), wanted);
    // With a capacity of 256 and 250 units used, the room is 5, so an 8-unit text adds its first 5
    // and leaves mSize at 255. Later appends then do nothing.
    const uint32_t n = wanted < room ? wanted : room;
    for (uint32_t i = 0; i < n; ++i) mUnits[mSize + i] = converted[i];
    mSize += n;
    mUnits[mSize] = u'\0';
  }
  void Append(const String& text) { Append(text.c_str()); }

  String ToString() const { return Utf16ToString(mUnits.data()); }

 private:
  std::vector<char16_t> mUnits;
  uint32_t mSize = 0;
};

// Never returns null: an edition number that is not listed becomes "Unknown".
const char* EditionName(uint32_t edition) {
  switch (edition) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4: case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 48: return "Professional";
    default: return "Unknown";
  }
}

// Single bits of mSuiteMask. Several can be set at once, so the order of the tests decides the
// name.
constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuiteDatacenter = 0x80;
constexpr uint16_t kSuitePersonal = 0x200;
constexpr uint16_t kSuiteWeb = 0x400;
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteComputeServer = 0x4000;

// The architecture is tested before the suite, and datacenter before enterprise: a mask of 0x82
// has both bits and reads as datacenter. A mask of 0x4080 gives "Compute Cluster Edition" on x86
// but "Datacenter x64 Edition" on x64, where the compute bit is not looked at.
void AppendServer2003Edition(WideLine& line, const WindowsVersionRecord& r) {
  const bool datacenter = (r.mSuiteMask & kSuiteDatacenter) != 0;
  const bool enterprise = (r.mSuiteMask & kSuiteEnterprise) != 0;
  if (r.mArchitecture == WindowsVersionRecord::kArchitectureItanium) {
    if (datacenter) line.Append("Datacenter Edition for Itanium-based Systems");
    else if (enterprise) line.Append("Enterprise Edition for Itanium-based Systems");
  } else if (r.mArchitecture == WindowsVersionRecord::kArchitectureX64) {
    line.Append(datacenter ? "Datacenter x64 Edition" : enterprise ? "Enterprise x64 Edition" : "Standard x64 Edition");
  } else if ((r.mSuiteMask & kSuiteComputeServer) != 0) {
    line.Append("Compute Cluster Edition");
  } else {
    line.Append(datacenter ? "Datacenter Edition"
                : enterprise ? "Enterprise Edition"
                : (r.mSuiteMask & kSuiteWeb) != 0 ? "Web Edition"
                : "Standard Edition");
  }
}

}  // namespace

// The parts are appended in a fixed order: name, edition, service pack, build, word size. Version
// 6.1 on a workstation with edition 48, "Service Pack 1", build 7601 and x64 gives "Microsoft
// Windows 7 Professional Service Pack 1 (build 7601), 64-bit".
String FormatWindowsOSLine(const WindowsVersionRecord& r) {
  if (!r.mbValid || r.mPlatformId != WindowsVersionRecord::kPlatformNT || r.mMajor <= 4) return String();
  const bool workstation = r.mProductType == WindowsVersionRecord::kWorkstation;
  WideLine line(256);
  line.Append("Microsoft ");
  if (r.mMajor == 6) {
    static const char* const kWorkstationNames[3] = {"Windows Vista ", "Windows 7 ", "Windows 8 "};
    static const char* const kServerNames[3] = {"Windows Server 2008 ", "Windows Server 2008 R2 ",
                                                "Windows Server 2012 "};
    // The name tables hold three entries, for minor versions 0 to 2; this test keeps the index
    // inside them.
    if (r.mMinor <= 2) line.Append(workstation ? kWorkstationNames[r.mMinor] : kServerNames[r.mMinor]);
    line.Append(EditionName(r.mEdition));
  } else if (r.mMajor == 5 && r.mMinor == 2) {
    // Version 5.2 is shared by a workstation and several server systems, so the version number
    // alone cannot name it; the suite bits, product type and architecture decide.
    if ((r.mSuiteMask & kSuiteStorageServer) != 0) line.Append("Windows Storage Server 2003");
    else if (workstation && r.mArchitecture == WindowsVersionRecord::kArchitectureX64)
      line.Append("Windows XP Professional x64 Edition");
    else line.Append("Windows Server 2003, ");
    if (!workstation) AppendServer2003Edition(line, r);
  } else if (r.mMajor == 5 && r.mMinor == 1) {
    line.Append("Windows XP ");
    line.Append((r.mSuiteMask & kSuitePersonal) != 0 ? "Home Edition" : "Professional");
  } else if (r.mMajor == 5 && r.mMinor == 0) {
    line.Append("Windows 2000 ");
    if (workstation) line.Append("Professional");
    else line.Append((r.mSuiteMask & kSuiteDatacenter) != 0 ? "Datacenter Server"
                     : (r.mSuiteMask & kSuiteEnterprise) != 0 ? "Advanced Server" : "Server");
  }
  // The separating space belongs to the service pack, so a system without one gets no double space
  // before the build.
  if (!r.mServicePack.empty()) {
    line.Append(" ");
    line.Append(r.mServicePack);
  }
  char build[80];
  snprintf(build, sizeof(build), " (build %d)", static_cast<int32_t>(r.mBuild));
  line.Append(build);
  // The word size is added only from major version 6 on, and just for x64 and x86; an Itanium
  // record gets no suffix.
  if (r.mMajor >= 6) {
    if (r.mArchitecture == WindowsVersionRecord::kArchitectureX64) line.Append(", 64-bit");
    else if (r.mArchitecture == WindowsVersionRecord::kArchitectureX86) line.Append(", 32-bit");
  }
  return line.ToString();
}

String FormatGPULine(const String& adapter, uint32_t videoMemoryBytes, uint32_t dedicatedBytes) {
  if (adapter.empty()) return String();
  char sizes[64];
  // The division rounds down to whole megabytes: 1610612736 and 536870912 bytes give " 1536MB
  // (512MB dedicated)". A 32-bit byte count yields at most 4095, so the signed casts cannot turn
  // negative and the text fits its buffer.
  snprintf(sizes, sizeof(sizes), " %dMB (%dMB dedicated)", static_cast<int32_t>(videoMemoryBytes / 1048576u),
           static_cast<int32_t>(dedicatedBytes / 1048576u));
  WideLine line(1024);
  // The adapter name goes in first, so if it is very long it is the sizes at the end that get cut.
  line.Append(adapter);
  line.Append(sizes);
  return line.ToString();
}

String FormatLinuxOSLine(const String& distribution, const String& systemName, const String& release,
                         const String& machine) {
  // Binds to one of the two parameters without a copy; both outlive the function body.
  const String& name = distribution.empty() ? systemName : distribution;
  if (name.empty()) return String();
  WideLine line(256);
  line.Append(name);
  if (!release.empty()) {
    line.Append(" (build ");
    line.Append(release);
    line.Append(")");
  }
  // Matches exact machine names, so any other value adds no suffix. "Ubuntu", "6.8.0" and "x86_64"
  // give "Ubuntu (build 6.8.0), 64-bit".
  if (machine == "x86_64" || machine == "aarch64") line.Append(", 64-bit");
  else if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") line.Append(", 32-bit");
  return line.ToString();
}
