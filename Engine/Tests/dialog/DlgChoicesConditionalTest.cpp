// The Choices and Conditional nodes and their child kinds: class records and
// registration, descriptions, defaults, the child-set map and GetChildSets
// orders, stored forms, deep copies and run-time instances.
#include <gtest/gtest.h>

#include <vector>

#include "DlgCompositeTestSupport.h"
#include "dialog/dlg/DlgChildSetChoice.h"
#include "dialog/dlg/DlgChildSetChoicesChildPost.h"
#include "dialog/dlg/DlgChildSetChoicesChildPre.h"
#include "dialog/dlg/DlgChildSetConditionalCase.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgChoiceInstance.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgConditionalCase.h"
#include "dialog/dlg/DlgConditionalCaseInstance.h"
#include "dialog/dlg/DlgNodeChoices.h"
#include "dialog/dlg/DlgNodeConditional.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgNodeInstanceConditional.h"

namespace {

using namespace dlgcomptest;

// Checks the Choices and Conditional nodes with their four child kinds, from class records through
// storage and copying to run-time instances. FillChoices and FillConditional build the sample
// nodes that the order, round-trip and copy tests share; their seeds reappear as child ids, and a
// child's chain start is its seed plus 1000. Class records and prototypes are static and outlive a
// single test, whereas nodes and children are made afresh. A node holds its sets as members and
// also lists them in a map by name, so several tests check that both lead to the same objects.
class DlgChoicesConditionalTest : public CompositeFixture {};

// Flattens ids to plain numbers so that a whole sequence, order included, can be compared with a
// literal list.
std::vector<uint64_t> IdValues(const DCArray<DlgObjID>& ids) {
  std::vector<uint64_t> out;
  for (const DlgObjID& id : ids) out.push_back(id.mID.GetCRC());
  return out;
}

// Two choices (the first with two conditions), one pre-choice, one
// post-choice, every stored member set.
void FillChoices(DlgNodeChoices& node) {
  // The common node part is filled first; among other things it sets the mNext link whose id 9
  // ends the list of following ids.
  FillNode(node);
  auto* first = new DlgChoice;
  FillChild(*first, 11, "accept");
  // Two conditions with different ids and times let a reader tell the second from the first: 111
  // with 2.5 seconds, 112 with 4.
  AddTimeCondition(*first, 111, 2.5f);
  AddTimeCondition(*first, 112, 4.0f);
  auto* second = new DlgChoice;
  FillChild(*second, 12, "refuse");
  // Converting to DlgChild moves the pointer, since that part does not lie at the start of a
  // DlgChoice; the set holds the adjusted address and owns the object from here on.
  node.mChoices.mChildren.Add(Ptr<DlgChild>(first));
  node.mChoices.mChildren.Add(Ptr<DlgChild>(second));
  auto* pre = new DlgChoicesChildPre;
  FillChild(*pre, 21, "before");
  node.mPreChoice.mChildren.Add(Ptr<DlgChild>(pre));
  auto* post = new DlgChoicesChildPost;
  FillChild(*post, 31, "after");
  node.mPostChoice.mChildren.Add(Ptr<DlgChild>(post));
}

void FillConditional(DlgNodeConditional& node) {
  FillNode(node);
  // Seed 41 becomes the case "if" and 42 the case "else", in that order, which the round trip
  // later recomputes as 41 + i.
  for (uint64_t seed : {41, 42}) {
    auto* c = new DlgConditionalCase;
    FillChild(*c, seed, seed == 41 ? "if" : "else");
    node.mCases.mChildren.Add(Ptr<DlgChild>(c));
  }
}

TEST_F(DlgChoicesConditionalTest, NodeKindsAnswerTheirClassAndMakeInitialisedNodes) {
  struct Row {
    int32_t mClassID;
    uint32_t mFlags;
    // Only the Choices row can show that Initialize ran: its chain type goes from the
    // constructor's 1 to 2, while Conditional has 1 before and after.
    int32_t mChainType;  // after the factory's Initialize
    void (*mGetFactory)(Ptr<DlgNodeFactory>&);
    DlgNode* mpPrototype;
  };
  const Row rows[] = {
      {1, 0x61, 2, &DlgNodeChoices::GetFactory, &DlgNodeChoices::GetPrototype()},
      {2, 0x62, 1, &DlgNodeConditional::GetFactory, &DlgNodeConditional::GetPrototype()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mClassID);
    Ptr<DlgNodeFactory> factory;
    row.mGetFactory(factory);
    ASSERT_TRUE(factory);
    Ptr<DlgNode> node;
    factory->CreateNode(node);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetClassID(), row.mClassID);
    EXPECT_EQ(node->GetClassFlags().mFlags, row.mFlags);
    EXPECT_EQ(node->mChainContextTypeID, row.mChainType);
    // Both links must ask for the node's own chain type, so all three values change together.
    EXPECT_EQ(node->mPrev.mRequiredCCType, row.mChainType);
    EXPECT_EQ(node->mNext.mRequiredCCType, row.mChainType);
    EXPECT_EQ(row.mpPrototype->mChainContextTypeID, 1) << "the prototype is not initialised";
    EXPECT_EQ(node->GetClassName(), row.mpPrototype->GetClassName());
    // The Ptr does not delete what it points to, so the made node is released by hand.
    delete node.get();
  }
}

TEST_F(DlgChoicesConditionalTest, RegisteringFillsTheRecords) {
  // The order of these calls is what the tables below expect: records are found by index in the
  // order they were registered. Nodes and children go to separate registries.
  DlgNodeChoices::RegisterClass();
  DlgNodeConditional::RegisterClass();
  DlgChoice::RegisterClass();
  DlgChoicesChildPre::RegisterClass();
  DlgChoicesChildPost::RegisterClass();
  DlgConditionalCase::RegisterClass();

  struct NodeRow {
    DlgNodeClassInfo* mpRecord;
    const char* mpName;
    int32_t mClassID;
    uint32_t mFlags;
    DlgNode* mpPrototype;
    void (*mGetFactory)(Ptr<DlgNodeFactory>&);
  };
  const NodeRow nodes[] = {
      {&DlgNodeChoices::sClassInfo, "Choices", 1, 0x61, &DlgNodeChoices::GetPrototype(), &DlgNodeChoices::GetFactory},
      {&DlgNodeConditional::sClassInfo, "Conditional", 2, 0x62, &DlgNodeConditional::GetPrototype(),
       &DlgNodeConditional::GetFactory},
  };
  // An exact count, so it holds only if no node kind was registered before this test ran.
  ASSERT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const NodeRow& row = nodes[i];
    SCOPED_TRACE(row.mpName);
    EXPECT_EQ(DlgNodeClassInfo::GetRegistry()[i].get(), row.mpRecord) << "registration order";
    EXPECT_EQ(row.mpRecord->mName, Symbol(row.mpName));
    EXPECT_EQ(row.mpRecord->mClassID, row.mClassID);
    EXPECT_EQ(row.mpRecord->mClassFlags.mFlags, row.mFlags);
    EXPECT_EQ(row.mpRecord->mpPrototype, row.mpPrototype);
    Ptr<DlgNodeFactory> factory;
    row.mGetFactory(factory);
    // Asking for the factory again must give the very object kept in the record, not a new one.
    EXPECT_EQ(row.mpRecord->mpFactory, factory.get());
    EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol(row.mpName)).get(), row.mpRecord);
  }

  struct ChildRow {
    DlgChild* mpPrototype;
    const char* mpName;
    int32_t mClassID;
    int32_t mParentClassID;
    const char* mpKeyword;
  };
  // The fourth column ties a child kind to its node's class id: the three choice kinds belong to
  // 1, Choices, and the case to 2, Conditional. Names and keywords differ in spelling,
  // "Pre-Choice" against "Pre Choice:".
  const ChildRow children[] = {
      {&DlgChoice::GetPrototype(), "Choice", 100, 1, "Choice:"},
      {&DlgChoicesChildPre::GetPrototype(), "Pre-Choice", 101, 1, "Pre Choice:"},
      {&DlgChoicesChildPost::GetPrototype(), "Post-Choice", 102, 1, "Post Choice:"},
      {&DlgConditionalCase::GetPrototype(), "Case", 104, 2, "Case:"},
  };
  ASSERT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const ChildRow& row = children[i];
    SCOPED_TRACE(row.mpName);
    // Despite its name, GetClassName hands out the class record; the name itself is a member of
    // it.
    Ptr<DlgChildClassInfo> record = row.mpPrototype->GetClassName();
    EXPECT_EQ(DlgChildClassInfo::GetRegistry()[i], record);
    EXPECT_EQ(record->mpPrototype, row.mpPrototype);
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(row.mpPrototype->GetClassID(), row.mClassID);
    EXPECT_EQ(record->mParentClassID, row.mParentClassID);
    EXPECT_STREQ(row.mpPrototype->GetTextKeyword().c_str(), row.mpKeyword);
  }
  // The choice's child part does not start the object: its condition set does.
  DlgChoice& choice = DlgChoice::GetPrototype();
  // As void pointers the two addresses are compared raw and differ. The next check converts the
  // choice to DlgChild first, which applies the offset, and then they agree.
  EXPECT_NE(static_cast<void*>(DlgChoice::sClassInfo.mpPrototype), static_cast<void*>(&choice));
  EXPECT_EQ(DlgChoice::sClassInfo.mpPrototype, static_cast<DlgChild*>(&choice));
}

TEST_F(DlgChoicesConditionalTest, DescriptionsListTheStoredMembersInOrder) {
  using typetest::ExpectDescriptionRow;
  // This is the stored order: choices, pre, post. It differs both from GetChildSets, which puts
  // pre first, and from the walk over the map, which starts with post, so none of the three can
  // stand in for another.
  ExpectDescriptionRow({GetTypeDescription<DlgNodeChoices>(),
                        "DlgNodeChoices",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"},
                         {"mChoices", 0x20, "DlgChildSetChoice"},
                         {"mPreChoice", 0x20, "DlgChildSetChoicesChildPre"},
                         {"mPostChoice", 0x20, "DlgChildSetChoicesChildPost"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeConditional>(),
                        "DlgNodeConditional",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mCases", 0x20, "DlgChildSetConditionalCase"}},
                        {}});
  // The child part is described, and so stored, before the conditions, although the condition set
  // comes first in memory. Description order and object layout are independent here.
  ExpectDescriptionRow({GetTypeDescription<DlgChoice>(),
                        "DlgChoice",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgChild", 0x10, "DlgChild"}, {"Baseclass_DlgConditionSet", 0x10, "DlgConditionSet"}},
                        {}});
  for (MetaClassDescription* child : {GetTypeDescription<DlgChoicesChildPre>(), GetTypeDescription<DlgChoicesChildPost>(),
                                      GetTypeDescription<DlgConditionalCase>()}) {
    // The expected name is taken from the description itself, so these rows pin the flags and the
    // single base member.
    ExpectDescriptionRow({child, child->GetTypeName().c_str(), nullptr, eMetaClassFlag_Mark8,
                          {{"Baseclass_DlgChild", 0x10, "DlgChild"}}, {}});
  }

  struct SetRow {
    DlgChildSet* mpSet;
    const char* mpName;
    MetaClassDescription* mpChildType;
  };
  // Real sets are needed because both type questions are virtual calls on an object.
  DlgChildSetChoice choices;
  DlgChildSetChoicesChildPre pre;
  DlgChildSetChoicesChildPost post;
  DlgChildSetConditionalCase cases;
  const SetRow sets[] = {{&choices, "DlgChildSetChoice", GetTypeDescription<DlgChoice>()},
                         {&pre, "DlgChildSetChoicesChildPre", GetTypeDescription<DlgChoicesChildPre>()},
                         {&post, "DlgChildSetChoicesChildPost", GetTypeDescription<DlgChoicesChildPost>()},
                         {&cases, "DlgChildSetConditionalCase", GetTypeDescription<DlgConditionalCase>()}};
  for (const SetRow& row : sets) {
    ExpectDescriptionRow({row.mpSet->GetTypeDescription(), row.mpName, nullptr, 0,
                          {{"Baseclass_DlgChildSet", 0x10, "DlgChildSet"}}, {}});
    // Each set names the one child kind it is meant for, although its array can hold any DlgChild.
    EXPECT_EQ(row.mpSet->GetChildTypeDescription(), row.mpChildType) << row.mpName;
  }
}

// Code holding any base part reaches the whole object and its description.
TEST_F(DlgChoicesConditionalTest, CastsReachTheConcreteObject) {
  DlgChoice choice;
  // Two base pointers into one object, at different addresses; the virtual calls must lead from
  // either back to the same whole choice.
  DlgChild* child = &choice;
  DlgConditionSet* conditions = &choice;
  EXPECT_EQ(child->GetTypeDescription(), GetTypeDescription<DlgChoice>());
  EXPECT_EQ(child->GetMetaObject(), static_cast<void*>(&choice));
  EXPECT_EQ(conditions->GetTypeDescription(), GetTypeDescription<DlgChoice>());
  EXPECT_EQ(conditions->GetMetaObject(), static_cast<void*>(&choice));

  // A child set reaches the child part of a choice it made through the type.
  EXPECT_EQ(GetTypeDescription<DlgChoice>()->CastToBaseClass(&choice, GetTypeDescription<DlgChild>()),
            static_cast<void*>(child));
  // Starts as null so that the type checked below can only have come from the cast operation,
  // which rewrites both arguments.
  MetaClassDescription* type = nullptr;
  void* object = &choice;
  GetTypeDescription<DlgChoice>()->mpObjectOperations->mpCastToConcrete(&object, &type);
  EXPECT_EQ(object, static_cast<void*>(&choice));
  EXPECT_EQ(type, GetTypeDescription<DlgChoice>());

  DlgChildSetChoicesChildPost post;
  object = &post;
  // Cleared again, as a DlgChoice type left over from the first cast would otherwise still be in
  // place.
  type = nullptr;
  GetTypeDescription<DlgChildSetChoicesChildPost>()->mpObjectOperations->mpCastToConcrete(&object, &type);
  EXPECT_EQ(type, GetTypeDescription<DlgChildSetChoicesChildPost>());
  EXPECT_EQ(object, static_cast<void*>(&post));
}

TEST_F(DlgChoicesConditionalTest, NewChoicesNodeHasThreeOwnSetsInTwoOrders) {
  // Built directly and not by the factory, so the chain type is still the constructor's 1.
  DlgNodeChoices node;
  EXPECT_EQ(node.mChainContextTypeID, 1);
  ASSERT_EQ(node.mChildSets.size(), 3u);
  // The map must point at the node's own members and not at separate sets, or changes made through
  // one would be missed through the other.
  EXPECT_EQ(node.mChildSets[DlgChildSetName::kChoices].get(), &node.mChoices);
  EXPECT_EQ(node.mChildSets[DlgChildSetName::kPreChoices].get(), &node.mPreChoice);
  EXPECT_EQ(node.mChildSets[DlgChildSetName::kPostChoices].get(), &node.mPostChoice);
  EXPECT_EQ(node.GetChildSet().get(), &node.mChoices) << "never a pre- or post-choice set";

  DCArray<Ptr<DlgChildSet>> sets;
  EXPECT_EQ(node.GetChildSets(&sets), 3);
  ASSERT_EQ(sets.GetSize(), 3);
  EXPECT_EQ(sets[0].get(), &node.mPreChoice);
  EXPECT_EQ(sets[1].get(), &node.mChoices);
  EXPECT_EQ(sets[2].get(), &node.mPostChoice);
  // The call appends without clearing: 3 sets from before and 3 new ones give 6. A caller wanting
  // just this node's sets must pass an empty array.
  EXPECT_EQ(node.GetChildSets(&sets), 6) << "the whole count, earlier elements included";
  DCArray<Ptr<DlgChildSet>> two;
  // The same set twice, and the call adds it a third time: 2 + 3 = 5 shows that duplicates are
  // neither refused nor merged.
  two.Add(&node.mChoices);
  two.Add(&node.mChoices);
  EXPECT_EQ(node.GetChildSets(&two), 5);

  // The map walks its sets by the names' Symbol values: post, pre, choices.
  FillChoices(node);
  DCArray<DlgObjID> ids;
  // With false the result holds the four children's ids and none for the node itself.
  EXPECT_EQ(node.CollectIDs(&ids, false), 4);
  EXPECT_EQ(IdValues(ids), (std::vector<uint64_t>{31, 21, 11, 12}));
  // Chain starts follow GetChildSets: pre, choices, post, then mNext.
  DCArray<DlgObjID> following;
  // One chain start for each of the four children plus the node's own next link makes 5. The
  // values are the seeds plus 1000, so 1021 belongs to the pre-choice with seed 21.
  EXPECT_EQ(node.CollectFollowingIDs(&following), 5);
  EXPECT_EQ(IdValues(following), (std::vector<uint64_t>{1021, 1011, 1012, 1031, 9}));
}

TEST_F(DlgChoicesConditionalTest, NewConditionalNodeHasOneOwnSet) {
  DlgNodeConditional node;
  EXPECT_EQ(node.mChainContextTypeID, 1);
  EXPECT_EQ(node.mCases.GetNumChildren(), 0);
  ASSERT_EQ(node.mChildSets.size(), 1u);
  EXPECT_EQ(node.mChildSets[DlgChildSetName::kCases].get(), &node.mCases);
  EXPECT_EQ(node.GetChildSet().get(), &node.mCases);
  DCArray<Ptr<DlgChildSet>> sets;
  // One entry is put in beforehand, so the answer 2 again means the array's size and not the
  // number added.
  sets.Add(&node.mCases);
  EXPECT_EQ(node.GetChildSets(&sets), 2) << "one set appended even without cases";
  EXPECT_EQ(sets[1].get(), &node.mCases);
}

TEST_F(DlgChoicesConditionalTest, FirstPreAndPostChoiceAnswerOnlyTheirOwnKind) {
  DlgNodeChoices node;
  // An empty set gives null, so callers have to test the result before using it.
  EXPECT_EQ(node.GetFirstPreChoice(), nullptr);
  EXPECT_EQ(node.GetFirstPostChoice(), nullptr);

  auto* pre = new DlgChoicesChildPre;
  auto* post = new DlgChoicesChildPost;
  // The node's set takes ownership; pre and post remain usable as plain pointers only until the
  // sets are cleared.
  node.mPreChoice.mChildren.Add(Ptr<DlgChild>(pre));
  node.mPostChoice.mChildren.Add(Ptr<DlgChild>(post));
  EXPECT_EQ(node.GetFirstPreChoice(), pre);
  EXPECT_EQ(node.GetFirstPostChoice(), post);

  // A set whose first child is of another kind answers none.
  node.mPreChoice.Clear();
  node.mPostChoice.Clear();
  // The arrays accept the swapped kinds without complaint; it is the getters that look at the
  // concrete type and answer null instead of a wrongly cast pointer.
  node.mPreChoice.mChildren.Add(Ptr<DlgChild>(new DlgChoicesChildPost));
  node.mPostChoice.mChildren.Add(Ptr<DlgChild>(new DlgChoicesChildPre));
  EXPECT_EQ(node.GetFirstPreChoice(), nullptr);
  EXPECT_EQ(node.GetFirstPostChoice(), nullptr);
}

TEST_F(DlgChoicesConditionalTest, ChoicesNodeRoundTripsByteForByte) {
  DlgNodeChoices written;
  FillChoices(written);
  DlgNodeChoices read;
  // Fills read from the bytes of written, so the checks that follow look at objects made by
  // reading.
  ExpectBytesRoundTrip(written, read);
  ExpectFilledNode(read);
  ASSERT_EQ(read.mChoices.GetNumChildren(), 2);
  ASSERT_EQ(read.mPreChoice.GetNumChildren(), 1);
  ASSERT_EQ(read.mPostChoice.GetNumChildren(), 1);
  // The dynamic cast both proves the concrete kind and undoes the offset of the DlgChild part.
  auto* first = dynamic_cast<DlgChoice*>(read.mChoices.GetChild(0).get());
  auto* second = dynamic_cast<DlgChoice*>(read.mChoices.GetChild(1).get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ExpectFilledChild(*first, 11, "accept");
  ExpectFilledChild(*second, 12, "refuse");
  ASSERT_EQ(first->GetNumConditions(), 2) << "the conditions follow the child part";
  // The second condition is picked because it lies behind the first: a wrong length read for the
  // first would spoil its id 112 or its 4 seconds.
  auto* time = dynamic_cast<DlgConditionTime*>(first->GetCondition(1));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->GetID(), CompId(112));
  EXPECT_FLOAT_EQ(time->mSeconds, 4.0f);
  // The second choice was written without conditions and must not pick up any from its neighbour.
  EXPECT_EQ(second->GetNumConditions(), 0);
  ASSERT_NE(read.GetFirstPreChoice(), nullptr);
  ExpectFilledChild(*read.GetFirstPreChoice(), 21, "before");
  ASSERT_NE(read.GetFirstPostChoice(), nullptr);
  ExpectFilledChild(*read.GetFirstPostChoice(), 31, "after");
  EXPECT_EQ(read.mChildSets.size(), 3u) << "reading adds no map entries";
}

TEST_F(DlgChoicesConditionalTest, ConditionalNodeRoundTripsByteForByte) {
  DlgNodeConditional written;
  FillConditional(written);
  DlgNodeConditional read;
  // The node read into starts with an empty case set, so the two cases found below come from the
  // stream.
  ExpectBytesRoundTrip(written, read);
  ExpectFilledNode(read);
  ASSERT_EQ(read.mCases.GetNumChildren(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    auto* c = dynamic_cast<DlgConditionalCase*>(read.mCases.GetChild(i).get());
    ASSERT_NE(c, nullptr);
    ExpectFilledChild(*c, 41 + i, i == 0 ? "if" : "else");
    // The script belongs to the visibility part that a case inherits through DlgChild, so it shows
    // that nested base parts are stored too.
    EXPECT_EQ(c->mVisCond.mScriptVisCond, String("IsLate()"));
  }
}

// Copies made through the types' copy entries own children and conditions of
// their own and name their own sets; the source can go first.
TEST_F(DlgChoicesConditionalTest, CopiesAreDeepAndNameTheirOwnSets) {
  // On the heap, so that it can be destroyed while its copy lives on.
  auto* source = new DlgNodeChoices;
  FillChoices(*source);
  // The bytes are taken now because the source no longer exists when they are compared.
  const typetest::Bytes sourceBytes = typetest::StreamBytes(typetest::WriteBinary(*source));
  DlgNodeChoices* copy = CopyThroughType(*source);
  ASSERT_NE(copy, nullptr);
  // A map copied entry by entry would still point at the source's sets, and these pointers would
  // dangle once the source is deleted.
  EXPECT_EQ(copy->mChildSets[DlgChildSetName::kChoices].get(), &copy->mChoices);
  EXPECT_EQ(copy->mChildSets[DlgChildSetName::kPreChoices].get(), &copy->mPreChoice);
  EXPECT_EQ(copy->mChildSets[DlgChildSetName::kPostChoices].get(), &copy->mPostChoice);
  ASSERT_EQ(copy->mChoices.GetNumChildren(), 2);
  EXPECT_NE(copy->mChoices.GetChild(0), source->mChoices.GetChild(0));
  EXPECT_NE(copy->mPreChoice.GetChild(0), source->mPreChoice.GetChild(0));
  EXPECT_NE(copy->mPostChoice.GetChild(0), source->mPostChoice.GetChild(0));
  auto* copiedChoice = dynamic_cast<DlgChoice*>(copy->mChoices.GetChild(0).get());
  auto* sourceChoice = dynamic_cast<DlgChoice*>(source->mChoices.GetChild(0).get());
  ASSERT_NE(copiedChoice, nullptr);
  ASSERT_EQ(copiedChoice->GetNumConditions(), 2);
  // The copy has to go one level deeper than the children: each choice owns its conditions, so
  // sharing them would leave two owners.
  EXPECT_NE(copiedChoice->GetCondition(0), sourceChoice->GetCondition(0));
  // The slot belongs to the object that weak pointers were taken from; a copy begins with none, so
  // pointers to the source do not follow it.
  EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
  delete source;
  // Writing the copy after the source is gone walks through all its stored parts, so anything
  // still borrowed from the source would show here.
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(*copy)), sourceBytes);
  // Made through the type description, so released through it as well.
  GetTypeDescription<DlgNodeChoices>()->Delete(copy);

  auto* conditional = new DlgNodeConditional;
  FillConditional(*conditional);
  DlgNodeConditional* copiedConditional = CopyThroughType(*conditional);
  ASSERT_NE(copiedConditional, nullptr);
  EXPECT_EQ(copiedConditional->mChildSets[DlgChildSetName::kCases].get(), &copiedConditional->mCases);
  ASSERT_EQ(copiedConditional->mCases.GetNumChildren(), 2);
  EXPECT_NE(copiedConditional->mCases.GetChild(1), conditional->mCases.GetChild(1));
  delete conditional;
  // Looks at the second case after its source was deleted; id seed 42 and the name "else" must
  // still be there.
  ExpectFilledChild(*copiedConditional->mCases.GetChild(1), 42, "else");
  GetTypeDescription<DlgNodeConditional>()->Delete(copiedConditional);
}

TEST_F(DlgChoicesConditionalTest, InstancesKnowTheirNodeAndChild) {
  // On the heap because the last check needs the node to go before its instance.
  auto* node = new DlgNodeChoices;
  Ptr<DlgContext> context(new DlgContext());
  Ptr<DlgNodeInstance> instance;
  node->CreateInstance(instance, context, Handle<Dlg>());
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->mpNode.Get(), node);
  EXPECT_NE(dynamic_cast<DlgNodeInstanceChoices*>(instance.get()), nullptr);
  Ptr<DlgNodeInstance> conditional;
  // Declared after its instance pointer and so destroyed before it; the instance has to bear
  // outliving its node.
  DlgNodeConditional conditionalNode;
  conditionalNode.CreateInstance(conditional, context, Handle<Dlg>());
  EXPECT_NE(dynamic_cast<DlgNodeInstanceConditional*>(conditional.get()), nullptr);

  // The array stores the DlgChild part of each object, so everything below works through virtual
  // calls on the base.
  DlgChild* kinds[] = {new DlgChoice, new DlgChoicesChildPre, new DlgChoicesChildPost, new DlgConditionalCase};
  for (DlgChild* child : kinds) {
    SCOPED_TRACE(child->GetClassID());
    Ptr<DlgChildInstance> childInstance;
    // The node's instance serves as the parent context. The id 5 is passed in and is not the
    // child's own, so mChildID must come from the argument.
    child->CreateInstance(childInstance, instance, Handle<Dlg>(), WeakPtr<DlgNode>(node), CompId(5));
    ASSERT_TRUE(childInstance);
    EXPECT_EQ(childInstance->mChildID, CompId(5));
    EXPECT_EQ(childInstance->mpOwnerNode.Get(), node);
    // Choices and cases have instance classes of their own; for the pre- and post-choice only the
    // common fields are checked.
    if (child->GetClassID() == DlgChoice::kClassID) {
      EXPECT_NE(dynamic_cast<DlgChoiceInstance*>(childInstance.get()), nullptr);
    }
    if (child->GetClassID() == DlgConditionalCase::kClassID) {
      EXPECT_NE(dynamic_cast<DlgConditionalCaseInstance*>(childInstance.get()), nullptr);
    }
    // Never added to a set, so the loop has to delete the child itself; the virtual destructor
    // makes this right through the base pointer.
    delete child;
  }
  delete node;
  EXPECT_EQ(instance->mpNode.Get(), nullptr) << "weak: null once the node is gone";
}

}  // namespace
