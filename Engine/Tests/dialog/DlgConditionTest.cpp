// Conditions of node dialogs and the condition set that owns them: the
// descriptions and defaults of the three kinds, the stored form (count, then
// each condition's type name and the condition), written, read and written
// again to the same bytes; what reading does with a type name it does not
// know and with a count the data cannot hold; id renewal; and copies that
// never share a condition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dialog/dlg/DlgCondition.h"
#include "dialog/dlg/DlgConditionInput.h"
#include "dialog/dlg/DlgConditionInstance.h"
#include "dialog/dlg/DlgConditionRule.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/IntrinsicTypes.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace condtest {

// An owner of a condition set as its owners hold it: a member inside its own
// block, here between two plain values.
struct SetHolder {
  // Stored ahead of the set. Reading it back unchanged shows that a failure inside the set does
  // not disturb what was read before it.
  int32_t mBefore = 0;
  DlgConditionSet mSet;
};

}  // namespace condtest

// Both specialisations must stand before the first GetTypeDescription<SetHolder>, and outside
// condtest, because the templates they specialise are global.
template <> struct MetaTypeName<condtest::SetHolder> { static constexpr MetaName kName{"CondTestSetHolder"}; };
template <> struct MetaBuilder<condtest::SetHolder> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // One slot for each Add below; another member needs a larger array. mBefore is added first
    // because the tests rely on it being stored ahead of the set.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<condtest::SetHolder> members(d, sMembers);
    members.Add("mBefore", &condtest::SetHolder::mBefore);
    members.Add("mSet", &condtest::SetHolder::mSet);
  }
};

namespace {

using namespace typetest;
using condtest::SetHolder;

// Builds the id from the name's hash, so a test can look a condition up again by the same name
// without keeping the id.
DlgObjID NamedId(const char* name) { return DlgObjID(Symbol(name)); }

// The set owns the new condition through its Ptr. The returned pointer is for filling in values
// and is good only as long as the set keeps the condition.
template <class T>
T* AddCondition(DlgConditionSet& set, const char* id) {
  auto* condition = new T();
  condition->mDlgObjID = NamedId(id);
  set.mConditions.Add(Ptr<DlgCondition>(condition));
  return condition;
}

// A set of every kind: a timed wait, a rule with a test, an input.
void FillSet(DlgConditionSet& set) {
  DlgConditionTime* time = AddCondition<DlgConditionTime>(set, "time");
  // Both values differ from the defaults, 1.0 and eTimed, so a member that is lost on the way
  // through a stream shows up.
  time->mSeconds = 2.5f;
  time->mDurationClass = DlgConditionTime::eIndefinitely;
  DlgConditionRule* rule = AddCondition<DlgConditionRule>(set, "rule");
  rule->mRule.mName = "door rule";
  // The index operator creates the item under this key; the round trip test looks for it under the
  // same text.
  LogicGroup::LogicItem& item = rule->mRule.mConditions.mItems[String("Game Logic")];
  item.mName = "Game Logic";
  const int32_t value = 4;
  item.SetKeyValue<int32_t>(Symbol("visits"), &value, true);
  // Input comes last. The tests address the kinds by position: 0 time, 1 rule, 2 input.
  AddCondition<DlgConditionInput>(set, "input");
}

// Overwrites 8 bytes in place, lowest byte first, and leaves the length alone. The caller must
// make sure that at + 8 lies within the bytes.
void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// The same for 4 bytes: 1000 is 0x3E8 and is written as E8 03 00 00.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// The place of the 8 little-endian bytes of value, or npos.
size_t FindU64(const std::vector<uint8_t>& bytes, uint64_t value) {
  uint8_t pattern[8];
  for (int i = 0; i < 8; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * i));
  // Written as at + 8 <= size because size - 8 would wrap round to a huge number for fewer than 8
  // bytes. The first match wins.
  for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, pattern, 8) == 0) return at;
  }
  return std::string::npos;
}

// Puts one more integer straight after the holder. A reader gets that value back only if it stands
// exactly behind the holder's data, which makes it the probe for where a failed read left the
// stream.
std::vector<uint8_t> WriteRecorded(SetHolder& holder, int32_t after) {
  RecordingMetaStream writer;
  EXPECT_EQ(Meta::PerformSerialize(&holder, GetTypeDescription<SetHolder>(), nullptr, &writer), 1);
  writer.SerializeInt32(&after);
  return writer.bytes;
}

class DlgConditionTest : public proptest::PropertySetFixture {};

TEST_F(DlgConditionTest, DescriptionsListTheStoredMembers) {
  ExpectDescriptionRow({GetTypeDescription<DlgCondition>(), "DlgCondition", nullptr, 0x8,
                        {{"Baseclass_DlgObjIDOwner", 0x30, "DlgObjIDOwner"}}, {}});
  ExpectDescriptionRow({GetTypeDescription<DlgConditionRule>(), "DlgConditionRule", nullptr, 0,
                        {{"Baseclass_DlgCondition", 0x10, "DlgCondition"}, {"mRule", 0, "Rule"}}, {}});
  ExpectDescriptionRow({GetTypeDescription<DlgConditionTime>(), "DlgConditionTime", nullptr, 0,
                        {{"Baseclass_DlgCondition", 0x10, "DlgCondition"},
                         {"mDurationClass", 0x40, "int32"},
                         {"mSeconds", 0, "float"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgConditionInput>(), "DlgConditionInput", nullptr, 0,
                        {{"Baseclass_DlgCondition", 0x10, "DlgCondition"}}, {}});
  // The set lists no members, so its contents do not come from a walk over members but from the
  // set's own serialization, whose layout the tests below pin down.
  ExpectDescriptionRow({GetTypeDescription<DlgConditionSet>(), "DlgConditionSet", nullptr, 0, {}, {74, 31}});

  // New answers null for the base, so reading a set has to make each condition from its concrete
  // type.
  MetaClassDescription* base = GetTypeDescription<DlgCondition>();
  EXPECT_EQ(base->New(), nullptr) << "the base cannot be made by itself";
  MetaMemberDescription* duration = GetTypeDescription<DlgConditionTime>()->GetMemberDescription("mDurationClass");
  ASSERT_NE(duration, nullptr);
  EXPECT_STREQ(duration->FindEnumByValue(1)->mpEnumName, "eTimed");
  EXPECT_STREQ(duration->FindEnumByValue(2)->mpEnumName, "eIndefinitely");
  // The enum descriptions form a linked list. Its order is checked apart from the lookup by value,
  // because the value 2 stands ahead of the value 1.
  ASSERT_NE(duration->mpEnumDescriptions, nullptr);
  EXPECT_STREQ(duration->mpEnumDescriptions->mpEnumName, "eIndefinitely") << "listed first";
  ASSERT_NE(duration->mpEnumDescriptions->mpNext, nullptr);
  EXPECT_STREQ(duration->mpEnumDescriptions->mpNext->mpEnumName, "eTimed");
}

TEST_F(DlgConditionTest, KindsStartWithTheirDefaultsAndCastToTheCompleteObject) {
  DlgConditionTime time;
  EXPECT_EQ(time.mSeconds, 1.0f);
  EXPECT_EQ(time.mDurationClass, DlgConditionTime::eTimed);
  EXPECT_TRUE(time.GetID().IsNull());
  // No weak slot exists until the first WeakPtr to the object is made.
  EXPECT_EQ(time.mpWeakPointerSlot, nullptr);
  DlgConditionRule rule;
  EXPECT_EQ(rule.mRule.mFlags.mFlags, 3u);
  EXPECT_TRUE(rule.mRule.IsEmpty());

  // Held as a condition, every kind answers its own description and object.
  DlgConditionInput input;
  DlgCondition* kinds[] = {&time, &rule, &input};
  MetaClassDescription* types[] = {GetTypeDescription<DlgConditionTime>(), GetTypeDescription<DlgConditionRule>(),
                                   GetTypeDescription<DlgConditionInput>()};
  // The addresses of the complete objects. A DlgCondition pointer may point at a part inside the
  // object, so the cast has to deliver both the concrete type and this address.
  void* objects[] = {&time, &rule, &input};
  for (int i = 0; i < 3; ++i) {
    void* object = kinds[i];
    MetaClassDescription* type = nullptr;
    // Rewrites both arguments: the object pointer goes in as the address of the condition part and
    // comes out as that of the complete object.
    GetTypeDescription<DlgCondition>()->CastToConcrete(&object, &type);
    EXPECT_EQ(type, types[i]);
    EXPECT_EQ(object, objects[i]);
    DlgConditionInstance* instance = kinds[i]->CreateInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mpCondition.Get(), kinds[i]) << "the instance reaches its condition weakly";
    delete instance;
  }

  // A copy made through the description keeps the id and values, not the weak identity.
  time.mDlgObjID = NamedId("wait");
  time.mSeconds = 3.0f;
  // Gives the source a weak slot before it is copied. If the copy took the slot over, two objects
  // would share one weak identity, and deleting the copy would disturb the pointer to the source.
  WeakPtr<DlgConditionTime> weak(&time);
  auto* copy = static_cast<DlgConditionTime*>(GetTypeDescription<DlgConditionTime>()->New());
  ASSERT_NE(copy, nullptr);
  // New returns a constructed object, while CopyConstruct builds into raw memory. Without Destroy
  // in between, whatever the default object holds would be overwritten and never released.
  GetTypeDescription<DlgConditionTime>()->Destroy(copy);
  GetTypeDescription<DlgConditionTime>()->CopyConstruct(copy, &time);
  EXPECT_EQ(copy->GetID(), NamedId("wait"));
  EXPECT_EQ(copy->mSeconds, 3.0f);
  EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
  GetTypeDescription<DlgConditionTime>()->Delete(copy);
  EXPECT_EQ(weak.Get(), &time);
}

TEST_F(DlgConditionTest, SetsStoreTheCountThenEachTypeNameAndCondition) {
  DlgConditionSet empty;
  RecordingMetaStream emptyWriter;
  EXPECT_EQ(Meta::PerformSerialize(&empty, GetTypeDescription<DlgConditionSet>(), nullptr, &emptyWriter), 1);
  EXPECT_EQ(emptyWriter.bytes, (std::vector<uint8_t>{0, 0, 0, 0})) << "the count 0 and nothing else";

  DlgConditionSet set;
  FillSet(set);
  RecordingMetaStream writer;
  EXPECT_EQ(Meta::PerformSerialize(&set, GetTypeDescription<DlgConditionSet>(), nullptr, &writer), 1);
  // The 4 bytes of the count and the 8 of the first type name; it also makes the begin() + 4 below
  // valid.
  ASSERT_GE(writer.bytes.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(writer.bytes.begin(), writer.bytes.begin() + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
  // Type names are stored as the 64-bit hash of the name. The first stands at offset 4, right
  // behind the count, and the patching tests build on that.
  EXPECT_EQ(FindU64(writer.bytes, Symbol("DlgConditionTime").GetCRC()), 4u);
  const size_t rule = FindU64(writer.bytes, Symbol("DlgConditionRule").GetCRC());
  const size_t input = FindU64(writer.bytes, Symbol("DlgConditionInput").GetCRC());
  EXPECT_LT(4u, rule);
  EXPECT_LT(rule, input);
}

TEST_F(DlgConditionTest, EveryKindReadsBackToTheSameBytes) {
  DlgConditionSet set;
  FillSet(set);
  const Bytes first = StreamBytes(WriteBinary(set));
  DlgConditionSet read;
  // Reading must replace the contents, not add to them: with this one kept, the set would hold
  // four conditions.
  AddCondition<DlgConditionInput>(read, "replaced");
  ASSERT_EQ(ReadBinary(WriteBinary(set), read), 1);
  EXPECT_EQ(StreamBytes(WriteBinary(read)), first);

  ASSERT_EQ(read.GetNumConditions(), 3) << "what the set held before is gone";
  auto* time = dynamic_cast<DlgConditionTime*>(read.GetCondition(0));
  auto* rule = dynamic_cast<DlgConditionRule*>(read.GetCondition(1));
  auto* input = dynamic_cast<DlgConditionInput*>(read.GetCondition(2));
  ASSERT_NE(time, nullptr);
  ASSERT_NE(rule, nullptr);
  ASSERT_NE(input, nullptr);
  // One past the end and a negative index both answer null instead of reaching outside the array.
  EXPECT_EQ(read.GetCondition(3), nullptr);
  EXPECT_EQ(read.GetCondition(-1), nullptr);
  EXPECT_EQ(time->GetID(), NamedId("time"));
  EXPECT_EQ(time->mSeconds, 2.5f);
  EXPECT_EQ(time->mDurationClass, DlgConditionTime::eIndefinitely);
  EXPECT_STREQ(rule->mRule.mName.c_str(), "door rule");
  EXPECT_EQ(Get<int32_t>(rule->mRule.mConditions.mItems[String("Game Logic")], "visits"), 4);
  EXPECT_EQ(input->GetID(), NamedId("input"));
  EXPECT_EQ(read.FindCondition(NamedId("rule")), rule);
  EXPECT_EQ(read.FindCondition(NamedId("replaced")), nullptr);
  // The null id is not searched for as a value; it finds nothing.
  EXPECT_EQ(read.FindCondition(DlgObjID::Null), nullptr);

  // Each condition also reads back alone, through its own description.
  for (int32_t i = 0; i < 3; ++i) {
    DlgCondition* condition = set.GetCondition(i);
    // Taken from the object itself, so each pass works with the concrete kind although the set
    // hands out the base type.
    MetaClassDescription* type = condition->GetTypeDescription();
    MetaStream writer;
    ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("cond-test")), 0));
    EXPECT_EQ(Meta::SerializeObject(condition->GetMetaObject(), type, nullptr, &writer), 1);
    Bytes alone = StreamBytes(writer.CloseToDataStream());
    // The type makes the object, and the same type has to delete it at the end of the pass, since
    // here it is known only as a void pointer.
    void* object = type->New();
    MetaStream reader;
    ASSERT_TRUE(reader.Open(CreateBufferStream(Symbol("cond-in"), alone.data(), alone.size()), MetaStream::eMode_Read, 0));
    EXPECT_EQ(Meta::SerializeObject(object, type, nullptr, &reader), 1);
    reader.Close();
    // Writing the object that was read is the comparison: equal bytes cover each stored member
    // without naming it.
    MetaStream again;
    ASSERT_TRUE(again.BeginWriteToMemory(ResourceAddress(Symbol("cond-test")), 0));
    EXPECT_EQ(Meta::SerializeObject(object, type, nullptr, &again), 1);
    EXPECT_EQ(StreamBytes(again.CloseToDataStream()), alone) << type->GetTypeName().c_str();
    type->Delete(object);
  }
}

// An unknown type name: the set keeps what it read before it, stores nothing
// for it, answers 0, and the owner's block puts the stream after the set.
TEST_F(DlgConditionTest, AnUnknownTypeNameStopsTheSetAtItsBlockAndStoresNothing) {
  SetHolder holder;
  holder.mBefore = 77;
  FillSet(holder.mSet);
  std::vector<uint8_t> bytes = WriteRecorded(holder, 0x5EED);
  // The offsets of two type names in the good data. Each case overwrites one of them and leaves
  // the rest as written, so the name alone causes the failure.
  const size_t input = FindU64(bytes, Symbol("DlgConditionInput").GetCRC());
  const size_t rule = FindU64(bytes, Symbol("DlgConditionRule").GetCRC());
  ASSERT_NE(input, std::string::npos);
  ASSERT_NE(rule, std::string::npos);

  struct Case {
    const char* mpWhat;
    size_t mAt;
    uint64_t mName;
    int32_t mKept;
  };
  // The number kept is the position of the bad name: the rule is at index 1, so the time condition
  // alone stays; the input is at index 2, so time and rule stay.
  const Case cases[] = {
      {"unknown name", rule, Symbol("NoSuchCondition").GetCRC(), 1},
      {"a type that is no condition", rule, Symbol("DlgObjID").GetCRC(), 1},
      {"unknown last name", input, Symbol("NoSuchCondition").GetCRC(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    // Called for its effect: it makes DlgObjID a known type. The second case then tests a name
    // that is found but is no condition, and not just another unknown name.
    GetTypeDescription<DlgObjID>();
    std::vector<uint8_t> patched = bytes;
    PutU64(patched, c.mAt, c.mName);
    RecordingMetaStream reader(patched);
    reader.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
    SetHolder read;
    EXPECT_EQ(Meta::PerformSerialize(&read, GetTypeDescription<SetHolder>(), nullptr, &reader), 0);
    EXPECT_EQ(read.mBefore, 77);
    ASSERT_EQ(read.mSet.GetNumConditions(), c.mKept);
    for (int32_t i = 0; i < c.mKept; ++i) EXPECT_NE(read.mSet.GetCondition(i), nullptr);
    EXPECT_NE(dynamic_cast<DlgConditionTime*>(read.mSet.GetCondition(0)), nullptr);
    // The data of the unread conditions still lies in the stream. Getting 0x5EED here means that
    // the rest of the set was skipped by its block length and not read as something else.
    int32_t after = 0;
    reader.SerializeInt32(&after);
    EXPECT_EQ(after, 0x5EED) << "the stream goes on after the set's block";
    EXPECT_FALSE(reader.ReadFault());
  }
}

TEST_F(DlgConditionTest, ACountTheDataCannotHoldIsRefused) {
  SetHolder holder;
  FillSet(holder.mSet);
  std::vector<uint8_t> bytes = WriteRecorded(holder, 0x5EED);
  const size_t first = FindU64(bytes, Symbol("DlgConditionTime").GetCRC());
  ASSERT_NE(first, std::string::npos);
  // 1000 is a plausible count with too few bytes behind it; 0xFFFFFFFF is the largest count, and
  // is -1 when taken as signed.
  for (uint32_t count : {1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> patched = bytes;
    // The count occupies the 4 bytes directly before the first type name, hence first - 4.
    // Searching for the name finds the place whatever the holder writes ahead of the set.
    PutU32(patched, first - 4, count);
    RecordingMetaStream reader(patched);
    reader.SetFlags(MetaStream::eStreamFlag_VersionsMatch);
    SetHolder read;
    // An old condition in the target shows that a refused read still empties the set: 0 is
    // expected afterwards, not 1.
    AddCondition<DlgConditionInput>(read.mSet, "old");
    EXPECT_EQ(Meta::PerformSerialize(&read, GetTypeDescription<SetHolder>(), nullptr, &reader), 0);
    EXPECT_EQ(read.mSet.GetNumConditions(), 0);
    int32_t after = 0;
    reader.SerializeInt32(&after);
    EXPECT_EQ(after, 0x5EED);
  }
}

TEST_F(DlgConditionTest, RenewingIdsGivesEveryConditionTheRenewedId) {
  DlgConditionSet set;
  FillSet(set);
  EXPECT_EQ(RunOp(set, eMetaOp_RenewDlgObjIDs, nullptr), 1);
  // Renewed ids are all the value 0 (not the null id): they collide, as
  // the id owners' renewal gives.
  for (int32_t i = 0; i < set.GetNumConditions(); ++i) {
    EXPECT_EQ(set.GetCondition(i)->GetID().mID.GetCRC(), 0u);
    EXPECT_FALSE(set.GetCondition(i)->GetID().IsNull());
  }
  // The old ids are gone as well, so a lookup by a former name finds nothing.
  EXPECT_EQ(set.FindCondition(NamedId("time")), nullptr);
}

TEST_F(DlgConditionTest, CopiesHoldTheirOwnConditionsAndClearingDeletesThem) {
  // On the heap so that it can be deleted before the copies, which have to go on working without
  // it.
  auto* source = new DlgConditionSet();
  FillSet(*source);
  WeakPtr<DlgCondition> firstOfSource(source->GetCondition(0));

  DlgConditionSet copy(*source);
  // Raw, aligned memory, because CopyConstruct creates the set in place and expects no object
  // there. Nothing destroys it automatically, which is why Destroy is called on it further down.
  alignas(DlgConditionSet) unsigned char storage[sizeof(DlgConditionSet)];
  GetTypeDescription<DlgConditionSet>()->CopyConstruct(storage, source);
  auto* described = reinterpret_cast<DlgConditionSet*>(storage);
  DlgConditionSet assigned;
  // Gives the target something to lose: assignment has to drop it, leaving three conditions and
  // not four.
  AddCondition<DlgConditionTime>(assigned, "old");
  assigned = *source;

  for (DlgConditionSet* s : {&copy, described, &assigned}) {
    ASSERT_EQ(s->GetNumConditions(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NE(s->GetCondition(i), source->GetCondition(i));
      EXPECT_EQ(s->GetCondition(i)->GetID(), source->GetCondition(i)->GetID());
      // The same type description shows that a condition is copied as its concrete kind and not
      // cut down to the base.
      EXPECT_EQ(s->GetCondition(i)->GetTypeDescription(), source->GetCondition(i)->GetTypeDescription());
    }
    auto* rule = dynamic_cast<DlgConditionRule*>(s->GetCondition(1));
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->mRule.mName.c_str(), "door rule");
    EXPECT_EQ(dynamic_cast<DlgConditionTime*>(s->GetCondition(0))->mSeconds, 2.5f);
  }
  GetTypeDescription<DlgConditionSet>()->Destroy(described);

  // Deleting the source's conditions is seen through the weak pointer; a copy sharing the first
  // one would have kept it alive.
  source->ClearConditions();
  EXPECT_EQ(source->GetNumConditions(), 0);
  EXPECT_EQ(firstOfSource.Get(), nullptr) << "a deleted condition is seen as gone";
  delete source;
  EXPECT_EQ(copy.FindCondition(NamedId("rule"))->GetTypeDescription(), GetTypeDescription<DlgConditionRule>());
}

}  // namespace
