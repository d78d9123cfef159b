// Feeds arbitrary bytes to the text parsers and converters: each must stay
// inside its input and output whatever the bytes are (run under the address
// sanitizer). The first byte picks the operation; the rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "containers/DCArray.h"
#include "core/String.h"
#include "core/TextUtils.h"
#include "core/Utf.h"
#include "core/Wildcard.h"
#include "FuzzSeeds.h"

// One input per operation: the operation byte, then text of the kind it
// parses.
FuzzSeedList FuzzSeeds() {
  // The 12 reaches case 2 as well, since 12 % 10 is 2, and its tens digit makes the last parse
  // argument 0, where a plain 2 would give -1.
  const struct {
    uint8_t op;
    const char* text;
  } cases[] = {
      {0, "Caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve \xF0\x9F\x8E\xB2"},
      {1, "H\0i\0 \0\xAC\x20\x3D\xD8\xB2\xDF"},
      {12, "0x1F2e3D4c 1234567890123 -42"},
      {3, "{delay 250}[mood happy] text"},
      {4, "walk to the door, then open it; say \"hello\""},
      {5, "Keep [stage direction] this (aside) text"},
      {6, "[a]first[/a] then [b]second[/b]"},
      {7, "*.scene;!temp_*.scene"},
      {8, "agent.name = agent.position + agent"},
      {9, "Data/Scenes/Library/library.scene.bak"},
  };
  FuzzSeedList seeds;
  for (const auto& c : cases) {
    std::vector<uint8_t> seed{c.op};
    // The UTF-16 seed holds zero bytes, so its 12 bytes are counted out; built as a C string it
    // would end after "H".
    const std::string text = c.op == 1 ? std::string(c.text, 12) : std::string(c.text);
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(seed);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte must exist to be read; a size of 1 passes and leaves n at 0, so every case has
  // to cope with empty text.
  if (size < 1 || size > 4096) return 0;
  uint8_t op = data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  uint32_t n = uint32_t(size - 1);
  std::string text(bytes, n);  // zero-terminated copy (may hold zero bytes inside)
  const char* z = text.c_str();
  size_t half = text.size() / 2;
  std::string left(text, 0, half), right(text, half);

  switch (op % 10) {
    case 0: {  // UTF-8 <-> UTF-16 over exactly the given bytes
      // A heap copy of exactly n bytes, with no terminator, lets the sanitizer see a read one byte
      // past the end. The first conversion only counts units, and the second fills a buffer of
      // that size.
      std::vector<char> exact(bytes, bytes + n);
      uint32_t units = Utf8ToUtf16(exact.data(), n, nullptr, 0);
      std::vector<char16_t> wide(units);
      Utf8ToUtf16(exact.data(), n, wide.data(), units);
      uint32_t back = Utf16ToUtf8(wide.data(), units, nullptr, 0);
      std::vector<char> utf8(back);
      Utf16ToUtf8(wide.data(), units, utf8.data(), back);
      WideString w(z, kCodePageUtf8);
      break;
    }
    case 1: {  // UTF-16 from raw units
      std::vector<char16_t> units(n / 2);
      // Copied because the bytes after the operation byte may not be aligned for char16_t. An odd
      // last byte is dropped.
      if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * 2);
      uint32_t need = Utf16ToUtf8(units.data(), uint32_t(units.size()), nullptr, 0);
      std::vector<char> out(need);
      Utf16ToUtf8(units.data(), uint32_t(units.size()), out.data(), need);
      // Utf16ToString gets no length, so it needs this terminator; the counted conversions above
      // ran without it.
      units.push_back(0);
      Utf16ToString(units.data());
      break;
    }
    case 2: {
      std::vector<uint8_t> out(n / 2 + 1);
      HexToBytes(out.data(), z, uint32_t(out.size()));
      // The tens of the operation byte set the last argument: 2 gives -1, 12 gives 0, 252 gives
      // 24.
      ParseUInt64(z, int32_t(op / 10) % 38 - 1);
      ParseInt64(z, int32_t(op / 10) % 38 - 1);
      break;
    }
    case 3:
      ParseOptionInt(z, left.c_str(), "{", "}");
      // The temporary from substr lives until the call returns, so its pointer stays valid that
      // long.
      ParseOptionInt(right.c_str(), "delay", left.empty() ? nullptr : left.substr(0, 1).c_str(), "]");
      break;
    case 4: {
      DCArray<String> tokens;
      // Operation 4 passes left, while 24 (0x18) has the bit set and passes null.
      TokenizeString(String(z), tokens, op & 0x10 ? nullptr : left.c_str());
      String(z).CountWords();
      break;
    }
    case 5: {
      String s(z);
      s.RemoveBracketedText();
      String t(z);
      t.RemoveDelimited(left.c_str(), right.c_str(), true);
      break;
    }
    case 6: {
      DCArray<String> inside;
      DCArray<Range> spans;
      String::ExtractDelimitedText(z, inside, left.c_str(), right.c_str(), &spans);
      // The spans were found in this same text, so they must be applied to z.
      RemoveRanges(z, spans);
      RemoveDelimitedText(right.c_str(), "[", "]");
      break;
    }
    case 7: {
      MatchWildcard(left.c_str(), right.c_str(), nullptr, op % 3);
      bool excluded = false;
      MatchWildcardList(right.c_str(), left.c_str(), op % 3, &excluded);
      break;
    }
    case 8: {
      String s(right.c_str());
      s.ReplaceIdentifier(String(left.c_str()), String("x"), ".");
      s.FindIdentifier(String(left.c_str()));
      String k, v;
      SplitKeyValue(s, k, v);
      char dest[16];
      // The size stays within 0 to 16, the length of dest: operation 68 gives 0 and 118 gives 16.
      StringCopyBounded(dest, z, int32_t(op % 17));
      break;
    }
    case 9: {
      String s(z);
      s.FileName();
      s.FolderName();
      s.ParentPath();
      s.Extension();
      s.StripQualifiers();
      s.SetExtension(left.c_str());
      s.KeepFirstExtension();
      s.ReplaceAll(String(left.c_str()), String(right.c_str()));
      break;
    }
  }
  return 0;
}
