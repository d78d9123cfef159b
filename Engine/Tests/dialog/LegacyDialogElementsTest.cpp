// The legacy dialog elements: type numbers, default property sets, names,
// children, visibility and the line copy.
#include <gtest/gtest.h>

#include <vector>

#include "LegacyResTestSupport.h"

namespace legacyrestest {
namespace {

using LegacyElementsTest = LegacyResFixture;

// An item that notes the order in which the resource removes items.
std::vector<int32_t> gRemovedItems;

class RecordingItem : public DialogItem {
 public:
  // mID is the key under which the test files the item in the resource. It is separate from the
  // element's mUID.
  explicit RecordingItem(int32_t id) : mID(id) {}
  void RemoveChildren() override {
    // The id is noted before the base class does its work, so the list shows the order in which
    // removals begin.
    gRemovedItems.push_back(mID);
    DialogItem::RemoveChildren();
  }
  int32_t mID;
};

TEST_F(LegacyElementsTest, EveryKindCarriesItsTypeNumberAndDefaultPropertySet) {
  struct Row {
    const char* mKind;
    std::unique_ptr<DialogBase> mElement;
    int32_t mType;
    const char* mDefaults;  // null: none
  };
  Row rows[] = {
      {"line", std::make_unique<DialogLine>(), 0, "Default_Dialog_Line.prop"},
      {"exchange", std::make_unique<DialogExchange>(), 1, "Default_Dialog_Exchange.prop"},
      {"item", std::make_unique<DialogItem>(), 2, "Default_Dialog_Item.prop"},
      {"branch", std::make_unique<DialogBranch>(), 3, "Default_Dialog_Branch.prop"},
      {"dialog", std::make_unique<DialogDialog>(), 4, "Default_Dialog_Dialog.prop"},
      {"text", std::make_unique<DialogText>(), 5, nullptr},
  };
  // Nothing is loaded or made while the cache knows no set of the name.
  for (Row& row : rows) EXPECT_FALSE(row.mElement->GetDefaultProps().HasObjectName()) << row.mKind;
  Handle<PropertySet> textSet;
  // A text has no default set even when one with a matching name exists. Making that set first
  // keeps the null result from being a mere failed lookup.
  MakeNamed("Default_Dialog_Text.prop", &textSet);
  for (Row& row : rows) {
    SCOPED_TRACE(row.mKind);
    EXPECT_EQ(row.mElement->mDialogElemType, row.mType);
    if (!row.mDefaults) {
      EXPECT_FALSE(row.mElement->GetDefaultProps().HasObjectName());
      continue;
    }
    Handle<PropertySet> defaults;
    // The set is registered only now, after the loop above found nothing. GetDefaultProps must
    // therefore look the name up again and not keep its earlier empty answer.
    MakeNamed(row.mDefaults, &defaults);
    EXPECT_EQ(row.mElement->GetDefaultProps(), defaults);
  }
}

TEST_F(LegacyElementsTest, ItemNamesFallBackToDisplayTextOnlyWhenGenerated) {
  struct Case {
    const char* mName;
    const char* mDisplay;
    const char* mExchangeDisplay;
    const char* mLine;  // the first exchange's first line; null: no exchange
    const char* mExpected;
  };
  // A name counts as generated when "item", in any case and at any place, is followed by a number
  // other than 0; an empty name is treated the same way. The replacement is the item's display
  // text, then the exchange's, then the first line's, and at last an empty string.
  const Case kCases[] = {
      {"item 3", "Hello", "", "", "Hello"},
      {"Greeting", "Hello", "", "", "Greeting"},
      {"ITEM 3", "Hello", "", "", "Hello"},
      {"Chat Item 9 b", "Hello", "", "", "Hello"},
      {"item 0", "Hello", "", "", "item 0"},
      {"item x", "Hello", "", "", "item x"},
      {"", "Hello", "", "", "Hello"},
      {"item 3", "", "Ask away", "Line text", "Ask away"},
      {"item 3", "", "", "Line text", "Line text"},
      {"item 3", "", "", nullptr, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.mName) + "/" + c.mDisplay);
    DialogResource res;
    DialogItem* item = AddElem(res, res.mResItems, 1, 10);
    item->mName = c.mName;
    item->mDispTextProxy.mCached.mText = c.mDisplay;
    // A null mLine makes no exchange at all, while an empty one makes an exchange whose texts are
    // empty. The last case needs the former to show that an item without exchanges gives an empty
    // name.
    if (c.mLine) {
      Append(item->mExchanges, {1});
      DialogExchange* exchange = AddElem(res, res.mResExchanges, 1, 20);
      exchange->mDispTextProxy.mCached.mText = c.mExchangeDisplay;
      // The note comes first so that the first line is not the first element, and the fallback has
      // to pass over it.
      AddNote(*exchange);
      AddLine(*exchange, 1);
      AddElem(res, res.mResLines, 1, 30)->mLangResProxy.mCached.mText = c.mLine;
    }
    EXPECT_EQ(std::string(item->GetName(true).c_str()), c.mExpected);
  }
}

TEST_F(LegacyElementsTest, ExchangesCountOnlyLineElementsAndNameThemselvesAfterTheirText) {
  DialogResource res;
  DialogExchange* exchange = AddElem(res, res.mResExchanges, 1, 10);
  EXPECT_EQ(std::string(exchange->GetName(false).c_str()), "");
  AddNote(*exchange);
  // The exchange stores only the id 7. The line itself is added to the resource further down, and
  // GetLine finds it there by that id.
  AddLine(*exchange, 7);  // A
  AddNote(*exchange);
  AddLine(*exchange, 8);  // B
  DialogLine* a = AddElem(res, res.mResLines, 7, 70);
  DialogLine* b = AddElem(res, res.mResLines, 8, 80);
  a->mLangResProxy.mCached.mText = "first";
  EXPECT_EQ(exchange->GetNumLines(), 2);
  EXPECT_EQ(exchange->GetLine(0).get(), a);
  EXPECT_EQ(exchange->GetLine(1).get(), b);
  EXPECT_EQ(exchange->GetLine(2), nullptr);
  EXPECT_EQ(exchange->GetLine(-1), nullptr);
  EXPECT_TRUE(exchange->HasLineID(8));
  EXPECT_FALSE(exchange->HasLineID(1));  // a note id is no line
  DCArray<int32_t> notes;
  notes.Add(99);
  exchange->CollectElemIDs(DialogExchange::ExchangeElem::eNote, notes);
  // The list went in holding 99 and comes out with the two notes only. Appending would give 3, so
  // the call empties the list before filling it.
  EXPECT_EQ(notes.GetNumElements(), 2);
  EXPECT_EQ(std::string(exchange->GetName(false).c_str()), "first");
  // The exchange's own display text now wins over the text of its first line, which named it a
  // moment ago.
  exchange->mDispTextProxy.mCached.mText = "shown";
  EXPECT_EQ(std::string(exchange->GetName(false).c_str()), "shown");
  // A line's name is always empty, whatever its text; a text's is its name.
  EXPECT_EQ(std::string(a->GetName(true).c_str()), "");
  DialogText text;
  text.mName = "Sign";
  EXPECT_EQ(std::string(text.GetName(true).c_str()), "Sign");

  // Removing its children takes both lines from the resource and drops every
  // element and note.
  exchange->RemoveChildren();
  // The lines are gone from the resource as well as from the exchange, so the plain pointers a and
  // b must not be used from here on.
  EXPECT_TRUE(res.mResLines.empty());
  EXPECT_EQ(exchange->mElems.GetSize(), 0);
  EXPECT_TRUE(exchange->mNotes.mNotes.empty());
}

TEST_F(LegacyElementsTest, BranchesRemoveTheirItemsListByListLastFirst) {
  DialogResource res;
  DialogBranch* branch = AddElem(res, res.mResBranches, 1, 10);
  for (int32_t id = 1; id <= 4; ++id) {
    // The items are made by hand because they must be of the recording class. The link to the
    // resource is therefore set here too, before the item is filed under its id.
    auto* item = new RecordingItem(id);
    item->mpResource = &res;
    res.mResItems[id] = item;
  }
  Append(branch->mItems, {1, 2});
  Append(branch->mEnterItems, {3});
  Append(branch->mExitItems, {4});
  gRemovedItems.clear();
  branch->RemoveChildren();
  // The plain items go first, from last to first (2, 1), followed by the enter item 3 and the exit
  // item 4. A change to the order of the lists or to the direction within one shows up here.
  EXPECT_EQ(gRemovedItems, (std::vector<int32_t>{2, 1, 3, 4}));
  EXPECT_TRUE(res.mResItems.empty());
  EXPECT_EQ(branch->mItems.GetSize() + branch->mEnterItems.GetSize() + branch->mExitItems.GetSize(), 0);
}

TEST_F(LegacyElementsTest, TheStartBranchIsTheFirstNamedStartInAnyCase) {
  DialogResource res;
  DialogDialog* dialog = AddElem(res, res.mResDialogs, 1, 10);
  const char* names[] = {"begin", "START", "Start", "intro"};
  for (int32_t i = 0; i < 4; ++i) {
    AddElem(res, res.mResBranches, i + 1, 20 + i)->mName = names[i];
  }
  // Branch 3 stands before branch 2 in the dialog's list, and both are called start. The answer 3
  // shows that the list's order decides, not the id, and that the unknown 9 is passed over without
  // ending the search.
  Append(dialog->mBranches, {1, 9, 3, 2, 4});  // 9 names no branch
  EXPECT_EQ(dialog->FindStartBranch(), res.GetResBranch(3));
  // The argument is a position and not an id: position 1 holds 9, for which the resource has no
  // branch.
  EXPECT_EQ(dialog->GetBranch(1), nullptr);
  // The list holds plain integers, so setting its size to 0 is enough to empty it before the next
  // ids are appended.
  dialog->mBranches.mSize = 0;
  Append(dialog->mBranches, {1, 4});
  EXPECT_EQ(dialog->FindStartBranch(), nullptr);
}

TEST_F(LegacyElementsTest, BackgroundChoresAreInheritedOneLevelOnly) {
  DialogResource res;
  BuildIntro(res);
  DialogLine* line = res.GetResLine(1).get();
  DialogExchange* exchange = res.GetResExchange(1).get();
  DialogItem* item = res.GetResItem(1).get();
  // Linking writes each child's mParentUID, and an element reaches its parent's chore through that
  // number. The two checks below make sure of the links before inheritance is tested.
  res.GetResDialog(1)->LinkChildren();
  ASSERT_EQ(line->mParentUID, 400u);
  ASSERT_EQ(exchange->mParentUID, 300u);
  const Handle<Chore> chore(ResourceAddress(Symbol("loop.chore")));
  item->mhBackgroundChore = chore;
  // The argument says whether the parent may be asked. With false, only the exchange's own chore
  // counts, and it has none.
  EXPECT_EQ(exchange->GetBackgroundChore(true), chore);
  EXPECT_FALSE(exchange->GetBackgroundChore(false).HasObjectName());
  // The line asks its exchange for that exchange's own chore only, so the one on the item two
  // levels up stays out of reach.
  EXPECT_FALSE(line->GetBackgroundChore(true).HasObjectName());  // the grandparent's is not taken
  line->mhBackgroundChore = Handle<Chore>(ResourceAddress(Symbol("own.chore")));
  // The line's own chore comes first, even when asking the parent is allowed.
  EXPECT_EQ(line->GetBackgroundChore(true), line->mhBackgroundChore);
}

TEST_F(LegacyElementsTest, DependentBranchVisibility) {
  // Branch 1 "tavern" has items 1 and 2; item 3 (a solo item) depends on it.
  DialogResource res;
  DialogBranch* tavern = AddElem(res, res.mResBranches, 1, 10);
  tavern->mName = "Tavern";
  Append(tavern->mItems, {1, 2});
  DialogItem* first = AddElem(res, res.mResItems, 1, 20);
  DialogItem* second = AddElem(res, res.mResItems, 2, 21);
  DialogItem* dependent = AddElem(res, res.mResItems, 3, 22);
  EXPECT_TRUE(dependent->IsDependentVisBranchOpen());  // depends on nothing
  dependent->mDependentVisBranch = "TAVERN";
  // The branch is found although its name is written "Tavern", so case does not matter. It counts
  // as open because its items are visible and not in fallback mode.
  EXPECT_TRUE(dependent->IsDependentVisBranchOpen());
  EXPECT_TRUE(dependent->IsVisible());
  // Hidden items (they depend on a branch that does not exist) and items in
  // fallback mode do not open it.
  first->mDependentVisBranch = "nowhere";
  // The second item depends on nothing and would open the branch by itself, so only fallback mode
  // keeps it from counting.
  second->mbFallbackModeOn = true;
  EXPECT_FALSE(dependent->IsDependentVisBranchOpen());
  EXPECT_FALSE(dependent->IsVisible());
  // An item whose branch depends on itself, or two branches on each other,
  // ends the question with "not open" instead of asking for ever.
  second->mbFallbackModeOn = false;
  // This item now sits in the branch it depends on. Asking whether it is visible leads to the
  // branch, and from there back to the item.
  second->mDependentVisBranch = "tavern";
  first->mDependentVisBranch = "other";
  DialogBranch* other = AddElem(res, res.mResBranches, 2, 11);
  other->mName = "other";
  Append(other->mItems, {4});
  // This closes the longer circle: item 1 needs "other", "other" needs its item 4, and item 4
  // needs "tavern", which holds item 1.
  AddElem(res, res.mResItems, 4, 23)->mDependentVisBranch = "tavern";
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(first->IsVisible());
  // The third item is in no circle itself, but the branch it waits for can only be opened by items
  // 1 and 2, which both are.
  EXPECT_FALSE(dependent->IsVisible());
}

TEST_F(LegacyElementsTest, ItemsAndExchangesHonourTheirRules) {
  DialogResource res;
  DialogItem* item = AddElem(res, res.mResItems, 1, 10);
  Append(item->mExchanges, {1});
  DialogExchange* exchange = AddElem(res, res.mResExchanges, 1, 20);
  EXPECT_TRUE(exchange->IsVisible());
  EXPECT_TRUE(item->IsVisible());
  // An item whose every exchange is hidden has nothing to play.
  exchange->mDependentVisBranch = "x";  // exchanges ignore it
  EXPECT_TRUE(item->IsVisible());
  // GetRule is used on an exchange that had no rule so far. Until then the missing rule counted as
  // passed, which is why both elements were visible above.
  Rule* rule = exchange->GetRule();
  rule->mRuntimePropName = "rule_state.prop";
  Handle<PropertySet> state;
  PropertySet& set = MakeNamed("rule_state.prop", &state);
  Put(set, Rule::kInactiveKey, true);  // an inactive rule's test fails
  // The state set is tied to the rule by hand, under the same name as mRuntimePropName, so that
  // the rule's test reads the inactive key put there.
  rule->mhRuntimeProps = state;
  EXPECT_FALSE(exchange->IsVisible());
  // The item has no rule of its own. It is hidden because its only exchange is, so visibility also
  // travels upwards from the children.
  EXPECT_FALSE(item->IsVisible());
}

TEST_F(LegacyElementsTest, ACopiedLineKeepsWhatTheCopyRuleSaysAndNoUniqueId) {
  DialogResource res;
  DialogLine* source = AddElem(res, res.mResLines, 1, 900);
  GiveRule(*source);
  source->mhBackgroundChore = Handle<Chore>(ResourceAddress(Symbol("bg.chore")));
  source->mDependentVisBranch = "branch";
  source->mDescriptiveName = "described";
  source->mTaskID = 5;
  source->mLangResProxy.mLangID = 31;
  // The copy takes the resource, the rule, the chore and the branch name. The unique id, the
  // descriptive name and the task id start afresh, so the 900 of the source does not appear twice.
  DialogLine copy(*source);
  EXPECT_EQ(copy.mpResource, &res);
  EXPECT_EQ(copy.mDialogElemType, DialogBase::eDialogLine);
  ASSERT_TRUE(copy.HasRule());
  // The rule is a copy of its own. The flag checked below has to come along with it, or the new
  // line would hold a rule that it does not announce.
  EXPECT_NE(copy.mpRule, source->mpRule);
  EXPECT_FALSE(copy.mpRule->IsEmpty());
  EXPECT_TRUE(copy.mFlags.Test(DialogBase::eFlag_HasRule));
  EXPECT_EQ(copy.mhBackgroundChore, source->mhBackgroundChore);
  EXPECT_EQ(copy.mDependentVisBranch, source->mDependentVisBranch);
  EXPECT_EQ(copy.mUID, 0u);
  EXPECT_TRUE(copy.mDescriptiveName.empty());
  EXPECT_EQ(copy.mTaskID, 0u);
  // The copy entry of the description makes the same copy.
  MetaClassDescription* d = GetTypeDescription<DialogLine>();
  // The bytes are raw storage with the size and alignment of a line, since the description's copy
  // entry builds the object in place and allocates no line.
  alignas(DialogLine) unsigned char place[sizeof(DialogLine)];
  d->CopyConstruct(place, source);
  auto* made = reinterpret_cast<DialogLine*>(place);
  EXPECT_EQ(made->mUID, 0u);
  EXPECT_TRUE(made->HasRule());
  // The object was built inside a local array, so nothing destroys it by itself. Destroy ends it
  // without freeing the array; without this call the copied rule would not be released.
  d->Destroy(made);
}

TEST_F(LegacyElementsTest, DescriptionsListTheStoredMembersInFileOrder) {
  using typetest::MemberNames;
  // The lists are compared in order, because this is the order of the members in the file. Moving
  // a member in a description changes the stored form, even when the names stay the same.
  EXPECT_EQ(MemberNames(GetTypeDescription<DialogBase>()),
            (std::vector<std::string>{"mDialogElemType", "mUID", "mhBackgroundChore", "mbHasStyleGuides",
                                      "mDependentVisBranch", "mDescriptiveName", "mFlags", "mTaskID"}));
  EXPECT_EQ(MemberNames(GetTypeDescription<DialogBranch>()),
            (std::vector<std::string>{"Baseclass_DialogBase", "mName", "mItems", "mEnterItemID", "mExitItemID",
                                      "mEnterItems", "mExitItems", "mEnterScript", "mExitScript",
                                      "mPersistBGChore"}));
  EXPECT_EQ(MemberNames(GetTypeDescription<DialogItem>()),
            (std::vector<std::string>{"Baseclass_DialogBase", "mExchanges", "mName", "mDispTextProxy",
                                      "mPlaybackMode", "mEnterScript", "mExitScript", "mExitTrigger", "mBranchLink",
                                      "mbSpoken", "mbFallbackModeOn", "mFallbackInput",
                                      "mbResetCurExchangeOnBranchReEntry", "mbAllowAutoActing", "mbCutscene",
                                      "mhTexture", "mUserData"}));
  EXPECT_EQ(MemberNames(GetTypeDescription<DialogExchange>()),
            (std::vector<std::string>{"Baseclass_DialogBase", "mElems", "mBranchLink", "mEnterScript", "mExitScript",
                                      "mDispTextProxy", "mExitTrigger", "mhChore", "mhTexture", "mNotes"}));
  // Objects are made by reflection only for dialogs and lines; every kind
  // answers its most derived description through its base part.
  EXPECT_NE(GetTypeDescription<DialogDialog>()->mpObjectOperations->mpNew, nullptr);
  EXPECT_EQ(GetTypeDescription<DialogBranch>()->mpObjectOperations->mpNew, nullptr);
  EXPECT_EQ(GetTypeDescription<DialogBase>()->mpObjectOperations->mpNew, nullptr);
  EXPECT_EQ(GetTypeDescription<DialogResource>()->mpObjectOperations->mpCopyConstruct, nullptr);
  DialogBranch branch;
  // The address is turned into a DialogBase pointer before it loses its type, because it has to
  // match the description passed with it. With more than one base, the two addresses could differ.
  void* object = static_cast<DialogBase*>(&branch);
  MetaClassDescription* type = GetTypeDescription<DialogBase>();
  // Both arguments are read and written. They go in as the base part and the base's description
  // and come out as the whole branch and its own description.
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(type, GetTypeDescription<DialogBranch>());
  EXPECT_EQ(object, &branch);
}

}  // namespace
}  // namespace legacyrestest
