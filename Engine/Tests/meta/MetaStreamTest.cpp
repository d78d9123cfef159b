// The meta stream's operations: the bytes each writes, reading them back,
// sections, positions, blocks, errors, member handlers and nested streams.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "MetaStreamTestSupport.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStreamHeader.h"
#include "meta/SerializedVersionInfo.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"

using namespace metastreamtest;

namespace {

// The five 32-bit words at the start of a stream: magic, the sizes of the main, debug and data
// sections, and the number of version entries. The entries, 12 bytes each, come next and then the
// sections in that same order. Header(4, 0, 0) belongs to a stream of 24 bytes.
Bytes Header(uint32_t mainSize, uint32_t debugSize, uint32_t dataSize, uint32_t count = 0) {
  return ByteWriter().U32(kMetaStreamMagicMSV5).U32(mainSize).U32(debugSize).U32(dataSize).U32(count).mBytes;
}

// from may not exceed the size. An offset of 20 gives the main section only when the version table
// is empty; each entry moves it by 12 bytes.
Bytes Tail(const Bytes& bytes, size_t from) { return Bytes(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end()); }

}  // namespace

TEST(MetaStream, EmptyStreamIsTheTwentyByteHeader) {
  uint64_t written = 0;
  const Bytes bytes = WriteStream([](MetaStream&) {}, 0, &written);
  // The first four bytes are the magic in little-endian order, so it reads backwards as 5VSM. The
  // sixteen zeros are the three section sizes and the version count.
  EXPECT_EQ(bytes, (Bytes{0x35, 0x56, 0x53, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(written, 20u);
}

TEST(MetaStream, OneInt32MakesTwentyFourBytes) {
  uint64_t written = 0;
  const Bytes bytes = WriteStream([](MetaStream& s) { int32_t v = -2; s.SerializeInt32(&v); }, 0, &written);
  EXPECT_EQ(written, 24u);
  EXPECT_EQ(bytes, ByteWriter().Raw(Header(4, 0, 0)).U32(0xFFFFFFFEu).mBytes);
}

// One of every scalar the stream serialises, walked in one order for writing
// and for reading.
struct Scalars {
  int8_t i8 = 0;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  // l and ul go through SerializeLong and SerializeULong but are 32-bit variables, and each takes
  // four bytes in the stream.
  int32_t i32 = 0, l = 0;
  uint32_t u32 = 0, ul = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  // The two flags start with opposite values, and the test writes the reverse of each. A read that
  // leaves either one alone is noticed.
  bool t = false, fl = true;
  String text;
  uint8_t raw[3] = {};

  // One walk serves both directions, as the stream's mode decides whether a call stores or loads.
  // The order of the calls is the byte layout, so a change here must be repeated in the expected
  // bytes.
  void Serialize(MetaStream& s) {
    s.SerializeInt8(&i8);
    s.SerializeUInt8(&u8);
    s.SerializeInt16(&i16);
    s.SerializeUInt16(&u16);
    s.SerializeInt32(&i32);
    s.SerializeUInt32(&u32);
    s.SerializeLong(&l);
    s.SerializeULong(&ul);
    s.SerializeInt64(&i64);
    s.SerializeUInt64(&u64);
    s.SerializeFloat(&f);
    s.SerializeDouble(&d);
    s.SerializeBool(&t);
    s.SerializeBool(&fl);
    s.SerializeString(&text);
    s.Serialize(raw, 3);
  }
};

TEST(MetaStream, ValueEncodingsAreLittleEndianAndReadBack) {
  const Bytes bytes = WriteStream([](MetaStream& s) {
    Scalars v;
    v.i8 = -3;
    v.u8 = 0xAB;
    v.i16 = -2;
    v.u16 = 0x1234;
    v.i32 = 0x01020304;
    v.u32 = 0xA1B2C3D4u;
    v.l = -7;
    v.ul = 9;
    v.i64 = -5;
    v.u64 = 0x0102030405060708ull;
    v.f = 1.5f;
    v.d = -0.25;
    v.t = true;
    v.fl = false;
    v.text = String("hi");
    v.raw[0] = 7;
    v.raw[1] = 8;
    v.raw[2] = 9;
    v.Serialize(s);
  });
  // Negative numbers are two's complement: -3 is FD, and the 16-bit -2 is FE FF. A bool is the
  // character 1 or 0, not a binary byte. The text has its length word in front, while the three
  // raw bytes have nothing. Together this makes 61 bytes.
  const Bytes expected = ByteWriter()
                             .U8(0xFD).U8(0xAB).U8(0xFE).U8(0xFF).U8(0x34).U8(0x12)
                             .U32(0x01020304).U32(0xA1B2C3D4u).U32(0xFFFFFFF9u).U32(9)
                             .U64(0xFFFFFFFFFFFFFFFBull).U64(0x0102030405060708ull)
                             .U32(0x3FC00000u).U64(0xBFD0000000000000ull)
                             .U8('1').U8('0').Text("hi").U8(7).U8(8).U8(9)
                             .mBytes;
  ASSERT_EQ(Tail(bytes, 20), expected);
  EXPECT_EQ(ReadU32(bytes, 4), expected.size());

  // The stream reads through this copy, which is declared before it and so outlives it.
  Bytes copy = bytes;
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(copy), MetaStream::eMode_Read, 0));
  EXPECT_EQ(s.GetVersion(), 5);
  Scalars v;
  v.Serialize(s);
  // Structured bindings follow the order in which the fields are declared, not the order in which
  // they are serialised, so l comes before u32 here. All sixteen fields must be named; a new field
  // in Scalars stops this line from compiling until it is added.
  const auto& [i8, u8, i16, u16, i32, l, u32, ul, i64, u64, f, d, t, fl, text, raw] = v;
  EXPECT_EQ(i8, -3);
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i32, 0x01020304);
  EXPECT_EQ(u32, 0xA1B2C3D4u);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(ul, 9u);
  EXPECT_EQ(i64, -5);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -0.25);
  EXPECT_TRUE(t);
  EXPECT_FALSE(fl);
  EXPECT_EQ(text, "hi");
  EXPECT_EQ(raw[2], 9);
  // The reader has used up the whole section, so the walk neither left bytes behind nor asked for
  // more.
  EXPECT_EQ(s.GetPos(), s.GetSize());
  EXPECT_FALSE(s.HasReadFault());
  // Close also answers the size of the complete stream after reading, header included.
  EXPECT_EQ(s.Close(), bytes.size());
}

TEST(MetaStream, BareInt32ThenBlockedStringMatchesTheMemberLayout) {
  // An object {int32 7, String "hi"}: the int32 stands bare, the String
  // inside a block whose size counts its own four bytes.
  const Bytes bytes = WriteStream([](MetaStream& s) {
    int32_t a = 7;
    String b("hi");
    s.SerializeLong(&a);
    s.BeginBlock();
    s.SerializeString(&b);
    s.EndBlock();
  });
  // The block's size is 0x0A, or 10: four bytes for the size word, four for the text's length and
  // two for its characters.
  EXPECT_EQ(Tail(bytes, 20), (Bytes{0x07, 0, 0, 0, 0x0A, 0, 0, 0, 0x02, 0, 0, 0, 0x68, 0x69}));
}

TEST(MetaStream, BlockSizesCountTheirOwnWordAndNest) {
  const Bytes bytes = WriteStream([](MetaStream& s) {
    s.BeginBlock();
    uint8_t ten[10] = {};
    s.Serialize(ten, 10);
    s.EndBlock();
    // A block that grows past the write buffer, holding an inner block.
    s.BeginBlock();
    Bytes big(1000, 0x5A);
    s.Serialize(big.data(), static_cast<uint32_t>(big.size()));
    s.BeginBlock();
    // An empty block still writes its size word, with the value 4. A block's size is known only
    // when it ends, so the outer word has to be filled in after more than a thousand bytes have
    // followed it.
    s.EndBlock();
    s.EndBlock();
  });
  EXPECT_EQ(ReadU32(bytes, 20), 14u);
  // The second block starts at 34, which is the 20-byte header plus the first block's 14 bytes.
  // The inner block counts in full towards the outer size: 4 + 1000 + 4 is 1008.
  EXPECT_EQ(ReadU32(bytes, 34), 4u + 1000u + 4u);
  EXPECT_EQ(ReadU32(bytes, 34 + 4 + 1000), 4u);
}

TEST(MetaStream, EndBlockSkipsWhatWasNotRead) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    s.BeginBlock();
    int32_t a = 1, b = 2;
    s.SerializeInt32(&a);
    s.SerializeInt32(&b);
    s.EndBlock();
    int32_t after = 99;
    s.SerializeInt32(&after);
  });
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  s.BeginBlock();
  int32_t a = 0;
  s.SerializeInt32(&a);
  // The block is 12 bytes long and the reader stands at 8, after the size word and a. EndBlock
  // moves on to 12. Without that jump the next read would return the unread 2 instead of 99.
  s.EndBlock();
  int32_t after = 0;
  s.SerializeInt32(&after);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(after, 99);

  // SkipToEndOfBlock moves to the end without closing the block.
  s.SetPos(0);
  s.BeginBlock();
  s.SkipToEndOfBlock();
  EXPECT_EQ(s.GetPos(), 12u);
  s.EndBlock();
  // Already at the end, so closing the block moves nothing and does not skip a second time.
  EXPECT_EQ(s.GetPos(), 12u);
  EXPECT_FALSE(s.HasReadFault());
}

TEST(MetaStream, BeginObjectOpensABlockUnlessTypeOrMemberIsBare) {
  // The flag on either the type or the member is enough to leave out the block. The sizes in the
  // table show which happened: 4 bytes are the bare value, 8 are a size word and the value.
  MetaMemberDescription bareMember;
  bareMember.mFlags = eMetaMemberFlag_NoBlock;
  MetaMemberDescription plainMember;
  struct Case {
    MetaClassDescription* type;
    MetaMemberDescription* member;
    size_t bytes;
  } cases[] = {
      {GetTypeDescription<int32_t>(), nullptr, 4},        // int32 carries flag 2
      {GetTypeDescription<String>(), nullptr, 8},         // String does not
      {GetTypeDescription<String>(), &bareMember, 4},     // the member's flag 2 suffices
      {GetTypeDescription<String>(), &plainMember, 8},
  };
  for (const Case& c : cases) {
    const Bytes bytes = WriteStream([&](MetaStream& s) {
      EXPECT_EQ(s.BeginObject(nullptr, c.type, c.member), 0);
      int32_t v = 5;
      s.SerializeInt32(&v);
      // EndObject gets the same type and member as BeginObject. It needs them to reach the same
      // decision about the block, or it would close one that was not opened.
      s.EndObject(nullptr, c.type, c.member);
    });
    EXPECT_EQ(bytes.size() - 20, c.bytes);
  }
}

TEST(MetaStream, SymbolWritesItsCrcAndAnEmptyDebugRecord) {
  Symbol written("agent_name");
  const Bytes bytes = WriteStream([&](MetaStream& s) { s.SerializeSymbol(&written); });
  // Header with one version entry (the Symbol type), 8 main bytes, 4 debug bytes.
  ASSERT_EQ(bytes.size(), 20u + 12u + 8u + 4u);
  // The entry in the version table is the symbol's 64-bit type hash and a 32-bit version CRC, 12
  // bytes in all. The main section holds the eight bytes of the CRC, and the debug section holds
  // one zero word for it.
  EXPECT_EQ(bytes, ByteWriter()
                       .U32(kMetaStreamMagicMSV5).U32(8).U32(4).U32(0).U32(1)
                       .U64(0x004F023463D89FB0ull).U32(0x8472F3D3u)
                       .U64(written.GetCRC()).U32(0)
                       .mBytes);

  // The reader drops the debug section and reads the CRC alone.
  Bytes copy = bytes;
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(copy), MetaStream::eMode_Read, 0));
  EXPECT_FALSE(s.HasDebugSection());
  Symbol read;
  s.SerializeSymbol(&read);
  EXPECT_EQ(read, written);
  // The eight bytes of the CRC are all that was read from main. The missing debug section must not
  // make the reader look for its record here.
  EXPECT_EQ(s.GetPos(), 8u);
  EXPECT_FALSE(s.HasReadFault());
}

TEST(MetaStream, BoolReadsBothFormsAndTheOldFourByteForm) {
  struct Case {
    Bytes main;
    bool expected;
    uint64_t consumed;
  } cases[] = {
      {{'1'}, true, 1},
      {{'0'}, false, 1},
      {{0x01, 0, 0, 0}, true, 4},
      {{0, 0, 0, 0}, false, 4},
      {{0, 0, 0, 0x80}, true, 4},
  };
  for (Case& c : cases) {
    // The section is exactly as long as the case's bytes, so the one-byte forms have nothing
    // behind them that a four-byte read could use.
    Bytes bytes = ByteWriter().Raw(Header(static_cast<uint32_t>(c.main.size()), 0, 0)).Raw(c.main).mBytes;
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
    // Starts as the opposite of the expected value, so a flag that was not written fails the
    // check.
    bool value = !c.expected;
    s.SerializeBool(&value);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(s.GetPos(), c.consumed);
  }
}

// A block holding a text and a bool, behind every length of padding: the
// block size, the text and the bool are read the same whether the read buffer
// holds them whole or they cross its refill.
TEST(MetaStream, BlocksTextsAndBoolsReadTheSameAtEveryBufferOffset) {
  // 0 checks the empty text, and 508 with its length word makes 512 bytes. Moving each of them
  // through 521 paddings puts every part of the block at many different offsets from the start of
  // the section.
  const uint32_t lengths[] = {0, 5, 508, 700};
  for (uint32_t padding = 0; padding <= 520; ++padding) {
    for (uint32_t length : lengths) {
      const std::string text(length, static_cast<char>('a' + length % 26));
      Bytes bytes = WriteStream([&](MetaStream& s) {
        Bytes pad(padding, 0x5A);
        if (padding > 0) s.Serialize(pad.data(), padding);
        s.BeginBlock();
        String value(text.c_str());
        s.SerializeString(&value);
        // The flag depends on the length, so both values occur: it is true for 0, 508 and 700, and
        // false for 5. The reader starts with the opposite value.
        bool flag = length % 2 == 0;
        s.SerializeBool(&flag);
        s.EndBlock();
        uint32_t after = 0xC0FFEE;
        s.SerializeUInt32(&after);
      });
      MetaStream s;
      ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
      // One byte longer than needed, so the vector is not empty when the padding is 0.
      Bytes pad(padding + 1);
      if (padding > 0) s.Serialize(pad.data(), padding);
      s.BeginBlock();
      // Holds a text beforehand, so reading an empty one must clear it and not simply leave it
      // alone.
      String value("old");
      s.SerializeString(&value);
      bool flag = length % 2 != 0;
      s.SerializeBool(&flag);
      s.EndBlock();
      // A value behind the block: if the text or the flag took a wrong number of bytes and the
      // block did not end in the right place, this would not come back as 0xC0FFEE.
      uint32_t after = 0;
      s.SerializeUInt32(&after);
      EXPECT_EQ(std::string(value.c_str()), text) << padding << " " << length;
      EXPECT_EQ(flag, length % 2 == 0) << padding << " " << length;
      EXPECT_EQ(after, 0xC0FFEEu) << padding << " " << length;
      EXPECT_FALSE(s.HasReadFault()) << padding << " " << length;
    }
  }
}

// A text whose length runs past the section is cut to what is there and
// recorded as a fault, whether its bytes are buffered or not.
TEST(MetaStream, ATextLongerThanItsSectionIsCutAndFaulted) {
  for (const uint32_t claimed : {9u, 600u}) {
    // The section is 10 bytes long: the length word and six characters. The claims of 9 and 600
    // both go past that, one slightly and one by more than a small buffer would hold.
    Bytes bytes = ByteWriter().Raw(Header(4 + 6, 0, 0)).U32(claimed).U8('s').U8('h').U8('o').U8('r').U8('t').U8('!').mBytes;
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
    String value;
    s.SerializeString(&value);
    EXPECT_STREQ(value.c_str(), "short!") << claimed;
    EXPECT_TRUE(s.HasReadFault()) << claimed;
  }
}

TEST(MetaStream, ReadDataStopsAtTheSectionEnd) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    Bytes payload(700);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    s.Serialize(payload.data(), 700);
  });
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  Bytes out(1000, 0xEE);
  EXPECT_EQ(s.ReadData(out.data(), 3), 3u);       // buffered
  // The first read took 3 of 700 bytes, so 697 are left and the request for 1000 is cut to that.
  // This run begins in what is already buffered and goes on beyond it.
  EXPECT_EQ(s.ReadData(out.data() + 3, 1000), 697u);  // only what is left
  EXPECT_EQ(out[699], static_cast<uint8_t>(699 & 0xFF));
  // The fill value right behind the last byte shows that the read stored no more than it reported.
  EXPECT_EQ(out[700], 0xEE);
  EXPECT_EQ(s.ReadData(out.data(), 4), 0u);       // at the end
  EXPECT_EQ(s.GetPos(), 700u);
}

TEST(MetaStream, SetPosClampsWhenReadingAndGrowsWhenWriting) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    EXPECT_EQ(s.SetPos(10), 10u);  // past the end: the section grows
    EXPECT_EQ(s.GetSize(), 10u);
    int32_t v = 0x11223344;
    s.SerializeInt32(&v);
    // Goes back into bytes that already exist. The write replaces one byte in place, and the
    // section keeps its size of 14.
    s.SetPos(2);
    uint8_t b = 0x77;
    s.SerializeUInt8(&b);
    s.SetPos(20);  // grown again without a write: the gap reads as zeros
  });
  ASSERT_EQ(ReadU32(bytes, 4), 20u);
  const Bytes main = Tail(bytes, 20);
  // By offset: 0x77 at 2, the integer in little-endian order at 10 to 13, and zeros in both gaps,
  // including the one from 14 to 19 that was made by seeking alone.
  EXPECT_EQ(main, (Bytes{0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0}));

  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  // While reading, a seek past the end stops at the section's 20 bytes. Six back from there is 14,
  // which is where the next integer starts.
  EXPECT_EQ(s.SetPos(100), 20u);
  s.Advance(-6);
  int32_t v = 0;
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 0);  // bytes 14..17 were never written
  // The position is 18 here, so going back by 1000 stops at 0. The following Advance then leads to
  // offset 10 and the integer written there.
  s.Advance(-1000);  // never before the start
  EXPECT_EQ(s.GetPos(), 0u);
  s.Advance(10);
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 0x11223344);
}

TEST(MetaStream, SectionsSwitchOnlyFromMain) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    EXPECT_FALSE(s.HasDataSection());
    int32_t m = 1;
    s.SerializeInt32(&m);
    ASSERT_TRUE(s.BeginDataSection());
    EXPECT_EQ(s.GetCurrentSection(), MetaStream::eSection_Data);
    EXPECT_FALSE(s.BeginDataSection());   // not from data
    EXPECT_FALSE(s.BeginDebugSection());  // not from data either
    EXPECT_EQ(s.GetCurrentSection(), MetaStream::eSection_Data);
    int32_t d = 2;
    s.SerializeInt32(&d);
    s.EndDebugSection();  // not in debug: nothing
    EXPECT_EQ(s.GetCurrentSection(), MetaStream::eSection_Data);
    s.EndDataSection();
    EXPECT_EQ(s.GetCurrentSection(), MetaStream::eSection_Main);
    int32_t m2 = 3;
    s.SerializeInt32(&m2);
  });
  // Written in the order 1, 2, 3, but stored as 1, 3, 2: the main section is kept together and the
  // data section comes after it.
  EXPECT_EQ(bytes, ByteWriter().Raw(Header(8, 0, 4)).U32(1).U32(3).U32(2).mBytes);

  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  int32_t v = 0;
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(s.BeginDataSection());
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 2);
  s.EndDataSection();
  // Each section keeps its own position. After the visit to the data section, main goes on at its
  // second integer and does not start again.
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 3);

  // A stream without a data section cannot enter one.
  Bytes plain = WriteStream([](MetaStream& s) { int32_t m = 1; s.SerializeInt32(&m); });
  MetaStream p;
  ASSERT_TRUE(p.Open(Over(plain), MetaStream::eMode_Read, 0));
  // The header gives the data section a size of 0, so entering it is refused and the reader stays
  // in main.
  EXPECT_FALSE(p.HasDataSection());
  EXPECT_FALSE(p.BeginDataSection());
  EXPECT_EQ(p.GetCurrentSection(), MetaStream::eSection_Main);
}

TEST(MetaStream, ReadSubStreamIsAWindowOverTheNextBytes) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    const char text[] = "abcdefgh";
    // Eight bytes leave out the zero that ends the literal, so the window checks below see letters
    // alone.
    s.Serialize(const_cast<char*>(text), 8);
  });
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  uint8_t first = 0;
  s.SerializeUInt8(&first);
  Ptr<DataStream> window = s.ReadSubStream(3);
  ASSERT_TRUE(window);
  EXPECT_EQ(StreamBytes(window), (Bytes{'b', 'c', 'd'}));
  // Taking a window moves the stream past its bytes: one byte was read and three were handed out.
  // The next read starts at e.
  EXPECT_EQ(s.GetPos(), 4u);
  Ptr<DataStream> rest = s.ReadSubStream(100);  // clamped to the section
  EXPECT_EQ(StreamBytes(rest), (Bytes{'e', 'f', 'g', 'h'}));
  Ptr<DataStream> none = s.ReadSubStream(5);
  // With nothing left the answer is an empty stream and not null, so a caller may ask for its size
  // without a test.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetSize(), 0u);
}

TEST(MetaStream, VersionTableKeepsFirstRegistrationOrder) {
  SerializedVersionInfo a, b, again;
  a.mTypeSymbolCrc = 0x10;
  a.mVersionCrc = 1;
  b.mTypeSymbolCrc = 0x20;
  b.mVersionCrc = 2;
  again.mTypeSymbolCrc = 0x10;
  again.mVersionCrc = 99;  // a type is entered once, with its first CRC
  Bytes bytes = WriteStream([&](MetaStream& s) {
    // AddVersionInfo answers the entry in the table, which need not match its argument. For again,
    // with CRC 99, that is the entry of a with CRC 1.
    EXPECT_EQ(s.AddVersionInfo(a)->mVersionCrc, 1u);
    s.AddVersionInfo(b);
    EXPECT_EQ(s.AddVersionInfo(again)->mVersionCrc, 1u);
    EXPECT_EQ(s.FindVersionInfo(0x20)->mVersionCrc, 2u);
    EXPECT_EQ(s.FindVersionInfo(0x30), nullptr);
  });
  EXPECT_EQ(bytes, ByteWriter().Raw(Header(0, 0, 0, 2)).U64(0x10).U32(1).U64(0x20).U32(2).mBytes);

  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  ASSERT_NE(s.FindVersionInfo(0x20), nullptr);
  EXPECT_EQ(s.FindVersionInfo(0x20)->mVersionCrc, 2u);
  EXPECT_EQ(s.GetVersionTable()->size(), 2u);
  // A type that is not in the table has no entry, even though the program knows the type.
  EXPECT_EQ(s.GetVersionInfo(GetTypeDescription<int32_t>()), nullptr);
  EXPECT_FALSE(s.GetFlags() & MetaStream::eStreamFlag_VersionsMatch);  // unregistered types
}

TEST(MetaStream, VersionsMatchOnlyWhenEveryTypeHasItsCurrentCrc) {
  MetaClassDescription* int32Type = GetTypeDescription<int32_t>();
  MetaClassDescription* stringType = GetTypeDescription<String>();
  const uint32_t intCrc = GetSerializedVersionInfo(int32Type)->mVersionCrc;
  const uint32_t stringCrc = GetSerializedVersionInfo(stringType)->mVersionCrc;
  struct Case {
    std::vector<std::pair<uint64_t, uint32_t>> table;
    bool match;
  } cases[] = {
      {{}, true},
      {{{int32Type->mHash.GetCRC(), intCrc}, {stringType->mHash.GetCRC(), stringCrc}}, true},
      {{{int32Type->mHash.GetCRC(), intCrc ^ 1}}, false},
      {{{int32Type->mHash.GetCRC(), intCrc}, {Symbol("NoSuchType").GetCRC(), 5}}, false},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    w.Raw(Header(0, 0, 0, static_cast<uint32_t>(c.table.size())));
    for (const auto& [symbol, crc] : c.table) w.U64(symbol).U32(crc);
    MetaStream s;
    ASSERT_TRUE(s.Open(Over(w.mBytes), MetaStream::eMode_Read, 0));
    EXPECT_EQ((s.GetFlags() & MetaStream::eStreamFlag_VersionsMatch) != 0, c.match);
    if (!c.table.empty()) {
      // The answer is the CRC stored in the stream, also when it is not the current one; int32 is
      // the first entry in each table that has any. That is how a reader can see which version it
      // has before it.
      EXPECT_EQ(s.GetVersionInfo(int32Type)->mVersionCrc, c.table[0].second);
    }
  }
}

TEST(MetaStream, ReportErrorsPrintsOnceAndAnswersWhetherAnErrorWasListed) {
  ConsoleCapture console;
  Ptr<DataStream> target = CreateMemoryStream(Symbol("report.test"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream s;
  ASSERT_TRUE(s.Open(target, MetaStream::eMode_Write, 0));
  EXPECT_FALSE(s.ReportErrors());  // nothing listed: nothing printed
  EXPECT_TRUE(console.Lines().empty());

  // The first argument is the kind of entry: 1 is printed as a warning and 0 as an error.
  s.AddError(1, String("first warning"));
  s.AddError(1, String("second warning"));
  EXPECT_FALSE(s.ReportErrors());
  // Reporting empties the list, so entries are printed once and the next report starts afresh.
  EXPECT_EQ(s.GetErrorCount(), 0);
  ASSERT_EQ(console.Lines().size(), 3u);
  const std::string heading = "Errors/Warnings while writing \"" + std::string(target->GetResourceAddress().AsString().c_str()) + "\":";
  EXPECT_EQ(console.Lines()[0].mText, heading);
  EXPECT_EQ(console.Lines()[0].mLevel, 1);
  EXPECT_EQ(console.Lines()[0].mChannel, "");
  EXPECT_EQ(console.Lines()[1].mText, "WARNING: first warning");
  EXPECT_EQ(console.Lines()[2].mText, "WARNING: second warning");

  s.AddError(0, String("broken"));
  s.AddError(1, String("odd"));
  EXPECT_TRUE(s.ReportErrors());
  // The captured lines add up over both reports. The first took 0 to 2 and the second heading is
  // 3, so its entries are found at 4 and 5.
  EXPECT_EQ(console.Lines()[4].mText, "ERROR: broken");
  EXPECT_EQ(console.Lines()[5].mText, "WARNING: odd");
  // The error verdict went with the list. It describes what this call printed and does not stick
  // to the stream.
  EXPECT_FALSE(s.ReportErrors());
  s.Close();
}

TEST(MetaStream, MemberHandlersAnswerFromTheInnermost) {
  MetaStream s;
  MetaMemberDescription member;
  // With no handler pushed the answer is false, the same as a handler that refuses.
  EXPECT_FALSE(s.CallMemberHandler(&member));
  struct Seen {
    int calls = 0;
    MetaMemberDescription* last = nullptr;
  } seen;
  auto take = [](MetaStream*, MetaMemberDescription* m, void* user) {
    Seen* state = static_cast<Seen*>(user);
    ++state->calls;
    state->last = m;
    return true;
  };
  auto refuse = [](MetaStream*, MetaMemberDescription*, void*) { return false; };
  s.PushMemberHandler(take, &seen);
  EXPECT_TRUE(s.CallMemberHandler(&member));
  EXPECT_EQ(seen.last, &member);
  s.PushMemberHandler(refuse, nullptr);
  // The refusal of the innermost handler is final, and the outer one is not asked. The count of 2
  // at the end confirms it, as this call would have made it 3.
  EXPECT_FALSE(s.CallMemberHandler(&member));
  s.PopMemberHandler();
  EXPECT_TRUE(s.CallMemberHandler(&member));
  EXPECT_EQ(seen.calls, 2);
  s.PopMemberHandler();
  s.PopMemberHandler();  // popping an empty stack does nothing
  EXPECT_FALSE(s.CallMemberHandler(&member));
}

TEST(MetaStream, ClosedStreamDoesNothing) {
  MetaStream s;
  int32_t v = 42;
  s.SerializeInt32(&v);
  String text("keep");
  s.SerializeString(&text);
  s.BeginBlock();
  s.EndBlock();
  EXPECT_EQ(v, 42);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(s.GetPos(), 0u);
  // Without an open section there is nothing to move in, so the position stays 0 and the variables
  // passed above keep their values.
  EXPECT_EQ(s.SetPos(5), 0u);
  EXPECT_EQ(s.Close(), 0u);
  EXPECT_EQ(s.CloseToDataStream(), nullptr);
  EXPECT_FALSE(s.Open(nullptr, MetaStream::eMode_Read, 0));
  Bytes bytes = Header(0, 0, 0);
  // The bytes are a valid empty stream, so the refusal comes from the mode alone.
  EXPECT_FALSE(s.Open(Over(bytes), MetaStream::eMode_Closed, 0));
  EXPECT_EQ(s.GetMode(), MetaStream::eMode_Closed);
}

TEST(MetaStream, CloseToDataStreamHoldsTheSameBytesAsClose) {
  // Uses all the parts a stream can have: the symbol brings a version entry and a debug record,
  // and the text goes into the data section. Both ways of closing have to join them in the same
  // order.
  auto body = [](MetaStream& s) {
    int32_t v = 3;
    s.SerializeInt32(&v);
    Symbol name("x");
    s.SerializeSymbol(&name);
    s.BeginDataSection();
    String payload("data section");
    s.SerializeString(&payload);
    s.EndDataSection();
  };
  const Bytes closed = WriteStream(body);
  MetaStream s;
  // Needs no target stream. The bytes come from CloseToDataStream, which also leaves the stream
  // closed.
  ASSERT_TRUE(s.BeginWriteToMemory(ResourceAddress(Symbol("memory.test")), 0));
  EXPECT_EQ(s.GetVersion(), 5);
  body(s);
  Ptr<DataStream> joined = s.CloseToDataStream();
  ASSERT_TRUE(joined);
  EXPECT_EQ(StreamBytes(joined), closed);
  EXPECT_EQ(s.GetMode(), MetaStream::eMode_Closed);
}

TEST(MetaStream, NestedStreamsEmbedACompleteStream) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    int32_t before = 11;
    s.SerializeInt32(&before);
    ASSERT_TRUE(s.BeginNestedStream());
    // The outer stream is the first context and the nested one the second. EndNestedStream must
    // take it off again before the outer stream goes on.
    EXPECT_EQ(s.GetContextDepth(), 2);
    int32_t inner = 22;
    s.SerializeInt32(&inner);
    Symbol name("inner");
    s.SerializeSymbol(&name);  // registers in the nested table, writes the nested debug section
    s.EndNestedStream();
    int32_t after = 33;
    s.SerializeInt32(&after);
  });
  // Outer: 4 + nested (20 + 12 + 4 + 8 main + 4 debug) + 4; the outer table is empty.
  ASSERT_EQ(ReadU32(bytes, 16), 0u);
  ASSERT_EQ(ReadU32(bytes, 4), 4u + 48u + 4u);
  // Offset 24 is the outer header and the integer 11. The nested stream starts there with its own
  // magic and has no size word in front of it.
  EXPECT_EQ(ReadU32(bytes, 24), kMetaStreamMagicMSV5);

  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  int32_t v = 0;
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 11);
  ASSERT_TRUE(s.BeginNestedStream());
  EXPECT_TRUE(s.HasDebugSection());  // kept in nested streams
  ASSERT_NE(s.FindVersionInfo(kSymbolTypeSymbol), nullptr);
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 22);
  Symbol name;
  s.SerializeSymbol(&name);
  EXPECT_EQ(name, Symbol("inner"));
  s.EndNestedStream();
  EXPECT_EQ(s.GetContextDepth(), 1);
  // The version table belongs to its context. Once the nested stream has ended, lookups go to the
  // outer table, which is empty.
  EXPECT_EQ(s.FindVersionInfo(kSymbolTypeSymbol), nullptr);
  s.SerializeInt32(&v);
  EXPECT_EQ(v, 33);
  EXPECT_FALSE(s.HasReadFault());
}

// Nested streams written one after another (a bundle of many entries) must
// each come out exactly as the same stream written alone: sections, gaps left
// by seeking past the end, nested streams inside them, and more bytes in all
// than one page of a section stream holds.
TEST(MetaStream, ConsecutiveNestedStreamsMatchTheSameStreamsWrittenAlone) {
  auto body = [](MetaStream& s, int32_t i) {
    int32_t value = i;
    s.SerializeInt32(&value);
    Symbol name(String::Format("entry%d", i).c_str());
    s.SerializeSymbol(&name);  // a version table and a debug section of its own
    // The lengths go from 1000 to 6982 bytes in steps of 997, depending on i % 7, so the streams
    // begin at irregular places in the outer section.
    std::string filler(1000 + 997 * (i % 7), static_cast<char>('a' + i % 26));
    s.Serialize(filler.data(), static_cast<uint32_t>(filler.size()));
    s.SetPos(s.GetPos() + 37 + i);  // a gap that must read as zeros
    s.SerializeInt32(&value);
    // A failing ASSERT in here leaves the lambda only; the test itself goes on to its comparison.
    ASSERT_TRUE(s.BeginDataSection());
    s.Serialize(filler.data(), static_cast<uint32_t>(filler.size() / 2));
    s.EndDataSection();
    // One stream in three holds a further nested stream. In the joined run that one is at the
    // third level, and at the second when written alone.
    if (i % 3 == 0) {
      ASSERT_TRUE(s.BeginNestedStream());
      int32_t inner = -i;
      s.SerializeInt32(&inner);
      s.SerializeSymbol(&name);
      s.EndNestedStream();
    }
  };
  constexpr int32_t kCount = 90;  // about 500 KB of main sections
  Bytes alone;
  for (int32_t i = 0; i < kCount; ++i) {
    const Bytes one = WriteStream([&](MetaStream& s) { body(s, i); });
    alone.insert(alone.end(), one.begin(), one.end());
  }
  const Bytes bytes = WriteStream([&](MetaStream& s) {
    for (int32_t i = 0; i < kCount; ++i) {
      ASSERT_TRUE(s.BeginNestedStream());
      body(s, i);
      s.EndNestedStream();
    }
  });
  // The outer stream: a 20-byte header (empty table), then its main section.
  ASSERT_EQ(ReadU32(bytes, 16), 0u);
  // No padding or size word may stand between the streams. The size must also be right before the
  // comparison below, which takes as many bytes from the second buffer as the first one has.
  ASSERT_EQ(bytes.size(), 20u + alone.size());
  EXPECT_TRUE(std::equal(alone.begin(), alone.end(), bytes.begin() + 20));
}

TEST(MetaStream, NestedReadOfGarbageFailsAndStillPops) {
  Bytes bytes = WriteStream([](MetaStream& s) {
    // The first word is not the stream's magic, so the nested header is rejected at once.
    uint32_t junk[3] = {0xDEADBEEF, 1, 2};
    s.Serialize(junk, sizeof(junk));
  });
  MetaStream s;
  ASSERT_TRUE(s.Open(Over(bytes), MetaStream::eMode_Read, 0));
  EXPECT_FALSE(s.BeginNestedStream());
  EXPECT_EQ(s.GetContextDepth(), 2);  // the failed context stays until ended
  // Required even after a failed begin, because the context was pushed all the same. Ending it
  // also puts the outer stream back where the nested one started, so the first word can be read
  // again as a plain integer.
  s.EndNestedStream();
  EXPECT_EQ(s.GetContextDepth(), 1);
  uint32_t first = 0;
  s.SerializeUInt32(&first);
  EXPECT_EQ(first, 0xDEADBEEFu);
}

TEST(MetaStream, OpenByAddressFindsTheResourceThroughItsLocation) {
  // A writable array, because mkdtemp replaces the six X characters in place with the folder's
  // real name.
  char pattern[] = "/tmp/metastreamXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> files =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<MetaStreamFiles>/"), String((folder + "/").c_str()), false);
  ASSERT_TRUE(files);
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  // Hanging the folder under the master location is what lets a bare resource name be found later.
  // The address inside the folder leads there by itself.
  master->AddChild(Symbol("Files"), 0, Ptr<ResourceLogicalLocation>(files));

  const ResourceAddress inFolder = files->GetAddress().CreateChildAddress(Symbol("scene.test"));
  {
    MetaStream missing;
    EXPECT_FALSE(missing.OpenByAddress(inFolder, MetaStream::eMode_Read, 0));
    EXPECT_FALSE(missing.OpenByAddress(inFolder, MetaStream::eMode_Write, 0));  // only listed resources are rewritten
  }
  // Creates the resource so that the folder lists it. The same open for writing that failed above
  // can succeed from here on.
  ASSERT_TRUE(files->CreateResource(String("scene.test"), eResourceAccess_Write));
  {
    MetaStream out;
    ASSERT_TRUE(out.OpenByAddress(inFolder, MetaStream::eMode_Write, 0));
    int32_t v = 1234;
    out.SerializeInt32(&v);
    EXPECT_EQ(out.Close(), 24u);
  }
  // Found by its folder, and by name alone through the location tree.
  for (const ResourceAddress& address : {inFolder, ResourceAddress(Symbol("scene.test"))}) {
    MetaStream in;
    ASSERT_TRUE(in.OpenByAddress(address, MetaStream::eMode_Read, 0));
    EXPECT_EQ(in.GetName(), Symbol("scene.test"));
    int32_t v = 0;
    in.SerializeInt32(&v);
    EXPECT_EQ(v, 1234);
  }
  // The test's own references are given up first, then the locations are shut down, then the
  // directories deleted. The folder on disk goes last, when nothing in the program refers to it
  // any more.
  files = nullptr;
  master = nullptr;
  ResourceLogicalLocation::ShutdownAll();
  ResourceDirectory::DeleteAll();
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
