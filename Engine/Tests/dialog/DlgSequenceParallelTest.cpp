// The Sequence and Parallel nodes and their element kinds: class records and
// registration, descriptions with their named values, defaults, stored
// forms, deep copies and run-time instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DlgCompositeTestSupport.h"
#include "dialog/dlg/DlgNodeInstanceParallel.h"
#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "dialog/dlg/DlgNodeParallel.h"
#include "dialog/dlg/DlgNodeSequence.h"

namespace {

using namespace dlgcomptest;
using Element = DlgNodeSequence::Element;
using PElement = DlgNodeParallel::PElement;

// Adds nothing to CompositeFixture. TEST_F needs a class of this name, and using one gives the
// tests below their own suite while they still share the base's set-up.
class DlgSequenceParallelTest : public CompositeFixture {};

// The named values of an enumeration member, in stored list order.
std::vector<std::string> EnumSummary(MetaClassDescription* type, const char* member) {
  // Follows the member's linked list of named values and turns each entry into "name=value",
  // adding "/flags" when the flags are nonzero. An entry with value 8 and flags 32 thus reads
  // "eMaxPlusOne=8/32", while one without flags reads "eOne=2".
  std::vector<std::string> out;
  const MetaMemberDescription* m = type->GetMemberDescription(member);
  // An unknown member name gives an empty list, so a renamed member shows up as a failed
  // comparison in the caller and not as a null dereference.
  if (!m) return out;
  for (const MetaEnumDescription* e = m->mpEnumDescriptions; e; e = e->mpNext) {
    out.push_back(std::string(e->mpEnumName) + "=" + std::to_string(e->mEnumIntValue) +
                  (e->mFlags ? "/" + std::to_string(e->mFlags) : ""));
  }
  return out;
}

// Criteria with every member off its default.
void FillCriteria(DlgNodeCriteria& criteria) {
  // Values differ from what a fresh object holds so that a member lost in writing, reading or
  // copying can't pass unnoticed: the default result, for instance, starts as eDefaultToNotPass
  // and is set to eDefaultToPass here.
  criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eForbidden;
  criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAll;
  criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAll;
  criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToPass;
  criteria.mClassFlags.mFlags = 0xB;
  criteria.mClassIDs.insert(3);
  criteria.mClassIDs.insert(12);
}

// The counterpart of FillCriteria, used after a round trip. The two must change together, since
// the expected values are written out again here.
void ExpectFilledCriteria(const DlgNodeCriteria& criteria) {
  EXPECT_EQ(criteria.mTestType.mVal, DlgNodeCriteria::EnumTestT::eForbidden);
  EXPECT_EQ(criteria.mFlagsThreshold.mVal, DlgNodeCriteria::EnumThresholdT::eAll);
  EXPECT_EQ(criteria.mCriteriaThreshold.mVal, DlgNodeCriteria::EnumThresholdT::eAll);
  EXPECT_EQ(criteria.mDefaultResult.mVal, DlgNodeCriteria::EnumDefaultResultT::eDefaultToPass);
  EXPECT_EQ(criteria.mClassFlags.mFlags, 0xBu);
  // The size check catches a class id that was dropped or one that was added beyond the two
  // FillCriteria inserts.
  EXPECT_EQ(criteria.mClassIDs.size(), 2u);
  EXPECT_EQ(criteria.mClassIDs.count(12), 1u);
}

// Three elements with repeats 1, 2 and 7 and positions 3, 2 and 1.
void FillSequence(DlgNodeSequence& node) {
  FillNode(node);
  // Both modes move off their defaults: playback goes from 1 to 2 (eShuffle) and lifetime from 3
  // to 1 (eLooping).
  node.mPlaybackMode = DlgNodeSequence::eShuffle;
  node.mLifetimeMode = DlgNodeSequence::eLooping;
  FillCriteria(node.mElemUseCriteria);
  // The named values don't match their words: eIndefinitely is 1, eOne is 2 and eSix is 7. The
  // round-trip test expects the plain numbers 1, 2 and 7 in this same order.
  const int32_t repeats[] = {Element::eIndefinitely, Element::eOne, Element::eSix};
  for (int32_t i = 0; i < 3; ++i) {
    auto* element = new Element;
    FillChild(*element, 51 + i, "element");
    element->mRepeat = repeats[i];
    // Runs 3, 2, 1 for i = 0, 1, 2, which is eLast, eFirst, eUnspecified. Positions falling while
    // the index rises make a mix-up between stored order and play position visible.
    element->mPlayPosition = 3 - i;
    node.mElements.mChildren.Add(Ptr<DlgChild>(element));
  }
}

// A Parallel node with two elements. PElement has no stored members beyond its DlgChild base, so
// FillChild covers it completely.
void FillParallel(DlgNodeParallel& node) {
  FillNode(node);
  FillCriteria(node.mElemUseCriteria);
  // The round-trip test rebuilds these seeds as 61 + i, so they have to stay consecutive and in
  // this order.
  for (uint64_t seed : {61, 62}) {
    auto* element = new PElement;
    FillChild(*element, seed, "branch");
    node.mPElements.mChildren.Add(Ptr<DlgChild>(element));
  }
}

TEST_F(DlgSequenceParallelTest, KindsAnswerTheirClassAndRegister) {
  struct NodeRow {
    // Rows hold the prototype and the static functions by pointer, so one loop can run the same
    // checks on unrelated node classes. A further kind needs just another row.
    DlgNode* mpPrototype;
    void (*mGetFactory)(Ptr<DlgNodeFactory>&);
    void (*mRegister)();
    const char* mpName;
    int32_t mClassID;
  };
  const NodeRow nodes[] = {
      {&DlgNodeSequence::GetPrototype(), &DlgNodeSequence::GetFactory, &DlgNodeSequence::RegisterClass, "Sequence", 10},
      {&DlgNodeParallel::GetPrototype(), &DlgNodeParallel::GetFactory, &DlgNodeParallel::RegisterClass, "Parallel", 16},
  };
  for (const NodeRow& row : nodes) {
    SCOPED_TRACE(row.mpName);
    // Registration comes before the checks on the class record, which expect its name, ids, flags,
    // factory and prototype to be filled in.
    row.mRegister();
    Ptr<DlgNodeFactory> factory;
    row.mGetFactory(factory);
    Ptr<DlgNode> node;
    factory->CreateNode(node);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetClassID(), row.mClassID);
    // 0x62 is 0x40 + 0x20 + 0x02, so the bits 1 and 4 are both clear. The next check ties the
    // context type of 1 to that.
    EXPECT_EQ(node->GetClassFlags().mFlags, 0x62u);
    EXPECT_EQ(node->mChainContextTypeID, 1) << "flags 0x62 hold neither 1 nor 4";
    Ptr<DlgNodeClassInfo> record = node->GetClassName();
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(record->mClassFlags.mFlags, 0x62u);
    // Compares addresses: the record must point at the very factory GetFactory handed out, not at
    // an equal one.
    EXPECT_EQ(record->mpFactory, factory.get());
    EXPECT_EQ(record->mpPrototype, row.mpPrototype);
    // The node made by the factory is released by hand. The record, factory and prototype are left
    // alone because they belong to the class and are used again after this loop.
    delete node.get();
  }

  struct ChildRow {
    DlgChild* mpPrototype;
    void (*mRegister)();
    const char* mpName;
    int32_t mClassID;
    // Links an element kind to the class id of the node kind that holds it: 103 belongs to 10
    // (Sequence) and 106 to 16 (Parallel).
    int32_t mParentClassID;
  };
  const ChildRow children[] = {
      {&Element::GetPrototype(), &Element::RegisterClass, "Element", 103, 10},
      {&PElement::GetPrototype(), &PElement::RegisterClass, "PElement", 106, 16},
  };
  for (const ChildRow& row : children) {
    SCOPED_TRACE(row.mpName);
    row.mRegister();
    Ptr<DlgChildClassInfo> record = row.mpPrototype->GetClassName();
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(row.mpPrototype->GetClassID(), row.mClassID);
    EXPECT_EQ(record->mParentClassID, row.mParentClassID);
    EXPECT_EQ(record->mpPrototype, row.mpPrototype);
    // With the keyword shared, text alone can't tell the two kinds apart; the class id and the
    // parent class id do that.
    EXPECT_STREQ(row.mpPrototype->GetTextKeyword().c_str(), "Element:") << "both kinds share the keyword";
  }
  // Lookup by id must return the same record object the prototype answers with. This relies on the
  // loop above having registered both kinds.
  EXPECT_EQ(DlgChildClassInfo::FindByID(103).get(), Element::GetPrototype().GetClassName().get());
  EXPECT_EQ(DlgChildClassInfo::FindByID(106).get(), PElement::GetPrototype().GetClassName().get());
}

TEST_F(DlgSequenceParallelTest, DescriptionsListTheStoredMembersInOrder) {
  using typetest::ExpectDescriptionRow;
  // A member row gives name, flags and type name, in stored order. The two modes are listed as
  // plain int32; their named values hang off the member and are checked through EnumSummary
  // further down.
  ExpectDescriptionRow({GetTypeDescription<DlgNodeSequence>(),
                        "DlgNodeSequence",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"},
                         {"mElements", 0x20, "DlgNodeSequence::DlgChildSetElement"},
                         {"mPlaybackMode", 0x40, "int32"},
                         {"mLifetimeMode", 0x40, "int32"},
                         {"mElemUseCriteria", 0x20, "DlgNodeCriteria"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeParallel>(),
                        "DlgNodeParallel",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"},
                         {"mPElements", 0x20, "DlgNodeParallel::DlgChildSetElement"},
                         {"mElemUseCriteria", 0x20, "DlgNodeCriteria"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<Element>(),
                        "DlgNodeSequence::Element",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgChild", 0x10, "DlgChild"},
                         {"mRepeat", 0x40, "int32"},
                         {"mPlayPosition", 0x40, "int32"}},
                        {}});
  // The base is the sole member: repeats and play positions exist for Sequence elements and have
  // no Parallel equivalent.
  ExpectDescriptionRow({GetTypeDescription<PElement>(),
                        "DlgNodeParallel::PElement",
                        nullptr,
                        eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgChild", 0x10, "DlgChild"}},
                        {}});
  DlgNodeSequence::DlgChildSetElement elements;
  DlgNodeParallel::DlgChildSetElement pelements;
  ExpectDescriptionRow({elements.GetTypeDescription(), "DlgNodeSequence::DlgChildSetElement", nullptr, 0,
                        {{"Baseclass_DlgChildSet", 0x10, "DlgChildSet"}}, {}});
  ExpectDescriptionRow({pelements.GetTypeDescription(), "DlgNodeParallel::DlgChildSetElement", nullptr, 0,
                        {{"Baseclass_DlgChildSet", 0x10, "DlgChildSet"}}, {}});
  // The two set types have the same shape, a lone DlgChildSet base, so this check is what binds
  // each set to the element kind it holds.
  EXPECT_EQ(elements.GetChildTypeDescription(), GetTypeDescription<Element>());
  EXPECT_EQ(pelements.GetChildTypeDescription(), GetTypeDescription<PElement>());

  // Stored lists run opposite to the order the builder names the values.
  EXPECT_EQ(EnumSummary(GetTypeDescription<Element>(), "mRepeat"),
            (std::vector<std::string>{"eOne=2", "eTwo=3", "eThree=4", "eFour=5", "eFive=6", "eSix=7",
                                      "eIndefinitely=1", "eMaxPlusOne=8/32"}));
  EXPECT_EQ(EnumSummary(GetTypeDescription<Element>(), "mPlayPosition"),
            (std::vector<std::string>{"eUnspecified=1", "eFirst=2", "eLast=3"}));
  EXPECT_EQ(EnumSummary(GetTypeDescription<DlgNodeSequence>(), "mPlaybackMode"),
            (std::vector<std::string>{"eSequential=1", "eShuffle=2"}));
  EXPECT_EQ(EnumSummary(GetTypeDescription<DlgNodeSequence>(), "mLifetimeMode"),
            (std::vector<std::string>{"eLooping=1", "eSingleSequence=2", "eSingleSequenceRepeatFinal=3"}));
}

TEST_F(DlgSequenceParallelTest, NewNodesAndElementsTakeTheirDefaults) {
  DlgNodeSequence sequence;
  EXPECT_EQ(sequence.mChainContextTypeID, 1);
  EXPECT_EQ(sequence.mPlaybackMode, 1);
  EXPECT_EQ(sequence.mLifetimeMode, 3);
  EXPECT_EQ(sequence.mElements.GetNumChildren(), 0);
  EXPECT_EQ(sequence.mElemUseCriteria.mDefaultResult.mVal, DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
  EXPECT_TRUE(sequence.mElemUseCriteria.mClassIDs.empty());
  // The size is asserted before the lookup by name, so the lookup itself can't be what put the
  // entry there.
  ASSERT_EQ(sequence.mChildSets.size(), 1u);
  EXPECT_EQ(sequence.mChildSets[DlgChildSetName::kElements].get(), &sequence.mElements);
  EXPECT_EQ(sequence.GetChildSet().get(), &sequence.mElements);
  DCArray<Ptr<DlgChildSet>> sets;
  EXPECT_EQ(sequence.GetChildSets(&sets), 1);
  EXPECT_EQ(sets[0].get(), &sequence.mElements);

  DlgNodeParallel parallel;
  ASSERT_EQ(parallel.mChildSets.size(), 1u);
  EXPECT_EQ(parallel.mChildSets[DlgChildSetName::kPElements].get(), &parallel.mPElements);
  EXPECT_EQ(parallel.GetChildSet().get(), &parallel.mPElements);
  // GetChildSets appends to the array and returns its total size. The array still holds the
  // Sequence's set from above, so the answer is 2 and the Parallel's set sits at index 1.
  EXPECT_EQ(parallel.GetChildSets(&sets), 2);
  EXPECT_EQ(sets[1].get(), &parallel.mPElements);

  Element element;
  // The default is a single play although the number is 2, because 1 stands for eIndefinitely.
  EXPECT_EQ(element.mRepeat, 2) << "eOne";
  EXPECT_EQ(element.mPlayPosition, 1) << "eUnspecified";
}

TEST_F(DlgSequenceParallelTest, SequenceRoundTripsByteForByte) {
  DlgNodeSequence written;
  FillSequence(written);
  DlgNodeSequence read;
  ExpectBytesRoundTrip(written, read);
  ExpectFilledNode(read);
  EXPECT_EQ(read.mPlaybackMode, DlgNodeSequence::eShuffle);
  EXPECT_EQ(read.mLifetimeMode, DlgNodeSequence::eLooping);
  ExpectFilledCriteria(read.mElemUseCriteria);
  ASSERT_EQ(read.mElements.GetNumChildren(), 3);
  // Written as numbers and not as enumerators, so that renumbering the enumeration fails here
  // instead of silently changing the stored form.
  const int32_t repeats[] = {1, 2, 7};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    DlgChild* child = read.mElements.GetChild(i).get();
    // Checks the exact type through the element's own description; the cast below would also
    // accept a class derived from Element.
    EXPECT_EQ(child->GetTypeDescription(), GetTypeDescription<Element>());
    auto* element = dynamic_cast<Element*>(child);
    ASSERT_NE(element, nullptr);
    ExpectFilledChild(*element, 51 + i, "element");
    EXPECT_EQ(element->mRepeat, repeats[i]);
    EXPECT_EQ(element->mPlayPosition, 3 - i);
  }
  // Reading into a node whose constructor has already entered its set must not add a second entry.
  EXPECT_EQ(read.mChildSets.size(), 1u);
}

TEST_F(DlgSequenceParallelTest, ParallelRoundTripsByteForByte) {
  DlgNodeParallel written;
  FillParallel(written);
  DlgNodeParallel read;
  ExpectBytesRoundTrip(written, read);
  ExpectFilledNode(read);
  ExpectFilledCriteria(read.mElemUseCriteria);
  ASSERT_EQ(read.mPElements.GetNumChildren(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    auto* element = dynamic_cast<PElement*>(read.mPElements.GetChild(i).get());
    ASSERT_NE(element, nullptr);
    ExpectFilledChild(*element, 61 + i, "branch");
  }
}

// Copies made through the types' copy entries own their elements, keep the
// modes and criteria, and name their own sets; the source can go first.
TEST_F(DlgSequenceParallelTest, CopiesAreDeepAndNameTheirOwnSets) {
  // On the heap so that the source can be destroyed while its copy lives on. Its bytes are taken
  // beforehand, as they are the reference for the copy afterwards.
  auto* sequence = new DlgNodeSequence;
  FillSequence(*sequence);
  const typetest::Bytes sequenceBytes = typetest::StreamBytes(typetest::WriteBinary(*sequence));
  DlgNodeSequence* sequenceCopy = CopyThroughType(*sequence);
  ASSERT_NE(sequenceCopy, nullptr);
  // A plain member-by-member copy would leave this entry pointing at the source's set, which is
  // gone after the delete below.
  EXPECT_EQ(sequenceCopy->mChildSets[DlgChildSetName::kElements].get(), &sequenceCopy->mElements);
  ASSERT_EQ(sequenceCopy->mElements.GetNumChildren(), 3);
  EXPECT_NE(sequenceCopy->mElements.GetChild(2), sequence->mElements.GetChild(2));
  delete sequence;
  // Written after the source is gone, so a copy that still shared elements with it could not be
  // relied on to give the same bytes.
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(*sequenceCopy)), sequenceBytes);
  // The copy was made through the type description and is destroyed through it as well, unlike the
  // source, which came from new.
  GetTypeDescription<DlgNodeSequence>()->Delete(sequenceCopy);

  auto* parallel = new DlgNodeParallel;
  FillParallel(*parallel);
  const typetest::Bytes parallelBytes = typetest::StreamBytes(typetest::WriteBinary(*parallel));
  DlgNodeParallel* parallelCopy = CopyThroughType(*parallel);
  ASSERT_NE(parallelCopy, nullptr);
  EXPECT_EQ(parallelCopy->mChildSets[DlgChildSetName::kPElements].get(), &parallelCopy->mPElements);
  EXPECT_NE(parallelCopy->mPElements.GetChild(0), parallel->mPElements.GetChild(0));
  delete parallel;
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(*parallelCopy)), parallelBytes);
  GetTypeDescription<DlgNodeParallel>()->Delete(parallelCopy);
}

TEST_F(DlgSequenceParallelTest, InstancesKnowTheirNodeAndElement) {
  // The two arrays run in step: index 0 is the Sequence pair and index 1 the Parallel pair, which
  // the branch on i below depends on.
  DlgNode* nodes[] = {new DlgNodeSequence, new DlgNodeParallel};
  DlgChild* elements[] = {new Element, new PElement};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(nodes[i]->GetClassID());
    Ptr<DlgNodeInstance> instance;
    // A null parent context and an empty dialog handle are enough to make an instance; nothing is
    // run here.
    nodes[i]->CreateInstance(instance, nullptr, Handle<Dlg>());
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->mpNode.Get(), nodes[i]);
    Ptr<DlgChildInstance> elementInstance;
    // The node's instance serves as the parent context of the element's instance, and the owner
    // node goes in as a weak pointer.
    elements[i]->CreateInstance(elementInstance, instance, Handle<Dlg>(), WeakPtr<DlgNode>(nodes[i]), CompId(8));
    ASSERT_TRUE(elementInstance);
    EXPECT_EQ(elementInstance->mChildID, CompId(8));
    EXPECT_EQ(elementInstance->mpOwnerNode.Get(), nodes[i]);
    if (i == 0) {
      EXPECT_NE(dynamic_cast<DlgNodeInstanceSequence*>(instance.get()), nullptr);
      EXPECT_NE(dynamic_cast<DlgNodeInstanceSequence::ElemInstance*>(elementInstance.get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<DlgNodeInstanceParallel*>(instance.get()), nullptr);
      EXPECT_NE(dynamic_cast<DlgNodeInstanceParallel::ElemInstance*>(elementInstance.get()), nullptr);
    }
    delete elements[i];
    delete nodes[i];
    // The element instance outlives its node here. Its weak pointer must then answer null, which
    // is what lets an instance notice that its node is gone.
    EXPECT_EQ(elementInstance->mpOwnerNode.Get(), nullptr);
  }
}

}  // namespace
