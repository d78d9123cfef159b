// The legacy dialog resource: its stored form, the clean-up and linking
// after loading, the look-ups and the removal of subtrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "LegacyResTestSupport.h"
#include "chore/StyleGuideRef.h"
#include "resources/DataStreamBuffer.h"

namespace legacyrestest {
namespace {

using LegacyResourceTest = LegacyResFixture;
using typetest::Bytes;
using typetest::Expect;

// The 13 stored members of a new resource, as written.
Expect NewResourceMembers() {
  Expect e;
  for (int i = 0; i < 7; ++i) e.U32(1);  // the id counters
  for (int i = 0; i < 3; ++i) e.U32(8).U32(0);  // three empty lists, each in its block
  e.U32(0xFFFFFFFFu);  // mProjectID
  e.U32(8).U32(0);     // mResourcePath, in its block
  e.U32(0);            // mTaskID
  return e;
}

TEST_F(LegacyResourceTest, AnEmptyResourceIsItsMembersAndSixZeroCounts) {
  DialogResource source;
  int32_t written = -1;
  const Ptr<DataStream> data = WriteResource(source, &written);
  EXPECT_EQ(written, eMetaOpResult_Succeeded);
  Expect expected = NewResourceMembers();
  for (int i = 0; i < 6; ++i) expected.U32(0);
  EXPECT_EQ(MainOf(data), expected.b);
  DialogResource res;
  ASSERT_EQ(ReadResource(data, res), eMetaOpResult_Succeeded);
  EXPECT_TRUE(res.mResDialogs.empty() && res.mResItems.empty() && res.mResTexts.empty());
  EXPECT_EQ(res.mProjectID, -1);
  EXPECT_TRUE(res.mName.empty());
}

TEST_F(LegacyResourceTest, ElementsFollowTheCountsKeysFirstThenBaseBlockThenMembers) {
  DialogResource source;
  Append(source.mTexts, {5});
  DialogText* text = AddElem(source, source.mResTexts, 5, 900);
  text->mName = "Sign";
  text->mLangResProxy.mLangID = 42;
  Bytes main = MainOf(WriteResource(source));
  Expect expected;
  for (int i = 0; i < 7; ++i) expected.U32(1);
  expected.U32(8).U32(0).U32(8).U32(0).U32(12).U32(1).U32(5);  // mDialogs, mSoloItems, mTexts [5]
  expected.U32(0xFFFFFFFFu).U32(8).U32(0).U32(0);
  expected.U32(0).U32(0).U32(0).U32(0).U32(0).U32(1);  // one text
  expected.U32(5);                                     // its key
  // "Baseclass_DialogBase": type 5, uid 900, an empty chore handle (its
  // block with the empty name), no style guides, two empty strings, flags,
  // task.
  expected.U32(4 + 4 + 4 + (4 + 8) + 1 + 8 + 8 + 4 + 4).U32(5).U32(900).U32(12).U64(0).U8('0');
  expected.U32(8).U32(0).U32(8).U32(0).U32(0).U32(0);
  expected.U32(12).Text("Sign");  // mName
  expected.U32(8).U32(42);        // mLangResProxy
  EXPECT_EQ(main, expected.b);
}

// Every kind with members set, rules, style guides, notes and handles: the
// file read and written again is the same, and so are the counters.
TEST_F(LegacyResourceTest, EveryKindRoundTripsByteForByte) {
  DialogResource source;
  BuildIntro(source);
  source.miNextDialogID = 4;
  source.miNextChoreID = 17;
  source.mProjectID = 3;
  source.mResourcePath = "dialogs/intro.dlg";
  source.mTaskID = 8;
  DialogBranch* branch = source.GetResBranch(1).get();
  Append(branch->mEnterItems, {2});
  branch->mEnterScript = "Enter()";
  branch->mPersistBGChore = true;
  GiveRule(*branch);
  branch->mpRule->mName = ":start";  // the name reading gives it, so that the second write is the same
  DialogItem* enter = AddElem(source, source.mResItems, 2, 301);
  enter->mName = "item 1";
  enter->mPlaybackMode.mVal = DialogItem::EnumPlaybackMode::eShuffleDieOff;
  enter->mbSpoken = false;
  enter->mUserData = Symbol("user");
  enter->mhTexture = Handle<R7Texture>(ResourceAddress(Symbol("icon.d3dtx")));
  enter->mpStyleGuides = new DCArray<StyleGuideRef>();
  enter->mpStyleGuides->AddDefault();
  enter->mFlags.Set(0x100);  // other bits are kept as they are
  DialogExchange* exchange = source.GetResExchange(1).get();
  exchange->mhChore = Handle<Chore>(ResourceAddress(Symbol("talk.chore")));
  exchange->mExitTrigger = 2;
  exchange->mBranchLink = "start";
  Append(source.mSoloItems, {3});
  AddElem(source, source.mResItems, 3, 302)->mDescriptiveName = "alone";
  Append(source.mTexts, {1});
  AddElem(source, source.mResTexts, 1, 600)->mName = "Sign";

  const Ptr<DataStream> first = WriteResource(source);
  DialogResource res;
  ASSERT_EQ(ReadResource(first, res), eMetaOpResult_Succeeded);
  EXPECT_EQ(MainOf(WriteResource(res)), MainOf(first));
  EXPECT_EQ(res.miNextDialogID, 4);
  EXPECT_EQ(res.miNextChoreID, 17);
  EXPECT_EQ(res.miNextLineID, 1);
  EXPECT_EQ(res.mResourcePath, source.mResourcePath);
  EXPECT_EQ(Ids(res.GetResBranch(1)->mEnterItems), (std::vector<int32_t>{2}));
  EXPECT_TRUE(res.GetResBranch(1)->HasRule());
  ASSERT_NE(res.GetResItem(2)->mpStyleGuides, nullptr);
  EXPECT_EQ(res.GetResItem(2)->mpStyleGuides->GetNumElements(), 1);
  EXPECT_EQ(res.GetResItem(2)->mFlags.mFlags, 0x100u);
  EXPECT_EQ(res.GetResExchange(1)->mhChore.GetObjectName(), Symbol("talk.chore"));
  EXPECT_EQ(res.GetResExchange(1)->GetNumLines(), 2);
  EXPECT_EQ(res.GetResExchange(1)->mNotes.mNotes.size(), 1u);
  // Every element points back to its resource, and the parents are linked.
  EXPECT_EQ(res.GetResLine(2)->mpResource, &res);
  EXPECT_EQ(res.GetResLine(2)->mParentUID, 400u);
  EXPECT_EQ(res.GetResItem(2)->mParentUID, 200u);
  EXPECT_EQ(res.GetResBranch(1)->mParentUID, 100u);
  EXPECT_EQ(res.GetResItem(3)->mParentUID, 0u);
  // Rules are named after the resource's name, empty when loaded this way.
  EXPECT_EQ(res.GetResBranch(1)->mpRule->mName, String(":start"));
}

TEST_F(LegacyResourceTest, OlderSingleEnterAndExitItemsJoinTheirLists) {
  struct Case {
    const char* mWhat;
    std::vector<int32_t> mEnterList;
    std::vector<int32_t> mExpected;
  };
  const Case kCases[] = {{"empty list", {}, {7}}, {"held already", {3, 7}, {3, 7}}, {"others", {3}, {3, 7}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    DialogResource source;
    BuildIntro(source);
    DialogBranch* branch = source.GetResBranch(1).get();
    for (int32_t id : c.mEnterList) branch->mEnterItems.Add(id);
    branch->mEnterItemID = 7;
    branch->mExitItemID = 8;
    DialogResource res;
    uint32_t flags = 0;
    ASSERT_EQ(ReadResource(WriteResource(source), res, &flags), eMetaOpResult_Succeeded);
    EXPECT_TRUE(flags & MetaStream::eStreamFlag_MembersConverted);
    const Ptr<DialogBranch> read = res.GetResBranch(1);
    EXPECT_EQ(Ids(read->mEnterItems), c.mExpected);
    EXPECT_EQ(Ids(read->mExitItems), (std::vector<int32_t>{8}));
    EXPECT_EQ(read->mEnterItemID, 0);
    EXPECT_EQ(read->mExitItemID, 0);
    // Written again, both fields hold 0: nothing is converted on reading.
    DialogResource again;
    flags = 0;
    ASSERT_EQ(ReadResource(WriteResource(res), again, &flags), eMetaOpResult_Succeeded);
    EXPECT_FALSE(flags & MetaStream::eStreamFlag_MembersConverted);
  }
}

TEST_F(LegacyResourceTest, ElementsWithoutAUniqueIdMarkTheStream) {
  for (const uint32_t uid : {0u, 0xFFFFFFFFu}) {
    DialogResource source;
    Append(source.mTexts, {1});
    AddElem(source, source.mResTexts, 1, uid);
    uint32_t flags = 0;
    DialogResource res;
    ASSERT_EQ(ReadResource(WriteResource(source), res, &flags), eMetaOpResult_Succeeded);
    EXPECT_TRUE(flags & MetaStream::eStreamFlag_MembersConverted) << uid;
  }
}

TEST_F(LegacyResourceTest, LinesAreWrittenWithoutRulesAndKeepThemInMemory) {
  DialogResource source;
  BuildIntro(source);
  DialogLine* line = source.GetResLine(1).get();
  GiveRule(*line);
  GiveRule(*source.GetResItem(1));
  source.GetResBranch(1)->GetRule();  // an empty rule is never written, and goes
  const Ptr<DataStream> data = WriteResource(source);
  EXPECT_TRUE(line->HasRule());
  EXPECT_TRUE(line->mFlags.Test(DialogBase::eFlag_HasRule));
  EXPECT_FALSE(source.GetResBranch(1)->HasRule());
  EXPECT_FALSE(source.GetResBranch(1)->mFlags.Test(DialogBase::eFlag_HasRule));
  DialogResource res;
  ASSERT_EQ(ReadResource(data, res), eMetaOpResult_Succeeded);
  EXPECT_FALSE(res.GetResLine(1)->HasRule());
  EXPECT_FALSE(res.GetResLine(1)->mFlags.Test(DialogBase::eFlag_HasRule));
  ASSERT_TRUE(res.GetResItem(1)->HasRule());
  EXPECT_EQ(res.GetResItem(1)->mpRule->mName, String(":Greeting"));
}

TEST_F(LegacyResourceTest, LoadingPurgesWhatNoListReaches) {
  DialogResource source;
  BuildIntro(source);
  // Dialog 2 is in the table but not listed: it goes with its whole tree.
  DialogDialog* unlisted = AddElem(source, source.mResDialogs, 2, 101);
  Append(unlisted->mBranches, {2});
  Append(AddElem(source, source.mResBranches, 2, 201)->mItems, {4, 4});  // one item listed twice
  Append(AddElem(source, source.mResItems, 4, 303)->mExchanges, {2});
  DialogExchange* exchange = AddElem(source, source.mResExchanges, 2, 401);
  AddLine(*exchange, 3);
  AddElem(source, source.mResLines, 3, 502);
  // Items: 5 no branch holds but listed solo; 6 held by nothing.
  Append(source.mSoloItems, {5});
  AddElem(source, source.mResItems, 5, 304);
  AddElem(source, source.mResItems, 6, 305);
  AddElem(source, source.mResTexts, 9, 601);  // not in mTexts
  // Listed ids without an element are skipped when linking.
  Append(source.mDialogs, {77});
  Append(source.mSoloItems, {78});
  DialogResource res;
  ASSERT_EQ(ReadResource(WriteResource(source), res), eMetaOpResult_Succeeded);
  EXPECT_EQ(res.GetResDialog(2), nullptr);
  EXPECT_EQ(res.GetResBranch(2), nullptr);
  EXPECT_EQ(res.GetResItem(4), nullptr);
  EXPECT_EQ(res.GetResExchange(2), nullptr);
  EXPECT_EQ(res.GetResLine(3), nullptr);
  EXPECT_NE(res.GetResItem(5), nullptr);
  EXPECT_EQ(res.GetResItem(6), nullptr);
  EXPECT_EQ(res.GetResText(9), nullptr);
  EXPECT_EQ(res.mResLines.size(), 2u);
  EXPECT_EQ(Ids(res.mDialogs), (std::vector<int32_t>{1, 77}));  // a removal touches only its own id
}

// Keys out of order, and one stored twice (a file the engine never writes):
// every element goes under its key, and the later of two with one key stays.
TEST_F(LegacyResourceTest, KeysOutOfOrderOrStoredTwiceKeepTheLaterElement) {
  DialogResource source;
  Append(source.mTexts, {3, 7});
  for (int32_t key : {1, 2, 3}) AddElem(source, source.mResTexts, key, 900 + static_cast<uint32_t>(key));
  Bytes bytes = typetest::StreamBytes(WriteResource(source));
  // The last two counts (no lines, three texts), then the three keys.
  const Bytes keys = Expect().U32(0).U32(3).U32(1).U32(2).U32(3).b;
  const auto at = std::search(bytes.begin(), bytes.end(), keys.begin(), keys.end());
  ASSERT_NE(at, bytes.end());
  const Bytes patched = Expect().U32(0).U32(3).U32(7).U32(3).U32(7).b;
  std::copy(patched.begin(), patched.end(), at);
  DialogResource res;
  ASSERT_EQ(ReadResource(CreateBufferStream(Symbol("keys.dlg"), bytes.data(), bytes.size()), res),
            eMetaOpResult_Succeeded);
  ASSERT_EQ(res.mResTexts.size(), 2u);
  EXPECT_EQ(res.GetResText(3)->mUID, 902u);
  EXPECT_EQ(res.GetResText(7)->mUID, 903u);
}

TEST_F(LegacyResourceTest, TableIdsAndUniqueIdsAreApart) {
  DialogResource res;
  BuildIntro(res);
  Append(res.mTexts, {5});
  AddElem(res, res.mResTexts, 5, 900)->mName = "Sign";
  EXPECT_EQ(res.GetResText(5)->mUID, 900u);
  EXPECT_EQ(res.FindTextByUID(900), res.GetResText(5));
  EXPECT_EQ(res.GetResText(900), nullptr);
  EXPECT_EQ(res.FindTextByUID(5), nullptr);
  EXPECT_EQ(res.FindElementByUID(501).get(), res.GetResLine(2).get());
  // A number used by a dialog and a line (a malformed file) finds the dialog.
  res.GetResLine(1)->mUID = 100;
  EXPECT_EQ(res.FindElementByUID(100).get(), res.GetResDialog(1).get());
  EXPECT_EQ(res.FindElementByUID(12345), nullptr);
  EXPECT_EQ(res.GetTextAt(0), res.GetResText(5));
  EXPECT_EQ(res.GetTextAt(1), nullptr);
  EXPECT_EQ(res.GetDialogAt(-1), nullptr);
}

TEST_F(LegacyResourceTest, NameLookUpsIgnoreCaseAndTakeTheFirstListed) {
  DialogResource res;
  AddElem(res, res.mResDialogs, 1, 10)->mName = "INTRO";
  AddElem(res, res.mResDialogs, 2, 11)->mName = "intro";
  Append(res.mDialogs, {2, 1});
  EXPECT_EQ(res.FindDialogByName(String("Intro")), res.GetResDialog(2));
  EXPECT_EQ(res.FindDialogByName(String("outro")), nullptr);
  // Solo items: the hidden one of the name is passed over when asked for
  // visible items only.
  DialogItem* hidden = AddElem(res, res.mResItems, 1, 20);
  hidden->mName = "Bell";
  hidden->mDependentVisBranch = "nowhere";
  AddElem(res, res.mResItems, 2, 21)->mName = "bell";
  Append(res.mSoloItems, {1, 2});
  EXPECT_EQ(res.FindSoloItemByName(String("BELL"), false), res.GetResItem(1));
  EXPECT_EQ(res.FindSoloItemByName(String("BELL"), true), res.GetResItem(2));
  AddElem(res, res.mResTexts, 3, 30)->mName = "Sign";
  Append(res.mTexts, {3});
  EXPECT_EQ(res.FindTextByName(String("sign")), res.GetResText(3));
}

TEST_F(LegacyResourceTest, RemovingAnItemTakesEveryOccurrenceAndItsSubtree) {
  DialogResource res;
  BuildIntro(res);
  AddElem(res, res.mResItems, 2, 301);
  Append(res.mSoloItems, {1, 1, 2, 1});
  res.RemoveResItem(1);
  EXPECT_EQ(Ids(res.mSoloItems), (std::vector<int32_t>{2}));
  EXPECT_EQ(res.GetResItem(1), nullptr);
  EXPECT_TRUE(res.mResExchanges.empty());
  EXPECT_TRUE(res.mResLines.empty());
  // The branch still names the item; a look-up answers none.
  EXPECT_EQ(res.GetResBranch(1)->GetItem(0), nullptr);
  res.RemoveResItem(1);  // gone already: nothing happens
  res.RemoveResDialog(1);
  EXPECT_TRUE(res.mResBranches.empty());
  EXPECT_EQ(res.mDialogs.GetSize(), 0);
}

// Writes the 13 members of a new resource, then whatever `body` writes.
Ptr<DataStream> HandMade(const std::function<void(MetaStream&)>& body) {
  DialogResource empty;
  return dlgtest::WriteWith([&](MetaStream& s) {
    Meta::SerializeMembers(&empty, GetTypeDescription<DialogResource>(), nullptr, &s);
    body(s);
  });
}

void Counts(MetaStream& s, std::initializer_list<uint32_t> counts) {
  for (uint32_t count : counts) {
    uint32_t value = count;
    s.SerializeUInt32(&value);
  }
}

TEST_F(LegacyResourceTest, CountsBeyondTheBytesLeftAreRefused) {
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(kind);
    const Ptr<DataStream> data = HandMade([&](MetaStream& s) {
      for (int k = 0; k < 6; ++k) Counts(s, {k == kind ? 0x3FFFFFF0u : 0u});
    });
    DialogResource res;
    EXPECT_EQ(ReadResource(data, res), eMetaOpResult_Failed);
    EXPECT_TRUE(res.mResDialogs.empty() && res.mResBranches.empty() && res.mResItems.empty() &&
                res.mResExchanges.empty() && res.mResLines.empty() && res.mResTexts.empty());
  }
  // A count with the top bit set is no count at all.
  DialogResource res;
  EXPECT_EQ(ReadResource(HandMade([](MetaStream& s) { Counts(s, {0x80000001u, 0, 0, 0, 0, 0}); }), res),
            eMetaOpResult_Failed);
}

TEST_F(LegacyResourceTest, TheFirstElementThatFailsFailsTheLoad) {
  DialogDialog dialog;
  dialog.mUID = 5;
  dialog.mName = "whole";
  const Ptr<DataStream> data = HandMade([&](MetaStream& s) {
    Counts(s, {2, 0, 0, 0, 0, 0});
    Counts(s, {1, 2});
    Meta::PerformSerialize(&dialog, GetTypeDescription<DialogDialog>(), nullptr, &s);
    Counts(s, {4});  // the start of a second dialog, cut short
  });
  DialogResource res;
  EXPECT_EQ(ReadResource(data, res), eMetaOpResult_Failed);
  EXPECT_EQ(res.GetResDialog(2), nullptr);
}

TEST_F(LegacyResourceTest, AKeyReadTwiceKeepsTheLaterElement) {
  // Leak checks see the earlier element go.
  DialogDialog first, second;
  first.mName = "first";
  second.mName = "second";
  first.mUID = 1;
  second.mUID = 2;
  const Ptr<DataStream> data = HandMade([&](MetaStream& s) {
    Counts(s, {2, 0, 0, 0, 0, 0});
    Counts(s, {3, 3});
    Meta::PerformSerialize(&first, GetTypeDescription<DialogDialog>(), nullptr, &s);
    Meta::PerformSerialize(&second, GetTypeDescription<DialogDialog>(), nullptr, &s);
  });
  DialogResource res;
  EXPECT_EQ(ReadResource(data, res), eMetaOpResult_Succeeded);
  // Not listed in mDialogs, the dialog is then purged as well.
  EXPECT_TRUE(res.mResDialogs.empty());
  DialogResource listed;
  Append(listed.mDialogs, {3});
  const Ptr<DataStream> withList = dlgtest::WriteWith([&](MetaStream& s) {
    Meta::SerializeMembers(&listed, GetTypeDescription<DialogResource>(), nullptr, &s);
    Counts(s, {2, 0, 0, 0, 0, 0});
    Counts(s, {3, 3});
    Meta::PerformSerialize(&first, GetTypeDescription<DialogDialog>(), nullptr, &s);
    Meta::PerformSerialize(&second, GetTypeDescription<DialogDialog>(), nullptr, &s);
  });
  ASSERT_EQ(ReadResource(withList, res), eMetaOpResult_Succeeded);
  ASSERT_EQ(res.mResDialogs.size(), 1u);
  EXPECT_EQ(res.GetResDialog(3)->mName, String("second"));
}

TEST_F(LegacyResourceTest, TheResourceIsFoundByExtensionAndNamedOnlyByOperation22) {
  EXPECT_EQ(MetaClassDescription::FindByExtension("dlg"), GetTypeDescription<DialogResource>());
  DialogResource res;
  String name("inn.dlg");
  EXPECT_EQ(Meta::PerformOperation(&res, GetTypeDescription<DialogResource>(), nullptr, eMetaOp_SetObjectName, &name),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(res.mName, name);
  BuildIntro(res);
  GiveRule(*res.GetResItem(1));
  res.GetResItem(1)->NameRule();
  EXPECT_EQ(res.GetResItem(1)->mpRule->mName, String("inn.dlg:Greeting"));
}

}  // namespace
}  // namespace legacyrestest
