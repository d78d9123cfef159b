// Property sets in meta streams and property files, and the JSON import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PropertySetTestSupport.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaResource.h"
#include "meta/SerializedVersionInfo.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceDirectory.h"
#include "support/ConsoleCapture.h"

namespace {

class PropertySetSerializeTest : public proptest::PropertySetFixture {
 protected:
  static MetaClassDescription* Desc() { return GetTypeDescription<PropertySet>(); }

  // The set written into a memory stream.
  static Ptr<DataStream> Write(PropertySet& s) {
    MetaStream w;
    EXPECT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("written.prop")), 0));
    EXPECT_EQ(Meta::SerializeObject(&s, Desc(), nullptr, &w), eMetaOpResult_Succeeded);
    return w.CloseToDataStream();
  }
  static int32_t Read(const Ptr<DataStream>& data, PropertySet& s) {
    MetaStream r;
    if (!r.Open(data, MetaStream::eMode_Read, 0)) return -1;
    return Meta::SerializeObject(&s, Desc(), nullptr, &r);
  }
};

// Little-endian bytes of the main section, with size-prefixed blocks whose
// size counts the size word itself.
struct Bytes {
  std::vector<uint8_t> mData;
  std::vector<size_t> mBlocks;
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) mData.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) mData.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& Sym(const char* text) { return U64(Symbol(text).GetCRC()); }
  Bytes& Text(const char* text) {
    U32(static_cast<uint32_t>(std::strlen(text)));
    mData.insert(mData.end(), text, text + std::strlen(text));
    return *this;
  }
  Bytes& Begin() {
    mBlocks.push_back(mData.size());
    return U32(0);
  }
  Bytes& End() {
    const size_t mark = mBlocks.back();
    mBlocks.pop_back();
    const uint32_t size = static_cast<uint32_t>(mData.size() - mark);
    std::memcpy(&mData[mark], &size, 4);
    return *this;
  }
};

// A stream whose version table lists the types a property set reads, and
// whose main section is exactly the given bytes.
Ptr<DataStream> StreamOf(const Bytes& bytes) {
  MetaStream w;
  EXPECT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("built.prop")), 0));
  for (MetaClassDescription* d : {GetTypeDescription<PropertySet>(), GetTypeDescription<Flags>(),
                                  GetTypeDescription<List<Handle<PropertySet>>>(),
                                  GetTypeDescription<Handle<PropertySet>>(), GetTypeDescription<int32_t>(),
                                  GetTypeDescription<String>(), GetTypeDescription<Symbol>()}) {
    if (SerializedVersionInfo* info = GetSerializedVersionInfo(d)) w.AddVersionInfo(*info);
  }
  w.Serialize(const_cast<uint8_t*>(bytes.mData.data()), static_cast<uint32_t>(bytes.mData.size()));
  return w.CloseToDataStream();
}

TEST_F(PropertySetSerializeTest, AFileBuiltByteByByteReadsBack) {
  Handle<PropertySet> tool;
  PropertySet& toolSet = MakeNamed("tool.prop", &tool);
  Put<int32_t>(toolSet, "From Tool", 77);
  Bytes b;
  b.U32(1);                              // mPropVersion
  b.U32(0x10000000);                     // mPropertyFlags
  b.Begin().U32(1).Sym("tool.prop").End();  // mParentList: one handle
  b.Begin();                             // the keys
  b.U32(2);                              // two type groups
  b.Sym("int32").U32(2);
  b.Sym("Answer").U32(42);
  b.Sym("Volume").U32(static_cast<uint32_t>(-3));
  b.Sym("String").U32(1);
  b.Sym("Game Language Database").Text("english");
  b.End();
  PropertySet& s = Make();
  ASSERT_EQ(Read(StreamOf(b), s), eMetaOpResult_Succeeded);
  EXPECT_EQ(s.mPropVersion, 1);
  EXPECT_EQ(s.mPropertyFlags.mFlags, 0x10000000u);
  EXPECT_EQ(s.GetNumKeys(false), 3);
  EXPECT_EQ(Get<int32_t>(s, "Answer"), 42);
  EXPECT_EQ(Get<int32_t>(s, "Volume"), -3);
  EXPECT_STREQ(Get<String>(s, "Game Language Database").c_str(), "english");
  ASSERT_EQ(s.mParentList.size(), 1u);
  EXPECT_EQ(s.mParentList.front().GetObjectName(), Symbol("tool.prop"));
  EXPECT_EQ(Get<int32_t>(s, "From Tool"), 77);
  EXPECT_EQ(toolSet.GetChildCount(), 1);
}

// A file may name one parent twice; the read lists the set twice among the
// parent's children. However the set then lets go of the parent, the parent
// keeps no pointer to it (a key change on the parent walks its children) and
// drops the lock its children held.
TEST_F(PropertySetSerializeTest, AParentNamedTwiceForgetsTheChildWhicheverWayItIsDropped) {
  Handle<PropertySet> tool;
  PropertySet& toolSet = MakeNamed("tool.prop", &tool);
  Put<int32_t>(toolSet, "From Tool", 77);
  Bytes b;
  b.U32(1).U32(0);
  b.Begin().U32(2).Sym("tool.prop").Sym("tool.prop").End();  // the same parent twice
  b.Begin().U32(0).End();                                    // no keys

  struct Case {
    const char* mName;
    void (*mDrop)(PropertySet& child, const Handle<PropertySet>& parent);
  };
  const Case cases[] = {
      {"RemoveParent", [](PropertySet& c, const Handle<PropertySet>& p) { c.RemoveParent(p, 0, false); }},
      {"RemoveParent mode 1", [](PropertySet& c, const Handle<PropertySet>& p) { c.RemoveParent(p, 1, false); }},
      // Moving the parent to the front keeps one list entry of the two.
      {"MoveParentToFront, ClearParents",
       [](PropertySet& c, const Handle<PropertySet>& p) {
         EXPECT_TRUE(c.MoveParentToFront(p));
         c.ClearParents();
       }},
      {"ClearParents", [](PropertySet& c, const Handle<PropertySet>&) { c.ClearParents(); }},
      {"MoveParentToFront, destroyed",
       [](PropertySet& c, const Handle<PropertySet>& p) { EXPECT_TRUE(c.MoveParentToFront(p)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto child = std::make_unique<PropertySet>();
    ASSERT_EQ(Read(StreamOf(b), *child), eMetaOpResult_Succeeded);
    EXPECT_EQ(toolSet.GetChildCount(), 2);
    c.mDrop(*child, tool);
    child.reset();
    EXPECT_EQ(toolSet.GetChildCount(), 0);
    EXPECT_EQ(tool.GetHandleObjectInfo()->GetLockCount(), 0);
    Put<int32_t>(toolSet, "From Tool", 78);
  }
}

// A read over a live set that already has the parent (as a save-game load
// reads a run-time set, which is written without parents) links that parent
// entry again: the parent must list the child once per entry naming it, so
// dropping the parent leaves it with no child and no lock.
TEST_F(PropertySetSerializeTest, AReadOverALiveSetListsTheChildOncePerParentEntry) {
  Handle<PropertySet> tool;
  PropertySet& toolSet = MakeNamed("tool.prop", &tool);
  struct Case {
    const char* mName;
    uint32_t mParentsRead;  // entries naming the parent in the stream
    int32_t mReads;
    int32_t mListed;        // the child's entries in the parent afterwards
  };
  const Case cases[] = {
      {"no parent read, twice", 0, 2, 1},
      {"the parent read again", 1, 1, 2},  // the list reader appends: two entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Bytes b;
    b.U32(1).U32(0);
    b.Begin().U32(c.mParentsRead);
    for (uint32_t i = 0; i < c.mParentsRead; ++i) b.Sym("tool.prop");
    b.End();
    b.Begin().U32(0).End();
    auto child = std::make_unique<PropertySet>();
    ASSERT_TRUE(child->AddParent(tool, false, true, false, false));
    for (int32_t read = 0; read < c.mReads; ++read) ASSERT_EQ(Read(StreamOf(b), *child), eMetaOpResult_Succeeded);
    EXPECT_EQ(toolSet.GetChildCount(), c.mListed);
    child->ClearParents();
    EXPECT_EQ(toolSet.GetChildCount(), 0);
    EXPECT_EQ(tool.GetHandleObjectInfo()->GetLockCount(), 0);
  }
}

TEST_F(PropertySetSerializeTest, TheVersionZeroTextFormReads) {
  Bytes b;
  b.U32(0).U32(0);
  b.Begin().U32(0).End();
  b.Begin();
  b.U32(2);
  b.Text("int32").U32(1);
  b.Text("Old Key").U32(5);
  b.Text("bool").U32(1);
  b.Text("Old Switch").mData.push_back('1');
  b.End();
  PropertySet& s = Make();
  ASSERT_EQ(Read(StreamOf(b), s), eMetaOpResult_Succeeded);
  EXPECT_EQ(s.mPropVersion, 0);
  EXPECT_EQ(Get<int32_t>(s, "Old Key"), 5);
  EXPECT_EQ(Get<int32_t>(s, "OLD KEY"), 5);  // keys are Symbols: case does not matter
  EXPECT_TRUE(Get<bool>(s, "Old Switch"));
}

TEST_F(PropertySetSerializeTest, BadTypesAndValuesStopTheRead) {
  {
    Bytes b;
    b.U32(1).U32(0);
    b.Begin().U32(0).End();
    b.Begin().U32(1).Sym("NoSuchType").U32(1).Sym("k").U32(1).End();
    PropertySet& s = Make();
    EXPECT_EQ(Read(StreamOf(b), s), eMetaOpResult_Failed);
  }
  {
    // The second group's count claims more keys than the block holds: the
    // keys read before stay.
    Bytes b;
    b.U32(1).U32(0);
    b.Begin().U32(0).End();
    b.Begin().U32(1).Sym("int32").U32(3).Sym("a").U32(1).Sym("b").U32(2).End();
    PropertySet& s = Make();
    Read(StreamOf(b), s);
    EXPECT_EQ(Get<int32_t>(s, "a"), 1);
    EXPECT_EQ(Get<int32_t>(s, "b"), 2);
  }
}

TEST_F(PropertySetSerializeTest, WritingGroupsKeysByTypeAndFiltersParents) {
  Handle<PropertySet> file;
  file.SetObject(Symbol("on_disk.prop"));  // not loadable here: still written
  PropertySet& transient = Make();
  transient.mPropertyFlags.Set(PropertySet::eFlag_Transient);
  PropertySet& unnamed = Make();  // gets a generated name
  PropertySet& s = Make();
  s.mParentList.push_back(file);
  s.AddParent(HandleOf(transient), false, true, false, false);
  s.AddParent(HandleOf(unnamed), false, true, false, false);
  Put<int32_t>(s, "i1", 1);
  Put<int32_t>(s, "i2", 2);
  Put<String>(s, "s", String("x"));
  s.mPropertyFlags.Set(PropertySet::eFlag_Unserialized1000 | PropertySet::eFlag_Modified);
  Ptr<DataStream> data = Write(s);
  EXPECT_EQ(s.mPropVersion, 1);
  EXPECT_FALSE(s.mPropertyFlags.Test(PropertySet::eFlag_Modified));
  EXPECT_TRUE(s.mPropertyFlags.Test(PropertySet::eFlag_Unserialized1000));
  EXPECT_EQ(s.mParentList.size(), 3u);  // the list in memory is unchanged

  // Read back by hand: the layout of the main section.
  MetaStream r;
  ASSERT_TRUE(r.Open(data, MetaStream::eMode_Read, 0));
  int32_t version = 0;
  uint32_t flags = 0;
  r.SerializeInt32(&version);
  r.SerializeUInt32(&flags);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(flags, 0u);  // 0x1000 is never written; 0x400000 was cleared
  r.BeginBlock();
  int32_t parents = 0;
  r.SerializeInt32(&parents);
  ASSERT_EQ(parents, 1);
  Symbol parent;
  r.SerializeSymbol(&parent);
  EXPECT_EQ(parent, Symbol("on_disk.prop"));
  r.EndBlock();
  r.BeginBlock();
  int32_t groups = 0;
  r.SerializeInt32(&groups);
  ASSERT_EQ(groups, 2);
  std::vector<std::pair<Symbol, int32_t>> seen;
  for (int32_t g = 0; g < groups; ++g) {
    Symbol type;
    int32_t count = 0;
    r.SerializeSymbol(&type);
    r.SerializeInt32(&count);
    seen.emplace_back(type, count);
    Symbol previous;
    for (int32_t i = 0; i < count; ++i) {
      Symbol key;
      r.SerializeSymbol(&key);
      EXPECT_GT(key.GetCRC(), previous.GetCRC());  // ascending within a group
      previous = key;
      if (type == Symbol("int32")) {
        int32_t v;
        r.SerializeInt32(&v);
      } else {
        String v;
        r.SerializeString(&v);
      }
    }
  }
  r.EndBlock();
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(Symbol("int32"), 2)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(Symbol("String"), 1)), seen.end());

  // A run-time set writes no parents; reading keeps 0x1000/0x2000/0x8000 and drops 0x2000000.
  s.mPropertyFlags.Set(PropertySet::eFlag_RunTime);
  Ptr<DataStream> runtime = Write(s);
  PropertySet& back = Make();
  back.mPropertyFlags.Set(PropertySet::eFlag_Unserialized2000 | PropertySet::eFlag_KeptByRead |
                          PropertySet::eFlag_OwnsSelfRecord);
  ASSERT_EQ(Read(runtime, back), eMetaOpResult_Succeeded);
  EXPECT_TRUE(back.mParentList.empty());
  EXPECT_EQ(back.mPropertyFlags.mFlags,
            uint32_t(PropertySet::eFlag_RunTime | PropertySet::eFlag_Unserialized2000 | PropertySet::eFlag_KeptByRead));
  EXPECT_EQ(Get<int32_t>(back, "i2"), 2);
  EXPECT_STREQ(Get<String>(back, "s").c_str(), "x");
}

TEST_F(PropertySetSerializeTest, AValueWithNothingToReadDoesNotStopTheKeys) {
  PropertySet& s = Make();
  for (int i = 0; i < 8; ++i) Put<int32_t>(s, ("k" + std::to_string(i)).c_str(), i);
  // The skipped key sorts first, so its group is written (and read) first.
  std::string first;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "s" + std::to_string(i);
    if (first.empty() || Symbol(name.c_str()) < Symbol(first.c_str())) first = name;
  }
  ASSERT_LT(Symbol(first.c_str()).GetCRC(), s.mKeyMap.begin()->first);
  proptest::SkippedValue skipped{5};
  s.SetKeyValue<proptest::SkippedValue>(Symbol(first.c_str()), &skipped, true);
  Ptr<DataStream> data = Write(s);
  PropertySet& back = Make();
  ASSERT_EQ(Read(data, back), eMetaOpResult_Succeeded);
  EXPECT_EQ(back.GetNumKeys(false), 9);
  EXPECT_EQ(Get<int32_t>(back, "k7"), 7);
}

TEST_F(PropertySetSerializeTest, EmbeddedSetsRoundTrip) {
  PropertySet& s = Make();
  PropertySet inner;
  Put<float>(inner, "f", 2.5f);
  s.SetKeyValue<PropertySet>(Symbol("inner"), &inner, true);
  Ptr<DataStream> data = Write(s);
  PropertySet& back = Make();
  ASSERT_EQ(Read(data, back), eMetaOpResult_Succeeded);
  PropertySet* e = back.GetEmbeddedPropertySet(Symbol("inner"), false);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(Get<float>(*e, "f"), 2.5f);
}

// --- Property files in a folder --------------------------------------------------------------

class PropertyFileTest : public PropertySetSerializeTest {
 protected:
  void SetUp() override {
    PropertySetSerializeTest::SetUp();
    ASSERT_FALSE(mScratch.Path().empty());
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<PropTest>/"),
                                                                  String(mScratch.Path().c_str()), true);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("<PropTest>/"), 0, Ptr<ResourceLogicalLocation>(mLocation.get()));
  }
  void TearDown() override {
    mLocation = nullptr;
    PropertySetSerializeTest::TearDown();
    ResourceDirectory::DeleteAll();
  }
  bool Save(PropertySet& s, const char* name) {
    // Saving replaces an existing resource: the file is made first.
    if (!mLocation->HasResource(Symbol(name))) {
      mScratch.Write(name, "");
      ResourceDirectory::RefreshAll();
    }
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = mLocation;
    const int32_t r = Meta::PerformResourceOperation(&s, Desc(), nullptr, eMetaOp_Save, &request);
    s.WaitForPendingSave();
    return r == eMetaOpResult_Succeeded;
  }
  static Handle<PropertySet> Named(const char* name) {
    Handle<PropertySet> h;
    h.SetObject(Symbol(name));
    return h;
  }

  loctest::ScratchFolder mScratch;
  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_F(PropertyFileTest, PreferencesWithTwoParentsAreWrittenAndReadBack) {
  {
    PropertySet tool;
    Put<String>(tool, "Project Name", String("tool-project"));
    Put<float>(tool, "Volume Master", 0.25f);
    ASSERT_TRUE(Save(tool, "tool.prop"));
    PropertySet game;
    Put<float>(game, "Volume Master", 0.5f);
    Put<bool>(game, "Subtitles", true);
    ASSERT_TRUE(Save(game, "game_prefs.prop"));
  }
  {
    PropertySet prefs;
    ASSERT_TRUE(prefs.AddParent(Named("tool.prop"), false, true, false, false));
    ASSERT_TRUE(prefs.AddParent(Named("game_prefs.prop"), false, true, false, false));
    Put<String>(prefs, "Game Language Database", String("english"));
    EXPECT_FLOAT_EQ(Get<float>(prefs, "Volume Master"), 0.25f);  // the first parent wins
    ASSERT_TRUE(Save(prefs, "prefs.prop"));
  }
  Handle<PropertySet> prefs = Named("prefs.prop");
  PropertySet* loaded = prefs.Get();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->mParentList.size(), 2u);
  EXPECT_EQ(loaded->mParentList.front().GetObjectName(), Symbol("tool.prop"));
  EXPECT_EQ(loaded->mParentList.back().GetObjectName(), Symbol("game_prefs.prop"));
  EXPECT_STREQ(Get<String>(*loaded, "Game Language Database").c_str(), "english");
  EXPECT_STREQ(Get<String>(*loaded, "Project Name").c_str(), "tool-project");
  EXPECT_FLOAT_EQ(Get<float>(*loaded, "Volume Master"), 0.25f);
  EXPECT_TRUE(Get<bool>(*loaded, "Subtitles"));
  EXPECT_EQ(loaded->GetNumKeys(false), 1);
  EXPECT_EQ(loaded->mpSelfRecord, prefs.GetHandleObjectInfo());
}

TEST_F(PropertyFileTest, ParentsThatCloseACycleAreSkippedWhenRead) {
  {
    // Written while the other file does not exist yet: the handles are kept.
    PropertySet a;
    a.mParentList.push_back(Named("cycle_b.prop"));
    Put<int32_t>(a, "a", 1);
    ASSERT_TRUE(Save(a, "cycle_a.prop"));
    PropertySet b;
    b.mParentList.push_back(Named("cycle_a.prop"));
    Put<int32_t>(b, "b", 2);
    ASSERT_TRUE(Save(b, "cycle_b.prop"));
    PropertySet self;
    self.mParentList.push_back(Named("cycle_self.prop"));
    ASSERT_TRUE(Save(self, "cycle_self.prop"));
  }
  // Writing looked for the other file before it existed.
  Cache().ResetFailedLoads();
  PropertySet* a = Named("cycle_a.prop").Get();
  ASSERT_NE(a, nullptr);
  Handle<PropertySet> hb = Named("cycle_b.prop");
  PropertySet* b = hb.Get();
  ASSERT_NE(b, nullptr);
  // One of the two links is dropped, so every walk ends.
  const bool aToB = !a->mParentList.empty();
  const bool bToA = !b->mParentList.empty();
  EXPECT_NE(aToB, bToA);
  EXPECT_FALSE(a->ExistKey(Symbol("missing"), true));
  EXPECT_FALSE(b->ExistKey(Symbol("missing"), true));
  // The link that stays still works.
  if (aToB) {
    EXPECT_EQ(Get<int32_t>(*a, "b", -1), 2);
  } else {
    EXPECT_EQ(Get<int32_t>(*b, "a", -1), 1);
  }
  PropertySet* self = Named("cycle_self.prop").Get();
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->mParentList.empty());
}

struct RevertWatcher {
  void OnInt(int32_t v) { mValues.push_back(v); }
  std::vector<int32_t> mValues;
};
using RevertWatchMethod = MethodOptimizedImpl<RevertWatcher, void (*)(int32_t)>;

// Reverting a set that an agent's run-time set inherits from: the set is read
// again in place, so the child keeps its link and its callbacks, and sees the
// file's keys; keys the file lacks go, and the callbacks hear the changes.
TEST_F(PropertyFileTest, RevertReadsASetInUseAgainInPlace) {
  {
    PropertySet grand;
    Put<int32_t>(grand, "Age", 40);
    ASSERT_TRUE(Save(grand, "inn_grand.prop"));
    PropertySet inn;
    inn.mParentList.push_back(Named("inn_grand.prop"));
    Put<int32_t>(inn, "Mood", 1);
    Put<String>(inn, "Name", String("inn"));
    PropertySet room;
    Put<int32_t>(room, "Beds", 2);
    inn.SetKeyValue<PropertySet>(Symbol("Room"), &room, true);
    ASSERT_TRUE(Save(inn, "inn.prop"));
  }
  Handle<PropertySet> inn = Named("inn.prop");
  PropertySet* set = inn.Get();
  ASSERT_NE(set, nullptr);
  PropertySet* room = set->GetEmbeddedPropertySet(Symbol("Room"), false);
  ASSERT_NE(room, nullptr);
  Handle<PropertySet> agentHandle;
  PropertySet& agent = MakeNamed("innkeeper_runtime", &agentHandle);
  ASSERT_TRUE(agent.AddParent(inn, false, true, false, false));
  RevertWatcher parentWatch, agentWatch;
  set->AddKeyCallback(Symbol("Mood"), new RevertWatchMethod(&parentWatch, &RevertWatcher::OnInt));
  agent.AddKeyCallback(Symbol("Mood"), new RevertWatchMethod(&agentWatch, &RevertWatcher::OnInt));

  Put<int32_t>(*set, "Mood", 5);
  Put<int32_t>(*set, "Extra", 3);
  Put<int32_t>(*room, "Beds", 9);
  set->RemoveParent(Named("inn_grand.prop"), 0, false);
  while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
  parentWatch.mValues.clear();
  agentWatch.mValues.clear();
  ASSERT_EQ(Get<int32_t>(agent, "Age", -1), -1);

  EXPECT_TRUE(inn.Reload());
  EXPECT_EQ(inn.Get(), set) << "read in place: the same set";
  EXPECT_EQ(set->GetEmbeddedPropertySet(Symbol("Room"), false), room) << "and the same embedded set";
  EXPECT_EQ(Get<int32_t>(agent, "Mood", -1), 1);
  EXPECT_STREQ(Get<String>(agent, "Name").c_str(), "inn");
  EXPECT_EQ(Get<int32_t>(agent, "Extra", -1), -1) << "a key the file lacks is gone";
  EXPECT_EQ(Get<int32_t>(*room, "Beds", -1), 2);
  EXPECT_EQ(Get<int32_t>(agent, "Age", -1), 40) << "the file's parents are back";
  EXPECT_EQ(set->GetChildCount(), 1);
  EXPECT_EQ(agent.mParentList.front().Get(), set);
  EXPECT_EQ(inn.GetHandleObjectInfo()->GetLockCount(), 1) << "its child's lock, once";
  while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(parentWatch.mValues, std::vector<int32_t>{1});
  EXPECT_EQ(agentWatch.mValues, std::vector<int32_t>{1});

  // Still linked: a later change reaches the agent.
  Put<int32_t>(*set, "Mood", 6);
  EXPECT_EQ(Get<int32_t>(agent, "Mood", -1), 6);

  // Sets with nothing to read again stay as they are: the agent's own set
  // (registered by its owner), and one made in memory.
  EXPECT_FALSE(agentHandle.Reload());
  EXPECT_EQ(agentHandle.GetHandleObjectInfo()->mpObject, &agent);
  EXPECT_EQ(Get<int32_t>(agent, "Mood", -1), 6);
  Handle<PropertySet> made(Cache().AddObject(ResourceAddress(Symbol("kvcache:made.prop")), new PropertySet,
                                             GetTypeDescription<PropertySet>()));
  PropertySet* madeSet = made.Get();
  ASSERT_NE(madeSet, nullptr);
  Put<int32_t>(*madeSet, "k", 1);
  EXPECT_FALSE(made.Reload());
  EXPECT_EQ(made.Get(), madeSet);
  EXPECT_EQ(Get<int32_t>(*madeSet, "k", -1), 1);
  agent.ClearParents();
}

// --- JSON ------------------------------------------------------------------------------------

TEST_F(PropertySetSerializeTest, JsonImportBuildsTypedKeysAndEmbeddedSets) {
  PropertySet& s = Make();
  const char* text = "{ // a comment\n \"a\": [true, 2], \"\": 1.5, \"n\": null, \"t\": \"hi\\n\" }";
  ASSERT_TRUE(s.ReadJSONText(text, static_cast<uint32_t>(std::strlen(text))));
  PropertySet* a = s.GetEmbeddedPropertySet(Symbol("a"), false);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(Get<bool>(*a, "0"));
  EXPECT_EQ(Get<int32_t>(*a, "1"), 2);
  double d = 0;
  EXPECT_TRUE(s.GetKeyValue<double>(Symbol("Zero length JSON Key String"), &d, 0));
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_EQ(s.GetKeyMetaClassDescription(Symbol("n")), GetTypeDescription<int32_t>());
  EXPECT_STREQ(Get<String>(s, "t").c_str(), "hi\n");
}

TEST_F(PropertySetSerializeTest, JsonFailuresKeepWhatWasRead) {
  struct Case {
    const char* name;
    const char* text;
    bool ok;
    bool hasA;
  };
  const Case cases[] = {
      {"empty", "", false, false},
      {"truncated", "{\"a\": 1, \"b\": ", false, true},
      {"garbage after", "{\"a\": 1} x", false, true},
      {"top-level array", "[5, 6]", true, false},
      {"deep nesting", nullptr, false, false},
  };
  std::string deep(1000, '[');
  // A text that was there but does not parse says why on the engine console.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertySet& s = Make();
    const char* text = c.text ? c.text : deep.c_str();
    ConsoleCapture console;
    EXPECT_EQ(s.ReadJSONText(text, static_cast<uint32_t>(std::strlen(text))), c.ok);
    EXPECT_EQ(s.ExistKey(Symbol("a"), false), c.hasA);
    const auto& lines = console.Lines();
    const bool reported = !lines.empty() && lines[0].mText.rfind("Property set JSON: ", 0) == 0 && lines[0].mLevel == 0;
    EXPECT_EQ(reported, !c.ok && *text != 0) << (lines.empty() ? "" : lines[0].mText);
  }
  PropertySet& arr = Make();
  arr.ReadJSONText("[5, 6]", 6);
  EXPECT_EQ(Get<int32_t>(arr, "1"), 6);
  // Through a data stream.
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("json"), 4096, eMemoryStreamAlloc_MainHeap);
  const char* json = "{\"k\": 3}";
  DataStreamOp op;
  op.mpBuffer = const_cast<char*>(json);
  op.mSize = static_cast<uint32_t>(std::strlen(json));
  ASSERT_TRUE(stream->Write(op));
  PropertySet& fromStream = Make();
  EXPECT_TRUE(fromStream.ReadJSON(*stream));
  EXPECT_EQ(Get<int32_t>(fromStream, "k"), 3);
}

}  // namespace
