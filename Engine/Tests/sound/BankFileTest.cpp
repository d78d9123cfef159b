// The bank format: banks made by the soundbuild tool's library part read
// back as described, byte for byte the same on every build, and bad files
// are refused without reading outside their bytes (the test runs under the
// address sanitizer).
#include <gtest/gtest.h>

#include <cstring>

#include "Sound/BankFile.h"
#include "SoundBankBuild.h"
#include "SoundDescription.h"

namespace BankFileTest {

// Builds banks from a text description in memory, reads them back and compares the result with
// what the text asked for. The tests of bank content share this one description: the first checks
// what it reads back as, and the refusal test damages the master bank built from it one field at a
// time. GUID parsing and faulty descriptions are tested apart. The numbers checked below derive
// from this text, so a changed length, bus or event here changes the expected sizes, counts and
// indexes there.
const char* const kDescription =
    "sound: beep wav tone 440 0.5 amp 0.5\n"
    "sound: hum ogg tone 220 0.25 stereo\n"
    "sound: loop wav noise 1.0 amp 0.25 seed 7 loop 0.25 0.75\n"
    "bank: Master Bank\n"
    "bus: /SFX\n"
    "bus: /Music\n"
    "bus: /SFX/Steps\n"
    "event: /sfx/beep\n"
    "plays: beep\n"
    "output: /SFX\n"
    "fade: 250\n"
    "parameter: \"Stop Trigger\" 0 1 0 ends\n"
    "property: IgnorePlayerOrigin string TRUE\n"
    "property: Count int -3\n"
    "property: Gain float 0.5\n"
    "property: Loud bool true\n"
    "event: /music/theme\n"
    "plays: hum\n"
    "oneshot: no\n"
    "3d: yes\n"
    "distance: 2 40\n"
    "output: /Music\n"
    "cue: 100\n"
    "snapshot: /Combat\n"
    "level: /Music 0.25\n"
    "fade: 500\n"
    "bank: Dialog\n"
    "line: guard_1 beep\n"
    "line: guard_2 loop\n";

// Uses EXPECT because gtest's fatal ASSERT needs a function that returns void. After a failed
// build the test goes on with whatever files were made, so callers check the count or size before
// they index into them.
std::map<std::string, std::vector<uint8_t>> Build(const char* text) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  EXPECT_TRUE(SoundBankBuild::BuildText(text, files, error)) << error;
  return files;
}

// Reads from memory and reports a refusal with the reader's own error text. The caller still gets
// a bank then, so the tests assert sizes before they use an index.
SoundBank::Bank ReadBank(const std::vector<uint8_t>& bytes) {
  SoundBank::Bank bank;
  std::string error;
  EXPECT_TRUE(SoundBank::Read(bytes.data(), bytes.size(), bank, error)) << error;
  return bank;
}

// Events and snapshots share the one list, told apart by the prefix of their path, so this finds
// both. The pointer leads into the bank and holds only while that bank lives and its event list is
// unchanged.
const SoundBank::Event* FindEvent(const SoundBank::Bank& bank, const std::string& path) {
  for (const SoundBank::Event& e : bank.mManifest.mEvents) {
    if (e.mPath == path) return &e;
  }
  return nullptr;
}

TEST(BankFileTest, ToolBanksReadBackAsDescribed) {
  auto files = Build(kDescription);
  // Two described banks and the strings bank make three files. The count is checked first because
  // operator[] on the map would add an empty entry for a missing name.
  ASSERT_EQ(files.size(), 3u);
  const std::vector<uint8_t>& master = files["Master Bank.bank"];
  ASSERT_GE(master.size(), 16u);
  // The magic is followed by the version, 1, as a little-endian 32-bit number.
  const uint8_t header[8] = {'E', 'B', 'N', 'K', 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(master.data(), header, 8), 0);

  SoundBank::Bank bank = ReadBank(master);
  // The description names three buses; the fourth is the root "bus:/", which comes first, so the
  // described ones start at index 1 in their written order.
  ASSERT_EQ(bank.mManifest.mBuses.size(), 4u);
  EXPECT_EQ(bank.mManifest.mBuses[0].mPath, "bus:/");
  EXPECT_EQ(bank.mManifest.mBuses[3].mPath, "bus:/SFX/Steps");
  // An id follows from the path alone, so the test can work it out again instead of storing GUIDs.
  EXPECT_EQ(bank.mManifest.mBuses[1].mId, SoundBankBuild::MakeGuid("bus:/SFX"));

  const SoundBank::Event* beep = FindEvent(bank, "event:/sfx/beep");
  ASSERT_NE(beep, nullptr);
  // The event takes its length from its sound: 0.5 s is 500 ms.
  EXPECT_EQ(beep->mLengthMs, 500u);
  // The description says neither "oneshot" nor "3d" for this event, so these two are the defaults.
  EXPECT_TRUE(beep->mOneshot);
  EXPECT_FALSE(beep->m3D);
  EXPECT_EQ(beep->mBus, SoundBankBuild::MakeGuid("bus:/SFX"));
  EXPECT_EQ(beep->mFadeMs, 250u);
  ASSERT_EQ(beep->mParameters.size(), 1u);
  EXPECT_EQ(beep->mParameters[0].mName, "Stop Trigger");
  EXPECT_TRUE(beep->mParameters[0].mEnds);
  ASSERT_EQ(beep->mProperties.size(), 4u);
  // The type is the one declared, not one guessed from the text: TRUE declared as a string stays
  // the text "TRUE".
  EXPECT_EQ(beep->mProperties[0].mType, SoundBank::PropertyType::String);
  EXPECT_EQ(beep->mProperties[0].mString, "TRUE");
  EXPECT_EQ(beep->mProperties[1].mType, SoundBank::PropertyType::Integer);
  EXPECT_EQ(beep->mProperties[1].mInteger, -3);
  EXPECT_EQ(beep->mProperties[2].mType, SoundBank::PropertyType::Float);
  EXPECT_FLOAT_EQ(beep->mProperties[2].mFloat, 0.5f);
  EXPECT_EQ(beep->mProperties[3].mType, SoundBank::PropertyType::Boolean);
  EXPECT_TRUE(beep->mProperties[3].mBoolean);
  // Must hold before the cast below, which would turn a negative index into a huge one.
  ASSERT_GE(beep->mSound, 0);
  const SoundBank::Blob& wav = bank.mBlobs[static_cast<size_t>(beep->mSound)];
  EXPECT_EQ(wav.mKind, SoundBank::BlobKind::Wave);
  // Blob offsets count from the start of the file, not from the end of the table.
  EXPECT_EQ(std::memcmp(master.data() + wav.mOffset, "RIFF", 4), 0);
  // A 44-byte WAV header, then 0.5 s at 48000 samples a second, 24000 samples of 2 bytes in one
  // channel: 48044 bytes.
  EXPECT_EQ(wav.mSize, 44u + 24000u * 2u);

  const SoundBank::Event* theme = FindEvent(bank, "event:/music/theme");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->mLengthMs, 250u);
  EXPECT_FALSE(theme->mOneshot);
  EXPECT_TRUE(theme->m3D);
  EXPECT_FLOAT_EQ(theme->mMinDistance, 2.0f);
  EXPECT_FLOAT_EQ(theme->mMaxDistance, 40.0f);
  // "cue: 100" gives both the sustain point in milliseconds and the single cue that goes with it.
  EXPECT_EQ(theme->mSustainMs, 100);
  EXPECT_EQ(theme->mCueCount, 1);
  const SoundBank::Blob& ogg = bank.mBlobs[static_cast<size_t>(theme->mSound)];
  EXPECT_EQ(ogg.mKind, SoundBank::BlobKind::Vorbis);
  EXPECT_EQ(std::memcmp(master.data() + ogg.mOffset, "OggS", 4), 0);

  const SoundBank::Event* combat = FindEvent(bank, "snapshot:/Combat");
  ASSERT_NE(combat, nullptr);
  EXPECT_TRUE(combat->mSnapshot);
  // The description gives the snapshot no parameter; the build adds "Intensity" with a maximum of
  // 100.
  ASSERT_EQ(combat->mParameters.size(), 1u);
  EXPECT_EQ(combat->mParameters[0].mName, "Intensity");
  EXPECT_FLOAT_EQ(combat->mParameters[0].mMaximum, 100.0f);
  ASSERT_EQ(combat->mLevels.size(), 1u);
  EXPECT_EQ(combat->mLevels[0].mBus, SoundBankBuild::MakeGuid("bus:/Music"));
  EXPECT_FLOAT_EQ(combat->mLevels[0].mLevel, 0.25f);

  // The dialog bank keeps one sound per line; the two lines use two blobs.
  SoundBank::Bank dialog = ReadBank(files["Dialog.bank"]);
  ASSERT_EQ(dialog.mManifest.mSounds.size(), 2u);
  EXPECT_EQ(dialog.mManifest.mSounds[1].mName, "guard_2");
  EXPECT_EQ(dialog.mBlobs.size(), 2u);

  // The strings bank names every object of every bank by GUID.
  SoundBank::Bank strings = ReadBank(files["Master Bank.strings.bank"]);
  // Four buses with the root, two events and one snapshot make seven. Sounds and dialog lines have
  // no entry.
  EXPECT_EQ(strings.mManifest.mStrings.size(), 7u);
  bool found = false;
  for (const SoundBank::PathEntry& e : strings.mManifest.mStrings) {
    // Finding the id is not enough: an entry with the right id and another path leaves found
    // false.
    if (e.mId == SoundBankBuild::MakeGuid("snapshot:/Combat")) found = e.mPath == "snapshot:/Combat";
  }
  EXPECT_TRUE(found);

  // The same description gives the same bytes (the Vorbis stream included).
  EXPECT_EQ(Build(kDescription), files);
}

TEST(BankFileTest, GuidTextRoundTrips) {
  SoundBank::Guid g;
  ASSERT_TRUE(SoundBank::ParseGuid("{0123abcd-4567-89ab-cdef-0011223344ff}", g));
  EXPECT_EQ(g.mData1, 0x0123abcdu);
  EXPECT_EQ(g.mData2, 0x4567u);
  EXPECT_EQ(g.mData3, 0x89abu);
  // The last eight bytes keep the order of the text across the dash: cd ef, then 00 11 22 33 44
  // ff.
  EXPECT_EQ(g.mData4[0], 0xcd);
  EXPECT_EQ(g.mData4[7], 0xff);
  EXPECT_EQ(SoundBank::FormatGuid(g), "{0123abcd-4567-89ab-cdef-0011223344ff}");
  // Besides the empty text: one digit short, a digit that is not hexadecimal, no braces but padded
  // to the same 38 characters, and a plus where a dash belongs. The last two show that the length
  // alone does not decide.
  for (const char* bad : {"", "{0123abcd-4567-89ab-cdef-0011223344f}", "{0123abcd-4567-89ab-cdef-0011223344fg}",
                          "0123abcd-4567-89ab-cdef-0011223344ff00", "{0123abcd+4567-89ab-cdef-0011223344ff}"}) {
    EXPECT_FALSE(SoundBank::ParseGuid(bad, g)) << bad;
  }
}

// Overwrites four bytes in place, lowest first, so the value 2 becomes 02 00 00 00. The vector
// does not grow: at + 4 must lie within it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(BankFileTest, BadBanksAreRefused) {
  const std::vector<uint8_t> good = Build(kDescription)["Master Bank.bank"];
  ASSERT_GT(good.size(), 16u);
  const uint32_t manifestSize = good[8] | (good[9] << 8) | (good[10] << 16) | (good[11] << 24);
  // The manifest follows the 16-byte header and the blob table follows the manifest. The edits
  // below rely on a table entry holding the offset at +0, the size at +4 and the kind at +8.
  const size_t table = 16 + manifestSize;
  // Four bytes that are no real WAV data are enough, since the reader accepts them when the
  // manifest is good, as the last check of this test shows.
  const std::vector<SoundBankBuild::BlobBytes> oneBlob = {{SoundBank::BlobKind::Wave, {1, 2, 3, 4}}};
  const std::string guid = "\"{00000000-0000-0000-0000-000000000001}\"";
  auto withManifest = [&](const std::string& json) { return SoundBankBuild::WriteBank(json, oneBlob); };

  struct Case {
    const char* mName;
    std::vector<uint8_t> mBytes;
  };
  std::vector<Case> cases;
  // Each edit works on its own copy of the good bank, so a case differs from it only by the change
  // it names.
  auto edit = [&](const char* name, auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    cases.push_back({name, std::move(b)});
  };
  cases.push_back({"empty", {}});
  // One byte less than the header needs.
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 15)});
  edit("bad magic", [](auto& b) { b[0] = 'X'; });
  edit("version 2", [](auto& b) { PutU32(b, 4, 2); });
  // Added to the 16 header bytes this is 0 in 32 bits, so a wrapped sum would seem to fit.
  edit("manifest past the end", [](auto& b) { PutU32(b, 8, 0xfffffff0u); });
  // This many entries, of any size that is a multiple of 4, come to 0 bytes in 32 bits, so a
  // wrapped product would seem to fit too.
  edit("blob table past the end", [](auto& b) { PutU32(b, 12, 0x40000000u); });
  edit("blob inside the table", [&](auto& b) { PutU32(b, table, static_cast<uint32_t>(table)); });
  // A blob as long as the whole file cannot fit, as it starts behind the header.
  edit("blob past the end", [&](auto& b) { PutU32(b, table + 4, static_cast<uint32_t>(b.size())); });
  // 0xffffff00 + 0x200 is 0x100 in 32 bits, an end that would look like one inside the file.
  edit("blob offset wraps", [&](auto& b) {
    PutU32(b, table, 0xffffff00u);
    PutU32(b, table + 4, 0x200u);
  });
  edit("unknown blob kind", [&](auto& b) { PutU32(b, table + 8, 3); });
  edit("truncated blobs", [](auto& b) { b.resize(b.size() - 1); });
  edit("manifest not JSON", [](auto& b) { b[16] = '['; });
  // The length is given because a string made from the literal alone would stop at the zero byte.
  cases.push_back({"zero byte in manifest", withManifest(std::string("{}\0", 3))});
  cases.push_back({"manifest nests deeply", withManifest(std::string(10000, '[') + std::string(10000, ']'))});
  cases.push_back({"manifest is a list", withManifest("[]")});
  cases.push_back({"events not a list", withManifest("{\"events\":{}}")});
  cases.push_back({"event without id", withManifest("{\"events\":[{\"path\":\"event:/a\"}]}")});
  cases.push_back({"event with a bad GUID", withManifest("{\"events\":[{\"id\":\"{x}\",\"path\":\"event:/a\"}]}")});
  cases.push_back({"event path without prefix", withManifest("{\"events\":[{\"id\":" + guid + ",\"path\":\"/a\"}]}")});
  // The bank has one blob, so 0 is the only index that exists.
  cases.push_back({"sound past the blob table",
                   withManifest("{\"events\":[{\"id\":" + guid + ",\"path\":\"event:/a\",\"sound\":1}]}")});
  cases.push_back({"negative length", withManifest("{\"events\":[{\"id\":" + guid + ",\"path\":\"event:/a\",\"length\":-1}]}")});
  cases.push_back({"length not whole", withManifest("{\"events\":[{\"id\":" + guid + ",\"path\":\"event:/a\",\"length\":1.5}]}")});
  cases.push_back({"parameter range reversed",
                   withManifest("{\"events\":[{\"id\":" + guid +
                                ",\"path\":\"event:/a\",\"parameters\":[{\"name\":\"p\",\"min\":2.0,\"max\":1.0}]}]}")});
  cases.push_back({"property of a list",
                   withManifest("{\"events\":[{\"id\":" + guid + ",\"path\":\"event:/a\",\"properties\":{\"p\":[]}}]}")});
  cases.push_back({"bus path without prefix", withManifest("{\"buses\":[{\"id\":" + guid + ",\"path\":\"/SFX\"}]}")});
  cases.push_back({"snapshot level out of range",
                   withManifest("{\"snapshots\":[{\"id\":" + guid + ",\"path\":\"snapshot:/s\",\"levels\":[{\"bus\":" +
                                guid + ",\"level\":-1.0}]}]}")});
  cases.push_back({"named sound without blob", withManifest("{\"sounds\":[{\"name\":\"a\",\"sound\":-1}]}")});

  for (const Case& c : cases) {
    SoundBank::Bank bank;
    // Starts with a blob in the bank, so that the check for an empty one below proves that a
    // refused read clears what was there.
    bank.mBlobs.resize(1);
    std::string error;
    // A copy of exactly the case's bytes, so a read past them is caught.
    std::vector<uint8_t> bytes(c.mBytes);
    EXPECT_FALSE(SoundBank::Read(bytes.data(), bytes.size(), bank, error)) << c.mName;
    EXPECT_FALSE(error.empty()) << c.mName;
    EXPECT_TRUE(bank.mBlobs.empty() && bank.mManifest.mEvents.empty()) << c.mName;
  }
  // The edits above are refused for what they change: the good bank reads.
  SoundBank::Bank bank;
  std::string error;
  EXPECT_TRUE(SoundBank::Read(good.data(), good.size(), bank, error)) << error;
  // An empty manifest is valid, so the hand-written cases above fail for their JSON and not for
  // the stub blob.
  EXPECT_TRUE(SoundBank::Read(withManifest("{}").data(), withManifest("{}").size(), bank, error)) << error;
}

TEST(BankFileTest, BadDescriptionsAreRefusedWithTheirLine) {
  struct Case {
    const char* mText;
    const char* mError;
  };
  const Case cases[] = {
      {"event: /a\n", "line 1: \"event\" before the first bank"},
      {"bank: B\nbus: /SFX/Steps\n", "line 2: bus /SFX/Steps comes before its parent /SFX"},
      {"bank: B\nbank: C\nbus: /SFX\n", "line 3: buses belong to the first (master) bank"},
      {"bank: B\nevent: /a\nplays: nothing\n", "line 2: no sound \"nothing\""},
      {"bank: B\nevent: /a\noutput: /Music\n", "line 2: no bus /Music"},
      {"sound: s wav hum 1\n", "line 1: unknown shape \"hum\""},
      {"sound: s ogg tone 440 1 loop 0.1 0.2\n", "line 1: loop points are kept in WAV sounds only"},
      {"bank: B\nevent: /a\nparameter: p 1 0 0\n", "line 3: a parameter is \"<name> <min> <max> <default>\" with min <= default <= max"},
      {"bank: B\nevent: /a\nproperty: p int 1.5\n", "line 3: not a whole number"},
      {"bank: B\nsnapshot: /s\nplays: x\n", "line 3: unknown snapshot statement \"plays\""},
      {"", "no bank is described"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    EXPECT_FALSE(SoundBankBuild::BuildText(c.mText, files, error)) << c.mText;
    // The whole message is compared, so new wording in the tool has to be repeated here.
    EXPECT_EQ(error, c.mError) << c.mText;
  }
}

}  // namespace BankFileTest
