// The authoring operations of the legacy dialog elements: moving children
// one place, merging style guides down the tree (and the refresh that asks
// for it), and pointing a line at another language line.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "LegacyResTestSupport.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideRef.h"
#include "text/LanguageDatabaseTestSupport.h"
#include "text/language/LanguageDatabase.h"

namespace legacyrestest {
namespace {

using LegacyElementEditingTest = LegacyResFixture;

// Dialog 1 (uid 100) with branches 1 (uid 200) and 2 (uid 201). Branch 1
// lists items 1 2 3, enter items 4 5 and exit item 6 (uids 301..306); item 1
// plays exchanges 1 2 3 (uids 401..403); exchange 1 holds lines 1 and 2
// (uids 501, 502) with a note between them. Item 7 (uid 307) is a solo item.
// Parents are linked as after loading.
void BuildTree(DialogResource& res) {
  DialogDialog* dialog = AddElem(res, res.mResDialogs, 1, 100);
  Append(dialog->mBranches, {1, 2});
  Append(res.mDialogs, {1});
  DialogBranch* branch = AddElem(res, res.mResBranches, 1, 200);
  AddElem(res, res.mResBranches, 2, 201);
  Append(branch->mItems, {1, 2, 3});
  Append(branch->mEnterItems, {4, 5});
  Append(branch->mExitItems, {6});
  for (int32_t id = 1; id <= 7; ++id) AddElem(res, res.mResItems, id, 300 + static_cast<uint32_t>(id));
  Append(res.mSoloItems, {7});
  Append(res.GetResItem(1)->mExchanges, {1, 2, 3});
  for (int32_t id = 1; id <= 3; ++id) AddElem(res, res.mResExchanges, id, 400 + static_cast<uint32_t>(id));
  DialogExchange* exchange = res.GetResExchange(1).get();
  AddLine(*exchange, 1);
  AddNote(*exchange);
  AddLine(*exchange, 2);
  AddElem(res, res.mResLines, 1, 501);
  AddElem(res, res.mResLines, 2, 502);
  dialog->LinkChildren();
}

std::vector<int32_t> LineOrder(const DialogExchange& exchange) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < exchange.mElems.GetSize(); ++i) ids.push_back(exchange.mElems[i].mID);
  return ids;
}

TEST_F(LegacyElementEditingTest, MovingAChildChangesOnlyTheOrderOfItsOwnList) {
  constexpr bool kUp = true;
  constexpr bool kDown = false;
  struct Case {
    const char* mWhat;
    std::function<bool(DialogResource&)> mMove;
    bool mMoved;
    std::vector<int32_t> mItems, mEnterItems, mExitItems, mExchanges;
  };
  const std::vector<int32_t> items{1, 2, 3}, enter{4, 5}, exit{6}, exchanges{1, 2, 3};
  const Case kCases[] = {
      {"item up", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(2, kUp); }, true,
       {2, 1, 3}, enter, exit, exchanges},
      {"item down", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(2, kDown); }, true,
       {1, 3, 2}, enter, exit, exchanges},
      {"first item up", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(1, kUp); }, false,
       items, enter, exit, exchanges},
      {"last item down", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(3, kDown); }, false,
       items, enter, exit, exchanges},
      {"enter item up", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(5, kUp); }, true,
       items, {5, 4}, exit, exchanges},
      // The first enter item does not climb into the ordinary items.
      {"first enter item up", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(4, kUp); }, false,
       items, enter, exit, exchanges},
      {"only exit item down", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(6, kDown); }, false,
       items, enter, exit, exchanges},
      {"id no list holds", [](DialogResource& r) { return r.GetResBranch(1)->MoveChild(9, kUp); }, false,
       items, enter, exit, exchanges},
      {"item moves itself", [](DialogResource& r) { return r.GetResItem(3)->Move(kUp); }, true,
       {1, 3, 2}, enter, exit, exchanges},
      {"exchange up", [](DialogResource& r) { return r.GetResItem(1)->MoveChild(3, kUp); }, true,
       items, enter, exit, {1, 3, 2}},
      {"exchange moves itself", [](DialogResource& r) { return r.GetResExchange(1)->Move(kDown); }, true,
       items, enter, exit, {2, 1, 3}},
      {"last exchange down", [](DialogResource& r) { return r.GetResExchange(3)->Move(kDown); }, false,
       items, enter, exit, exchanges},
      // Exchanges do not reorder their lines, nor dialogs their branches.
      {"line", [](DialogResource& r) { return r.GetResLine(2)->Move(kUp); }, false, items, enter, exit, exchanges},
      {"branch", [](DialogResource& r) { return r.GetResBranch(2)->Move(kUp); }, false,
       items, enter, exit, exchanges},
      {"solo item", [](DialogResource& r) { return r.GetResItem(7)->Move(kUp); }, false,
       items, enter, exit, exchanges},
      {"parent not found", [](DialogResource& r) {
         r.GetResItem(2)->mParentUID = 999;
         return r.GetResItem(2)->Move(kUp);
       }, false, items, enter, exit, exchanges},
      // A unique id that names an element of another kind is no parent: item
      // 2 must not be looked for among item 1's exchanges (it would move
      // exchange 2).
      {"parent of the wrong kind", [](DialogResource& r) {
         r.GetResItem(2)->mParentUID = 301;
         return r.GetResItem(2)->Move(kUp);
       }, false, items, enter, exit, exchanges},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    DialogResource res;
    BuildTree(res);
    EXPECT_EQ(c.mMove(res), c.mMoved);
    const DialogBranch& branch = *res.GetResBranch(1);
    EXPECT_EQ(Ids(branch.mItems), c.mItems);
    EXPECT_EQ(Ids(branch.mEnterItems), c.mEnterItems);
    EXPECT_EQ(Ids(branch.mExitItems), c.mExitItems);
    EXPECT_EQ(Ids(res.GetResItem(1)->mExchanges), c.mExchanges);
    EXPECT_EQ(LineOrder(*res.GetResExchange(1)), (std::vector<int32_t>{1, 1, 2}));  // line, note 1, line
    EXPECT_EQ(Ids(res.GetResDialog(1)->mBranches), (std::vector<int32_t>{1, 2}));
    // The tables keep every element under its id with its unique id: only
    // the lists' order changed.
    for (int32_t id = 1; id <= 7; ++id) {
      ASSERT_NE(res.GetResItem(id), nullptr);
      EXPECT_EQ(res.GetResItem(id)->GetID(), id);
      EXPECT_EQ(res.GetResItem(id)->mUID, 300u + static_cast<uint32_t>(id));
    }
    for (int32_t id = 1; id <= 3; ++id) EXPECT_EQ(res.GetResExchange(id)->GetID(), id);
    EXPECT_EQ(res.GetResItem(3)->mParentUID, 200u);
    EXPECT_EQ(res.GetResExchange(3)->mParentUID, 301u);
    EXPECT_EQ(res.FindElementByUID(303).get(), res.GetResItem(3).get());
  }
  // An element outside any resource has no siblings to move among.
  DialogItem loose;
  loose.mParentUID = 200;
  EXPECT_FALSE(loose.Move(kUp));
}

// A reference to class `classID` of the guide named `guide`.
StyleGuideRef GuideRef(const char* guide, int32_t classID) {
  StyleGuideRef ref;
  ref.mhStyleGuide = Handle<StyleGuide>(ResourceAddress(Symbol(guide)));
  ref.mPaletteClassUID = classID;
  return ref;
}

void GiveGuides(DialogBase& element, std::initializer_list<StyleGuideRef> refs) {
  if (!element.mpStyleGuides) element.mpStyleGuides = new DCArray<StyleGuideRef>();
  element.mpStyleGuides->ClearElements();
  for (const StyleGuideRef& ref : refs) element.mpStyleGuides->Add(ref);
}

// The resolved set of an exchange as guide symbol -> class id.
std::map<uint64_t, int32_t> Resolved(const DialogExchange& exchange) {
  std::map<uint64_t, int32_t> out;
  for (const auto& [name, ref] : exchange.mResolvedStyleGuides) {
    EXPECT_EQ(name, ref.mhStyleGuide.GetObjectName().AsString());
    out[ref.mhStyleGuide.GetObjectName().GetCRC()] = ref.mPaletteClassUID;
  }
  return out;
}

TEST_F(LegacyElementEditingTest, StyleGuidesMergeDownToTheExchangesWhenAnElementRefreshes) {
  DialogResource res;
  BuildTree(res);
  // Dialog: a/1 and b/1; branch 1: b/2; item 1: a/3; exchange 1: c/4 and a
  // reference without a guide. Solo item 7 plays exchange 3 as well (two
  // items list it) and brings d/5.
  GiveGuides(*res.GetResDialog(1), {GuideRef("a.style", 1), GuideRef("b.style", 1)});
  GiveGuides(*res.GetResBranch(1), {GuideRef("b.style", 2)});
  GiveGuides(*res.GetResItem(1), {GuideRef("a.style", 3)});
  GiveGuides(*res.GetResExchange(1), {GuideRef("c.style", 4), StyleGuideRef()});
  GiveGuides(*res.GetResItem(7), {GuideRef("d.style", 5)});
  Append(res.GetResItem(7)->mExchanges, {3});
  const uint64_t a = Symbol("a.style").GetCRC(), b = Symbol("b.style").GetCRC(), c = Symbol("c.style").GetCRC(),
                 d = Symbol("d.style").GetCRC();
  const Ptr<DataStream> before = WriteResource(res);

  // The notification stops at branches, items and exchanges: nothing merges.
  for (DialogBase* element : std::initializer_list<DialogBase*>{
           res.GetResBranch(1).get(), res.GetResItem(1).get(), res.GetResExchange(1).get()}) {
    element->Refresh();
  }
  for (int32_t id = 1; id <= 3; ++id) EXPECT_TRUE(res.GetResExchange(id)->mResolvedStyleGuides.empty()) << id;

  // A line's refresh has the resource merge every tree; an element's own
  // guide replaces an inherited one of the same guide.
  res.GetResLine(1)->Refresh();
  EXPECT_EQ(Resolved(*res.GetResExchange(1)), (std::map<uint64_t, int32_t>{{a, 3}, {b, 2}, {c, 4}}));
  EXPECT_EQ(Resolved(*res.GetResExchange(2)), (std::map<uint64_t, int32_t>{{a, 3}, {b, 2}}));
  // The solo item's tree starts from nothing, after the dialog's.
  EXPECT_EQ(Resolved(*res.GetResExchange(3)), (std::map<uint64_t, int32_t>{{d, 5}}));

  // Merging again starts afresh: a guide the item no longer has goes back to
  // the dialog's, and the exchange keeps nothing of the last merge.
  GiveGuides(*res.GetResItem(1), {});
  delete res.GetResExchange(1)->mpStyleGuides;
  res.GetResExchange(1)->mpStyleGuides = nullptr;
  res.GetResDialog(1)->Refresh();
  EXPECT_EQ(Resolved(*res.GetResExchange(1)), (std::map<uint64_t, int32_t>{{a, 1}, {b, 2}}));

  // The merged set is not part of the stored form: the file is the same
  // with or without it, and reads back with it empty.
  GiveGuides(*res.GetResItem(1), {GuideRef("a.style", 3)});
  GiveGuides(*res.GetResExchange(1), {GuideRef("c.style", 4), StyleGuideRef()});
  res.ResolveStyleGuides();
  ASSERT_FALSE(res.GetResExchange(1)->mResolvedStyleGuides.empty());
  const Ptr<DataStream> after = WriteResource(res);
  EXPECT_EQ(MainOf(after), MainOf(before));
  DialogResource read;
  ASSERT_EQ(ReadResource(after, read), eMetaOpResult_Succeeded);
  ASSERT_NE(read.GetResExchange(1), nullptr);
  EXPECT_TRUE(read.GetResExchange(1)->mResolvedStyleGuides.empty());
}

using LegacyLineRemapTest = langdbtest::LanguageDatabaseFixture;

TEST_F(LegacyLineRemapTest, ALineRemappedToAnotherLanguageLineReadsThatLine) {
  PutDatabase("remap.langdb", {langdbtest::Line(11, "SAM", "Old words"), langdbtest::Line(12, "MAX", "New words")});
  LanguageDatabase::SetGameLangDB(String("remap.langdb"));
  DialogResource res;
  DialogLine* line = AddElem(res, res.mResLines, 1, 501);
  line->mLangResProxy.mLangID = 11;
  ASSERT_EQ(std::string(line->mLangResProxy.GetText(true).c_str()), "Old words");

  line->RemapLangResID(12);
  EXPECT_EQ(line->mLangResProxy.mLangID, 12);
  // Read without a refresh: the cache already holds the new line.
  EXPECT_EQ(std::string(line->mLangResProxy.GetText(false).c_str()), "New words");
  EXPECT_EQ(std::string(line->mLangResProxy.GetPrefix(false).c_str()), "MAX");
  DCArray<int32_t> ids;
  line->CollectLangResIDs(ids);
  ASSERT_EQ(ids.GetSize(), 1);
  EXPECT_EQ(ids[0], 12);
  // An id the database lacks leaves nothing of the old line's text.
  line->RemapLangResID(99);
  EXPECT_EQ(line->mLangResProxy.mLangID, 99);
  EXPECT_EQ(std::string(line->mLangResProxy.GetText(false).c_str()), "");

  // A local proxy names no line any more: there is nothing to replace.
  line->RemapLangResID(11);
  line->mLangResProxy.MakeLocal();
  ASSERT_TRUE(line->mLangResProxy.IsLocal());
  line->RemapLangResID(12);
  EXPECT_EQ(line->mLangResProxy.mLangID, -1);
  EXPECT_EQ(std::string(line->mLangResProxy.GetText(false).c_str()), "Old words");
}

}  // namespace
}  // namespace legacyrestest
