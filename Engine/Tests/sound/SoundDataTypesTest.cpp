// The sound data types as the engine describes, stores and loads them: bus
// descriptions and holders ("audiobus"), wave maps ("bankwavemap"), asset
// collections ("acol"), reverb definitions ("reverb") and presets, bus
// snapshots ("bussnapshot") and suites ("snapshotsuite"), the reverb and
// listener attachments, and the sound files' settings file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Crc.h"
#include "handles/FunctionBase.h"
#include "handles/HandleTestSupport.h"
#include "meta/MetaResource.h"
#include "meta/SerializedVersionInfo.h"
#include "resources/DataStreamBuffer.h"
#include "resources/ResourceDirectory.h"
#include "sound/SoundData.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "types/SoundTypeDescriptions.h"

namespace sounddatatest {

using namespace typetest;
using Bus = SoundBusSystem::BusDescription;
using Holder = SoundBusSystem::BusHolder;

// Gives the tests the registered engine types, a scratch folder and the ways in and out of the
// stored form. Objects go through WriteBinary to bytes, which are either read back in memory by
// ReadBytes or written to the folder as files. For the file route a test saves first, then calls
// MountFolder, then asks for the object through a Handle by its file name. The reading and writing
// calls answer 1 for success, and the tests compare against that number.
class SoundDataTypesTest : public hndtest::HandleFixture {
 protected:
  // Registration happens before the test body, since GetTypeDescription, the serializers and the
  // handles rely on the registered descriptions.
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  // Writes the object's stored form into the scratch folder as a file.
  template <class T>
  void Save(const char* name, T& object) {
    Ptr<DataStream> data = WriteBinary(object);
    WriteFile(name, StreamBytes(data));
  }
  // A failed ASSERT leaves this helper and not the calling test; the test is marked as failed but
  // runs on. Empty bytes still create a file, of length 0, which the refusal test uses.
  void WriteFile(const char* name, const Bytes& bytes) {
    FILE* file = std::fopen((mFolder.Path() + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The folder as a location of the tree (after the files are written).
  void MountFolder() {
    // The directory becomes a location and is then hung below the master location, which lets a
    // Handle find the files by bare name. mLocation keeps a reference, as the module file test
    // also writes through it.
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SoundData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("SoundData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
  }
  // The fixture's own reference goes first, then the base class is torn down, and the directories
  // are deleted last, when the fixture no longer holds a location that uses them.
  void TearDown() override {
    mLocation = nullptr;
    HandleFixture::TearDown();
    ResourceDirectory::DeleteAll();
  }

  // The stored form read back from bytes: 1 only when every byte was sound.
  template <class T>
  static int32_t ReadBytes(Bytes bytes, T& object) {
    // The bytes are taken by value, so the buffer under the stream stays alive until ReadBinary
    // has returned.
    Ptr<DataStream> data = CreateBufferStream(Symbol("sound-data-test"), bytes.data(), bytes.size());
    return ReadBinary(data, object);
  }

  // Three levels, root, Music and Score, with Voice beside Music. Values other than the defaults
  // sit on different levels, so a lost level or a lost field shows up. The masks are split too: an
  // include mask on the root, an exclude mask and the filter on Score.
  static Bus TwoLevelTree() {
    Bus root;
    root.fVolumedB = -3.0f;
    root.autoAssignPatternCollection.mIncludeMasks.Add(String("*.wav"));
    Bus& music = root.children[String("Music")];
    music.fLowPassFrequencyCutoff = 8000.0f;
    music.bEnableLowPass = true;
    Bus& score = music.children[String("Score")];
    score.fReverbWetLeveldB = -12.0f;
    score.bEnableHighPass = true;
    score.fHighPassFrequencyCutoff = 120.0f;
    score.autoAssignPatternCollection.mExcludeMasks.Add(String("sting_*"));
    score.autoAssignPatternCollection.mPreFilter = String("music/");
    root.children[String("Voice")].fVolumedB = 2.0f;
    return root;
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

// --- Descriptions ------------------------------------------------------------------------------

TEST_F(SoundDataTypesTest, TypesAreDescribedAsRegistered) {
  // A row gives the type's name, its file extension (null where it has none) and its members with
  // flags and type names. The member order matters: the byte tests below expect the fields in this
  // same order, so moving a member changes the stored form.
  const DescriptionRow rows[] = {
      {GetTypeDescription<Bus>(), "SoundBusSystem::BusDescription", nullptr, 0,
       {{"fVolumedB", 0, "float"},
        {"fReverbWetLeveldB", 0, "float"},
        {"fLowPassFrequencyCutoff", 0, "float"},
        {"fHighPassFrequencyCutoff", 0, "float"},
        {"bEnableLowPass", 0, "bool"},
        {"bEnableHighPass", 0, "bool"},
        {"children", 0, "Map<String,SoundBusSystem::BusDescription,less<String>>"},
        {"autoAssignPatternCollection", 0, "AssetCollection"}},
       {74}},
      {GetTypeDescription<Holder>(), "SoundBusSystem::BusHolder", "audiobus", 0,
       {{"masterBus", 0, "SoundBusSystem::BusDescription"}, {"assetMap", 0x20, "Map<Symbol,Symbol,less<Symbol>>"}},
       {22, 21}},
      {GetTypeDescription<SoundBankWaveMap>(), "SoundBankWaveMap", "bankwavemap", 0,
       {{"mWaveMap", 0, "Map<Symbol,SoundBankWaveMapEntry,less<Symbol>>"}}, {22}},
      {GetTypeDescription<AssetCollection>(), "AssetCollection", "acol", 0,
       {{"mIncludeMasks", 0, "DCArray<String>"}, {"mExcludeMasks", 0, "DCArray<String>"}, {"mPreFilter", 0x20, "String"}},
       {}},
      {GetTypeDescription<SoundReverbDefinition>(), "SoundReverbDefinition", "reverb", 0,
       {{"mbEnabled", 0, "bool"},
        {"mfRoomEffectLevel", 0, "float"},
        {"mfRoomEffectLevelHighFrequency", 0, "float"},
        {"mfRoomEffectLevelLowFrequency", 0, "float"},
        {"mfDecayTime", 0, "float"},
        {"mfDecayHighFrequencyRatio", 0, "float"},
        {"mfReflections", 0, "float"},
        {"mfReflectionsDelay", 0, "float"},
        {"mfReverb", 0, "float"},
        {"mfReverbDelay", 0, "float"},
        {"mfHighFrequencyReference", 0, "float"},
        {"mfLowFrequencyReference", 0, "float"},
        {"mfDiffusion", 0, "float"},
        {"mfDensity", 0, "float"}},
       {22}},
      {GetTypeDescription<SoundReverbPreset>(), "SoundReverbPreset", nullptr, 0, {{"mPreset", 0, "int32"}}, {}},
      {GetTypeDescription<SoundBusSnapshot::Snapshot>(), "SoundBusSnapshot::Snapshot", "bussnapshot", 0,
       {{"mfFadeTime", 0, "float"}, {"mBusVolumes", 0, "Map<Symbol,float,less<Symbol>>"}}, {22}},
      {GetTypeDescription<SoundBusSnapshot::SnapshotSuite>(), "SoundBusSnapshot::SnapshotSuite", "snapshotsuite", 0,
       {{"mSnapshotMap", 0, "Map<Symbol,Handle<SoundBusSnapshot::Snapshot>,less<Symbol>>"}}, {22}},
      {GetTypeDescription<SoundReverbInterface>(), "SoundReverbInterface", nullptr, 0, {}, {}},
      {GetTypeDescription<SoundListenerInterface>(), "SoundListenerInterface", nullptr, 0, {}, {}},
      {GetTypeDescription<SoundMusicInterface>(), "SoundMusicInterface", nullptr, 0, {}, {}},
      {GetTypeDescription<SoundAmbienceInterface>(), "SoundAmbienceInterface", nullptr, 0, {}, {}},
  };
  for (const DescriptionRow& row : rows) ExpectDescriptionRow(row);

  // Loaded objects keep no name.
  String name("renamed.reverb");
  // These types have no place for a name, yet the operation must still answer 1, so that code
  // naming a loaded object does not take it for a failure.
  for (MetaClassDescription* d : {GetTypeDescription<Holder>(), GetTypeDescription<SoundBankWaveMap>(),
                                  GetTypeDescription<SoundReverbDefinition>(),
                                  GetTypeDescription<SoundBusSnapshot::Snapshot>(),
                                  GetTypeDescription<SoundBusSnapshot::SnapshotSuite>()}) {
    void* object = d->New();
    ASSERT_NE(object, nullptr) << d->GetTypeName().c_str();
    EXPECT_EQ(RunOpOn(object, d, eMetaOp_SetObjectName, &name), 1);
    d->Delete(object);
  }

  // The registry cannot make the attachments; it can only destroy them.
  for (MetaClassDescription* d : {GetTypeDescription<SoundReverbInterface>(),
                                  GetTypeDescription<SoundListenerInterface>(),
                                  GetTypeDescription<SoundMusicInterface>(),
                                  GetTypeDescription<SoundAmbienceInterface>()}) {
    // New answers null for an attachment, so generic code has to check its result. Delete and
    // destroy must be present all the same, for objects that were constructed elsewhere.
    EXPECT_EQ(d->New(), nullptr);
    ASSERT_NE(d->mpObjectOperations, nullptr);
    EXPECT_NE(d->mpObjectOperations->mpDelete, nullptr);
    EXPECT_NE(d->mpObjectOperations->mpDestroy, nullptr);
  }
  // Runs the registered delete on an attachment built by hand with a null owner. There is no
  // result to compare; the call has to get through destruction without an owner.
  GetTypeDescription<SoundReverbInterface>()->Delete(new SoundReverbInterface(nullptr));
}

TEST_F(SoundDataTypesTest, DefaultsAndCopiesFollowTheirRules) {
  MetaClassDescription* reverb = GetTypeDescription<SoundReverbDefinition>();
  auto* made = static_cast<SoundReverbDefinition*>(reverb->New());
  ASSERT_NE(made, nullptr);
  // Comparing with a default object shows that New runs the constructor. The literal values after
  // it pin the defaults themselves, which the comparison would miss if both sides changed
  // together.
  EXPECT_EQ(*made, SoundReverbDefinition());
  EXPECT_TRUE(made->mbEnabled);
  EXPECT_EQ(made->mfReflections, -26.02f);
  EXPECT_EQ(made->mfHighFrequencyReference, 5000.0f);
  reverb->Delete(made);

  auto* preset = static_cast<SoundReverbPreset*>(GetTypeDescription<SoundReverbPreset>()->New());
  EXPECT_EQ(preset->mPreset, 0);
  GetTypeDescription<SoundReverbPreset>()->Delete(preset);

  SoundBusSnapshot::Snapshot snapshot;
  EXPECT_EQ(snapshot.mfFadeTime, 1.0f);
  EXPECT_TRUE(snapshot.mBusVolumes.empty());

  // Counted copies start at 0 whatever the source's count.
  Ptr<Holder> held(new Holder);
  held->masterBus = TwoLevelTree();
  held->assetMap[Symbol("door.wav")] = Symbol("sfx");
  // A second pointer raises the count to 2, so a count that was wrongly copied would show as 2 and
  // not as 0.
  Ptr<Holder> second = held;
  EXPECT_EQ(held->GetRefCount(), 2);
  Holder copy(*held);
  EXPECT_EQ(copy.GetRefCount(), 0);
  EXPECT_TRUE(copy == *held);
  // CopyConstruct builds into raw memory, which must have the type's size and alignment. The
  // object is ended with Destroy and not Delete, because the storage is on the stack and must not
  // be freed.
  alignas(Holder) unsigned char storage[sizeof(Holder)];
  GetTypeDescription<Holder>()->CopyConstruct(storage, held.get());
  EXPECT_EQ(reinterpret_cast<Holder*>(storage)->GetRefCount(), 0);
  GetTypeDescription<Holder>()->Destroy(storage);
  Ptr<Holder> assigned(new Holder);
  *assigned = *held;
  // One pointer holds the target, so its count is 1 while the source's is 2. Taking over the 2
  // would leave a reference that no pointer gives back, and the object would not be freed.
  EXPECT_EQ(assigned->GetRefCount(), 1) << "assignment keeps the target's own count";
  EXPECT_TRUE(*assigned == *held);

  Ptr<SoundBusSnapshot::Snapshot> shared(new SoundBusSnapshot::Snapshot);
  Ptr<SoundBusSnapshot::Snapshot> other = shared;
  SoundBusSnapshot::Snapshot snapshotCopy(*shared);
  EXPECT_EQ(shared->GetRefCount(), 2);
  EXPECT_EQ(snapshotCopy.GetRefCount(), 0);
  Ptr<SoundBankWaveMap> waves(new SoundBankWaveMap);
  EXPECT_EQ(SoundBankWaveMap(*waves).GetRefCount(), 0);

  // A copied collection has the masks and none of the callbacks.
  AssetCollection masks;
  masks.mIncludeMasks.Add(String("*.wav"));
  masks.mPreFilter = String("sfx/");
  void (*onChange)(bool) = [](bool) {};
  // The callback is put on the source before both the copy and the assignment. Both must leave it
  // behind, and the source must still have its one callback at the end.
  masks.mChangeCallbacks.AddCallback(new FunctionImpl<void (*)(bool)>(onChange));
  AssetCollection copied(masks);
  EXPECT_EQ(copied.mIncludeMasks.GetSize(), 1);
  EXPECT_STREQ(copied.mPreFilter.c_str(), "sfx/");
  EXPECT_EQ(copied.mChangeCallbacks.Count(), 0);
  copied = masks;
  EXPECT_EQ(copied.mChangeCallbacks.Count(), 0);
  EXPECT_EQ(masks.mChangeCallbacks.Count(), 1);
}

TEST_F(SoundDataTypesTest, BusesCompareByTheirValuesAndTheirChildren) {
  const Bus tree = TwoLevelTree();
  Bus same = TwoLevelTree();
  // Since equality passes over the collection, two equal trees can differ in their masks; a test
  // that cares about masks has to look at them itself, as the round trip does.
  same.autoAssignPatternCollection.mIncludeMasks.Add(String("ignored"));
  EXPECT_TRUE(tree == same) << "the collection is not compared";
  // One change per row, made on a fresh tree so that the rows do not add up. The grandchild row
  // shows that the comparison goes down the whole tree, and the added child is a default bus,
  // noticed just by its presence.
  const struct {
    const char* mpWhat;
    void (*mpEdit)(Bus&);
  } edits[] = {
      {"volume", [](Bus& b) { b.fVolumedB = 0; }},
      {"high pass on", [](Bus& b) { b.bEnableHighPass = true; }},
      {"grandchild value", [](Bus& b) { b.children[String("Music")].children[String("Score")].fReverbWetLeveldB = 0; }},
      {"another child", [](Bus& b) { b.children[String("Ambience")]; }},
      {"child renamed", [](Bus& b) {
         // The child is copied out before erase destroys it. The tree keeps two children with the
         // same values and one key differs by the case of a letter, so keys must be compared with
         // their case.
         Bus voice = b.children[String("Voice")];
         b.children.erase(String("Voice"));
         b.children[String("voice")] = voice;
       }},
  };
  for (const auto& e : edits) {
    Bus changed = TwoLevelTree();
    e.mpEdit(changed);
    EXPECT_TRUE(tree != changed) << e.mpWhat;
  }

  Holder a;
  Holder b;
  // The trees are equal from here on, so the next differences come from the asset map alone: first
  // a missing key, then the same key with another bus. Once the maps agree, the root's volume is
  // changed to test the tree by itself.
  a.masterBus = b.masterBus = TwoLevelTree();
  a.assetMap[Symbol("a.wav")] = Symbol("sfx");
  EXPECT_TRUE(a != b);
  b.assetMap[Symbol("a.wav")] = Symbol("music");
  EXPECT_TRUE(a != b);
  b.assetMap[Symbol("a.wav")] = Symbol("sfx");
  EXPECT_TRUE(a == b);
  b.masterBus.fVolumedB = 1;
  EXPECT_TRUE(a != b);
}

// --- Stored forms ------------------------------------------------------------------------------

TEST_F(SoundDataTypesTest, StoredFormsAreByteExact) {
  // A default bus: 0, 0, 22000, 0, false, false, an empty children map and
  // an empty collection (two empty arrays and an empty filter).
  Bus bus;
  RecordingMetaStream out;
  ASSERT_EQ(Meta::SerializeObject(&bus, GetTypeDescription<Bus>(), nullptr, &out), 1);
  Expect expected;
  // A bool is stored as the character '0' or '1' and not as a byte 0 or 1. The plain members
  // follow each other without a block around them.
  expected.F32(0).F32(0).F32(22000).F32(0).U8('0').U8('0');
  // A block begins with its size, and the size counts its own four bytes: 4 for the size and 4 for
  // the count 0 make 8. The collection nests three such blocks of 8, so its size is 4 + 8 + 8 + 8
  // = 28.
  expected.U32(8).U32(0);                                    // children: a block holding the count 0
  // The collection's block: two arrays and the filter, each in its own block.
  expected.U32(4 + 8 + 8 + 8).U32(8).U32(0).U32(8).U32(0).U32(8).Text("");
  EXPECT_EQ(out.bytes, expected.b);

  // A wave map without waves writes only its count.
  Map<Symbol, SoundBankWaveMapEntry> none;
  RecordingMetaStream empty;
  // Serialized by itself the map has no block size in front; that size appears where a map is a
  // member, as with the children above.
  ASSERT_EQ(Meta::SerializeObject(&none, GetTypeDescription<Map<Symbol, SoundBankWaveMapEntry>>(), nullptr, &empty), 1);
  EXPECT_EQ(empty.bytes, Expect().U32(0).b);

  // A reverb file: the flag, then thirteen floats in the table's order.
  SoundReverbDefinition reverb;
  // The first and the last field are changed, so a missing or moved field shifts bytes that differ
  // from the defaults.
  reverb.mbEnabled = false;
  reverb.mfDensity = 42.0f;
  RecordingMetaStream reverbOut;
  ASSERT_EQ(Meta::SerializeObject(&reverb, GetTypeDescription<SoundReverbDefinition>(), nullptr, &reverbOut), 1);
  Expect r;
  r.U8('0').F32(-10).F32(-1).F32(0).F32(1.49f).F32(0.83f).F32(-26.02f).F32(0.007f).F32(2).F32(0.011f).F32(5000);
  r.F32(250).F32(100).F32(42);
  EXPECT_EQ(reverbOut.bytes, r.b);

  // A snapshot: the fade time first, then the levels (count, key, value).
  SoundBusSnapshot::Snapshot snapshot;
  snapshot.mfFadeTime = 0.5f;
  snapshot.mBusVolumes[Symbol("music")] = -6.0f;
  RecordingMetaStream snapshotOut;
  ASSERT_EQ(Meta::SerializeObject(&snapshot, GetTypeDescription<SoundBusSnapshot::Snapshot>(), nullptr, &snapshotOut), 1);
  // The levels' block is 4 for its size, 4 for the count, 8 for the key and 4 for the float, 20 in
  // all. The key is stored as the symbol's 64-bit checksum, so the text "music" is not in the
  // file.
  EXPECT_EQ(snapshotOut.bytes, Expect().F32(0.5f).U32(4 + 4 + 8 + 4).U32(1).U64(Symbol("music").GetCRC()).F32(-6).b);

  // The preset is its number.
  SoundReverbPreset preset{7};
  RecordingMetaStream presetOut;
  ASSERT_EQ(Meta::SerializeObject(&preset, GetTypeDescription<SoundReverbPreset>(), nullptr, &presetOut), 1);
  // Four bytes and nothing around them, although the preset is a class with a member.
  EXPECT_EQ(presetOut.bytes, Expect().U32(7).b);
}

TEST_F(SoundDataTypesTest, TheAudiobusVersionIsTheMemberVersionContinuedOverOneByte) {
  MetaClassDescription* d = GetTypeDescription<Holder>();
  SerializedVersionInfo plain;
  // This computes the version from the members alone; the stored version is then fetched and
  // compared with it.
  ASSERT_EQ(Meta::ComputeVersionInfo(nullptr, d, nullptr, &plain), 1);
  const uint8_t one = 1;
  const SerializedVersionInfo* stored = GetSerializedVersionInfo(d);
  ASSERT_NE(stored, nullptr);
  // The plain checksum is the starting value and a single byte 1 is run through it. Changing that
  // byte, or leaving the step out, gives another version for the same members.
  EXPECT_EQ(stored->mVersionCrc, CRC32(plain.mVersionCrc, &one, 1));
  EXPECT_NE(stored->mVersionCrc, plain.mVersionCrc);
  // The extra byte alters the checksum and adds no member: the list still has the two described
  // ones.
  ASSERT_EQ(stored->mMembers.size(), 2u);
  EXPECT_STREQ(stored->mMembers[0].mName.c_str(), "masterBus");

  // A wave map's version is the plain one.
  SerializedVersionInfo waves;
  ASSERT_EQ(Meta::ComputeVersionInfo(nullptr, GetTypeDescription<SoundBankWaveMap>(), nullptr, &waves), 1);
  EXPECT_EQ(GetSerializedVersionInfo(GetTypeDescription<SoundBankWaveMap>())->mVersionCrc, waves.mVersionCrc);
}

TEST_F(SoundDataTypesTest, DescriptionsRoundTripThroughStreams) {
  Holder holder;
  holder.masterBus = TwoLevelTree();
  holder.assetMap[Symbol("door.wav")] = Symbol("sfx");
  holder.assetMap[Symbol("theme.ogg")] = Symbol("music");
  SoundBankWaveMap waves;
  // The key is made from the line number here and looked up as "1234.wav" after reading, which
  // ties the two forms together.
  waves.mWaveMap[SoundBankWaveMap::WaveNameOfLine(1234)] = {2.5f, String("dialog/1234.wav")};
  SoundReverbDefinition reverb = SoundReverbDefinition::FromPresetValues(16);
  SoundBusSnapshot::Snapshot snapshot;
  snapshot.mBusVolumes[Symbol("sfx")] = -12.0f;
  snapshot.mfFadeTime = 0.25f;
  SoundBusSnapshot::SnapshotSuite suite;
  // No folder is mounted in this test and no such snapshot exists. The handle has to carry its
  // name through the stream without the object being loaded.
  suite.mSnapshotMap[Symbol("combat")] = Handle<SoundBusSnapshot::Snapshot>(ResourceAddress("combat.bussnapshot"));
  // Indexing alone inserts an empty handle, so the suite holds one named and one unnamed entry,
  // and both must come back.
  suite.mSnapshotMap[Symbol("calm")];

  Holder holderBack;
  SoundBankWaveMap wavesBack;
  SoundReverbDefinition reverbBack;
  // The target starts away from the defaults, so a read that leaves the field alone cannot pass by
  // luck on a default value.
  reverbBack.mfDensity = 1.0f;
  SoundBusSnapshot::Snapshot snapshotBack;
  SoundBusSnapshot::SnapshotSuite suiteBack;
  ExpectRoundTrip({V(holder), V(waves), V(reverb), V(snapshot), V(suite)},
                  {V(holderBack), V(wavesBack), V(reverbBack), V(snapshotBack), V(suiteBack)});
  EXPECT_TRUE(holderBack == holder);
  // Bus equality skips the collections, so the equal holders above prove nothing about masks. They
  // are checked here on Score, two levels down, where reading has to recurse to reach them.
  const Bus& score = holderBack.masterBus.children.at(String("Music")).children.at(String("Score"));
  EXPECT_STREQ(score.autoAssignPatternCollection.mPreFilter.c_str(), "music/");
  ASSERT_EQ(score.autoAssignPatternCollection.mExcludeMasks.GetSize(), 1);
  EXPECT_STREQ(score.autoAssignPatternCollection.mExcludeMasks[0].c_str(), "sting_*");
  ASSERT_NE(wavesBack.Find(Symbol("1234.wav")), nullptr);
  EXPECT_EQ(*wavesBack.Find(Symbol("1234.wav")), SoundBankWaveMapEntry(2.5f, String("dialog/1234.wav")));
  EXPECT_EQ(reverbBack, reverb);
  EXPECT_EQ(snapshotBack.mfFadeTime, 0.25f);
  EXPECT_EQ(snapshotBack.mBusVolumes.at(Symbol("sfx")), -12.0f);
  ASSERT_EQ(suiteBack.mSnapshotMap.size(), 2u);
  EXPECT_EQ(suiteBack.mSnapshotMap.at(Symbol("combat")).GetObjectName(), Symbol("combat.bussnapshot"));
  EXPECT_FALSE(suiteBack.mSnapshotMap.at(Symbol("calm")).HasObjectName());

  // The same bytes again when written back.
  EXPECT_EQ(StreamBytes(WriteBinary(holderBack)), StreamBytes(WriteBinary(holder)));
  EXPECT_EQ(StreamBytes(WriteBinary(reverbBack)), StreamBytes(WriteBinary(reverb)));
}

// --- Files -------------------------------------------------------------------------------------

TEST_F(SoundDataTypesTest, ResourcesLoadByTheirExtensions) {
  Holder holder;
  holder.masterBus = TwoLevelTree();
  holder.assetMap[Symbol("door.wav")] = Symbol("sfx");
  // The extension in the file name has to match the one in the type's description. The files are
  // saved before the folder is mounted.
  Save("master.audiobus", holder);
  SoundBankWaveMap waves;
  waves.mWaveMap[Symbol("7.wav")] = {1.5f, String("7.wav")};
  Save("vo.bankwavemap", waves);
  SoundReverbDefinition cave = SoundReverbDefinition::FromPresetValues(9);
  Save("cave.reverb", cave);
  AssetCollection masks;
  masks.mIncludeMasks.Add(String("amb_*"));
  Save("ambience.acol", masks);
  MountFolder();

  Handle<Holder> master(ResourceAddress("master.audiobus"));
  // The handle has just a name; Get brings the object in from the mounted folder, and null would
  // mean that the file was not found or not accepted.
  ASSERT_NE(master.Get(), nullptr);
  EXPECT_TRUE(*master.Get() == holder);
  // A count of 0 means that the cache does not take part in the counting. Code that wants to share
  // a holder by counted pointer needs an object of its own, as at the end of this test.
  EXPECT_EQ(master.Get()->GetRefCount(), 0) << "the cache holds it uncounted";
  Handle<SoundBankWaveMap> map(ResourceAddress("vo.bankwavemap"));
  ASSERT_NE(map.Get(), nullptr);
  EXPECT_EQ(map.Get()->Find(Symbol("7.wav"))->fLengthSeconds, 1.5f);
  Handle<SoundReverbDefinition> reverb(ResourceAddress("cave.reverb"));
  ASSERT_NE(reverb.Get(), nullptr);
  EXPECT_EQ(*reverb.Get(), cave);
  Handle<AssetCollection> collection(ResourceAddress("ambience.acol"));
  ASSERT_NE(collection.Get(), nullptr);
  EXPECT_STREQ(collection.Get()->mIncludeMasks[0].c_str(), "amb_*");

  // The sound system keeps a counted copy of the loaded holder.
  Ptr<Holder> copy(new Holder(*master.Get()));
  // The copy starts at 0 and its pointer raises it to 1. Letting go of it frees the copy and
  // leaves the cached holder alone.
  EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST_F(SoundDataTypesTest, TruncatedAndGarbledFilesAreRefused) {
  Holder holder;
  holder.masterBus = TwoLevelTree();
  holder.assetMap[Symbol("door.wav")] = Symbol("sfx");
  SoundBankWaveMap waves;
  waves.mWaveMap[Symbol("7.wav")] = {1.5f, String("dialog/7.wav")};
  // The second wave has an empty file name, so cuts and garbled bytes also fall on a string of
  // length 0.
  waves.mWaveMap[Symbol("8.wav")] = {0.5f, String("")};
  const Bytes holderBytes = StreamBytes(WriteBinary(holder));
  const Bytes waveBytes = StreamBytes(WriteBinary(waves));
  ASSERT_FALSE(holderBytes.empty());

  // Every cut short of the whole is refused, in memory.
  for (size_t n = 0; n < holderBytes.size(); ++n) {
    // A new object for each length, so nothing read from an earlier cut can help a later one. The
    // lengths run from 0, an empty stream, to one byte short of the whole.
    Holder back;
    EXPECT_NE(ReadBytes(Bytes(holderBytes.begin(), holderBytes.begin() + n), back), 1) << n;
  }
  for (size_t n = 0; n < waveBytes.size(); ++n) {
    // Two entries with strings make the cuts fall inside counts, keys, floats and texts in turn.
    SoundBankWaveMap back;
    EXPECT_NE(ReadBytes(Bytes(waveBytes.begin(), waveBytes.begin() + n), back), 1) << n;
  }

  // Every single byte garbled: refused or read, never out of bounds (the
  // sanitizers watch); a count or length made huge is refused.
  for (size_t i = 0; i < waveBytes.size(); ++i) {
    // In the high byte of a four-byte count or length, 0x7F makes a huge positive number and 0xFF
    // one that is negative when read as signed; 0x00 clears a byte, which can make a length too
    // short.
    for (uint8_t value : {uint8_t(0xFF), uint8_t(0x7F), uint8_t(0x00)}) {
      Bytes garbled = waveBytes;
      garbled[i] = value;
      SoundBankWaveMap back;
      // The result is not checked: a garbled float or letter still makes a readable file, so both
      // answers are allowed.
      ReadBytes(garbled, back);
    }
  }
  for (size_t i = 0; i < holderBytes.size(); ++i) {
    Bytes garbled = holderBytes;
    // Exclusive-or with a value other than 0 changes the byte whatever it was, while a fixed value
    // could match what is already there.
    garbled[i] ^= 0xA5;
    Holder back;
    ReadBytes(garbled, back);
  }

  // Through the resource system: a cut file and a garbled one give no object.
  WriteFile("cut.audiobus", Bytes(holderBytes.begin(), holderBytes.begin() + holderBytes.size() / 2));
  // Three kinds of bad file: one cut in half, one of 64 equal bytes that were never a stored
  // object, and one of length 0.
  WriteFile("noise.bankwavemap", Bytes(64, 0xEE));
  WriteFile("empty.audiobus", Bytes());
  MountFolder();
  // Building the handle succeeds in these cases; the refusal shows as a null from Get, so callers
  // must test the result before using it.
  EXPECT_EQ(Handle<Holder>(ResourceAddress("cut.audiobus")).Get(), nullptr);
  EXPECT_EQ(Handle<SoundBankWaveMap>(ResourceAddress("noise.bankwavemap")).Get(), nullptr);
  EXPECT_EQ(Handle<Holder>(ResourceAddress("empty.audiobus")).Get(), nullptr);
}

TEST_F(SoundDataTypesTest, ABusTreeNestedPastTheLimitIsRefused) {
  // Buses nested kMaxDepth deep read back; one more level is refused, so a
  // file cannot nest the reader off its stack.
  auto nested = [](int32_t depth) {
    // The depth counts the root. The loop starts at 1, so a depth of 1 is a lone root and a depth
    // of kMaxDepth is a root with kMaxDepth - 1 buses below it.
    Bus root;
    Bus* bus = &root;
    // Indexing creates the child inside the map, and the pointer steps into it, so the next turn
    // nests one level deeper instead of adding a sibling.
    for (int32_t i = 1; i < depth; ++i) bus = &bus->children[String("c")];
    return root;
  };
  Bus deepest = nested(Bus::kMaxDepth);
  Bus back;
  // The deepest allowed tree must pass both ways, so the limit is inclusive; the pair of tests
  // around it would catch a limit that is off by one.
  EXPECT_EQ(ReadBytes(StreamBytes(WriteBinary(deepest)), back), 1);
  EXPECT_TRUE(back == deepest);
  Bus tooDeep = nested(Bus::kMaxDepth + 1);
  // The result starts as 1, the success value, so the check below passes when WriteBinary really
  // reports something else, and not when it leaves the variable alone.
  int32_t written = 1;
  WriteBinary(tooDeep, &written);
  EXPECT_NE(written, 1) << "not written either";
}

// "module_sound_data.prop" as the engine writes it: eleven keys with their
// defaults, "... Cutoff Frequence" included. A sound's own "<name>.prop"
// counts only while the module file is among its parents.
TEST_F(SoundDataTypesTest, TheSoundDataModuleFileHoldsItsElevenKeys) {
  // Mounting comes first here, because the module file is written through mLocation, which is null
  // until then.
  MountFolder();
  ASSERT_TRUE(WriteSoundDataModuleProps(mLocation));
  // The handle asks by file name, so the checks below see the properties through the resource
  // system and not through the writer's own object.
  Handle<PropertySet> module(ResourceAddress(SoundData::kModuleFileName));
  ASSERT_NE(module.Get(), nullptr);
  // The eleven are the four floats and four bools in the tables below, plus the pitch, the bus
  // override and the snapshot override.
  EXPECT_EQ(module->GetNumKeys(false), 11);
  const struct {
    const char* mKey;
    float mValue;
  } floats[] = {{"Sound Data: Volume dB", 0.0f},
                {"Sound Data: Reverb Wet Mix dB", 0.0f},
                {"Sound Data: Low Pass Filter Cutoff Frequence", 22000.0f},
                {"Sound Data: High Pass Filter Cutoff Frequence", 0.0f}};
  for (const auto& c : floats) {
    // -1 is not among the expected values, so a lookup that answers true without writing the value
    // fails. The bools start as true, the cents as -1 and the bus as "x" for the same reason.
    float value = -1.0f;
    // The key is a symbol made from the full text, so a different spelling is a different key and
    // the lookup would find nothing.
    EXPECT_TRUE(module->GetKeyValue<float>(Symbol(c.mKey), &value, 0)) << c.mKey;
    EXPECT_EQ(value, c.mValue) << c.mKey;
  }
  for (const char* key : {"Sound Data: Play as Stream", "Sound Data: Play in 3d On Chore Agent",
                          "Sound Data: Enable Low Pass Filter", "Sound Data: Enable High Pass Filter"}) {
    bool value = true;
    EXPECT_TRUE(module->GetKeyValue<bool>(Symbol(key), &value, 0)) << key;
    EXPECT_FALSE(value) << key;
  }
  int32_t cents = -1;
  EXPECT_TRUE(module->GetKeyValue<int32_t>(Symbol("Sound Data: Pitch Cents"), &cents, 0));
  EXPECT_EQ(cents, 0);
  Symbol bus("x");
  EXPECT_TRUE(module->GetKeyValue<Symbol>(Symbol("Sound Data: Bus Override"), &bus, 0));
  EXPECT_EQ(bus, Symbol());
  Handle<SoundBusSnapshot::Snapshot> snapshot;
  EXPECT_TRUE(module->GetKeyValue<Handle<SoundBusSnapshot::Snapshot>>(Symbol("Sound Data: Snapshot Override"),
                                                                      &snapshot, 0));
  // The handle was null before the call too, so it is the true answer of GetKeyValue that shows
  // the key is present.
  EXPECT_TRUE(snapshot.IsNull());

  // A sound without its own file, and one whose file is not the module's child, use the module file.
  EXPECT_EQ(SoundData::GetProperties(Symbol("a.wav")), module);
  // The sound's name with ".prop" added is where its own properties are looked for. This set goes
  // straight into the cache without a parent, so it can be found but must be passed over for the
  // module file.
  Handle<PropertySet> orphan(
      Cache().AddObject(ResourceAddress(Symbol("b.wav.prop")), new PropertySet, GetTypeDescription<PropertySet>()));
  EXPECT_EQ(SoundData::GetProperties(Symbol("b.wav")), module);
  Handle<PropertySet> own(
      Cache().AddObject(ResourceAddress(Symbol("c.wav.prop")), new PropertySet, GetTypeDescription<PropertySet>()));
  // The parent link is the one difference from the orphan above. It has to be in place before
  // GetProperties is asked, and it makes the sound's own set the answer.
  ASSERT_TRUE(own->AddParent(module, false, false, false, false));
  EXPECT_EQ(SoundData::GetProperties(Symbol("c.wav")), own);
}

}  // namespace sounddatatest
