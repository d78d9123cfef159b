// The engine types registered beside the node-dialog model: the ambience
// event record, the language lookup map and its id sets, the dialog type's
// name, the range of line ids, and the containers of other subsystems that
// the dialog model's registration asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chore/SoundFootsteps.h"
#include "containers/ContainerDescriptions.h"
#include "dialog/dlg/Dlg.h"
#include "handles/HandleTestSupport.h"
#include "meta/IntrinsicTypes.h"
#include "resources/PreloadPackage.h"
#include "sound/SoundEventData.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageLookupMap.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace typetest;
using EventContext = SoundAmbience::EventContext;

// Checks that the engine types used beside the dialog model keep their registered descriptions,
// their defaults and their stored form. The fixture registers the engine types before a test body
// runs, so GetTypeDescription and the stream helpers can be used there at once. Description tests
// compare tables of expected rows; the stream tests build a value, write it with WriteBinary and
// read it back into a fresh object. Event fills an ambience record from a few numbers and Same
// compares two such records member by member, which lets the event tests share both.
class DialogEngineTypesTest : public hndtest::HandleFixture {
 protected:
  // gtest makes a new fixture object for each test, so RegisterEngineTypes is called repeatedly in
  // one process and has to accept that.
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }
  // Derives the ranges from two numbers so that neighbouring members mostly differ and a swap
  // shows. With low 2 and high 6 the silent range is 2 to 6, the play range 6 to 7, the volume
  // minimum -2 and the fade maximum 1. The volume maximum and the fade minimum are left at their
  // default of 0.
  static EventContext Event(const char* name, float chance, float low, float high) {
    EventContext e;
    e.mEventname.mEventGuid = Symbol(name);
    e.mPlayChance = chance;
    e.mSilentTimeRange.min = low;
    e.mSilentTimeRange.max = high;
    e.mPlayTimeRange.min = high;
    e.mPlayTimeRange.max = high + 1.0f;
    e.mVolumeRangedB.min = -low;
    e.mVolumeFadeTimeRange.max = low / 2.0f;
    return e;
  }
  // Floats are compared exactly, without a tolerance, since a stored float should come back
  // unchanged. A member added to EventContext has to be added here too, or the round-trip tests
  // will not notice its loss.
  static bool Same(const EventContext& a, const EventContext& b) {
    return a.mEventname.mEventGuid == b.mEventname.mEventGuid && a.mEventname.mKind == b.mEventname.mKind &&
           a.mPlayChance == b.mPlayChance && a.mSilentTimeRange.min == b.mSilentTimeRange.min &&
           a.mSilentTimeRange.max == b.mSilentTimeRange.max && a.mPlayTimeRange.min == b.mPlayTimeRange.min &&
           a.mPlayTimeRange.max == b.mPlayTimeRange.max && a.mVolumeRangedB.min == b.mVolumeRangedB.min &&
           a.mVolumeRangedB.max == b.mVolumeRangedB.max && a.mVolumeFadeTimeRange.min == b.mVolumeFadeTimeRange.min &&
           a.mVolumeFadeTimeRange.max == b.mVolumeFadeTimeRange.max;
  }
};

TEST_F(DialogEngineTypesTest, DescriptionsHoldTheirMembersInStoredOrder) {
  // Expected for TRange<unsignedint> alone among these rows: its two numbers are stored bare, with
  // no size block around them.
  const uint32_t kNoBlock = eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock;
  // A row gives the description, registered name, file extension (null for none), flags, members
  // and operations. Member order is part of the stored format, so reordering a table breaks data
  // already written. Names carry no spaces, as in "unsignedint", while a plain member of that type
  // is listed as "uint32".
  const DescriptionRow kRows[] = {
      {GetTypeDescription<EventContext>(), "SoundAmbience::EventContext", nullptr, 0,
       {{"mEventname", 0, "SoundEventName<0>"},
        {"mPlayChance", 0, "float"},
        {"mSilentTimeRange", 0, "TRange<float>"},
        {"mPlayTimeRange", 0, "TRange<float>"},
        {"mVolumeRangedB", 0, "TRange<float>"},
        {"mVolumeFadeTimeRange", 0, "TRange<float>"}},
       {}},
      {GetTypeDescription<LanguageLookupMap>(), "LanguageLookupMap", "llm", 0,
       {{"mIDSets", 0, "DCArray<LanguageLookupMap::DlgIDSet>"}}, {}},
      {GetTypeDescription<LanguageLookupMap::DlgIDSet>(), "LanguageLookupMap::DlgIDSet", nullptr, 0,
       {{"mIDRange", 0, "TRange<unsignedint>"},
        {"mAdditionalIDs", 0, "Set<unsignedint,less<unsignedint>>"},
        {"mhDlg", 0, "Handle<Dlg>"}},
       {}},
      {GetTypeDescription<TRange<unsigned int>>(), "TRange<unsignedint>", nullptr, kNoBlock,
       {{"min", 0, "uint32"}, {"max", 0, "uint32"}}, {}},
      {GetTypeDescription<Dlg>(), "Dlg", "dlog", eMetaClassFlag_Mark8,
       {{"Baseclass_DlgObjIDOwner", eMetaMemberFlag_BaseClass | eMetaMemberFlag_Mark20, "DlgObjIDOwner"},
        {"Baseclass_TaskOwner", eMetaMemberFlag_BaseClass, "TaskOwner"},
        {"mName", eMetaMemberFlag_Mark20, "String"},
        {"mVersion", eMetaMemberFlag_Mark20, "int32"},
        {"mDefFolderID", eMetaMemberFlag_Mark20, "DlgObjID"},
        {"mLangDB", eMetaMemberFlag_Mark20, "LanguageDB"},
        {"mProjectID", eMetaMemberFlag_Mark20, "uint32"},
        {"mResourceLocationID", eMetaMemberFlag_Mark20, "Symbol"},
        {"mChronology", 0, "int32"},
        {"mFlags", eMetaMemberFlag_Mark20, "Flags"},
        {"mDependencies", eMetaMemberFlag_Mark20, "DependencyLoader<1>"},
        {"mProdReportProps", 0, "PropertySet"},
        {"mJiraRecordManager", eMetaMemberFlag_Mark20, "JiraRecordManager"},
        {"mbHasToolOnlyData", eMetaMemberFlag_Mark20, "bool"}},
       {eMetaOp_Serialize, eMetaOp_PostSerialize, eMetaOp_GetObjectsOfType, eMetaOp_SetObjectName,
        eMetaOp_AddToCRC32, eMetaOp_TouchHandles, eMetaOp_Save, eMetaOp_AddToCache}},
  };
  for (const DescriptionRow& row : kRows) ExpectDescriptionRow(row);
}

// The three maps the dialog model's registration describes: the map form,
// one member, no text conversions.
TEST_F(DialogEngineTypesTest, MapsHaveOnlyTheContainerBaseAndNoTextConversions) {
  // Shared by the three rows: a map describes just its container base, and its entries are not
  // listed as members.
  const std::vector<MemberRow> base = {{"Baseclass_ContainerInterface", eMetaMemberFlag_BaseClass, "ContainerInterface"}};
  const std::vector<int32_t> ops = {eMetaOp_Serialize, eMetaOp_PostSerialize, eMetaOp_AddToCRC32,
                                    eMetaOp_Equivalence};
  // The mapped type may itself be a container, as in the last row, and its full name is then
  // nested inside the map's own name.
  const DescriptionRow kRows[] = {
      {GetTypeDescription<Map<Symbol, bool>>(), "Map<Symbol,bool,less<Symbol>>", nullptr, eMetaClassFlag_Container,
       base, ops},
      {GetTypeDescription<Map<SoundFootsteps::EnumMaterial, SoundEventName<0>>>(),
       "Map<SoundFootsteps::EnumMaterial,SoundEventName<0>,less<SoundFootsteps::EnumMaterial>>", nullptr,
       eMetaClassFlag_Container, base, ops},
      {GetTypeDescription<Map<Symbol, DCArray<PreloadPackage::ResourceKey>>>(),
       "Map<Symbol,DCArray<PreloadPackage::ResourceKey>,less<Symbol>>", nullptr, eMetaClassFlag_Container, base,
       ops},
  };
  for (const DescriptionRow& row : kRows) ExpectDescriptionRow(row);
}

TEST_F(DialogEngineTypesTest, AFreshAmbienceEventHasItsDefaults) {
  MetaClassDescription* d = GetTypeDescription<EventContext>();
  // Runs the same checks on an object from the C++ constructor and on one from the description, so
  // the two ways of making an event cannot drift apart. Both are allocated before the first pass
  // begins.
  for (EventContext* e : {new EventContext(), static_cast<EventContext*>(d->New())}) {
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->mEventname.IsEmpty());
    EXPECT_EQ(e->mEventname.mKind, 0);
    EXPECT_EQ(e->mPlayChance, 100.0f);
    EXPECT_EQ(e->mSilentTimeRange.min, 10.0f);
    EXPECT_EQ(e->mSilentTimeRange.max, 15.0f);
    EXPECT_EQ(e->mPlayTimeRange.min, 10.0f);
    EXPECT_EQ(e->mPlayTimeRange.max, 15.0f);
    EXPECT_EQ(e->mVolumeRangedB.min, 0.0f);
    EXPECT_EQ(e->mVolumeRangedB.max, 0.0f);
    EXPECT_EQ(e->mVolumeFadeTimeRange.min, 0.0f);
    EXPECT_EQ(e->mVolumeFadeTimeRange.max, 0.0f);
    // Also frees the object made with plain new, so the description's Delete has to match that
    // allocation.
    d->Delete(e);
  }
  EXPECT_EQ(alignof(EventContext), 8u) << "the element blocks of an event array are 8-byte aligned";
}

// Six members in table order, each in place: the event name's Symbol, the
// chance and the four ranges (two floats each, no blocks).
TEST_F(DialogEngineTypesTest, AnAmbienceEventIsStoredMemberByMember) {
  EventContext e = Event("rain", 40.0f, 2.0f, 6.0f);
  Ptr<DataStream> data = WriteBinary(e);
  const Bytes bytes = StreamBytes(data);
  Expect members;  // after the event name's Symbol
  // The order is chance, silent range, play range, volume range, fade range: 40, then 2 and 6, 6
  // and 7, -2 and 0, 0 and 1. That makes nine floats, or 36 bytes.
  members.F32(40.0f).F32(2.0f).F32(6.0f).F32(6.0f).F32(7.0f).F32(-2.0f).F32(0.0f).F32(0.0f).F32(1.0f);
  // Searches for the run anywhere in the stream, so the header and the name's bytes are not
  // pinned. A size block around any of the ranges would split the run and fail the test.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), members.b.begin(), members.b.end()), bytes.end());

  EventContext back;
  ASSERT_EQ(ReadBinary(data, back), 1);
  EXPECT_TRUE(Same(back, e));
}

TEST_F(DialogEngineTypesTest, EventsReadIntoAnArrayAreAppendedWhole) {
  DCArray<EventContext> written;
  written.Add(Event("rain", 40.0f, 2.0f, 6.0f));
  // Differs from the first event in name and numbers, so a repeated or swapped element is caught;
  // its fade maximum is 0.5.
  written.Add(Event("wind", 75.5f, 1.0f, 3.0f));
  Ptr<DataStream> data = WriteBinary(written);
  DCArray<EventContext> read;
  ASSERT_EQ(ReadBinary(data, read), 1);
  // Ends the test on a wrong size, before the elements are indexed.
  ASSERT_EQ(read.mSize, 2);
  EXPECT_TRUE(Same(read[0], written[0]));
  EXPECT_TRUE(Same(read[1], written[1]));
}

// The array's copy gives each set its own ids and one more reference on the
// same dialog; a stored map reads back whole.
TEST_F(DialogEngineTypesTest, ALookupMapCopyOwnsItsIdSetsAndNamesTheSameDialogs) {
  LanguageLookupMap map;
  LanguageLookupMap::DlgIDSet set;
  set.mIDRange.min = 100;
  set.mIDRange.max = 199;
  // Lies outside 100 to 199, so it can only come from the additional ids and not from the range.
  set.mAdditionalIDs.insert(7);
  set.mhDlg.SetObject(Symbol("intro.dlog"));
  map.mIDSets.Add(set);

  MetaClassDescription* d = GetTypeDescription<LanguageLookupMap>();
  auto* copy = static_cast<LanguageLookupMap*>(d->New());
  ASSERT_NE(copy, nullptr);
  // New returns a live object, so it is destroyed first and its memory kept; copy-constructing
  // over it would leak whatever it owned.
  d->Destroy(copy);
  d->CopyConstruct(copy, &map);
  ASSERT_EQ(copy->mIDSets.mSize, 1);
  // The copy now holds 7 and 8. If the two maps shared one set, the source would report two ids
  // instead of one.
  copy->mIDSets[0].mAdditionalIDs.insert(8);
  EXPECT_EQ(map.mIDSets[0].mAdditionalIDs.size(), 1u) << "the source keeps its own ids";
  EXPECT_EQ(copy->mIDSets[0].mIDRange.max, 199u);
  // Compares the records themselves, not just the names: both handles must point at the same
  // HandleObjectInfo.
  EXPECT_EQ(copy->mIDSets[0].mhDlg.GetHandleObjectInfo(), map.mIDSets[0].mhDlg.GetHandleObjectInfo());
  d->Delete(copy);

  Ptr<DataStream> data = WriteBinary(map);
  LanguageLookupMap back;
  ASSERT_EQ(ReadBinary(data, back), 1);
  ASSERT_EQ(back.mIDSets.mSize, 1);
  EXPECT_EQ(back.mIDSets[0].mIDRange.min, 100u);
  EXPECT_EQ(back.mIDSets[0].mIDRange.max, 199u);
  EXPECT_EQ(back.mIDSets[0].mAdditionalIDs.count(7), 1u);
  EXPECT_EQ(back.mIDSets[0].mhDlg.GetObjectName(), Symbol("intro.dlog"));
  // The name alone does not prove the handle's type, so the type is checked separately after
  // reading.
  EXPECT_EQ(back.mIDSets[0].mhDlg.GetTypeDescription(), GetTypeDescription<Dlg>());
}

}  // namespace
