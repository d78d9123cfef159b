// The sound and footstep element types of the start-up container list: their
// descriptions, the containers that hold them, the footstep material names,
// streams that carry them, and the loading of the sound resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handles/HandleTestSupport.h"
#include "meta/IntrinsicTypes.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "types/SoundTypeDescriptions.h"

namespace {

// A record with a material member, to see the member's stored form.
struct MaterialHolder {
  SoundFootsteps::EnumMaterial mMaterial;
};

}  // namespace

// Both specialisations must stand before the first use of MaterialHolder's description, because
// C++ requires an explicit specialisation to be declared before anything would instantiate the
// general template.
template <> struct MetaTypeName<MaterialHolder> { static constexpr MetaName kName{"SoundTypesMaterialHolder"}; };
template <> struct MetaBuilder<MaterialHolder> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // The array has static storage, so the member record outlives this call. It has one slot for
    // the one Add below; describing another member needs a larger array.
    static MetaMemberDescription sMembers[1];
    MetaMemberList<MaterialHolder>(d, sMembers).Add("mMaterial", &MaterialHolder::mMaterial);
  }
};

namespace {

using namespace typetest;
using SoundList = DCArray<Handle<SoundData>>;
using MaterialSounds = Map<SoundFootsteps::EnumMaterial, SoundList>;

// Each test runs on a fresh handle fixture with the engine types registered. The helpers build
// handle lists from plain names and turn them back into text, so that lists can be compared by the
// names they hold instead of by loaded objects.
class SoundTypesTest : public hndtest::HandleFixture {
 protected:
  // This override replaces the base version, so the handle fixture's own set-up happens only
  // through the explicit call. It comes first, and the type registration follows on top of it.
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  // Builds the handles from names alone. The tests that use this helper add no such files, so they
  // depend on a handle keeping its name and never ask it for its object.
  static SoundList Sounds(std::initializer_list<const char*> names) {
    SoundList list;
    for (const char* n : names) list.Add(Handle<SoundData>(ResourceAddress(n)));
    return list;
  }

  // Returns the names in list order and checks on the way that each handle still has the SoundData
  // type. The check is an EXPECT because gtest's fatal ASSERT macros can't be used in a function
  // that returns a value; a wrong type is reported and the list is still completed.
  static std::vector<std::string> Names(const SoundList& list) {
    std::vector<std::string> out;
    for (const Handle<SoundData>& h : list) {
      EXPECT_EQ(h.GetTypeDescription(), GetTypeDescription<SoundData>());
      // The text comes from a temporary that lives until the end of this statement, so it has to
      // be copied into the std::string here.
      out.push_back(h.GetObjectName().AsString().c_str());
    }
    return out;
  }
  // Sends an expected name through the same Symbol-to-text conversion that Names uses. Comparisons
  // then hold whatever text a Symbol gives back for its name.
  static std::string N(const char* name) { return Symbol(name).AsString().c_str(); }

};

// --- The container rows ------------------------------------------------------------------------

TEST_F(SoundTypesTest, RowsAreFoundByTheirRegisteredNamesAndHoldTheirElementTypes) {
  struct Row {
    // Used only to label failures; nothing is looked up by this number.
    int32_t mPlace;
    const char* mpName;
    // Kept as a function and called in the loop, whereas the element and key descriptions are
    // already requested while the table is being filled.
    MetaClassDescription* (*mpGetter)();
    MetaClassDescription* mpElement;
    MetaClassDescription* mpKey;  // maps only
  };
  // The expected names spell out the less<...> argument that the C++ types leave to the template's
  // default. For a map the element is the value type and the key is given apart: the row labelled
  // 73 has the sound array as element and the material as key. Arrays, lists and sets have a null
  // key.
  const Row rows[] = {
      {8, "DCArray<FileName<SoundEventBankDummy>>", &GetTypeDescription<DCArray<FileName<SoundEventBankDummy>>>,
       GetTypeDescription<FileName<SoundEventBankDummy>>(), nullptr},
      {10, "DCArray<Handle<AudioData>>", &GetTypeDescription<DCArray<Handle<AudioData>>>,
       GetTypeDescription<Handle<AudioData>>(), nullptr},
      {11, "DCArray<Handle<SoundData>>", &GetTypeDescription<DCArray<Handle<SoundData>>>,
       GetTypeDescription<Handle<SoundData>>(), nullptr},
      {33, "List<Handle<AudioData>>", &GetTypeDescription<List<Handle<AudioData>>>,
       GetTypeDescription<Handle<AudioData>>(), nullptr},
      {34, "List<Handle<SoundData>>", &GetTypeDescription<List<Handle<SoundData>>>,
       GetTypeDescription<Handle<SoundData>>(), nullptr},
      {73, "Map<SoundFootsteps::EnumMaterial,DCArray<Handle<SoundData>>,less<SoundFootsteps::EnumMaterial>>",
       &GetTypeDescription<Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>>>,
       GetTypeDescription<DCArray<Handle<SoundData>>>(), GetTypeDescription<SoundFootsteps::EnumMaterial>()},
      {74, "Map<Symbol,FootSteps::FootstepBank,less<Symbol>>",
       &GetTypeDescription<Map<Symbol, FootSteps::FootstepBank>>, GetTypeDescription<FootSteps::FootstepBank>(),
       GetTypeDescription<Symbol>()},
      {75, "Map<Symbol,Footsteps2::FootstepBank,less<Symbol>>",
       &GetTypeDescription<Map<Symbol, Footsteps2::FootstepBank>>, GetTypeDescription<Footsteps2::FootstepBank>(),
       GetTypeDescription<Symbol>()},
      {79, "Map<Symbol,SoundBankWaveMapEntry,less<Symbol>>", &GetTypeDescription<Map<Symbol, SoundBankWaveMapEntry>>,
       GetTypeDescription<SoundBankWaveMapEntry>(), GetTypeDescription<Symbol>()},
      {80, "Set<FileName<SoundEventBankDummy>,less<FileName<SoundEventBankDummy>>>",
       &GetTypeDescription<Set<FileName<SoundEventBankDummy>>>, GetTypeDescription<FileName<SoundEventBankDummy>>(),
       nullptr},
  };
  for (const Row& row : rows) {
    // Adds the row's number to failures raised inside the shared helper, which would otherwise not
    // show which row was being checked.
    SCOPED_TRACE(row.mPlace);
    ExpectContainerRow(row.mpGetter(), row.mpName, row.mpElement, row.mpKey);
  }
}

// --- Element descriptions ----------------------------------------------------------------------

TEST_F(SoundTypesTest, ElementTypesAreDescribedAsRegistered) {
  // Named strings, not temporaries, because the table below takes their c_str() pointers and uses
  // them after the initialiser has finished.
  const std::string materialSounds =
      "Map<SoundFootsteps::EnumMaterial,DCArray<Handle<SoundData>>,less<SoundFootsteps::EnumMaterial>>";
  const std::string materialEvents =
      "Map<SoundFootsteps::EnumMaterial,SoundEventName<0>,less<SoundFootsteps::EnumMaterial>>";
  // A row gives the type, its registered name, its file extension or null, a flag word, its
  // members as name, flags and type name, and the ids of its operations. A base class appears as a
  // member too, named with the prefix Baseclass_ and carrying the flag 0x10.
  const DescriptionRow types[] = {
      {GetTypeDescription<SoundData>(), "SoundData", "wav", 0x2000000, {}, {25, 11, 72, 3, 30, 13, 69}},
      {GetTypeDescription<AudioData>(), "AudioData", nullptr, 0, {{"mFilename", 0, "String"}, {"mLength", 0, "float"}}, {}},
      {GetTypeDescription<SoundEventBankDummy>(), "SoundEventBankDummy", "bank", 0x6000000, {}, {25, 69}},
      {GetTypeDescription<FileNameBase>(), "FileNameBase", nullptr, 0, {{"mFileName", 0, "Symbol"}}, {}},
      {GetTypeDescription<FileName<SoundEventBankDummy>>(), "FileName<SoundEventBankDummy>", nullptr, 0,
       {{"Baseclass_FileNameBase", 0x10, "FileNameBase"}}, {}},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), "SoundFootsteps::EnumMaterial", nullptr, 0x8008,
       {{"mVal", 0x40, "int32"}, {"Baseclass_EnumBase", 0x10, "EnumBase"}}, {6, 10, 23, 9}},
      {GetTypeDescription<SoundEventNameBase>(), "SoundEventNameBase", nullptr, 0, {{"mEventGuid", 0, "Symbol"}}, {9}},
      {GetTypeDescription<SoundEventName<0>>(), "SoundEventName<0>", nullptr, 0,
       {{"Baseclass_SoundEventNameBase", 0x10, "SoundEventNameBase"}}, {9, 7, 48}},
      {GetTypeDescription<FootSteps::FootstepBank>(), "FootSteps::FootstepBank", nullptr, 0,
       {{"mSounds", 0, "DCArray<Handle<SoundData>>"}, {"mMaterialFootsteps", 0, materialSounds.c_str()}}, {}},
      {GetTypeDescription<Footsteps2::FootstepBank>(), "Footsteps2::FootstepBank", nullptr, 0,
       {{"mEventName", 0, "SoundEventName<0>"}, {"mMaterialMap", 0, materialEvents.c_str()}}, {}},
      {GetTypeDescription<SoundBankWaveMapEntry>(), "SoundBankWaveMapEntry", nullptr, 0,
       {{"fLengthSeconds", 0, "float"}, {"strFileName", 0, "String"}}, {}},
  };
  for (const DescriptionRow& t : types) {
    ExpectDescriptionRow(t);
    MetaClassDescription* d = t.mpType;
    // The result is an untyped pointer, so the object has to go back to the Delete of the same
    // description, which knows the real type. The null check is fatal so that Delete isn't reached
    // without an object.
    void* object = d->New();  // every type here can be made through its description
    ASSERT_NE(object, nullptr);
    d->Delete(object);
  }

  // Operations of the two resources: what each installs, and the fixed answers.
  MetaClassDescription* sound = GetTypeDescription<SoundData>();
  for (int32_t id : {25, 11, 72, 3, 30, 13, 69}) EXPECT_NE(sound->GetOperationSpecialization(id), nullptr) << id;
  MetaClassDescription* bank = GetTypeDescription<SoundEventBankDummy>();
  for (int32_t id : {25, 69}) EXPECT_NE(bank->GetOperationSpecialization(id), nullptr) << id;
  // The negative case: id 11 is installed for sound data but not for banks, and asking for an
  // absent operation answers null.
  EXPECT_EQ(bank->GetOperationSpecialization(11), nullptr);
  SoundData data;
  int32_t kind = 0;
  // The answer belongs to the description and not to the object. The same SoundData gives 2
  // through the sound type and 1 through the bank type, and kind starts at 0 so that both answers
  // must have been written.
  EXPECT_EQ(RunOpOn(&data, sound, 69, &kind), 1);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(RunOpOn(&data, bank, 69, &kind), 1);
  EXPECT_EQ(kind, 1);
  // Starts at 9 so that the expected 0 can only come from the operation.
  float zero = 9.0f;
  EXPECT_EQ(RunOpOn(&data, sound, 30, &zero), 1);
  EXPECT_EQ(zero, 0.0f);
  EXPECT_EQ(RunOpOn(&data, sound, eMetaOp_LoadDependantResources, nullptr), 1);

  // Sound extensions without a type of their own fall back to sound data.
  EXPECT_EQ(MetaClassDescription::FindByExtension("wav"), sound);
  EXPECT_EQ(MetaClassDescription::FindByExtension("ogg"), sound);
  EXPECT_EQ(MetaClassDescription::FindByExtension("bank"), bank);
}

// --- Footstep materials ------------------------------------------------------------------------

TEST_F(SoundTypesTest, MaterialNamesConvertExactly) {
  MetaClassDescription* d = GetTypeDescription<SoundFootsteps::EnumMaterial>();
  const struct {
    const char* mpText;
    int32_t mAnswer;
    int32_t mValue;  // after the conversion, starting from 7
  } fromText[] = {
      {"Concrete (Wet)", 1, 4}, {"Default", 1, 1},  {"Wood", 1, 18},        {"Tile (Hard)", 1, 17},
      {"Concrete(Wet)", 0, 7},  {"concrete (wet)", 0, 7}, {"Wood ", 0, 7}, {"", 0, 7},
  };
  // Each text is tried on a new material with value 7. No successful row expects 7, so finding it
  // afterwards shows that a failed conversion left the value alone. "Concrete(Wet)" lacks one
  // space, answers 0 and keeps 7, while "Concrete (Wet)" answers 1 and gives 4.
  for (const auto& c : fromText) {
    SoundFootsteps::EnumMaterial m(7);
    String text(c.mpText);
    EXPECT_EQ(RunOpOn(&m, d, eMetaOp_FromString, &text), c.mAnswer) << c.mpText;
    EXPECT_EQ(m.mVal, c.mValue) << c.mpText;
  }
  const struct {
    int32_t mValue;
    int32_t mAnswer;
    const char* mpText;
  } toText[] = {{4, 1, "Concrete (Wet)"}, {11, 1, "Metal (Thick)"}, {0, 0, "unchanged"}, {19, 0, "unchanged"}};
  // The values 0 and 19 lie just outside 1 (Default) and 18 (Wood). For them the operation answers
  // 0 and must not touch the text, which is why the text starts with a recognisable word.
  for (const auto& c : toText) {
    SoundFootsteps::EnumMaterial m(c.mValue);
    String text("unchanged");
    EXPECT_EQ(RunOpOn(&m, d, eMetaOp_ToString, &text), c.mAnswer) << c.mValue;
    EXPECT_STREQ(text.c_str(), c.mpText);
  }

  // Material maps are ordered by value and name their entries by material.
  MaterialSounds sounds;
  sounds[SoundFootsteps::EnumMaterial::eWood] = Sounds({"wood.wav"});
  // Indexing alone adds the material with an empty list. Carpet goes in after Wood and still takes
  // position 0, which shows that positions follow the value and not the order of insertion.
  sounds[SoundFootsteps::EnumMaterial::eCarpet];
  ContainerInterface& c = sounds;
  EXPECT_STREQ(c.GetElementName(0).c_str(), "Carpet");
  EXPECT_STREQ(c.GetElementName(1).c_str(), "Wood");
  // Only positions 0 and 1 exist, so 2 is just past the end and gives an empty name.
  EXPECT_STREQ(c.GetElementName(2).c_str(), "");
  EXPECT_EQ(static_cast<SoundFootsteps::EnumMaterial*>(c.GetKey(1))->mVal, 18);

  // Setting a material without a value gives it an empty list; removing
  // position -1 changes nothing.
  const SoundFootsteps::EnumMaterial mud(SoundFootsteps::EnumMaterial::eMud);
  const SoundFootsteps::EnumMaterial wood(SoundFootsteps::EnumMaterial::eWood);
  // The key chooses the entry, not the position. Both calls pass 0, where Carpet stands, yet the
  // first adds Mud and the second replaces Wood's list, which leaves three entries: Carpet, Mud
  // and Wood.
  c.SetElement(0, &mud, nullptr, nullptr);
  SoundList two = Sounds({"a.wav", "b.wav"});
  c.SetElement(0, &wood, &two, nullptr);
  c.RemoveElement(-1);
  // The count is checked before the lookups because indexing adds a missing material. Without
  // this, a lost Mud entry would be created again as an empty list and the next check would pass.
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[SoundFootsteps::EnumMaterial::eMud].GetSize(), 0);
  EXPECT_EQ(Names(sounds[SoundFootsteps::EnumMaterial::eWood]), (std::vector<std::string>{N("a.wav"), N("b.wav")}));

  // As a member of a record the material is a block around its 32-bit value.
  MaterialHolder holder;
  holder.mMaterial.mVal = 4;
  RecordingMetaStream out;
  EXPECT_EQ(Meta::SerializeObject(&holder, GetTypeDescription<MaterialHolder>(), nullptr, &out), 1);
  // The leading 8 is the block size in little-endian order and counts itself: four bytes for the
  // size and four for the value 4.
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{8, 0, 0, 0, 4, 0, 0, 0}));
  MaterialHolder back;
  ExpectRoundTrip({V(holder)}, {V(back)});
  EXPECT_EQ(back.mMaterial.mVal, 4);
}

// --- Streams -----------------------------------------------------------------------------------

TEST_F(SoundTypesTest, FootstepBanksRoundTripWithoutTheirPlayPositions) {
  Map<Symbol, FootSteps::FootstepBank> banks;
  // This reference is still read after the "empty" bank has been inserted further down, so Map
  // must keep references to its entries valid across insertions.
  FootSteps::FootstepBank& grass = banks[Symbol("grass")];
  grass.mSounds = Sounds({"step1.wav", "step2.wav"});
  grass.mMaterialFootsteps[SoundFootsteps::EnumMaterial::eCarpet] = Sounds({"carpet.wav"});
  // Adds a material without any sounds. The entry has to survive the stream as an empty list and
  // not disappear.
  grass.mMaterialFootsteps[SoundFootsteps::EnumMaterial::eSnow];
  // Both play positions are moved away from their starting state, so that the copy can be seen to
  // keep them and the stream to drop them.
  grass.mNextSound = 1;
  grass.mNextMaterialSound[SoundFootsteps::EnumMaterial::eCarpet] = 1;
  banks[Symbol("empty")];

  // A copy plays on from the source's positions.
  FootSteps::FootstepBank copy;
  // CopyConstruct builds a new object in the storage it is given. The local is already
  // constructed, so it is destroyed first; its normal destructor then ends the rebuilt object when
  // the test finishes.
  GetTypeDescription<FootSteps::FootstepBank>()->Destroy(&copy);
  GetTypeDescription<FootSteps::FootstepBank>()->CopyConstruct(&copy, &grass);
  EXPECT_EQ(copy.mNextSound, 1);
  EXPECT_EQ(copy.mNextMaterialSound.size(), 1u);
  EXPECT_EQ(Names(copy.mSounds), Names(grass.mSounds));

  Map<Symbol, Footsteps2::FootstepBank> events;
  Footsteps2::FootstepBank& stone = events[Symbol("stone")];
  stone.mEventName.mEventGuid = Symbol("{guid-step}");
  // Set only so that its loss can be noticed: after the round trip this name has to be empty while
  // the id beside it is kept.
  stone.mEventName.mEventName = Symbol("event:/step");
  stone.mMaterialMap[SoundFootsteps::EnumMaterial::eMud].mEventGuid = Symbol("{guid-mud}");

  Map<Symbol, FootSteps::FootstepBank> banksBack;
  Map<Symbol, Footsteps2::FootstepBank> eventsBack;
  // Sources and targets are matched by position, so both lists must name their objects in the same
  // order.
  ExpectRoundTrip({V(banks), V(events)}, {V(banksBack), V(eventsBack)});

  ASSERT_EQ(banksBack.size(), 2u);
  const FootSteps::FootstepBank& g = banksBack[Symbol("grass")];
  EXPECT_EQ(Names(g.mSounds), (std::vector<std::string>{N("step1.wav"), N("step2.wav")}));
  ASSERT_EQ(g.mMaterialFootsteps.size(), 2u);
  // The bank is const here, so at is used: it can't add an entry, and a material lost in the
  // stream can't be mistaken for one with an empty list.
  EXPECT_EQ(Names(g.mMaterialFootsteps.at(SoundFootsteps::EnumMaterial::eCarpet)),
            (std::vector<std::string>{N("carpet.wav")}));
  EXPECT_EQ(g.mMaterialFootsteps.at(SoundFootsteps::EnumMaterial::eSnow).GetSize(), 0);
  EXPECT_EQ(g.mNextSound, 0) << "a bank read from a stream starts from the first sound";
  EXPECT_TRUE(g.mNextMaterialSound.empty());
  EXPECT_EQ(banksBack[Symbol("empty")].mSounds.GetSize(), 0);

  ASSERT_EQ(eventsBack.size(), 1u);
  const Footsteps2::FootstepBank& s = eventsBack[Symbol("stone")];
  EXPECT_EQ(s.mEventName.mEventGuid, Symbol("{guid-step}"));
  EXPECT_EQ(s.mEventName.mEventName, Symbol()) << "only the event id is stored";
  EXPECT_EQ(s.mEventName.mKind, 0);
  ASSERT_EQ(s.mMaterialMap.size(), 1u);
  EXPECT_EQ(s.mMaterialMap.begin()->first.mVal, SoundFootsteps::EnumMaterial::eMud);
  EXPECT_EQ(s.mMaterialMap.begin()->second.mEventGuid, Symbol("{guid-mud}"));

  // Event names compare by their id alone.
  SoundEventName<0> a;
  SoundEventName<0> b;
  // Both names get the same id, and only b gets a display name below, so an equal answer shows
  // that the display name isn't compared.
  a.mEventGuid = b.mEventGuid = Symbol("{same}");
  b.mEventName = Symbol("other display name");
  EquivalenceInfo same{false, &b};
  EXPECT_EQ(RunOpOn(&a, GetTypeDescription<SoundEventName<0>>(), eMetaOp_Equivalence, &same), 1);
  EXPECT_TRUE(same.mbEqual);
  b.mEventGuid = Symbol("{other}");
  // The result starts at the opposite of what is expected, here true and in the case before false,
  // so the operation has to write its answer to pass.
  EquivalenceInfo differ{true, &b};
  RunOpOn(&a, GetTypeDescription<SoundEventName<0>>(), eMetaOp_Equivalence, &differ);
  EXPECT_FALSE(differ.mbEqual);
}

TEST_F(SoundTypesTest, WaveMapEntriesRoundTripInBinaryAndJson) {
  Map<Symbol, SoundBankWaveMapEntry> waves;
  // The braces fill the entry in member order, length first and then file name. The lengths 2.5
  // and 0.125 are exact in binary, so they can be compared with plain equality even after passing
  // through JSON text.
  waves[Symbol("1234.wav")] = {2.5f, String("dialog/1234.wav")};
  waves[Symbol("99.wav")] = {0.125f, String("")};

  Map<Symbol, SoundBankWaveMapEntry> back;
  ExpectRoundTrip({V(waves)}, {V(back)});
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[Symbol("1234.wav")].fLengthSeconds, 2.5f);
  EXPECT_STREQ(back[Symbol("1234.wav")].strFileName.c_str(), "dialog/1234.wav");
  EXPECT_EQ(back[Symbol("99.wav")].fLengthSeconds, 0.125f);

  const std::string text = WriteJson(waves);
  Map<Symbol, SoundBankWaveMapEntry> fromJson;
  // Reads into a map that starts empty, so what it holds afterwards came from the text. The text
  // is printed with a failure to show what was written.
  EXPECT_EQ(ReadJson(text, fromJson), 1) << text;
  ASSERT_EQ(fromJson.size(), 2u) << text;
  EXPECT_EQ(fromJson[Symbol("1234.wav")].fLengthSeconds, 2.5f);
  EXPECT_STREQ(fromJson[Symbol("1234.wav")].strFileName.c_str(), "dialog/1234.wav");
}

TEST_F(SoundTypesTest, BankFileNamesKeepTheBankTypeAndTheirOrder) {
  DCArray<FileName<SoundEventBankDummy>> list;
  Set<FileName<SoundEventBankDummy>> set;
  // The names aren't in alphabetical order, so the array, which has to keep the order of
  // insertion, can be told apart from the set, which sorts.
  for (const char* name : {"music.bank", "vo.bank", "sfx.bank"}) {
    list.Add(FileName<SoundEventBankDummy>(Symbol(name)));
    set.insert(FileName<SoundEventBankDummy>(Symbol(name)));
  }
  // A set without a given element gets an empty bank name.
  static_cast<ContainerInterface&>(set).AddElement(0, nullptr, nullptr, nullptr);
  // Three named banks and the added empty one make four. The array didn't get the extra element
  // and stays at three.
  ASSERT_EQ(set.size(), 4u);
  // The empty name sorts before the bank names, so it is found at the start of the set.
  EXPECT_EQ(set.begin()->GetFileName(), Symbol());

  DCArray<FileName<SoundEventBankDummy>> listBack;
  Set<FileName<SoundEventBankDummy>> setBack;
  ExpectRoundTrip({V(list), V(set)}, {V(listBack), V(setBack)});
  ASSERT_EQ(listBack.GetSize(), 3);
  EXPECT_EQ(listBack[0].GetFileName(), Symbol("music.bank"));
  EXPECT_EQ(listBack[2].GetFileName(), Symbol("sfx.bank"));
  ASSERT_EQ(setBack.size(), 4u);
  // The set is ordered by the numeric CRC of the names and not by their text. Zero is the lowest
  // possible value, so the first comparison holds and each later one checks a neighbouring pair.
  uint64_t previous = 0;
  for (const FileName<SoundEventBankDummy>& f : setBack) {
    EXPECT_EQ(f.GetFileType(), GetTypeDescription<SoundEventBankDummy>());
    EXPECT_GE(f.GetFileName().GetCRC(), previous) << "ordered by the name";
    previous = f.GetFileName().GetCRC();
  }
  for (const FileName<SoundEventBankDummy>& f : listBack) {
    EXPECT_EQ(f.GetFileType(), GetTypeDescription<SoundEventBankDummy>());
  }

  // The file type follows the C++ type, never the source of a copy.
  FileNameBase plain(listBack[1]);
  EXPECT_EQ(plain.GetFileName(), Symbol("vo.bank"));
  // The source, listBack[1], answers the bank type, but the base-class object made from it answers
  // its own type. Only the name is carried over.
  EXPECT_EQ(plain.GetFileType(), GetTypeDescription<FileNameBase>());
  FileName<SoundEventBankDummy> made;
  GetTypeDescription<FileName<SoundEventBankDummy>>()->CopyConstruct(&made, &listBack[1]);
  EXPECT_EQ(made.GetFileType(), GetTypeDescription<SoundEventBankDummy>());
}

TEST_F(SoundTypesTest, SoundHandleListsRoundTripByName) {
  DCArray<Handle<AudioData>> audio;
  audio.Add(Handle<AudioData>(ResourceAddress("theme.wav")));
  // A handle without a name must keep its slot. The array comes back with two elements, the second
  // still nameless, and doesn't shrink to one.
  audio.Add(Handle<AudioData>());
  List<Handle<SoundData>> sounds;
  sounds.push_back(Handle<SoundData>(ResourceAddress("door.wav")));
  // Left empty on purpose, so that a list without elements is also carried between the others'
  // data.
  List<Handle<AudioData>> noAudio;

  DCArray<Handle<AudioData>> audioBack;
  List<Handle<SoundData>> soundsBack;
  List<Handle<AudioData>> noAudioBack;
  ExpectRoundTrip({V(audio), V(sounds), V(noAudio)}, {V(audioBack), V(soundsBack), V(noAudioBack)});
  ASSERT_EQ(audioBack.GetSize(), 2);
  EXPECT_EQ(audioBack[0].GetObjectName(), Symbol("theme.wav"));
  // Both "theme.wav" and "door.wav" end in wav, yet this handle answers AudioData and the one
  // below SoundData. The type follows the C++ handle type and not the file extension.
  EXPECT_EQ(audioBack[0].GetTypeDescription(), GetTypeDescription<AudioData>());
  EXPECT_FALSE(audioBack[1].HasObjectName());
  ASSERT_EQ(soundsBack.size(), 1u);
  EXPECT_EQ(soundsBack.front().GetObjectName(), Symbol("door.wav"));
  EXPECT_EQ(soundsBack.front().GetTypeDescription(), GetTypeDescription<SoundData>());
  EXPECT_TRUE(noAudioBack.empty());
}

// --- Loading -----------------------------------------------------------------------------------

TEST_F(SoundTypesTest, SoundResourcesLoadWithoutReadingTheirFiles) {
  // Only these two names exist for the test. The others used below, "b.wav", "missing.wav" and
  // "outro.bank", stand for resources that can't be found.
  AddFolder("audio", {"a.wav", "intro.bank"});

  Handle<SoundData> sound(ResourceAddress("a.wav"));
  SoundData* data = sound.Get();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetName(), Symbol("a.wav"));
  EXPECT_NE(data->GetLocation(), nullptr);
  // A newly loaded sound has no known length, which is shown by -1, and no open stream. After
  // SetLength(2.5f) the length operation overwrites the 0 in the local variable with 2.5.
  EXPECT_EQ(data->GetCachedLength(), -1.0f);
  EXPECT_FALSE(data->GetStream());
  // The object and the handle refer to the same cache record.
  EXPECT_EQ(data->GetCacheEntry(), sound.GetHandleObjectInfo());
  data->SetLength(2.5f);
  float length = 0.0f;
  EXPECT_EQ(RunOpOn(data, GetTypeDescription<SoundData>(), eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 2.5f) << "a known length is answered without asking";
  // A resource that can't be found gives a null pointer, so the result of Get must be checked
  // before use.
  EXPECT_EQ(Handle<SoundData>(ResourceAddress("missing.wav")).Get(), nullptr);

  Handle<SoundEventBankDummy> bank(ResourceAddress("intro.bank"));
  SoundEventBankDummy* dummy = bank.Get();
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->GetName(), Symbol("intro.bank"));
  // A copy shares the location; destroying it leaves the original's.
  alignas(SoundEventBankDummy) unsigned char storage[sizeof(SoundEventBankDummy)];
  MetaClassDescription* bankType = GetTypeDescription<SoundEventBankDummy>();
  // The storage is raw bytes in which no object lives yet, so nothing is destroyed before the copy
  // is built. No destructor runs for it by itself either, hence the explicit Destroy below.
  bankType->CopyConstruct(storage, dummy);
  EXPECT_EQ(reinterpret_cast<SoundEventBankDummy*>(storage)->GetLocation(), dummy->GetLocation());
  bankType->Destroy(storage);
  EXPECT_NE(dummy->GetLocation(), nullptr);

  // The load operation's answers per mode, found and not.
  const struct {
    MetaClassDescription* mpType;
    const char* mpName;
    int32_t mMode;
    // The answer tells whether the operation succeeded, and the next field whether the resource
    // exists; the two can differ. A query for "b.wav" succeeds with 1 and reports false, while the
    // unknown mode 7 fails with 0 although "intro.bank" is found.
    int32_t mAnswer;
    bool mbExists;
  } cases[] = {
      {GetTypeDescription<SoundData>(), "a.wav", LoadRequest::eMode_Query, 1, true},
      {GetTypeDescription<SoundData>(), "b.wav", LoadRequest::eMode_Query, 1, false},
      {GetTypeDescription<SoundData>(), "a.wav", LoadRequest::eMode_Locate, 1, true},
      {GetTypeDescription<SoundData>(), "b.wav", LoadRequest::eMode_Locate, 0, false},
      {GetTypeDescription<SoundData>(), "b.wav", LoadRequest::eMode_Load, 0, false},
      {bankType, "intro.bank", LoadRequest::eMode_Query, 1, true},
      {bankType, "outro.bank", LoadRequest::eMode_Load, 0, false},
      {bankType, "intro.bank", 7, 0, true},
  };
  // Each case gets a new request, so no result carries over. No row loads a resource that exists,
  // which is why mpObject is expected to be null throughout.
  for (const auto& c : cases) {
    LoadRequest request;
    request.mMode = c.mMode;
    request.mName = Symbol(c.mpName);
    // The operation runs without an object: the type's description and the name in the request are
    // enough.
    EXPECT_EQ(RunOpOn(nullptr, c.mpType, eMetaOp_Load, &request), c.mAnswer) << c.mpName << " " << c.mMode;
    EXPECT_EQ(request.mbResult, c.mbExists) << c.mpName << " " << c.mMode;
    EXPECT_EQ(request.mpObject, nullptr);
  }
}

// --- Ambience definitions and event bank maps ----------------------------------------------------

TEST_F(SoundTypesTest, AmbiencesAndBankMapsAreDescribedAndRoundTrip) {
  const DescriptionRow types[] = {
      {GetTypeDescription<SoundAmbience::AmbienceDefinition>(), "SoundAmbience::AmbienceDefinition", "ambience", 0,
       {{"mEvents", 0, "DCArray<SoundAmbience::EventContext>"}}, {}},
      {GetTypeDescription<SoundEventBankMap>(), "SoundEventBankMap", "soundeventbankmap", 0,
       {{"mBankMap", 0, "Map<String,DCArray<String>,less<String>>"}}, {22}},
  };
  for (const DescriptionRow& t : types) ExpectDescriptionRow(t);

  // The leading word is 0 in every object the description makes, copies included.
  MetaClassDescription* ambience = GetTypeDescription<SoundAmbience::AmbienceDefinition>();
  auto* made = static_cast<SoundAmbience::AmbienceDefinition*>(ambience->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mUnsavedWord, 0u);
  EXPECT_EQ(made->mEvents.GetSize(), 0);
  EXPECT_EQ(made->mEvents.mCapacity, 0);
  // A value other than 0, so that the 0 found in the copy shows the word isn't taken from the
  // source, while the one event added next is.
  made->mUnsavedWord = 7;
  made->mEvents.Add(SoundAmbience::EventContext());
  SoundAmbience::AmbienceDefinition copy;
  ambience->Destroy(&copy);
  ambience->CopyConstruct(&copy, made);
  EXPECT_EQ(copy.mUnsavedWord, 0u);
  EXPECT_EQ(copy.mEvents.GetSize(), 1);
  // The copy lives until the end of the test, after its source is gone, so it needs an event array
  // of its own.
  ambience->Delete(made);

  // An empty ambience and one with an event; a bank map with an empty list.
  SoundAmbience::AmbienceDefinition empty, wind;
  SoundAmbience::EventContext gust;
  gust.mEventname.mEventGuid = Symbol("{gust}");
  // Only some fields are changed. The rest keep their defaults, so the round trip can be checked
  // for both kinds.
  gust.mPlayChance = 40.0f;
  gust.mSilentTimeRange.min = 2.0f;
  gust.mVolumeRangedB.max = -3.0f;
  wind.mEvents.Add(gust);
  SoundEventBankMap banks;
  // The first lookup creates the list and the second finds the same one, so "courtyard" ends with
  // two banks in this order.
  banks.mBankMap[String("courtyard")].Add(String("music.bank"));
  banks.mBankMap[String("courtyard")].Add(String("wind.bank"));
  banks.mBankMap[String("empty")];

  SoundAmbience::AmbienceDefinition emptyBack, windBack;
  SoundEventBankMap banksBack;
  ExpectRoundTrip({V(empty), V(wind), V(banks)}, {V(emptyBack), V(windBack), V(banksBack)});
  EXPECT_EQ(emptyBack.mEvents.GetSize(), 0);
  ASSERT_EQ(windBack.mEvents.GetSize(), 1);
  EXPECT_EQ(windBack.mEvents[0].mEventname.mEventGuid, Symbol("{gust}"));
  EXPECT_EQ(windBack.mEvents[0].mPlayChance, 40.0f);
  EXPECT_EQ(windBack.mEvents[0].mSilentTimeRange.min, 2.0f);
  // The source set only min, to 2, so this 15 is the range's default.
  EXPECT_EQ(windBack.mEvents[0].mSilentTimeRange.max, 15.0f);
  EXPECT_EQ(windBack.mEvents[0].mVolumeRangedB.max, -3.0f);
  ASSERT_EQ(banksBack.mBankMap.size(), 2u);
  const DCArray<String>& courtyard = banksBack.mBankMap[String("courtyard")];
  ASSERT_EQ(courtyard.GetSize(), 2);
  EXPECT_STREQ(courtyard[1].c_str(), "wind.bank");
  EXPECT_EQ(banksBack.mBankMap[String("empty")].GetSize(), 0);

  // Naming a loaded bank map succeeds and changes nothing.
  String name("level.soundeventbankmap");
  EXPECT_EQ(RunOpOn(&banksBack, GetTypeDescription<SoundEventBankMap>(), eMetaOp_SetObjectName, &name), 1);
  EXPECT_EQ(banksBack.mBankMap.size(), 2u);
}

}  // namespace
