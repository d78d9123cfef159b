// The handle types' descriptions and meta-operations, the record's own
// description, and computed values of handle types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HandleTestSupport.h"
#include "containers/ContainerDescriptions.h"
#include "meta/MetaStreamTestSupport.h"
#include "support/TypeTestSupport.h"
#include "core/Crc.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "meta/MetaStream.h"

using namespace hndtest;

namespace {

// Runs meta-operations on handles through their type descriptions, then checks the return value
// and the state of the handle or of the record behind it. Tests bind handles to names, apply an
// operation such as converting, serialising or loading, and look at the name, type or lock count
// that results. Stream tests read in the order they wrote, often into handles that already have a
// target, so that rebinding and emptying show too.
class HandleDescriptionsTest : public HandleFixture {
 protected:
  // The description follows the static type of the argument: a HandleBase variable runs the
  // untyped operations even when its record has a type.
  template <class H>
  static int32_t Run(H& handle, int32_t id, void* userData) {
    return Meta::PerformOperation(&handle, GetTypeDescription<H>(), nullptr, id, userData);
  }
};

TEST_F(HandleDescriptionsTest, TypedHandleDescriptionShape) {
  MetaClassDescription* d = GetTypeDescription<Handle<TestResource>>();
  EXPECT_EQ(d->GetTypeName(), "Handle<HndTestResource>");
  // Comparing with the whole mask demands both bits; a plain non-zero test would pass with just
  // one of them.
  EXPECT_EQ(d->mFlags & 0x20004u, 0x20004u);
  ASSERT_NE(d->mpFirstMember, nullptr);
  EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_HandleBase");
  EXPECT_EQ(d->mpFirstMember->mFlags, uint32_t(eMetaMemberFlag_BaseClass));
  EXPECT_EQ(d->mpFirstMember->mpMemberDesc, GetTypeDescription<HandleBase>());
  for (int32_t id : {74, 15, 9, 6, 13, 24, 48, 10, 54}) {
    EXPECT_NE(d->GetOperationSpecialization(id), nullptr) << id;
  }
  MetaClassDescription* base = GetTypeDescription<HandleBase>();
  for (int32_t id : {6, 9, 10, 13, 15, 24, 54, 74}) EXPECT_NE(base->GetOperationSpecialization(id), nullptr) << id;
  // Of the ids checked above, 48 is the one that only the typed description specialises.
  EXPECT_EQ(base->GetOperationSpecialization(48), nullptr);
}

TEST_F(HandleDescriptionsTest, FromStringBindsOnlyRegisteredMatchingTypes) {
  GetTypeDescription<OtherResource>();  // a type is found by extension once it is registered
  // Ties a name with OtherResource's extension to TestResource, so that the last case finds a
  // record whose type disagrees with its extension.
  Table().CreateForAddress(ResourceAddress("taken.hndother"), GetTypeDescription<TestResource>());
  struct Case {
    bool typed;
    const char* text;
    int32_t answer;
    // kNull expects a null handle, kEmpty the shared empty record, and kTestRecord a loadable
    // TestResource record under the given name.
    enum { kNull, kEmpty, kTestRecord } result;
  };
  const Case cases[] = {
      {false, " (empty)", 1, Case::kNull},
      {true, " (empty)", 1, Case::kNull},
      {false, "n.hndres", 1, Case::kTestRecord},
      {true, "n.hndres", 1, Case::kTestRecord},
      {true, "noextension", 1, Case::kTestRecord},     // a typed handle knows its type
      {false, "noextension", 0, Case::kNull},          // no type: no record is ever made
      {false, "n.unknownext", 0, Case::kNull},
      {true, "m.hndother", 0, Case::kNull},            // the text names another type
      {false, "taken.hndother", 0, Case::kEmpty},      // the name is bound to another type
  };
  for (const Case& c : cases) {
    // Both handles start out bound, so a null result proves that the operation emptied the handle
    // and did not merely leave it alone. The earlier binding lends no type either: untyped begins
    // on a TestResource record, yet "noextension" still fails for it.
    Handle<TestResource> typed(ResourceAddress("before.hndres"));
    HandleBase untyped = typed;
    String text(c.text);
    const int32_t answer = c.typed ? Run(typed, eMetaOp_FromString, &text) : Run(untyped, eMetaOp_FromString, &text);
    const HandleBase& h = c.typed ? static_cast<HandleBase&>(typed) : untyped;
    EXPECT_EQ(answer, c.answer) << c.text << (c.typed ? " typed" : "");
    switch (c.result) {
      case Case::kNull: EXPECT_TRUE(h.IsNull()) << c.text; break;
      case Case::kEmpty: EXPECT_EQ(h.GetHandleObjectInfo(), EmptyRecord()) << c.text; break;
      case Case::kTestRecord:
        ASSERT_FALSE(h.IsNull()) << c.text;
        EXPECT_EQ(h.GetTypeDescription(), GetTypeDescription<TestResource>()) << c.text;
        EXPECT_EQ(h.GetObjectName(), Symbol(c.text));
        EXPECT_TRUE(h.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_Loadable));
        break;
    }
  }
}

TEST_F(HandleDescriptionsTest, ConvertFromHandlesKeepsTheTargetType) {
  AddFolder("data", {"c.hndres"});
  Handle<TestResource> source(ResourceAddress("c.hndres"));
  Handle<OtherResource> other;
  ConvertFromInfo info{&source, GetTypeDescription<Handle<TestResource>>()};
  // The conversion refuses to rebind c.hndres, which source has already tied to TestResource, and
  // other gets no object.
  EXPECT_EQ(Run(other, eMetaOp_ConvertFrom, &info), 0) << "the name belongs to another type";
  EXPECT_EQ(other.GetHandleObjectPointer(), nullptr);

  Handle<TestResource> same;
  EXPECT_EQ(Run(same, eMetaOp_ConvertFrom, &info), 1);
  EXPECT_EQ(same, source);
  String name("c.hndres");
  // Text converts by name: it leads to the same record as source, so the two handles compare
  // equal.
  ConvertFromInfo fromText{&name, GetTypeDescription<String>()};
  Handle<TestResource> viaText;
  EXPECT_EQ(Run(viaText, eMetaOp_ConvertFrom, &fromText), 1);
  EXPECT_EQ(viaText, source);

  HandleBase untyped;
  // An untyped handle has no type to defend and takes over the source's record as it is.
  EXPECT_EQ(Run(untyped, eMetaOp_ConvertFrom, &info), 1);
  EXPECT_EQ(untyped.GetHandleObjectInfo(), source.GetHandleObjectInfo());
}

TEST_F(HandleDescriptionsTest, EquivalenceCrcNameAndTouch) {
  Handle<TestResource> a(ResourceAddress("eq.hndres"));
  Handle<TestResource> b(ResourceAddress("eq.hndres"));
  Handle<TestResource> null;
  // Each result field starts as the opposite of the expected answer, so the checks fail if the
  // operation returns without writing it.
  EquivalenceInfo eq{false, &b};
  EXPECT_EQ(Run(a, eMetaOp_Equivalence, &eq), 1);
  EXPECT_TRUE(eq.mbEqual);
  EquivalenceInfo ne{true, &null};
  Run(a, eMetaOp_Equivalence, &ne);
  EXPECT_FALSE(ne.mbEqual);

  CRC32Info crc;
  crc.mCrc = 0x1234;
  // A null handle adds nothing to the checksum but still reports success, so 0x1234 comes back as
  // it was.
  EXPECT_EQ(Run(null, eMetaOp_AddToCRC32, &crc), 1);
  EXPECT_EQ(crc.mCrc, 0x1234u);
  crc.mCrc = 0;
  Run(a, eMetaOp_AddToCRC32, &crc);
  const uint64_t n = Symbol("eq.hndres").GetCRC();
  uint8_t bytes[8];
  // Lays out the 64-bit name hash with the low byte first, whatever the host's byte order: i = 0
  // takes bits 0 to 7, and i = 7 takes bits 56 to 63. The handle's checksum must equal a CRC32
  // over exactly these eight bytes, so neither the type nor the record's address takes part.
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(n >> (8 * i));
  EXPECT_EQ(crc.mCrc, CRC32(0, bytes, 8));

  String text("unchanged");
  // Success does not mean that the text was written: for a null handle it keeps its old content,
  // so a caller has to set it beforehand.
  EXPECT_EQ(Run(null, eMetaOp_GetObjectName, &text), 1);
  EXPECT_EQ(text, "unchanged");
  Run(a, eMetaOp_GetObjectName, &text);
  EXPECT_EQ(text, Symbol("eq.hndres").AsString());

  float priority = 2.0f;
  // Unlike the checksum and name operations, touching a null handle returns 0.
  EXPECT_EQ(Run(null, eMetaOp_TouchHandles, &priority), 0);
  EXPECT_EQ(Run(a, eMetaOp_TouchHandles, &priority), 1);
}

TEST_F(HandleDescriptionsTest, LoadDependantResourcesCountsNotHandledAsSuccess) {
  AddFolder("data", {"dep.hndres"});
  Handle<TestResource> loads(ResourceAddress("dep.hndres"));
  Handle<TestResource> missing(ResourceAddress("absent.hndres"));
  Handle<TestResource> null;
  EXPECT_EQ(Run(loads, eMetaOp_LoadDependantResources, nullptr), 1)
      << "a target type without the operation has nothing to load";
  EXPECT_TRUE(loads.IsLoadedFlag());
  // The object stays loaded without a lock being left behind on its record.
  EXPECT_EQ(loads.GetHandleObjectInfo()->GetLockCount(), 0);
  // A name with no resource behind it and a null handle both count as failure, unlike a target
  // that merely has no dependants.
  EXPECT_EQ(Run(missing, eMetaOp_LoadDependantResources, nullptr), 0);
  EXPECT_EQ(Run(null, eMetaOp_LoadDependantResources, nullptr), 0);
}

TEST_F(HandleDescriptionsTest, SerialiseRoundTripsNameAndType) {
  Handle<TestResource> typed(ResourceAddress("s.hndres"));
  HandleBase untyped = Table().CreateForAddress(ResourceAddress("u.hndother"), GetTypeDescription<OtherResource>());
  HandleBase nullHandle;
  MetaStream out;
  ASSERT_TRUE(out.BeginWriteToMemory(ResourceAddress(Symbol("handles-test")), 0));
  EXPECT_EQ(Run(typed, eMetaOp_Serialize, &out), 1);
  EXPECT_EQ(Run(untyped, eMetaOp_Serialize, &out), 1);
  EXPECT_EQ(Run(nullHandle, eMetaOp_Serialize, &out), 1);
  Ptr<DataStream> bytes = out.CloseToDataStream();
  ASSERT_TRUE(bytes);

  // Both writers let go of their records before the read, so the checks below do not lean on these
  // two handles.
  typed.Clear();
  untyped.Clear();
  MetaStream in;
  ASSERT_TRUE(in.Open(bytes, MetaStream::eMode_Read, 0));
  Handle<TestResource> typedBack;
  HandleBase untypedBack;
  Handle<TestResource> keeps(ResourceAddress("keep.hndres"));
  // Reads follow the order of the writes, since nothing in the calls says which handle comes next.
  // typedBack brings its own type, while untypedBack starts with none and must end up with
  // OtherResource.
  EXPECT_EQ(Run(typedBack, eMetaOp_Serialize, &in), 1);
  EXPECT_EQ(Run(untypedBack, eMetaOp_Serialize, &in), 1);
  EXPECT_EQ(Run(keeps, eMetaOp_Serialize, &in), 1);
  in.Close();
  EXPECT_EQ(typedBack.GetObjectName(), Symbol("s.hndres"));
  EXPECT_EQ(typedBack.GetTypeDescription(), GetTypeDescription<TestResource>());
  EXPECT_EQ(untypedBack.GetObjectName(), Symbol("u.hndother"));
  EXPECT_EQ(untypedBack.GetTypeDescription(), GetTypeDescription<OtherResource>());
  EXPECT_TRUE(keeps.IsNull()) << "an empty name empties a handle read into a live object";
}

TEST_F(HandleDescriptionsTest, RecordDescriptionTextsAndScriptCounts) {
  Handle<TestResource> h(ResourceAddress("rec.hndres"));
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  MetaClassDescription* d = GetTypeDescription<HandleObjectInfo>();
  String text;
  // The two operations give different texts for one record: ToString the bare name, GetObjectName
  // the name behind a prefix.
  EXPECT_EQ(Meta::PerformOperation(r, d, nullptr, eMetaOp_ToString, &text), 1);
  EXPECT_EQ(text, Symbol("rec.hndres").AsString());
  EXPECT_EQ(Meta::PerformOperation(r, d, nullptr, eMetaOp_GetObjectName, &text), 1);
  EXPECT_EQ(text, String("Cached Object: ") + Symbol("rec.hndres").AsString());
  // The count is taken first and compared relatively, since h already holds the record. A script
  // object counts twice over, once in mScriptObjectCount and once as a handle, and its release
  // must undo both.
  const int32_t count = r->GetHandleCount();
  Meta::PerformOperation(r, d, nullptr, eMetaOp_ScriptObjectCreated, nullptr);
  EXPECT_EQ(r->mScriptObjectCount, 1);
  EXPECT_EQ(r->GetHandleCount(), count + 1);
  Meta::PerformOperation(r, d, nullptr, eMetaOp_ScriptObjectReleased, nullptr);
  EXPECT_EQ(r->mScriptObjectCount, 0);
  EXPECT_EQ(r->GetHandleCount(), count);
  ASSERT_NE(d->GetMemberDescription("mObjectName"), nullptr);
  ASSERT_NE(d->GetMemberDescription("mFlags"), nullptr);
}

TEST_F(HandleDescriptionsTest, ComputedHandleValuesInABufferOrFromThePool) {
  Handle<TestResource> target(ResourceAddress("cv.hndres"));
  MetaClassDescription* d = GetTypeDescription<Handle<TestResource>>();
  // Large and aligned enough for a computed value to be built in place. The cases offer all 128
  // bytes, then only 8, then no buffer; the last two must yield a value allocated elsewhere.
  alignas(16) unsigned char buffer[128];
  struct Case {
    void* buffer;
    uint32_t size;
    bool inBuffer;
  } cases[] = {{buffer, sizeof buffer, true}, {buffer, 8, false}, {nullptr, 0, false}};
  for (const Case& c : cases) {
    ComputedValueBase* value = nullptr;
    CreateComputedValueInfo info{&value, c.buffer, c.size};
    Handle<TestResource> dummy;
    ASSERT_EQ(Meta::PerformOperation(&dummy, d, nullptr, eMetaOp_CreateComputedValue, &info), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<void*>(value) == buffer, c.inBuffer);
    // A fresh value has received no contribution yet, so it weighs nothing.
    EXPECT_EQ(value->GetWeight(), 0.0f);
    auto* handleValue = static_cast<ComputedHandleValue*>(value);
    EXPECT_EQ(value->GetValueAddress(), value->GetValueAddressAlt());
    *static_cast<HandleBase*>(value->GetValueAddress()) = target;
    // A handle counts in full once it has a contribution of any of these kinds. A check such as
    // contribution > 0 would fail here, as it is false for both -0.5 and NaN.
    for (float contribution : {1.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
      handleValue->mContribution = contribution;
      EXPECT_EQ(value->GetWeight(), 1.0f) << contribution;
    }
    Handle<TestResource> out;
    value->CopyValueOut(&out);
    EXPECT_EQ(out, target);
    // A value built in the buffer only has its destructor run, because delete would try to free
    // stack memory. The others were allocated and are deleted. Either way the handle inside is
    // released.
    if (c.inBuffer) {
      value->~ComputedValueBase();
    } else {
      delete value;
    }
  }
  // All three rounds are over, so their values and out are gone. One handle leaked per round would
  // make this 5 instead of 2.
  EXPECT_EQ(target.GetHandleObjectInfo()->GetHandleCount(), 2) << "the values released their handles";
}

// A typed handle stores nothing but its target's name Symbol (0 when empty) in
// version-5 and JSON streams; an older stream holds the file name, which binds
// the handle to the name's Symbol with the handle's own type.
TEST_F(HandleDescriptionsTest, TypedHandlesStoreTheNameSymbolAndReadOldFileNames) {
  using namespace metastreamtest;
  Handle<TestResource> named(ResourceAddress("v5.hndres"));
  Handle<TestResource> empty;
  Bytes v5 = WriteStream([&](MetaStream& s) {
    EXPECT_EQ(Run(named, eMetaOp_Serialize, &s), 1);
    EXPECT_EQ(Run(empty, eMetaOp_Serialize, &s), 1);
  });
  {
    MetaStream in;
    ASSERT_TRUE(in.Open(Over(v5), MetaStream::eMode_Read, 0));
    EXPECT_EQ(in.GetVersion(), 5);
    EXPECT_EQ(in.GetSize(), 16u) << "two 64-bit Symbols, no type";
    // Starting at 1 shows that the second Symbol was really read as 0. Reading raw integers checks
    // the stored layout without going through the handle's own reader.
    uint64_t first = 1, second = 1;
    in.SerializeUInt64(&first);
    in.SerializeUInt64(&second);
    EXPECT_EQ(first, Symbol("v5.hndres").GetCRC());
    EXPECT_EQ(second, 0u);
  }
  {
    MetaStream in;
    ASSERT_TRUE(in.Open(Over(v5), MetaStream::eMode_Read, 0));
    Handle<TestResource> back;
    // Bound before the read, so that a null handle afterwards can only come from the stored 0.
    Handle<TestResource> kept(ResourceAddress("kept.hndres"));
    EXPECT_EQ(Run(back, eMetaOp_Serialize, &in), 1);
    EXPECT_EQ(Run(kept, eMetaOp_Serialize, &in), 1);
    EXPECT_EQ(back.GetObjectName(), Symbol("v5.hndres"));
    EXPECT_EQ(back.GetTypeDescription(), GetTypeDescription<TestResource>());
    EXPECT_TRUE(kept.IsNull()) << "a stored 0 empties the handle";
  }

  // "MSV4", no debug or data section, no version table; then the main section.
  Bytes v4 = ByteWriter().U32(0x4D535634).U32(0).U32(0).U32(0).Text("Intro.HNDRES").Text("").mBytes;
  {
    // The hand-built version-4 data holds two file names as text, one in mixed case and one empty,
    // where version 5 has two Symbols. The same Serialize operation has to choose the layout from
    // the stream's version.
    MetaStream in;
    ASSERT_TRUE(in.Open(Over(v4), MetaStream::eMode_Read, 0));
    ASSERT_EQ(in.GetVersion(), 4);
    Handle<TestResource> back;
    Handle<TestResource> kept(ResourceAddress("kept.hndres"));
    EXPECT_EQ(Run(back, eMetaOp_Serialize, &in), 1);
    EXPECT_EQ(Run(kept, eMetaOp_Serialize, &in), 1);
    EXPECT_FALSE(in.HasReadFault());
    EXPECT_EQ(back.GetObjectName(), Symbol("intro.hndres")) << "the name is hashed lower-cased";
    EXPECT_EQ(back.GetTypeDescription(), GetTypeDescription<TestResource>());
    EXPECT_TRUE(kept.IsNull()) << "an empty name empties the handle";
  }

  // JSON streams take the Symbol path.
  const std::string json = typetest::WriteJson(named);
  // Stops here if nothing was written, before the empty text reaches the reader.
  ASSERT_FALSE(json.empty());
  Handle<TestResource> fromJson;
  EXPECT_EQ(typetest::ReadJson(json, fromJson), 1);
  EXPECT_EQ(fromJson.GetObjectName(), Symbol("v5.hndres"));
  EXPECT_EQ(fromJson.GetTypeDescription(), GetTypeDescription<TestResource>());
}

// Every bound lock holds exactly one lock on its target, whatever is copied,
// written or read; writing changes no lock count.
TEST_F(HandleDescriptionsTest, LockCountsBalanceAcrossArraysWritesAndReads) {
  using Lock = HandleLock<TestResource>;
  Handle<TestResource> a(ResourceAddress("lock-a.hndres"));
  Handle<TestResource> b(ResourceAddress("lock-b.hndres"));
  // The raw record pointers stay usable because a and b hold their handles for the whole test.
  // Plain handles take no lock, so both counts start at 0.
  HandleObjectInfo* ra = a.GetHandleObjectInfo();
  HandleObjectInfo* rb = b.GetHandleObjectInfo();
  {
    DCArray<Lock> locks;
    // Each temporary gives up its own lock at the end of the statement, so only the three stored
    // elements count, however the array moves them as it grows.
    for (int i = 0; i < 3; ++i) locks.Add(Lock(b));
    EXPECT_EQ(rb->GetLockCount(), 3);
    Ptr<DataStream> stored = typetest::WriteBinary(locks);
    EXPECT_EQ(rb->GetLockCount(), 3) << "writing takes no lock";
    {
      DCArray<Lock> back;
      EXPECT_EQ(typetest::ReadBinary(stored, back), 1);
      ASSERT_EQ(back.mSize, 3);
      EXPECT_EQ(rb->GetLockCount(), 6) << "each element read holds one lock";
      // Copying the array copies its locks: 3 in locks, 3 in back and 3 in copy make 9. Both inner
      // arrays end with this block, which brings the count back to 3, and the end of locks brings
      // it to 0.
      DCArray<Lock> copy(back);
      EXPECT_EQ(rb->GetLockCount(), 9);
    }
    EXPECT_EQ(rb->GetLockCount(), 3);
  }
  EXPECT_EQ(rb->GetLockCount(), 0);

  Lock onB(b);
  Lock unbound;
  Ptr<DataStream> storedB = typetest::WriteBinary(onB);
  Ptr<DataStream> storedEmpty = typetest::WriteBinary(unbound);
  // The only lock on a, so ra's count shows directly whether reading another target into held lets
  // the old one go.
  Lock held(a);
  ASSERT_EQ(ra->GetLockCount(), 1);
  EXPECT_EQ(typetest::ReadBinary(storedB, held), 1);
  EXPECT_EQ(held.GetHandleObjectInfo(), rb);
  EXPECT_EQ(ra->GetLockCount(), 0) << "the old target's lock is released";
  // One lock belongs to onB and one to held.
  EXPECT_EQ(rb->GetLockCount(), 2);
  // Reading the target that held already has must leave the count at 2; locking again without
  // releasing would make it 3.
  EXPECT_EQ(typetest::ReadBinary(storedB, held), 1);
  EXPECT_EQ(rb->GetLockCount(), 2) << "reading the same target again takes no second lock";
  EXPECT_EQ(typetest::ReadBinary(storedEmpty, held), 1);
  EXPECT_EQ(held.GetHandleObjectInfo(), nullptr) << "an empty name unbinds the lock";
  // The lock that remains is onB's.
  EXPECT_EQ(rb->GetLockCount(), 1) << "and its old target's lock is released";
  EXPECT_EQ(ra->GetLockCount(), 0);
}

}  // namespace
