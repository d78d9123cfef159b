// Handles and their records: loading on first use, the null and empty handles,
// typed binding, assignment, locks, failed loads, unloading and the record's
// own rules (sizes, generated names, registered objects).
#include <gtest/gtest.h>

#include <cstdio>

#include "HandleTestSupport.h"

using namespace hndtest;

namespace {

// Follows a record through its life: a handle binds to it by name, the first object access loads
// it, and it is then locked, unloaded, reloaded or marked as failed. The load operation is the
// fixture's fake one, which counts its runs in gLoads, while gLive counts the objects alive, so
// the tests can tell a kept object from one that was read again. Records live in the table and are
// shared by the handles of one name, so a state set through one handle shows through the others.
// The later tests cover sizes, generated names, registered objects and a missing table.
class HandleTest : public HandleFixture {};

TEST_F(HandleTest, LoadsOnFirstUseThroughTheLocationTreeAndSharesOneRecord) {
  AddFolder("data", {"a.hndres", "b.hndres"});
  Handle<TestResource> first(ResourceAddress("a.hndres"));
  Handle<TestResource> second;
  // Binding by Symbol and binding by ResourceAddress must end at the same record, or the two
  // handles would each load a copy.
  second.SetObject(Symbol("a.hndres"));
  ASSERT_FALSE(first.IsNull());
  EXPECT_EQ(first.GetHandleObjectInfo(), second.GetHandleObjectInfo());
  EXPECT_FALSE(first.IsLoadedFlag());
  EXPECT_TRUE(first.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_Loadable));
  EXPECT_EQ(gLoads.load(), 0) << "binding a name must not load";

  TestResource* object = first.GetHandleObjectPointer();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->mValue, 7);
  // The object is already attached to the shared record, so this access returns it without another
  // load and gLoads stays at 1.
  EXPECT_EQ(second.GetHandleObjectPointer(), object);
  EXPECT_EQ(gLoads.load(), 1);
  EXPECT_TRUE(first.IsLoadedFlag());
  // The load reports 1 MiB, which the record keeps as 1024.
  EXPECT_EQ(first.GetHandleObjectInfo()->mSizeKB, kObjectBytes / 1024);
  EXPECT_EQ(first.GetHandleObjectInfo()->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
  ASSERT_TRUE(first.GetLocation());
  EXPECT_EQ(first.GetLocation()->GetName(), Symbol("data"));
  EXPECT_EQ(first.GetResourceAddress(), first.GetLocation()->GetAddress().CreateChildAddress(Symbol("a.hndres")));

  Handle<TestResource> missing(ResourceAddress("nowhere.hndres"));
  EXPECT_EQ(missing.GetHandleObjectPointer(), nullptr);
  // Unlike a plain lookup, binding a handle to a name that no location holds still gives it a
  // record of its own. The failure is noted there once the object is asked for.
  EXPECT_TRUE(missing.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
}

TEST_F(HandleTest, NullAndEmptyHandlesNeverLoadAndDifferInEquality) {
  HandleBase null;
  // A lookup does not create a record: an unknown name gets the shared empty record, whereas a
  // default-made handle has no record at all.
  HandleBase empty = Cache().FindHandleObjectInfo(ResourceAddress("unknown.hndres"));
  EXPECT_EQ(null.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(null.GetHandleObjectInfo(), nullptr);
  ASSERT_NE(empty.GetHandleObjectInfo(), nullptr) << "lookups never answer null";
  EXPECT_EQ(empty.GetHandleObjectInfo(), EmptyRecord());
  EXPECT_EQ(empty.GetObjectName(), Symbol::EmptySymbol);
  EXPECT_EQ(empty.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(gLoads.load(), 0);
  // Neither handle has an object, so equality falls back to the records: a null pointer on one
  // side and the empty record on the other.
  EXPECT_FALSE(null == empty);
  EXPECT_TRUE(null == HandleBase());
  EXPECT_TRUE(empty == Cache().GetEmptyHandle());
}

TEST_F(HandleTest, EqualityComparesObjectsThenRecords) {
  TestResource shared;
  HandleBase a = Table().AddObject(ResourceAddress(Symbol("one"), eResourceAddressScheme_KVCache), &shared,
                                   GetTypeDescription<TestResource>());
  HandleBase b = Table().AddObject(ResourceAddress(Symbol("two"), eResourceAddressScheme_KVCache), &shared,
                                   GetTypeDescription<TestResource>());
  Handle<TestResource> c(ResourceAddress("three.hndres"));
  Handle<TestResource> d(ResourceAddress("three.hndres"));
  Handle<TestResource> e(ResourceAddress("four.hndres"));
  EXPECT_NE(a.GetHandleObjectInfo(), b.GetHandleObjectInfo());
  EXPECT_TRUE(a == b) << "different records holding the same object";
  EXPECT_TRUE(c == d) << "the same unloaded record";
  EXPECT_FALSE(c == e);
  // The order follows the CRC of the names and not their text, so sorting handles does not sort
  // them alphabetically.
  EXPECT_EQ(c < e, c.GetObjectName().GetCRC() < e.GetObjectName().GetCRC());
  // The records hold an object owned by this test: take it back before it goes.
  a.GetHandleObjectInfo()->SetObject(nullptr);
  b.GetHandleObjectInfo()->SetObject(nullptr);
}

TEST_F(HandleTest, BindingByNameNeverReachesAnObjectOfAnotherType) {
  AddFolder("data", {"shared.hndres"});
  Handle<TestResource> right(ResourceAddress("shared.hndres"));
  ASSERT_NE(right.GetHandleObjectPointer(), nullptr);
  HandleObjectInfo* record = right.GetHandleObjectInfo();
  const int32_t countBefore = record->GetHandleCount();

  // The name is already taken by a record of TestResource. The handle is given the empty record,
  // since attaching to the existing one would hand out an object under the wrong type.
  Handle<OtherResource> wrong(ResourceAddress("shared.hndres"));
  EXPECT_EQ(wrong.GetHandleObjectInfo(), EmptyRecord());
  EXPECT_EQ(wrong.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(record->GetHandleCount(), countBefore) << "the existing record is left alone";
  EXPECT_EQ(record->mpObjectDescription, GetTypeDescription<TestResource>());
  // The untyped path takes the type as an argument and has to apply the same check.
  EXPECT_EQ(HandleBase::CreateForAddress(ResourceAddress("shared.hndres"), GetTypeDescription<OtherResource>())
                .GetHandleObjectInfo(),
            EmptyRecord());
}

TEST_F(HandleTest, AssignmentAddsBeforeItDrops) {
  Handle<TestResource> h(ResourceAddress("self.hndres"));
  HandleObjectInfo* record = h.GetHandleObjectInfo();
  const int32_t count = record->GetHandleCount();
  Handle<TestResource>& alias = h;
  // Source and target are the same handle. Were the old reference dropped before the new one is
  // added, the count would dip, and a record with no other holder could be gone before it is taken
  // again.
  h = alias;
  EXPECT_EQ(h.GetHandleObjectInfo(), record);
  EXPECT_EQ(record->GetHandleCount(), count);
  {
    Handle<TestResource> copy(h);
    EXPECT_EQ(record->GetHandleCount(), count + 1);
    copy.Clear();
    EXPECT_EQ(record->GetHandleCount(), count);
    EXPECT_TRUE(copy.IsNull());
  }
  // A move hands the reference over: h becomes null and the count does not change.
  HandleBase moved(std::move(h));
  EXPECT_TRUE(h.IsNull());
  EXPECT_EQ(record->GetHandleCount(), count);
}

TEST_F(HandleTest, HandleLockHoldsOneLockWhileItRefersToTheRecord) {
  AddFolder("data", {"locked.hndres", "other.hndres"});
  Handle<TestResource> a(ResourceAddress("locked.hndres"));
  Handle<TestResource> b(ResourceAddress("other.hndres"));
  HandleObjectInfo* ra = a.GetHandleObjectInfo();
  HandleObjectInfo* rb = b.GetHandleObjectInfo();
  {
    HandleLock<TestResource> lock(a);
    EXPECT_EQ(ra->GetLockCount(), 1);
    HandleLock<TestResource>& self = lock;
    // Releasing first and locking again from the same object would lose the record, because the
    // source is emptied along with the target.
    lock = self;  // self-assignment keeps the lock and the record
    EXPECT_EQ(lock.GetHandleObjectInfo(), ra);
    EXPECT_EQ(ra->GetLockCount(), 1);
    lock = a;  // another handle of the same record
    EXPECT_EQ(ra->GetLockCount(), 1);
    // Assigning another record moves the lock: the old record falls to 0 and the new one rises to
    // 1.
    lock = b;
    EXPECT_EQ(ra->GetLockCount(), 0);
    EXPECT_EQ(rb->GetLockCount(), 1);
    // A copy takes a lock of its own, so each HandleLock can be released independently of the
    // others.
    HandleLock<TestResource> second(lock);
    EXPECT_EQ(rb->GetLockCount(), 2);
    second = HandleBase();  // an empty handle releases the lock and leaves the lock empty
    EXPECT_EQ(rb->GetLockCount(), 1);
    EXPECT_EQ(second.GetHandleObjectInfo(), nullptr);
    second = HandleBase();  // nothing left to release
    EXPECT_EQ(rb->GetLockCount(), 1);
  }
  // The lock object still held the second record when the scope closed, and its destructor gave
  // back the last lock.
  EXPECT_EQ(rb->GetLockCount(), 0);
  // Unload also answers false when nothing is loaded. Loading first makes sure that the refusal
  // below comes from the lock.
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);
  {
    HandleLock<TestResource> lock(a);
    EXPECT_FALSE(a.CanUnload());
    EXPECT_FALSE(ra->Unload()) << "a locked object is never unloaded";
  }
  EXPECT_TRUE(a.CanUnload());
}

TEST_F(HandleTest, FailedLoadDeletesItsPartialObjectAndIsNotRetried) {
  // The folder must hold the name, because the fake load returns before it creates an object when
  // the resource is not found. Here it creates the object and then reports failure.
  AddFolder("data", {"broken.bin"});
  Handle<BrokenResource> h(ResourceAddress("broken.bin"));
  EXPECT_EQ(h.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(gLive.load(), 0) << "the object the failed read made must be deleted";
  EXPECT_EQ(gLoads.load(), 1);
  EXPECT_TRUE(h.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
  EXPECT_EQ(h.GetHandleObjectPointer(), nullptr);
  // An explicit Load respects the failed mark as well, so repeated requests do not run the
  // operation again.
  EXPECT_FALSE(h.GetHandleObjectInfo()->Load());
  EXPECT_EQ(gLoads.load(), 1) << "a failed record stays failed";
  // This clears the failed mark, so the next access runs the load a second time. It fails again,
  // as this type always does.
  h.GetHandleObjectInfo()->SetNotLoaded();
  EXPECT_EQ(h.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(gLoads.load(), 2) << "reset records try again";
}

TEST_F(HandleTest, UnloadIsRefusedForEveryProtectedStateAndReloadsOnDemand) {
  AddFolder("data", {"u.hndres"});
  Handle<TestResource> h(ResourceAddress("u.hndres"));
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  EXPECT_FALSE(r->Unload()) << "nothing loaded";
  ASSERT_NE(h.GetHandleObjectPointer(), nullptr);

  struct Case {
    const char* what;
    void (*set)(HandleObjectInfo*);
    void (*reset)(HandleObjectInfo*);
  };
  // Each case puts the record into one protected state and then undoes it. The drawn case is
  // undone by advancing the render frame, since only a mark equal to the current frame protects
  // the object.
  const Case cases[] = {
      {"locked", [](HandleObjectInfo* x) { x->ModifyLockCount(1); }, [](HandleObjectInfo* x) { x->ModifyLockCount(-1); }},
      {"non-purgeable", [](HandleObjectInfo* x) { x->SetNonPurgable(true); }, [](HandleObjectInfo* x) { x->SetNonPurgable(false); }},
      {"registered", [](HandleObjectInfo* x) { x->mFlags |= HandleObjectInfo::eFlag_RegisteredObject; },
       [](HandleObjectInfo* x) { x->mFlags &= ~uint32_t(HandleObjectInfo::eFlag_RegisteredObject); }},
      {"drawn this render frame", [](HandleObjectInfo* x) { x->mLastRenderFrame = FrameCounters::GetRenderFrameNumber(); },
       [](HandleObjectInfo*) { FrameCounters::AdvanceRenderFrame(); }},
  };
  // The cases share one record, so each reset must fully undo its set. A state left behind would
  // make the following refusals pass for the wrong reason.
  for (const Case& c : cases) {
    c.set(r);
    EXPECT_FALSE(h.CanUnload()) << c.what;
    EXPECT_FALSE(r->Unload()) << c.what;
    EXPECT_NE(r->mpObject, nullptr) << c.what;
    c.reset(r);
  }
  // No protection is left, so the object is deleted. The record itself stays in the table, ready
  // to load again.
  EXPECT_TRUE(r->Unload());
  EXPECT_EQ(gLive.load(), 0);
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Loadable));
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Unloaded));
  EXPECT_TRUE(r->mpLocation) << "the location stays for the reload";
  // The access after the unload runs the second load. Reload then discards that object and runs
  // the third, which leaves one object alive.
  EXPECT_NE(h.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(gLoads.load(), 2);
  EXPECT_TRUE(h.Reload());
  EXPECT_EQ(gLoads.load(), 3);
  EXPECT_EQ(gLive.load(), 1);
}

// A revert reads the resource again, but never from under a user: an object
// that is locked, drawn in the render frame being recorded or registered by
// its owner stays where it is, alive, and the revert answers false.
TEST_F(HandleTest, ReloadKeepsAnObjectInUseAndReadsAnUnusedOneAgain) {
  AddFolder("data", {"r.hndres"});
  Handle<TestResource> h(ResourceAddress("r.hndres"));
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  TestResource* held = h.GetHandleObjectPointer();
  ASSERT_NE(held, nullptr);
  // A newly made object holds 7, so 11 marks this one: reading 11 later means the object was kept,
  // and 7 means it was replaced.
  held->mValue = 11;

  struct Case {
    const char* what;
    void (*set)(HandleObjectInfo*);
    void (*reset)(HandleObjectInfo*);
  };
  const Case cases[] = {
      {"locked", [](HandleObjectInfo* x) { x->ModifyLockCount(1); }, [](HandleObjectInfo* x) { x->ModifyLockCount(-1); }},
      {"drawn this render frame", [](HandleObjectInfo* x) { x->mLastRenderFrame = FrameCounters::GetRenderFrameNumber(); },
       [](HandleObjectInfo*) { FrameCounters::AdvanceRenderFrame(); }},
      {"registered", [](HandleObjectInfo* x) { x->mFlags |= HandleObjectInfo::eFlag_RegisteredObject; },
       [](HandleObjectInfo* x) { x->mFlags &= ~uint32_t(HandleObjectInfo::eFlag_RegisteredObject); }},
  };
  for (const Case& c : cases) {
    c.set(r);
    // A refused reload must change nothing: the object, its value, the loaded flag and the load
    // count are all checked for each case.
    EXPECT_FALSE(h.Reload()) << c.what;
    EXPECT_EQ(held->mValue, 11) << c.what << ": the user's object must stay alive";
    EXPECT_EQ(r->mpObject, held) << c.what;
    EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Loaded)) << c.what;
    EXPECT_EQ(gLoads.load(), 1) << c.what;
    c.reset(r);
  }
  EXPECT_TRUE(h.Reload()) << "nothing uses it now";
  EXPECT_EQ(gLoads.load(), 2);
  EXPECT_EQ(gLive.load(), 1);
  ASSERT_NE(h.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(h.GetHandleObjectPointer()->mValue, 7) << "read again from the resource";
}

// A record whose load flags were cleared while its object stayed attached:
// the next load, and an asynchronous load arriving, replace that object only
// when nothing uses it.
TEST_F(HandleTest, ALoadOverAnAttachedObjectInUseKeepsIt) {
  AddFolder("data", {"l.hndres"});
  Handle<TestResource> h(ResourceAddress("l.hndres"));
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  TestResource* held = h.GetHandleObjectPointer();
  ASSERT_NE(held, nullptr);
  held->mValue = 12;

  r->ModifyLockCount(1);
  // Only the flags are reset; the object stays attached and locked, which is the state the load
  // below has to cope with.
  r->SetNotLoaded();
  // The load succeeds by keeping the attached object and marking it loaded again. The operation
  // does not run, so gLoads stays at 1.
  EXPECT_TRUE(r->Load());
  EXPECT_EQ(r->mpObject, held) << "the locked object is kept";
  EXPECT_EQ(held->mValue, 12);
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Loaded));
  EXPECT_EQ(gLoads.load(), 1);

  r->SetNotLoaded();
  // The record takes over the object passed in even when it does not use it: the new copy is
  // deleted, which brings gLive back to 1, and the call still answers true.
  EXPECT_TRUE(r->AttachLoadedObject(new TestResource, kObjectBytes));
  EXPECT_EQ(r->mpObject, held) << "the arriving copy is dropped, not the object in use";
  EXPECT_EQ(held->mValue, 12);
  EXPECT_EQ(gLive.load(), 1);
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Loaded));
  r->ModifyLockCount(-1);

  // With the lock released, the same steps now replace the object. The old one is deleted, so one
  // stays alive while gLoads goes to 2.
  r->SetNotLoaded();
  EXPECT_TRUE(r->Load());
  TestResource* fresh = h.GetHandleObjectPointer();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->mValue, 7) << "unused, it is read again";
  EXPECT_EQ(gLoads.load(), 2);
  EXPECT_EQ(gLive.load(), 1);
}

TEST_F(HandleTest, SizeIsKeptInWholeKibibytesUpTo65535) {
  // Sizes round up, so 1 byte counts as 1 and 1025 bytes as 2. Past 65535 the value is capped,
  // since 65536 would wrap to 0 in 16 bits; the last case does the same near the top of the 64-bit
  // range.
  const struct {
    uint64_t bytes;
    uint16_t kb;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {65535ull * 1024, 65535}, {65536ull * 1024, 65535},
               {~0ull - 2000, 65535}};
  Handle<TestResource> h(ResourceAddress("size.hndres"));
  for (const auto& c : cases) {
    h.GetHandleObjectInfo()->SetSizeKB(c.bytes);
    EXPECT_EQ(h.GetHandleObjectInfo()->mSizeKB, c.kb) << c.bytes;
  }
}

TEST_F(HandleTest, GeneratedAndEmbeddedNames) {
  // The whole 8-byte address, lowest byte first, then the type's Symbol the same way.
  MetaClassDescription* type = GetTypeDescription<TestResource>();
  // Sixteen hex digits for 8 bytes, plus the terminator.
  char typeHex[17];
  const uint64_t t = type->mHash.GetCRC();
  // Each call writes two digits and a terminator, and the next call overwrites that terminator.
  // Shifting by 8 * i takes the lowest byte first, the order the generated name uses.
  for (int i = 0; i < 8; ++i) std::snprintf(typeHex + 2 * i, 3, "%02x", unsigned((t >> (8 * i)) & 0xFF));
  const String expected = String("res7856341200000000.") + typeHex;
  // The address 0x12345678 appears as 78 56 34 12 followed by four zero bytes. The pointer is made
  // from a number and refers to no object, so the function may use only its value.
  EXPECT_EQ(HandleObjectInfo::MakeGeneratedObjectName(reinterpret_cast<void*>(uintptr_t{0x12345678}), type),
            Symbol(expected));
  EXPECT_EQ(HandleObjectInfo::MakeEmbeddedObjectName(Symbol(uint64_t{5}), "mFoo"),
            Symbol("\"5:mFoo\" Embedded Resource"));
}

TEST_F(HandleTest, RegisteredObjectRecordGoesWithItsLastOutsideHandle) {
  // Declared outside the inner scope so that the object outlives the handle, and the live count at
  // the end can show it was left alone.
  TestResource object;
  const int32_t before = Table().GetCount();
  {
    // No name is passed in, so the record gets a generated one.
    HandleBase h = Table().CreateHandleForObject(&object, GetTypeDescription<TestResource>(), false, Symbol());
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    EXPECT_TRUE(h.HasGeneratedName());
    EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_RegisteredObject));
    EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_CacheName));
    // One reference is the table's and one is h's. When h goes at the end of the scope only the
    // table's is left, and a registered record is then removed.
    EXPECT_EQ(r->GetHandleCount(), 2);
    EXPECT_EQ(h.GetHandleObjectPointer(), &object);
    EXPECT_EQ(Table().GetCount(), before + 1);
    EXPECT_EQ(Table().FindByObject(&object), h);
  }
  EXPECT_EQ(Table().GetCount(), before) << "only the table held it: dropped";
  EXPECT_EQ(gLive.load(), 1) << "the registering code's object is not deleted";
}

TEST_F(HandleTest, CreationFlagsFollowTheAddressScheme) {
  AddFolder("data", {"loc.hndres"});
  HandleBase cache = Table().CreateForAddress(ResourceAddress(Symbol("c"), eResourceAddressScheme_KVCache),
                                              GetTypeDescription<TestResource>());
  EXPECT_EQ(cache.GetHandleObjectInfo()->mFlags & 0x600000u, 0x600000u);
  // A cache name is not looked up in the location tree, so such a record has no location.
  EXPECT_FALSE(cache.GetLocation());
  HandleBase located = Table().CreateForAddress(ResourceAddress("loc.hndres"), GetTypeDescription<TestResource>());
  EXPECT_TRUE(located.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_FoundByName));
  EXPECT_TRUE(located.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_CreatedByTable));
  EXPECT_TRUE(located.GetLocation()) << "a locator record looks its location up at once";
  EXPECT_TRUE(located.GetHandleObjectInfo()->ResourceExists());
  // Creating a record for a locator name succeeds even when no location holds it; ResourceExists
  // is what tells the two apart.
  HandleBase none = Table().CreateForAddress(ResourceAddress("gone.hndres"), GetTypeDescription<TestResource>());
  EXPECT_FALSE(none.GetHandleObjectInfo()->ResourceExists());
}

TEST_F(HandleTest, SetObjectWithoutATableGivesTheNullHandle) {
  Handle<TestResource> h(ResourceAddress("x.hndres"));
  ASSERT_FALSE(h.IsNull());
  Cache().Shutdown();
  // The handle still holds its record here, so the record has to outlive the table. The cache is
  // shut down first, in the same order as in the fixture's teardown.
  HandleTable::DestroyHandleTable();
  // With no table there is nowhere to find or create a record. The old binding is dropped and the
  // handle ends up null instead of referring to the empty record.
  h.SetObject(ResourceAddress("y.hndres"));
  EXPECT_TRUE(h.IsNull());
}

}  // namespace
