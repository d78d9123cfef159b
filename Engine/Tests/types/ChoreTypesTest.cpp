// The chore and acting element types of the start-up container list
// (animation-or-chore values, chores, look-at constraints, phoneme entries,
// style-guide references) and the resources they refer to: their
// descriptions, the containers that hold them, and streams that carry them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/playback/Animation.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "chore/Procedural_LookAt.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideMapper.h"
#include "chore/StyleGuideRef.h"
#include "handles/HandleTestSupport.h"
#include "meta/IntrinsicTypes.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Constraint = Procedural_LookAt::Constraint;
using PhonemeEntry = PhonemeTable::PhonemeEntry;

// Checks how the chore, animation and acting types are described to the meta system, which
// defaults they start with and how they come through streams. The first tests compare descriptions
// with tables of expected rows; the later ones run meta operations through RunOp, or write and
// read values with the stream helpers, and compare the results. SetUp registers the engine types
// before each test, since the descriptions are used throughout. A test that needs a handle to
// resolve first puts an object into the cache with AddLoaded, under the name the handle will use.
class ChoreTypesTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  // Registers a loaded object of type T under a resource name; the cache owns it.
  template <class T>
  static T* AddLoaded(const char* name) {
    // Created through the type's description, the same one the cache is given with the object, so
    // creation and deletion can go through matching functions. Callers keep the pointer for access
    // only and must not delete it.
    T* object = static_cast<T*>(GetTypeDescription<T>()->New());
    Cache().AddObject(ResourceAddress(Symbol(name)), object, GetTypeDescription<T>());
    return object;
  }

  // Lists the six limits in the order the struct declares them, so one vector compare covers them
  // all and also catches swapped members. The stream test relies on the same order for its
  // expected bytes.
  static std::vector<float> Floats(const Constraint& c) {
    return {c.mMaxLeftRight, c.mMinLeftRight, c.mMaxUp, c.mMinUp, c.mLeftRightFixedOffsset, c.mUpDownFixedOffsset};
  }
};

// --- The container rows ------------------------------------------------------------------------

TEST_F(ChoreTypesTest, RowsAreFoundByTheirRegisteredNamesAndHoldTheirElementTypes) {
  struct Row {
    // Position in the container list. It is only used to name the failing row in the trace; no
    // lookup goes by it.
    int32_t mPlace;
    const char* mpName;
    // A function and not its result, so the container's description is first asked for when the
    // loop reaches the row. The element descriptions are already fetched while the table is built.
    MetaClassDescription* (*mpGetter)();
    MetaClassDescription* mpElement;
  };
  const Row rows[] = {
      {9, "DCArray<Handle<AnimOrChore>>", &GetTypeDescription<DCArray<Handle<AnimOrChore>>>,
       GetTypeDescription<Handle<AnimOrChore>>()},
      {12, "DCArray<Handle<Chore>>", &GetTypeDescription<DCArray<Handle<Chore>>>, GetTypeDescription<Handle<Chore>>()},
      {21, "DCArray<Procedural_LookAt::Constraint>", &GetTypeDescription<DCArray<Constraint>>,
       GetTypeDescription<Constraint>()},
      {32, "List<Handle<AnimOrChore>>", &GetTypeDescription<List<Handle<AnimOrChore>>>,
       GetTypeDescription<Handle<AnimOrChore>>()},
      {35, "List<Handle<Chore>>", &GetTypeDescription<List<Handle<Chore>>>, GetTypeDescription<Handle<Chore>>()},
      {62, "Map<String,PhonemeTable::PhonemeEntry,less<String>>", &GetTypeDescription<Map<String, PhonemeEntry>>,
       GetTypeDescription<PhonemeEntry>()},
      {64, "Map<String,StyleGuideRef,less<String>>", &GetTypeDescription<Map<String, StyleGuideRef>>,
       GetTypeDescription<StyleGuideRef>()},
      {67, "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>", &GetTypeDescription<Map<Symbol, PhonemeEntry>>,
       GetTypeDescription<PhonemeEntry>()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mPlace);
    ExpectContainerRow(row.mpGetter(), row.mpName, row.mpElement);
  }
  // The Symbol of the old name of the phoneme map finds row 67.
  MetaClassDescription* phonemeMap = GetTypeDescription<Map<Symbol, PhonemeEntry>>();
  // Compared as pointers: the old name has to lead to the one description that the type itself
  // answers with, not to a second one of the same shape.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(uint64_t{0x864794AA58A0278Bull}), phonemeMap);
}

// --- The element types and the resources behind them --------------------------------------------

TEST_F(ChoreTypesTest, ElementTypesAreDescribedAsRegistered) {
  // A row holds the description, its registered name, the file extension or null, the type flags,
  // the members with their flags, and the ids of the operations registered for the type. Base
  // classes are listed as members too, with the prefix "Baseclass_" and flag 0x10. Adding,
  // renaming or reflagging a member of one of these types means changing its row here.
  const DescriptionRow types[] = {
      {GetTypeDescription<AnimOrChore>(), "AnimOrChore", nullptr, 0x4, {{"mhAnim", 0}, {"mhChore", 0}},
       {6, 23, 10, 9, 13, 54, 7, 48}},
      {GetTypeDescription<Constraint>(), "Procedural_LookAt::Constraint", nullptr, 0,
       {{"mMaxLeftRight", 0}, {"mMinLeftRight", 0}, {"mMaxUp", 0}, {"mMinUp", 0}, {"mLeftRightFixedOffsset", 0},
        {"mUpDownFixedOffsset", 0}},
       {}},
      {GetTypeDescription<PhonemeEntry>(), "PhonemeTable::PhonemeEntry", nullptr, 0,
       {{"mAnimation", 0}, {"mContributionScalar", 0}, {"mTimeScalar", 0}}, {}},
      {GetTypeDescription<StyleGuideRef>(), "StyleGuideRef", nullptr, 0,
       {{"mhStyleGuide", 0}, {"mPaletteClassUID", 0}, {"mPaletteClassGroupUID", 0}, {"mOverridden", 0x20},
        {"mPaletteClassIndex", 0x20}, {"mPalettesUsed", 0x20}},
       {4, 74}},
      {GetTypeDescription<PhonemeTable>(), "PhonemeTable", "ptable", 0,
       {{"mName", 0x20}, {"mContributionScaler", 0}, {"mAnimations", 0}}, {74, 22, 13, 54}},
      {GetTypeDescription<Animation>(), "Animation", "anm", 0,
       {{"mVersion", 0}, {"mFlags", 0}, {"mName", 0}, {"mLength", 0}, {"mAdditiveMask", 0}, {"mValues", 0x1},
        {"mToolProps", 0x20}},
       {11, 15, 3, 22, 74, 72}},
      {GetTypeDescription<ToolProps>(), "ToolProps", nullptr, 0x400002, {{"mbHasProps", 0}}, {74}},
      {GetTypeDescription<Procedural_LookAt>(), "Procedural_LookAt", "look", 0,
       {{"Baseclass_Animation", 0x10}, {"mHostNode", 0}, {"mTargetAgent", 0}, {"mTargetNode", 0},
        {"mTargetOffset", 0}, {"mbUsePrivateNode", 0}},
       {74, 11, 2, 3}},
      {GetTypeDescription<Chore>(), "Chore", "chore", 0,
       {{"mName", 0}, {"mFlags", 0}, {"mLength", 0}, {"mNumResources", 0}, {"mNumAgents", 0}, {"mEditorProps", 0},
        {"mChoreSceneFile", 0}, {"mRenderDelay", 0}, {"mSynchronizedToLocalization", 0}, {"mDependencies", 0},
        {"mToolProps", 0x20}, {"mWalkPaths", 0}},
       {3, 11, 13, 22, 15, 74, 75, 72, 28, 54}},
      {GetTypeDescription<DependencyLoader<1>>(), "DependencyLoader<1>", nullptr, 0x100000, {}, {74, 59}},
      {GetTypeDescription<StyleGuide>(), "StyleGuide", "style", 0,
       {{"Baseclass_UID::Generator", 0x10}, {"Baseclass_ActingOverridablePropOwner", 0x10}, {"mDefPaletteClassID", 0},
        {"mbGeneratesLookAts", 0}, {"mPaletteClassPtrs", 0x1}, {"mFlags", 0}, {"mPaletteClasses", 0x20},
        {"mDefPaletteClassIndex", 0x20}},
       {13, 37, 74}},
      {GetTypeDescription<ActingPaletteClass>(), "ActingPaletteClass", nullptr, 0,
       {{"Baseclass_UID::Generator", 0x10}, {"Baseclass_UID::Owner", 0x10},
        {"Baseclass_ActingOverridablePropOwner", 0x10}, {"mName", 0}, {"mPalettePtrs", 0x1},
        {"mPaletteGroupPtrs", 0x1}, {"mAlternateNames", 0}, {"mDefaultPaletteGroupID", 0}, {"mFlags", 0},
        {"mInstantChange", 0}},
       {13, 74}},
      {GetTypeDescription<ActingPalette>(), "ActingPalette", nullptr, 0,
       {{"Baseclass_ActingOverridablePropOwner", 0x10}, {"Baseclass_UID::Owner", 0x10}, {"mName", 0},
        {"mActiveDuring", 0}, {"mTimeBetweenActions", 0}, {"mFirstActionDelayRange", 0}, {"mSpilloutBufPreRange", 0},
        {"mSpilloutBufPostRange", 0}, {"mLatestStartOffsetRange", 0}, {"mResourcePtrs", 0x1},
        {"mGroupMembershipUID", 0}, {"mFlags", 0}, {"mFirstActionEndRel", 0}, {"mEndOffsetRel", 0},
        {"mLatestStartOffsetRel", 0}, {"mOverrunAllowed", 0}, {"mMoodOverrunAllowed", 0}, {"mDisableAct", 0},
        {"mJunket", 0}},
       {74, 13}},
      {GetTypeDescription<ActingPaletteGroup>(), "ActingPaletteGroup", nullptr, 0,
       {{"Baseclass_UID::Owner", 0x10}, {"mName", 0}, {"mIdle", 0}, {"mTalkingIdle", 0}, {"mMumbleMouth", 0},
        {"mWeight", 0}, {"mTransitionIn", 0}, {"mTransitionOut", 0}, {"mTransitions", 0},
        {"mIdleTransitionTimeOverride", 0}, {"mIdleTransitionKind", 0}, {"mRandomAutoMin", 0}, {"mRandomAutoMax", 0}},
       {74}},
      {GetTypeDescription<ActingOverridablePropOwner>(), "ActingOverridablePropOwner", nullptr, 0,
       {{"mSerializationFlags", 0}}, {74}},
      {GetTypeDescription<ActingResource>(), "ActingResource", nullptr, 0,
       {{"Baseclass_ActingOverridablePropOwner", 0x10}, {"mResource", 0}}, {}},
      {GetTypeDescription<StyleGuideMapper>(), "StyleGuideMapper", "sgm", 0, {{"mStyleGuideMap", 0}}, {}},
  };
  for (const DescriptionRow& type : types) ExpectDescriptionRow(type);
  // Both bits have to be set, hence the compare with the whole mask; a test for nonzero would pass
  // with one of them. Other flags of the handle types are left open.
  EXPECT_EQ(GetTypeDescription<Handle<AnimOrChore>>()->mFlags & 0x20004u, 0x20004u);
  EXPECT_EQ(GetTypeDescription<Handle<StyleGuide>>()->mFlags & 0x20004u, 0x20004u);
}

TEST_F(ChoreTypesTest, NewValuesAndDefaultElementsHoldTheDocumentedDefaults) {
  const std::vector<float> lookAtDefault = {30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f};

  // Made the way generic code makes it, without knowing the type, so the defaults have to come
  // from the function behind the description.
  auto* constraint = static_cast<Constraint*>(GetTypeDescription<Constraint>()->New());
  ASSERT_NE(constraint, nullptr);
  EXPECT_EQ(Floats(*constraint), lookAtDefault);
  GetTypeDescription<Constraint>()->Delete(constraint);

  // An element added without a value, and one overwritten without a value.
  DCArray<Constraint> constraints;
  // Six different values, so a skipped or swapped member shows up in the compare.
  Constraint custom{1, 2, 3, 4, 5, 6};
  constraints.AddElement(0, nullptr, &custom, GetTypeDescription<Constraint>());
  // With no value given, the array has to build the element with its constructor. Zeroed memory
  // would give limits of 0 instead of 30, -30, 35 and -20.
  constraints.AddElement(1, nullptr, nullptr, nullptr);
  ASSERT_EQ(constraints.GetSize(), 2);
  EXPECT_EQ(Floats(constraints[0]), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Floats(constraints[1]), lookAtDefault);
  // Element 0 holds 1 to 6 at this point, so the defaults found afterwards can only come from this
  // call.
  constraints.SetElement(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Floats(constraints[0]), lookAtDefault);

  Map<String, PhonemeEntry> byName;
  const String key("AA");
  // The key is inserted even though no value comes with it. Its entry gets scalars of 1 and not 0,
  // and names neither an animation nor a chore.
  byName.SetElement(0, &key, nullptr, nullptr);
  ASSERT_EQ(byName.size(), 1u);
  const PhonemeEntry& entry = byName.begin()->second;
  EXPECT_EQ(entry.mContributionScalar, 1.0f);
  EXPECT_EQ(entry.mTimeScalar, 1.0f);
  EXPECT_FALSE(entry.mAnimation.mhAnim.HasObjectName());
  EXPECT_FALSE(entry.mAnimation.mhChore.HasObjectName());

  auto* toolProps = static_cast<ToolProps*>(GetTypeDescription<ToolProps>()->New());
  ASSERT_NE(toolProps, nullptr);
  EXPECT_FALSE(toolProps->mbHasProps);
  GetTypeDescription<ToolProps>()->Delete(toolProps);

  PhonemeTable table;
  // A new table is not empty: it starts with twelve animations, "default" among them. Code that
  // fills or counts a table has to reckon with these.
  EXPECT_EQ(table.mAnimations.size(), 12u);
  EXPECT_EQ(table.mAnimations.count(Symbol("default")), 1u);
  Chore chore;
  // Compared as a whole value, so a new chore has this flag and no other. The round trip of chores
  // further down expects the same.
  EXPECT_EQ(chore.mFlags.mFlags, static_cast<uint32_t>(Chore::eFlag_BackgroundLoop));
  Procedural_LookAt lookAt;
  EXPECT_EQ(lookAt.mLength, 1.0f);
  EXPECT_TRUE(lookAt.mbUsePrivateNode);
}

// --- Streams -----------------------------------------------------------------------------------

TEST_F(ChoreTypesTest, ConstraintArraysAreWrittenAsACountAndSixFloatsPerElement) {
  DCArray<Constraint> constraints;
  constraints.Add(Constraint{});
  constraints.Add(Constraint{10.0f, -10.0f, 5.0f, -5.0f, 1.5f, -2.5f});

  RecordingMetaStream writer;
  writer.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
  ASSERT_EQ(RunOp(constraints, eMetaOp_Serialize, &writer), 1);
  // The count 2 as a little-endian 32-bit number. After it come 2 * 6 floats of 4 bytes, so the
  // stream is 4 + 48 = 52 bytes long, with no names or padding between the elements.
  std::vector<uint8_t> expected = {2, 0, 0, 0};
  for (const Constraint& c : constraints) {
    for (float f : Floats(c)) {
      uint8_t bytes[4];
      // Copies the float in the byte order of the host, which fits the little-endian count above
      // on a little-endian machine.
      std::memcpy(bytes, &f, 4);
      expected.insert(expected.end(), bytes, bytes + 4);
    }
  }
  EXPECT_EQ(writer.bytes, expected);

  RecordingMetaStream reader(writer.bytes);
  // Set as on the writer, so both sides agree on the layout of the bytes.
  reader.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
  DCArray<Constraint> back;
  ASSERT_EQ(RunOp(back, eMetaOp_Serialize, &reader), 1);
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(Floats(back[0]), Floats(constraints[0]));
  EXPECT_EQ(Floats(back[1]), Floats(constraints[1]));
}

TEST_F(ChoreTypesTest, DependencyListsAreWrittenAsPresentThenTheTypedList) {
  using Loader = DependencyLoader<1>;
  using Names = DCArray<String>;
  // Gives an empty vector for a missing list as well as for a list without names. Where the
  // difference matters, the checks ask GetResourceNames for null instead.
  auto names = [](const Loader& l) {
    std::vector<std::string> out;
    if (const Names* list = l.GetResourceNames())
      for (const String& n : *list) out.emplace_back(n.c_str());
    return out;
  };
  // Without a list: the single character '0'.
  Loader none;
  RecordingMetaStream emptyWriter;
  ASSERT_EQ(RunOp(none, eMetaOp_Serialize, &emptyWriter), 1);
  EXPECT_EQ(emptyWriter.bytes, std::vector<uint8_t>{'0'});

  // With one: '1', the Symbol of "DCArray<String>", the list; read back whole.
  Loader written;
  Names* list = new Names();
  list->Add(String("a.d3dmesh"));
  list->Add(String("b.scene"));
  // The loader takes the list over, so the test does not delete it. Operation 59 at the end frees
  // it.
  written.SetResourceNames(list);
  RecordingMetaStream writer;
  writer.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
  ASSERT_EQ(RunOp(written, eMetaOp_Serialize, &writer), 1);
  // Stops the test before the reads below run past the end: one byte for the mark and eight for
  // the type symbol.
  ASSERT_GE(writer.bytes.size(), 9u);
  EXPECT_EQ(writer.bytes[0], '1');
  uint64_t typeSymbol = 0;
  // The symbol starts at offset 1, which is not aligned for a 64-bit read, so it is copied out.
  std::memcpy(&typeSymbol, writer.bytes.data() + 1, 8);
  EXPECT_EQ(typeSymbol, Symbol("DCArray<String>").GetCRC());
  RecordingMetaStream reader(writer.bytes);
  reader.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
  Loader back;
  ASSERT_EQ(RunOp(back, eMetaOp_Serialize, &reader), 1);
  EXPECT_EQ(names(back), (std::vector<std::string>{"a.d3dmesh", "b.scene"}));
  // A loader owns its list. If a copy took over the pointer, both would delete the same list.
  EXPECT_TRUE(names(Loader(back)).empty()) << "a copy starts empty";

  // A stream that names another list type fails and binds nothing.
  std::vector<uint8_t> other = writer.bytes;
  const uint64_t intsSymbol = GetTypeDescription<DCArray<int32_t>>()->GetDescriptionSymbol().GetCRC();
  // Swaps just the eight type bytes after the '1'; the mark and the bytes of the list stay as they
  // were written.
  std::memcpy(other.data() + 1, &intsSymbol, 8);
  RecordingMetaStream wrongReader(other);
  Loader wrong;
  // 0 is the failing answer. The type has to be checked before a list is bound, or string data
  // would end up in an array of integers.
  EXPECT_EQ(RunOp(wrong, eMetaOp_Serialize, &wrongReader), 0);
  EXPECT_EQ(wrong.GetResourceNames(), nullptr);

  // Reading "no list" drops the list held; id 59 deletes it too.
  RecordingMetaStream noneReader(std::vector<uint8_t>{'0'});
  // The loader still holds the two names read earlier, so a null list afterwards shows that
  // reading '0' removes what was there and does not just leave it alone.
  ASSERT_EQ(RunOp(back, eMetaOp_Serialize, &noneReader), 1);
  EXPECT_EQ(back.GetResourceNames(), nullptr);
  EXPECT_EQ(RunOp(written, 59, nullptr), 1);
  EXPECT_EQ(written.GetResourceNames(), nullptr);
}

TEST_F(ChoreTypesTest, ChoresCarryTheirDependencyListThroughTheBinaryStream) {
  Chore chore;
  chore.mName = "walk.chore";
  auto* list = new DCArray<String>();
  list->Add(String("walk.anm"));
  chore.mDependencies.SetResourceNames(list);
  // Here the list travels as a member of the chore, through the chore's own serialization, and not
  // as a value of its own as in the test above.
  Ptr<DataStream> data = WriteBinary(chore);
  Chore back;
  ASSERT_EQ(ReadBinary(data, back), 1);
  // ASSERT, since the lines below dereference the list and take its first element.
  ASSERT_NE(back.mDependencies.GetResourceNames(), nullptr);
  ASSERT_EQ(back.mDependencies.GetResourceNames()->GetSize(), 1);
  EXPECT_STREQ((*back.mDependencies.GetResourceNames())[0].c_str(), "walk.anm");
  EXPECT_STREQ(back.mName.c_str(), "walk.chore");
}

TEST_F(ChoreTypesTest, PhonemeMapsRoundTripTheirEntriesInBinaryAndJson) {
  Map<String, PhonemeEntry> byName;
  // The extension picks the handle that is filled: ".anm" the animation, ".chore" the chore. The
  // upper case letters do not matter later, where the name is compared with "mouth_aa.anm".
  byName[String("AA")].mAnimation.SetFromName(String("Mouth_AA.anm"));
  // The entry was created by operator[] with both scalars at 1, so AA ends with 0.5 and 1, and MM
  // below with 1 and 2. The untouched scalar shows that the two are not mixed up.
  byName[String("AA")].mContributionScalar = 0.5f;
  byName[String("MM")].mAnimation.SetFromName(String("mouth_mm.chore"));
  byName[String("MM")].mTimeScalar = 2.0f;
  Map<Symbol, PhonemeEntry> bySymbol;
  bySymbol[Symbol("EE")] = byName[String("AA")];

  // A null name means that the handle has to be empty. The type of a handle is checked only when a
  // name is expected, and it has to be the concrete type, Animation or Chore.
  auto check = [](const PhonemeEntry& entry, const char* anim, const char* chore, float contribution, float time) {
    EXPECT_EQ(entry.mAnimation.mhAnim.GetObjectName(), anim ? Symbol(anim) : Symbol::EmptySymbol);
    EXPECT_EQ(entry.mAnimation.mhChore.GetObjectName(), chore ? Symbol(chore) : Symbol::EmptySymbol);
    if (anim) {
      EXPECT_EQ(entry.mAnimation.mhAnim.GetTypeDescription(), GetTypeDescription<Animation>());
    }
    if (chore) {
      EXPECT_EQ(entry.mAnimation.mhChore.GetTypeDescription(), GetTypeDescription<Chore>());
    }
    EXPECT_EQ(entry.mContributionScalar, contribution);
    EXPECT_EQ(entry.mTimeScalar, time);
  };

  Map<String, PhonemeEntry> byNameBack;
  Map<Symbol, PhonemeEntry> bySymbolBack;
  RoundTripResult r = RoundTrip({V(byName), V(bySymbol)}, {V(byNameBack), V(bySymbolBack)});
  // One answer for each value, in the order they were passed; 1 is success.
  EXPECT_EQ(r.mAnswers, (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(byNameBack.size(), 2u);
  check(byNameBack[String("AA")], "mouth_aa.anm", nullptr, 0.5f, 1.0f);
  check(byNameBack[String("MM")], nullptr, "mouth_mm.chore", 1.0f, 2.0f);
  ASSERT_EQ(bySymbolBack.size(), 1u);
  check(bySymbolBack[Symbol("EE")], "mouth_aa.anm", nullptr, 0.5f, 1.0f);

  // JSON names each entry by its key.
  const std::string json = WriteJson(byName);
  EXPECT_NE(json.find("\"AA\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"MM\""), std::string::npos) << json;
  Map<String, PhonemeEntry> fromJson;
  EXPECT_EQ(ReadJson(json, fromJson), 1);
  // Both entries have to be there before MM is looked up: operator[] would quietly create a
  // missing one.
  ASSERT_EQ(fromJson.size(), 2u);
  check(fromJson[String("MM")], nullptr, "mouth_mm.chore", 1.0f, 2.0f);
}

TEST_F(ChoreTypesTest, HandleListsOfChoresAndAnimOrChoresRoundTripByName) {
  DCArray<Handle<AnimOrChore>> values;
  values.Add(Handle<AnimOrChore>(ResourceAddress("intro.chore")));
  // An unnamed handle between others must keep its place: the array comes back with two elements
  // and the second still names nothing.
  values.Add(Handle<AnimOrChore>());
  List<Handle<Chore>> chores;
  // Nothing is loaded under any of these names in this test. Handles are stored by name, so
  // writing and reading them must not need the resource.
  chores.push_back(Handle<Chore>(ResourceAddress("Walk.chore")));
  chores.push_back(Handle<Chore>(ResourceAddress("run.chore")));

  DCArray<Handle<AnimOrChore>> valuesBack;
  List<Handle<Chore>> choresBack;
  EXPECT_EQ(RoundTrip({V(values), V(chores)}, {V(valuesBack), V(choresBack)}).mAnswers,
            (std::vector<int32_t>{1, 1}));
  ASSERT_EQ(valuesBack.GetSize(), 2);
  EXPECT_EQ(valuesBack[0].GetObjectName(), Symbol("intro.chore"));
  EXPECT_EQ(valuesBack[0].GetTypeDescription(), GetTypeDescription<AnimOrChore>());
  EXPECT_FALSE(valuesBack[1].HasObjectName());
  std::vector<Symbol> names;
  for (const Handle<Chore>& h : choresBack) {
    names.push_back(h.GetObjectName());
    EXPECT_EQ(h.GetTypeDescription(), GetTypeDescription<Chore>());
  }
  // Comparing the whole vector fixes the order of the list as well as its names. "Walk.chore"
  // counts as equal to "walk.chore".
  EXPECT_EQ(names, (std::vector<Symbol>{Symbol("walk.chore"), Symbol("run.chore")}));
}

TEST_F(ChoreTypesTest, StyleGuideRefsRoundTripAndTurnLegacyPositionsIntoClassIds) {
  StyleGuide* guide = AddLoaded<StyleGuide>("hero.style");
  for (int i = 0; i < 3; ++i) guide->CreatePaletteClass(true);
  // The ids are read from the guide, which hands them out. They need not equal the positions 0, 1
  // and 2, and the difference between id and position is what the legacy cases below turn on.
  const int32_t ids[3] = {guide->mPaletteClassPtrs[0]->miUniqueID, guide->mPaletteClassPtrs[1]->miUniqueID,
                          guide->mPaletteClassPtrs[2]->miUniqueID};
  // The first class created becomes the default. The case with a position past the end depends on
  // it.
  ASSERT_EQ(guide->mDefPaletteClassID, ids[0]);

  // A current reference keeps every member.
  Map<String, StyleGuideRef> refs;
  StyleGuideRef& current = refs[String("line 1")];
  current.mhStyleGuide = Handle<StyleGuide>(ResourceAddress("hero.style"));
  current.mPaletteClassUID = ids[1];
  current.mPaletteClassGroupUID = 7;
  current.mOverridden = true;
  current.mPalettesUsed.Add(true);
  current.mPalettesUsed.Add(false);
  Map<String, StyleGuideRef> back;
  RoundTripResult r = RoundTrip({V(refs)}, {V(back)});
  EXPECT_EQ(r.mAnswers, (std::vector<int32_t>{1}));
  // A reference without a legacy position is read as it stands. The change mark is set only when
  // reading had to convert something, as in the cases below.
  EXPECT_FALSE(r.mbChanged);
  ASSERT_EQ(back.size(), 1u);
  const StyleGuideRef& read = back[String("line 1")];
  EXPECT_EQ(read.mhStyleGuide.GetObjectName(), Symbol("hero.style"));
  EXPECT_EQ(read.mPaletteClassUID, ids[1]);
  EXPECT_EQ(read.mPaletteClassGroupUID, 7);
  EXPECT_TRUE(read.mOverridden);
  // -1 means that no legacy position is held, so there is nothing to convert.
  EXPECT_EQ(read.mPaletteClassIndex, -1);
  ASSERT_EQ(read.mPalettesUsed.GetSize(), 2);
  EXPECT_TRUE(read.mPalettesUsed[0]);
  EXPECT_FALSE(read.mPalettesUsed[1]);

  // A legacy reference: its position becomes an id when the guide loads.
  struct Case {
    const char* mpGuide;
    int32_t mIndex;
    int32_t mExpectedUID;
  };
  const Case cases[] = {
      {"hero.style", 2, ids[2]},      // a valid position
      {"hero.style", 5, ids[0]},      // past the end: the default class
      {"missing.style", 1, 42},       // a guide that cannot load keeps the stored id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mIndex);
    StyleGuideRef legacy;
    legacy.mhStyleGuide = Handle<StyleGuide>(ResourceAddress(c.mpGuide));
    // The id stored beside the position. The first two cases have to replace it with an id from
    // the guide, the third has to keep it.
    legacy.mPaletteClassUID = 42;
    legacy.mPaletteClassIndex = c.mIndex;
    StyleGuideRef converted;
    RoundTripResult legacyRead = RoundTrip({V(legacy)}, {V(converted)});
    EXPECT_EQ(legacyRead.mAnswers, (std::vector<int32_t>{1}));
    // This holds for the missing guide too: the read succeeds, reports a change and clears the
    // position to -1 while the id stays 42. The position is therefore gone after one read and is
    // not kept for a time when the guide can be loaded.
    EXPECT_TRUE(legacyRead.mbChanged);
    EXPECT_EQ(converted.mPaletteClassUID, c.mExpectedUID);
    EXPECT_EQ(converted.mPaletteClassIndex, -1);
  }

  // Copies carry the group id; a class id the loaded guide lacks becomes -1.
  StyleGuideRef copy(current);
  EXPECT_EQ(copy.mPaletteClassGroupUID, 7);
  // The id alone is stored; the class is looked up in the loaded guide, where ids[1] belongs to
  // the second class.
  EXPECT_EQ(copy.GetPaletteClass(), guide->mPaletteClassPtrs[1].get());
  copy.SetPaletteClassUID(999);
  EXPECT_EQ(copy.mPaletteClassUID, -1);
}

// --- AnimOrChore -------------------------------------------------------------------------------

TEST_F(ChoreTypesTest, AnEmptyAnimOrChoreNamesNothingAndLoadsNothing) {
  AnimOrChore empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.GetName(), Symbol::EmptySymbol);
  EXPECT_TRUE(empty.GetAddress().IsEmpty());
  EXPECT_EQ(empty.GetLength(), 0.0f);
  EXPECT_EQ(empty.GetObject(), nullptr);
  // With both handles empty the answer falls back to Chore and not to null, so the type alone does
  // not tell whether a chore is held.
  EXPECT_EQ(empty.GetTargetType(), GetTypeDescription<Chore>());
  // Starts with other text, so the operation has to overwrite it and cannot pass by leaving it
  // alone.
  String text("unchanged");
  EXPECT_EQ(RunOp(empty, eMetaOp_ToString, &text), 1);
  EXPECT_EQ(text, Symbol::EmptySymbol.AsString());
  // Having nothing to load counts as success, whereas touching the handles answers 0 when there is
  // none to touch.
  EXPECT_EQ(RunOp(empty, eMetaOp_LoadDependantResources, nullptr), 1);
  float priority = 1.0f;
  EXPECT_EQ(RunOp(empty, eMetaOp_TouchHandles, &priority), 0);
}

TEST_F(ChoreTypesTest, AnimOrChoreTakesItsTargetFromTheNamesExtension) {
  struct Case {
    const char* mpText;
    const char* mpAnimation;  // expected names, null for an empty handle
    const char* mpChore;
  };
  const Case cases[] = {
      {"Walk.anm", "walk.anm", nullptr},
      {"talk.chore", nullptr, "talk.chore"},
      {"voice.wav", nullptr, nullptr},
      {"settings.prop", nullptr, nullptr},
      {"noextension", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpText);
    AnimOrChore value;
    // Each value starts with a chore, so the rows that expect two empty handles show that the old
    // target is cleared even when the new name is of no use.
    value.SetChore(Handle<Chore>(ResourceAddress("old.chore")));
    String text(c.mpText);
    // The answer is 1 for every row, also for "voice.wav" or a name with no extension. Callers
    // have to look at the handles to learn whether the text named a target.
    EXPECT_EQ(RunOp(value, eMetaOp_FromString, &text), 1);
    EXPECT_EQ(value.mhAnim.GetObjectName(), c.mpAnimation ? Symbol(c.mpAnimation) : Symbol::EmptySymbol);
    EXPECT_EQ(value.mhChore.GetObjectName(), c.mpChore ? Symbol(c.mpChore) : Symbol::EmptySymbol);
  }
}

TEST_F(ChoreTypesTest, AnimOrChorePrefersALoadableAnimation) {
  Animation* walk = AddLoaded<Animation>("walk.anm");
  // The lengths differ, 2.5 here and 4 for the chore, so GetLength tells which of the two objects
  // answered.
  walk->mLength = 2.5f;
  Chore* talk = AddLoaded<Chore>("talk.chore");
  talk->mLength = 4.0f;
  const Handle<Animation> walkHandle(ResourceAddress("walk.anm"));
  const Handle<Chore> talkHandle(ResourceAddress("talk.chore"));

  AnimOrChore chore;
  chore.SetChore(talkHandle);
  EXPECT_TRUE(chore.IsValid());
  EXPECT_EQ(chore.GetLength(), 4.0f);
  EXPECT_EQ(chore.GetObject(), talk);
  EXPECT_EQ(chore.GetTargetType(), GetTypeDescription<Chore>());

  // Both set (only conversions and direct member writes do that): the animation wins.
  AnimOrChore both;
  both.mhAnim = walkHandle;
  both.mhChore = talkHandle;
  EXPECT_EQ(both.GetLength(), 2.5f);
  EXPECT_EQ(both.GetObject(), walk);
  EXPECT_EQ(both.GetName(), Symbol("walk.anm"));
  EXPECT_EQ(both.GetTargetType(), GetTypeDescription<Animation>());
  // The handle has to follow the same choice as the length, object, name and type above. Otherwise
  // a caller could pair the name of one target with the type of the other.
  HandleBase chosen;
  both.GetHandle(chosen);
  EXPECT_EQ(chosen.GetObjectName(), Symbol("walk.anm"));

  // Named but not loadable: the name and address are the animation's, yet nothing plays.
  AnimOrChore missing;
  missing.SetAnimation(Handle<Animation>(ResourceAddress("missing.anm")));
  EXPECT_EQ(missing.GetName(), Symbol("missing.anm"));
  EXPECT_EQ(missing.GetAddress(), missing.mhAnim.GetResourceAddress());
  // IsValid asks for a target that can be loaded, not for a name. An empty value and a missing
  // resource both answer false here, and only the name tells them apart.
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetLength(), 0.0f);

  // Converting a chore handle into a value that holds an animation leaves only the chore.
  AnimOrChore converted;
  converted.SetAnimation(walkHandle);
  // The source is passed as an untyped pointer with its description, and the description decides
  // which of the two handles is filled.
  ConvertFromInfo info{&talkHandle, GetTypeDescription<Handle<Chore>>()};
  EXPECT_EQ(RunOp(converted, eMetaOp_ConvertFrom, &info), 1);
  EXPECT_FALSE(converted.mhAnim.HasObjectName());
  EXPECT_EQ(converted.mhChore.GetObjectName(), Symbol("talk.chore"));
  // Back the other way on the same value, so in neither direction does the old handle stay beside
  // the new one.
  ConvertFromInfo fromAnimation{&walkHandle, GetTypeDescription<Handle<Animation>>()};
  EXPECT_EQ(RunOp(converted, eMetaOp_ConvertFrom, &fromAnimation), 1);
  EXPECT_EQ(converted.mhAnim.GetObjectName(), Symbol("walk.anm"));
  EXPECT_FALSE(converted.mhChore.HasObjectName());
}

TEST_F(ChoreTypesTest, AnimOrChoreLocksItsTargetsOnceAndCopiesHoldNoLock) {
  AddLoaded<Animation>("idle.anm");
  AnimOrChore value;
  value.SetAnimation(Handle<Animation>(ResourceAddress("idle.anm")));
  HandleObjectInfo* record = value.mhAnim.GetHandleObjectInfo();
  ASSERT_NE(record, nullptr);
  // The cache or the handle may already hold locks on the record, so the counts below are compared
  // with this start and not with 0.
  const int32_t base = record->GetLockCount();

  value.Lock();
  value.Lock();
  // Lock does not nest: two calls count once, because mbLocked remembers the first. A single Clear
  // therefore gives everything back.
  EXPECT_EQ(record->GetLockCount(), base + 1);

  // Equal by address whatever their locks.
  AnimOrChore unlocked;
  unlocked.SetAnimation(Handle<Animation>(ResourceAddress("idle.anm")));
  // Starts as false, so a true answer has to come from the operation. The two values differ in
  // their lock at this point: one is locked, the other is not.
  EquivalenceInfo equal{false, &unlocked};
  EXPECT_EQ(RunOp(value, eMetaOp_Equivalence, &equal), 1);
  EXPECT_TRUE(equal.mbEqual);
  EXPECT_FALSE(value != unlocked);

  {
    AnimOrChore copy(value);
    // If the mark were copied without taking a lock, the destructors at the end of this block
    // would each release one, and the count would fall below base + 1.
    EXPECT_FALSE(copy.mbLocked);
    AnimOrChore assigned;
    assigned = value;
    EXPECT_FALSE(assigned.mbLocked);
  }
  EXPECT_EQ(record->GetLockCount(), base + 1) << "a copy released a lock it never took";

  // A setter on a locked value gives its lock back before it takes the new target.
  AnimOrChore relocked(unlocked);
  // A copy that takes a lock of its own adds to the count: one for value and one for relocked
  // gives base + 2.
  relocked.Lock();
  EXPECT_EQ(record->GetLockCount(), base + 2);
  relocked.SetChore(Handle<Chore>(ResourceAddress("other.chore")));
  // Only the lock of value is left on the animation's record. Had the setter replaced the handle
  // first, the old record would have kept its count for good.
  EXPECT_EQ(record->GetLockCount(), base + 1);

  value.Clear();
  EXPECT_EQ(record->GetLockCount(), base);
  EXPECT_FALSE(value.mbLocked);
  // Nothing is locked any more, so a second Clear must not count down again; without the check of
  // mbLocked it would reach base - 1.
  value.Clear();
  EXPECT_EQ(record->GetLockCount(), base);
}

// --- The resources -----------------------------------------------------------------------------

TEST_F(ChoreTypesTest, AnimationsWriteVersionFourAndSkipStoredToolProperties) {
  Animation animation;
  animation.mLength = 3.0f;
  animation.mToolProps.mbHasProps = true;
  Animation back;
  EXPECT_EQ(RoundTrip({V(animation)}, {V(back)}).mAnswers, (std::vector<int32_t>{1}));
  EXPECT_EQ(animation.mVersion, 4);
  // Writing changes the object that is written: the mark was true before the round trip and is
  // false after it. Code that saves an animation cannot count on its tool property mark
  // afterwards.
  EXPECT_FALSE(animation.mToolProps.mbHasProps);
  EXPECT_EQ(back.mVersion, 4);
  EXPECT_EQ(back.mLength, 3.0f);

  // A stream written by the tools: '1', a property set, then the next value.
  PropertySet props;
  // Written straight after the property set, to show where the reader stands once the tool
  // properties have been read.
  int32_t marker = 0x5EED;
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("tool-props")), 0));
  bool hasProps = true;
  writer.SerializeBool(&hasProps);
  ASSERT_EQ(Meta::SerializeObject(&props, GetTypeDescription<PropertySet>(), nullptr, &writer), 1);
  writer.SerializeInt32(&marker);
  Ptr<DataStream> data = writer.CloseToDataStream();
  ASSERT_TRUE(data);
  MetaStream reader;
  ASSERT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
  ToolProps toolProps;
  // ToolProps has no member for the property set, only the mark. Reading therefore has to step
  // over the set.
  EXPECT_EQ(Meta::PerformSerialize(&toolProps, GetTypeDescription<ToolProps>(), nullptr, &reader), 1);
  EXPECT_TRUE(toolProps.mbHasProps);
  int32_t next = 0;
  reader.SerializeInt32(&next);
  // Equal only if the set was passed over to its last byte; stopping early or late would shift the
  // number.
  EXPECT_EQ(next, marker);
  EXPECT_FALSE(reader.HasReadFault());
}

TEST_F(ChoreTypesTest, LookAtsRoundTripTheirAnimationPartAndAnswerTheirOwnDescription) {
  Procedural_LookAt lookAt;
  // Differs from the default length of 1, so finding 2 in the other object proves that it was
  // read.
  lookAt.mLength = 2.0f;
  lookAt.SetHostNode(String("Head"));
  lookAt.mTargetAgent = String("cam");
  Procedural_LookAt back;
  // Differs from the "Head" of the written look-at, so the checks below can tell which of the two
  // hosts the reader used for its node names.
  back.mHostNode = String("Neck");
  EXPECT_EQ(RoundTrip({V(lookAt)}, {V(back)}).mAnswers, (std::vector<int32_t>{1}));
  EXPECT_EQ(back.mLength, 2.0f);
  ASSERT_NE(back.GetLookValue(), nullptr);
  EXPECT_EQ(back.GetLookValue()->mName, lookAt.GetLookValue()->mName);
  // The members are not stored: the reader keeps its own, and names its nodes from them.
  EXPECT_EQ(back.mHostNode, String("Neck"));
  EXPECT_TRUE(back.mTargetAgent.empty());
  EXPECT_EQ(back.mHostNodeSymbol, Symbol("neck"));
  // The private node is named after the host node with a fixed suffix, built here by the same
  // steps: the symbol of the host's name, then the suffix added to it.
  Symbol privateNode("Neck");
  privateNode.Concat(":procedural look");
  EXPECT_EQ(back.mPrivateNodeName, privateNode);

  // Held as an Animation, a look-at still casts to its own type.
  void* object = static_cast<Animation*>(&back);
  MetaClassDescription* type = GetTypeDescription<Animation>();
  // Both arguments go in and come out: in as an Animation pointer with its description, out as the
  // concrete object with its own.
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(type, GetTypeDescription<Procedural_LookAt>());
  // Only the type changes and the address stays, so the Animation part has to remain at the start
  // of a look-at.
  EXPECT_EQ(object, static_cast<void*>(static_cast<Animation*>(&back)));
  float length = 0.0f;
  EXPECT_EQ(RunOp(back, eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 2.0f);
}

TEST_F(ChoreTypesTest, ChoresRoundTripTheirMembersAndKeepTheirCacheRecord) {
  Chore chore;
  chore.mName = String("intro.chore");
  chore.mLength = 12.5f;
  chore.mRenderDelay = 3;
  chore.mChoreSceneFile = String("intro.scene");
  chore.mNumResources = 5;  // describes tracks this chore does not hold
  Chore back;
  EXPECT_EQ(RoundTrip({V(chore)}, {V(back)}).mAnswers, (std::vector<int32_t>{1}));
  // Writing counts the resources anew: the chore claimed 5 but holds none, so its own member is
  // corrected to 0 as well.
  EXPECT_EQ(chore.mNumResources, 0);
  EXPECT_EQ(back.mName, String("intro.chore"));
  EXPECT_EQ(back.mLength, 12.5f);
  EXPECT_EQ(back.mRenderDelay, 3);
  EXPECT_EQ(back.mChoreSceneFile, String("intro.scene"));
  EXPECT_EQ(back.mFlags.mFlags, static_cast<uint32_t>(Chore::eFlag_BackgroundLoop));

  Chore* cached = AddLoaded<Chore>("cached.chore");
  Handle<Chore> handle(ResourceAddress("cached.chore"));
  EXPECT_EQ(handle.Get(), cached);
  // The chore points to the same cache record as the handle, so both see one state for the
  // resource.
  EXPECT_EQ(cached->mpHandleObjectInfo, handle.GetHandleObjectInfo());
  String name("renamed.chore");
  // Run on the cached object itself: the operation has to bring the chore's own mName in line with
  // the new name.
  EXPECT_EQ(RunOp(*cached, eMetaOp_SetObjectName, &name), 1);
  EXPECT_EQ(cached->mName, name);
}

}  // namespace
