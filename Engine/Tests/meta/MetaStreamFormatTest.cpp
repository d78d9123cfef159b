// The binary meta stream format: compressed sections, the version table's
// limits, the older forms the reader accepts (built here byte by byte), and
// truncated or corrupt streams, which must fail with a report and never crash.
#include <gtest/gtest.h>

#include "MetaStreamTestSupport.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaStreamHeader.h"
#include "core/Blowfish.h"
#include "resources/DataStreamContainer.h"
#include "resources/DataStreamLegacyEncrypted.h"

using namespace metastreamtest;

namespace {

constexpr uint64_t kIntSymbol = 0x7CACEEBCD26D075Cull;  // Symbol of "int32"

// Test payload with a period of 251 bytes: 5, 18, 31 and so on, wrapping to 1 at index 19. The
// period shares no factor with power-of-two block sizes, so blocks that are swapped or shifted do
// not compare equal, yet the repetition lets it compress well.
Bytes Main(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 13 + 5) % 251);
  return bytes;
}

// A stream holding a mix of everything a serialiser writes.
Bytes RichStream() {
  return WriteStream([](MetaStream& s) {
    int32_t count = 3;
    s.SerializeInt32(&count);
    for (int32_t i = 0; i < count; ++i) {
      s.BeginBlock();
      String text = String::Format("entry %d", i);
      s.SerializeString(&text);
      // The symbol is derived from the text just written, and the flag alternates true, false,
      // true, so the three blocks differ from each other.
      Symbol key(text);
      s.SerializeSymbol(&key);
      bool flag = i % 2 == 0;
      s.SerializeBool(&flag);
      s.EndBlock();
    }
    s.BeginDataSection();
    double d = 2.5;
    s.SerializeDouble(&d);
    s.EndDataSection();
  });
}

// Reads RichStream's layout back; false when anything was missing.
bool ReadRich(MetaStream& s) {
  int32_t count = 0;
  s.SerializeInt32(&count);
  // The second bound keeps a damaged count from driving the loop; a wrong count is caught by the
  // return value instead.
  for (int32_t i = 0; i < count && i < 3; ++i) {
    s.BeginBlock();
    String text;
    s.SerializeString(&text);
    Symbol key;
    s.SerializeSymbol(&key);
    bool flag = false;
    s.SerializeBool(&flag);
    s.EndBlock();
  }
  if (s.BeginDataSection()) {
    double d = 0;
    s.SerializeDouble(&d);
    s.EndDataSection();
  }
  // Values are not compared. Completeness means that the count arrived and that no read ran past
  // what the stream holds.
  return count == 3 && !s.HasReadFault();
}

// Scrambles the body from `base` on as the deciphering stream of `kind`
// expects it: whole blocks enciphered or inverted by their index, a final
// short block left plain.
void Scramble(Bytes& bytes, size_t base, int32_t kind, const Blowfish& cipher) {
  uint32_t blockSize = 0, cipherPeriod = 0, plainPeriod = 0;
  DataStreamLegacyEncrypted::GetBlockScheme(kind, blockSize, cipherPeriod, plainPeriod);
  // Blocks are counted from base, not from the start of the stream, and the condition admits whole
  // blocks only, which leaves a shorter remainder as it is.
  for (size_t k = 0; base + (k + 1) * blockSize <= bytes.size(); ++k) {
    uint8_t* block = bytes.data() + base + k * blockSize;
    // The order of the tests matters. An index divisible by both periods is enciphered, so block 0
    // always is; one divisible by plainPeriod alone stays plain; the others are inverted.
    // Inverting twice restores the byte, so the reader can apply the same operation.
    if (k % cipherPeriod == 0) {
      ASSERT_TRUE(cipher.EncryptBlocks(block, blockSize));
    } else if (k % plainPeriod != 0) {
      for (uint32_t i = 0; i < blockSize; ++i) block[i] = static_cast<uint8_t>(~block[i]);
    }
  }
}

}  // namespace

TEST(MetaStreamFormat, SectionsAboveTheThresholdAreStoredAsContainers) {
  struct Case {
    size_t size;
    uint8_t compressFlag;
    bool compressed;
  } cases[] = {
      {32768, 1, false},  // exactly the threshold stays plain
      {32769, 1, true},
      {100000, 0, false},  // no compression unless asked
      {100000, 1, true},
  };
  for (const Case& c : cases) {
    const Bytes payload = Main(c.size);
    // The const_cast is needed because the serialise calls serve reading and writing alike and
    // take a mutable buffer. This stream is writing, so the payload is just read.
    Bytes bytes = WriteStream([&](MetaStream& s) { s.Serialize(const_cast<uint8_t*>(payload.data()), static_cast<uint32_t>(c.size)); },
                              c.compressFlag);
    // The word at offset 4 is the size of the main section. Its top bit marks a compressed section
    // and the low 31 bits give the stored size. With no version entries the header is five words,
    // so the section begins at byte 20.
    const uint32_t stored = ReadU32(bytes, 4);
    EXPECT_EQ((stored & 0x80000000u) != 0, c.compressed) << c.size;
    EXPECT_EQ(bytes.size(), 20u + (stored & 0x7FFFFFFFu));
    if (c.compressed) {
      EXPECT_EQ(ReadU32(bytes, 20), kContainerMagicCompressed);
      EXPECT_LT(bytes.size(), 20u + c.size);
    }

    MetaStream s;
    ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
    // A compressed section reads as whole chunks, zeros after the written end.
    EXPECT_EQ(s.GetSize(), c.compressed ? (c.size + 0xFFFF) / 0x10000 * 0x10000 : c.size);
    Bytes back(c.size);
    EXPECT_EQ(s.ReadData(back.data(), static_cast<uint32_t>(c.size)), c.size);
    EXPECT_EQ(back, payload);
    if (c.compressed) {
      // Starts at 0xFF so that the zero must come from the stream. A plain section ends exactly at
      // the payload, so this extra read is made for compressed ones only.
      uint8_t tail = 0xFF;
      s.SerializeUInt8(&tail);
      EXPECT_EQ(tail, 0);
    }
  }
}

TEST(MetaStreamFormat, VersionTableLimitIsOneThousandEntries) {
  for (uint32_t count : {1000u, 1001u}) {
    ByteWriter w;
    w.U32(kMetaStreamMagicMSV5).U32(0).U32(0).U32(0).U32(count);
    // Each entry takes 12 bytes, an 8-byte symbol and a 4-byte CRC. Both tables are complete, so
    // the one with 1001 entries can be refused for its count alone.
    for (uint32_t i = 0; i < count; ++i) w.U64(i + 1).U32(i);
    MetaStream s;
    EXPECT_EQ(s.Open(Over(w.mBytes), MetaStream::eMode_Read, 0), count == 1000) << count;
    if (count == 1000) {
      EXPECT_EQ(s.GetVersionTable()->size(), 1000u);
    }
  }
  // A count the stream cannot hold fails before anything is reserved for it.
  Bytes shortTable = ByteWriter().U32(kMetaStreamMagicMSV5).U32(0).U32(0).U32(0).U32(900).U64(1).U32(2).mBytes;
  MetaStream s;
  EXPECT_FALSE(s.Open(Over(shortTable), MetaStream::eMode_Read, 0));
}

TEST(MetaStreamFormat, OlderFormsAreRead) {
  GetTypeDescription<String>();  // registered, so "class String" resolves
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t version;
    uint64_t tableSymbol;
    uint32_t tableCrc;
  };
  // Versions 1 to 3 keep a Symbol's text record inline in the main section.
  const Bytes mainV3 = ByteWriter().U32(41).U64(Symbol("abc").GetCRC()).Text("abc").U32(42).mBytes;
  // The forms differ before the main section. MCOM has one extra word ahead of the count, and MBIN
  // names its types by text where the other two store a symbol. That text is looked up without its
  // "class " prefix, which is why the expected symbol is that of "String".
  Case cases[] = {
      {"MTRE", ByteWriter().U32(kMetaStreamMagicMTRE).U32(1).U64(kIntSymbol).U32(0x547DECAF).Raw(mainV3).mBytes, 3,
       kIntSymbol, 0x547DECAF},
      {"MCOM", ByteWriter().U32(kMetaStreamMagicMCOM).U32(0x12345678).U32(1).U64(kIntSymbol).U32(7).Raw(mainV3).mBytes,
       3, kIntSymbol, 7},
      {"MBIN", ByteWriter().U32(kMetaStreamMagicMBIN).U32(1).Text("class String").U32(9).Raw(mainV3).mBytes, 1,
       Symbol("String").GetCRC(), 9},
  };
  for (Case& c : cases) {
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(c.bytes), MetaStream::eMode_Read, 0)) << c.name;
    EXPECT_EQ(s.GetVersion(), c.version) << c.name;
    ASSERT_EQ(s.GetVersionTable()->size(), 1u) << c.name;
    EXPECT_EQ(s.GetVersionTable()->at(0).mTypeSymbolCrc, c.tableSymbol) << c.name;
    EXPECT_EQ(s.GetVersionTable()->at(0).mVersionCrc, c.tableCrc) << c.name;
    EXPECT_FALSE(s.HasDataSection());
    EXPECT_EQ(s.GetSize(), mainV3.size()) << c.name;  // the rest of the stream is the main section
    int32_t first = 0, last = 0;
    Symbol name;
    s.SerializeInt32(&first);
    s.SerializeSymbol(&name);
    s.SerializeInt32(&last);
    EXPECT_EQ(first, 41) << c.name;
    EXPECT_EQ(name, Symbol("abc")) << c.name;
    EXPECT_EQ(last, 42) << c.name;
    EXPECT_FALSE(s.HasReadFault()) << c.name;
  }
}

// This form stores no main size, so the reader works it out: 15 bytes follow the 16-byte header,
// and 15 - 3 - 4 leaves 8 for the main section.
TEST(MetaStreamFormat, MSV4MainSectionIsWhatDebugAndDataLeave) {
  Bytes bytes = ByteWriter()
                    .U32(kMetaStreamMagicMSV4).U32(3).U32(4).U32(0)  // debug 3, data 4, no table
                    .U32(0x0A0B0C0D).U32(0x01020304)                  // main: 8 bytes
                    .U8(1).U8(2).U8(3)                                // debug: dropped
                    .U32(0x55667788)                                  // data
                    .mBytes;
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  EXPECT_EQ(s.GetVersion(), 4);
  EXPECT_EQ(s.GetSize(), 8u);
  EXPECT_FALSE(s.HasDebugSection());
  uint32_t a = 0, b = 0, d = 0;
  s.SerializeUInt32(&a);
  s.SerializeUInt32(&b);
  // The data section lies behind the three debug bytes. Starting right after the main section
  // would give 0x88030201 instead of 0x55667788.
  ASSERT_TRUE(s.BeginDataSection());
  s.SerializeUInt32(&d);
  EXPECT_EQ(a, 0x0A0B0C0Du);
  EXPECT_EQ(b, 0x01020304u);
  EXPECT_EQ(d, 0x55667788u);
}

TEST(MetaStreamFormat, UnknownOldTypeNameIsReportedAndTranslated) {
  // Installed before Open, because the old type name is reported while the header is being read.
  ConsoleCapture console;
  Bytes bytes = ByteWriter().U32(kMetaStreamMagicMBIN).U32(1).Text("class D3DPixelShader").U32(1).mBytes;
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  // The table holds the symbol of the current name, not of the text found in the stream, and the
  // open succeeds in spite of the report.
  EXPECT_EQ(s.GetVersionTable()->at(0).mTypeSymbolCrc, Symbol("R7PixelShader").GetCRC());
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].mLevel, 2);
  EXPECT_TRUE(console.Contains("class D3DPixelShader"));
}

// The expected message tells which check refused the stream. 8192 - 8176 = 16 passes the size
// check, and the open then fails because the zeros are not a container. 8193 is over by 17 with an
// allowance still of 16, since 8193 / 4096 rounds down to 2. The plain 8177 is over by 1 with no
// allowance.
TEST(MetaStreamFormat, DataSectionMayExceedTheStreamOnlyByTheCompressedAllowance) {
  // The stream is 20 + 8156 = 8176 bytes. A compressed data section of 8192
  // bytes may pass it by 8 x (8192 / 4096) = 16 bytes; a plain one by none.
  struct Case {
    uint32_t dataWord;
    const char* error;
  } cases[] = {
      {0x80000000u | 8192, "cannot be opened"},  // within the allowance: the header is accepted
      {0x80000000u | 8193, "larger than the stream by 17 bytes"},
      {8177, "larger than the stream by 1 bytes"},
  };
  for (const Case& c : cases) {
    Bytes bytes = ByteWriter().U32(kMetaStreamMagicMSV5).U32(0).U32(0).U32(c.dataWord).U32(0).Fill(8156, 0).mBytes;
    ConsoleCapture console;
    {
      MetaStream s;
      EXPECT_FALSE(s.Open(Over(bytes), MetaStream::eMode_Read, 0)) << c.dataWord;
    }
    EXPECT_TRUE(console.Contains("Errors/Warnings while reading")) << c.dataWord;
    EXPECT_TRUE(console.Contains(c.error)) << c.dataWord;
  }
}

// Each case stops the reader at a different point of the header. In the last one the sizes claim
// 1000 debug bytes while nothing follows the header, so the main size, found by subtraction, would
// come out negative.
TEST(MetaStreamFormat, BadHeadersFailTheOpenWithAReport) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {0x35, 0x56, 0x53}},
      {"unknown magic", ByteWriter().U32(0x12345678).U32(0).mBytes},
      {"magic only", ByteWriter().U32(kMetaStreamMagicMSV5).mBytes},
      {"sizes cut", ByteWriter().U32(kMetaStreamMagicMSV5).U32(0).U32(0).mBytes},
      {"old name too long", ByteWriter().U32(kMetaStreamMagicMBIN).U32(1).U32(0xFFFFFFF0u).U32(0).U32(0).mBytes},
      {"MSV4 sizes past the end", ByteWriter().U32(kMetaStreamMagicMSV4).U32(1000).U32(0).U32(0).mBytes},
  };
  for (Case& c : cases) {
    ConsoleCapture console;
    {
      MetaStream s;
      EXPECT_FALSE(s.Open(Over(c.bytes), MetaStream::eMode_Read, 0)) << c.name;
    }
    // An empty stream has to fail as well, but no report is demanded for it.
    if (!c.bytes.empty()) {
      EXPECT_TRUE(console.Contains("Errors/Warnings while reading")) << c.name;
      EXPECT_TRUE(console.Contains("ERROR: ")) << c.name;
    }
  }
}

TEST(MetaStreamFormat, EveryTruncationFailsWithAReportAndNeverCrashes) {
  const Bytes whole = RichStream();
  {
    Bytes copy = whole;
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(copy), MetaStream::eMode_Read, 0));
    ASSERT_TRUE(ReadRich(s));
  }
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    ConsoleCapture console;
    bool complete = false;
    {
      MetaStream s;
      // Not every cut is caught here: when the header and table survive, the open may succeed with
      // shortened sections, and ReadRich then has to notice the missing bytes.
      if (s.Open(Over(bytes), MetaStream::eMode_Read, 0)) complete = ReadRich(s);
    }
    EXPECT_FALSE(complete) << cut;
    if (cut > 0) {
      EXPECT_TRUE(console.Contains("Errors/Warnings while reading")) << cut;
    }
  }
}

TEST(MetaStreamFormat, CorruptLengthsAreBoundedByTheSection) {
  struct Case {
    const char* name;
    Bytes main;
  } cases[] = {
      {"text longer than the section", ByteWriter().U32(0xFFFFFFF0u).U8('a').U8('b').mBytes},
      {"block larger than the section", ByteWriter().U32(0x7FFFFFFF).U32(1).mBytes},
      {"block smaller than its size word", ByteWriter().U32(0).U32(1).mBytes},
  };
  for (Case& c : cases) {
    // The header gives the correct section size, so the open succeeds and the damage is met while
    // reading the contents.
    Bytes bytes = ByteWriter()
                      .U32(kMetaStreamMagicMSV5).U32(static_cast<uint32_t>(c.main.size())).U32(0).U32(0).U32(0)
                      .Raw(c.main)
                      .mBytes;
    ConsoleCapture console;
    {
      MetaStream s;
      ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0)) << c.name;
      // Picks out the text case by its first byte: 0xFFFFFFF0 is stored low byte first, while the
      // two block cases begin with 0xFF and 0x00.
      if (c.main[0] == 0xF0) {
        String text;
        s.SerializeString(&text);
        EXPECT_EQ(text, "ab") << c.name;  // what the section holds
      } else {
        // A block size of 0 would put the block's end at its own size word, and a reader jumping
        // there would never advance. The position must instead reach the end of the 8-byte section
        // and stay there however often the loop repeats.
        for (int i = 0; i < 1000; ++i) {  // a reader looping over blocks never goes back
          s.BeginBlock();
          s.EndBlock();
        }
        EXPECT_EQ(s.GetPos(), s.GetSize()) << c.name;
      }
      EXPECT_TRUE(s.HasReadFault()) << c.name;
    }
    EXPECT_TRUE(console.Contains("Errors/Warnings while reading")) << c.name;
    // One heading line and one entry, although the loop above runs into the fault again and again:
    // the stream reports just the first.
    EXPECT_EQ(console.Lines().size(), 2u) << c.name;  // one fault entry per stream
  }
}

TEST(MetaStreamFormat, SectionsCutShortByTheFileAreClampedAndReported) {
  // The main section claims 100 bytes but 4 follow the header. It is cut to those 4, so the 5 can
  // still be read, and the shortfall is reported without failing the open.
  Bytes bytes = ByteWriter().U32(kMetaStreamMagicMSV5).U32(100).U32(0).U32(0).U32(0).U32(5).mBytes;
  ConsoleCapture console;
  {
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
    EXPECT_EQ(s.GetSize(), 4u);
    uint32_t v = 0;
    s.SerializeUInt32(&v);
    EXPECT_EQ(v, 5u);
  }
  EXPECT_TRUE(console.Contains("ends before its sections"));
}

TEST(MetaStreamFormat, EncipheredFormsAreReadThroughTheDecipheringStream) {
  // Registers int32 so that the table entry can be compared with a running type; the check for
  // matching versions below depends on it.
  GetTypeDescription<int32_t>();
  Blowfish* cipher = new Blowfish("meta stream test key");
  // The test holds its own reference, so the cipher stays alive while one stream after another
  // uses it. The reference is given up after the loop.
  cipher->AddRef();
  const Bytes main = Main(700);  // several blocks of every kind
  struct Case {
    uint32_t magic;
    int32_t version;
    bool extraWord;
  } cases[] = {
      {kMetaStreamMagicMBES, 1, false}, {0xFB4A1764u, 2, false}, {0xEB794091u, 2, false},
      {0x64AFDEFBu, 2, false},          {0x64AFDEAAu, 3, false}, {0x64AFDEBBu, 3, true},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    w.U32(c.magic);
    if (c.extraWord) w.U32(0xCAFEF00D);
    // The magic, and the extra word where there is one, stay readable. Scrambling starts at the
    // entry count, at offset 4 or 8, and block indexes are counted from there.
    const size_t base = w.mBytes.size();
    w.U32(1);
    // Version 3 identifies the type by its symbol and the earlier ones by its name. Both must end
    // up as the same symbol in the table.
    if (c.version >= 3) {
      w.U64(kIntSymbol);
    } else {
      w.Text("int32");
    }
    w.U32(0x547DECAF).Raw(main);
    // Done once the body is complete, because the treatment of a block depends on its index and a
    // short last block stays plain. The version doubles as the number of the block scheme.
    Scramble(w.mBytes, base, c.version, *cipher);

    MetaStream s(cipher);
    ASSERT_TRUE(s.Open(Over(w.mBytes), MetaStream::eMode_Read, 0)) << std::hex << c.magic;
    EXPECT_EQ(s.GetVersion(), c.version);
    ASSERT_EQ(s.GetVersionTable()->size(), 1u);
    EXPECT_EQ(s.GetVersionTable()->at(0).mTypeSymbolCrc, kIntSymbol);
    EXPECT_TRUE(s.GetFlags() & MetaStream::eStreamFlag_VersionsMatch);  // int32 has that CRC
    Bytes back(main.size());
    EXPECT_EQ(s.ReadData(back.data(), static_cast<uint32_t>(back.size())), main.size());
    EXPECT_EQ(back, main) << std::hex << c.magic;
  }
  Blowfish::Release(cipher);
}
