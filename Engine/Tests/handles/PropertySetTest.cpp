// Property sets: keys, values, lookups through parents, the redirect target,
// the cycle guard, and key callbacks with the deferred queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PropertySetTestSupport.h"
#include "core/TRange.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaCrc.h"
#include "meta/SerializedVersionInfo.h"
#include "support/TypeTestSupport.h"

namespace propertysettest {

using proptest::HeapValue;
using proptest::InlineValue;

namespace {

// Checks how a property set stores, finds, inherits and reports keys, by building small graphs of
// sets and comparing reads, counts and recorded callback values. Sets mostly come from the
// fixture's Make, are linked with AddParent or SetRedirectTarget, and are filled with Put, or with
// SetKeyValue where its last argument matters. Callback tests register a recorder such as Watcher,
// change a key and then run ProcessDeferredCallbacks, because without the immediate flag a change
// only queues the set. The deferred queue and the switch sbCallbacksForUnchangedKeys are static to
// PropertySet and outlive a single set, so tests that turn the switch on or overfill the queue
// restore them before they end.
class PropertySetTest : public proptest::PropertySetFixture {};

// A watcher whose member function records every value it is given.
struct Watcher {
  // Appends instead of overwriting, so a test can tell one merged call from two and can check
  // their order.
  void OnInt(int32_t v) { mValues.push_back(v); }
  std::vector<int32_t> mValues;
};
using IntMethod = MethodOptimizedImpl<Watcher, void (*)(int32_t)>;

// A key record is described by its name, flags and value, and its checksum
// is that of its value alone.
TEST_F(PropertySetTest, KeyRecordDescriptionFoldsOnlyTheValue) {
  MetaClassDescription* d = GetTypeDescription<PropertySet::KeyInfo>();
  EXPECT_STREQ(d->GetTypeName().c_str(), "PropertySet::KeyInfo");
  EXPECT_EQ(typetest::MemberSummary(d),
            (std::vector<std::string>{"mKeyName:Symbol:0", "mFlags:Flags:1", "mValue:PropertyValue:0"}));

  PropertySet set;
  const int32_t seven = 7;
  // Both keys get the same value under different names, so equal checksums later show that the
  // name plays no part.
  set.SetKeyValue(Symbol("first"), &seven, true);
  set.SetKeyValue(Symbol("second"), &seven, true);
  // Each call starts from a fresh CRC32Info, so the checksums do not build on one another. The
  // operation's result goes out through the pointer because the return value is the checksum.
  auto crcOf = [&](PropertySet::KeyInfo* key, int32_t* result) {
    CRC32Info info;
    *result = Meta::PerformOperation(key, d, nullptr, eMetaOp_AddToCRC32, &info);
    return info.mCrc;
  };
  int32_t r1 = 0, r2 = 0, r3 = 0;
  const uint32_t a = crcOf(set.GetKeyInfo(Symbol("first"), PropertySet::eLookup_Own), &r1);
  PropertySet::KeyInfo* secondKey = set.GetKeyInfo(Symbol("second"), PropertySet::eLookup_Own);
  // The flag is set after the first checksum and before the second, so the two records differ in
  // name and in flags and share only the value.
  secondKey->mFlags |= PropertySet::KeyInfo::eKeyFlag_Transient;
  const uint32_t b = crcOf(secondKey, &r2);
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(r2, 1);
  EXPECT_EQ(a, b) << "names and flags are not folded";
  // Without this check the equality above would also hold if nothing at all were folded and both
  // checksums stayed 0.
  EXPECT_NE(a, 0u);

  // A record made by the description alone has no value yet. The operation then reports NotHandled
  // and leaves the checksum at its starting 0, so a caller has to look at the result and not just
  // at the number.
  auto* empty = static_cast<PropertySet::KeyInfo*>(d->New());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(crcOf(empty, &r3), 0u);
  EXPECT_EQ(r3, eMetaOpResult_NotHandled) << "a key without a value";
  // The record came from the description's New and belongs to no set, so it is given back here
  // through the same description.
  d->Delete(empty);
}

// A set's content checksum folds its keys' values in key order, through the
// description of its key store (a member that the stream and the version
// record leave out, so stored files do not change).
TEST_F(PropertySetTest, ContentChecksumFoldsTheKeyValuesInKeyOrder) {
  // The result depends on the set alone, because the checksum starts afresh in each call.
  auto crcOf = [](PropertySet& set) {
    CRC32Info info;
    EXPECT_EQ(Meta::PerformOperation(&set, GetTypeDescription<PropertySet>(), nullptr, eMetaOp_AddToCRC32, &info),
              eMetaOpResult_Succeeded);
    return info.mCrc;
  };
  PropertySet& one = Make();
  Put<int32_t>(one, "count", 1);
  Put<String>(one, "name", String("guard"));
  PropertySet& two = Make();
  Put<int32_t>(two, "count", 2);
  Put<String>(two, "name", String("guard"));
  PropertySet& same = Make();  // the same keys, made in the other order
  Put<String>(same, "name", String("guard"));
  Put<int32_t>(same, "count", 1);
  EXPECT_NE(crcOf(one), crcOf(two)) << "only a key value differs";
  EXPECT_EQ(crcOf(one), crcOf(same));
  EXPECT_NE(crcOf(one), crcOf(Make())) << "an empty set";

  // Comparing sets compares their keys and values, whatever made them.
  MetaClassDescription* d = GetTypeDescription<PropertySet>();
  // The answer is read from mbEqual. The operation's own return value is not looked at here, since
  // it is not the verdict on equality.
  auto equal = [d](PropertySet& a, PropertySet& b) {
    EquivalenceInfo info;
    info.mpOtherObject = &b;
    Meta::PerformOperation(&a, d, nullptr, eMetaOp_Equivalence, &info);
    return info.mbEqual;
  };
  EXPECT_TRUE(equal(one, same));
  EXPECT_FALSE(equal(one, two)) << "only a key value differs";
  // An empty set holds nothing that contradicts the other, so missing keys must count as a
  // difference too.
  EXPECT_FALSE(equal(one, Make()));

  EXPECT_EQ(typetest::MemberNames(d),
            (std::vector<std::string>{"mPropVersion", "mPropertyFlags", "mParentList", "mKeyMap"}));
  const MetaMemberDescription* keys = d->GetMemberDescription("mKeyMap");
  ASSERT_NE(keys, nullptr);
  // Compared for equality and not as a bit test: the member carries this one flag and no other.
  EXPECT_EQ(keys->mFlags, static_cast<uint32_t>(eMetaMemberFlag_NotSerialized));
  MetaClassDescription* store = keys->mpMemberDesc;
  EXPECT_STREQ(store->GetTypeName().c_str(),
               "IntrusiveSet<Symbol,PropertySet::KeyInfo,TagPropertyKeyInfoSet,less<Symbol>>");
  EXPECT_TRUE(store->HasFlags(eMetaClassFlag_NotSerialized));
  SerializedVersionInfo* version = GetSerializedVersionInfo(d);
  ASSERT_NE(version, nullptr);
  // The description lists four members and the version record three. The one left out is mKeyMap,
  // so mParentList is the last entry of the stored layout.
  ASSERT_EQ(version->mMembers.size(), 3u) << "the key store is not part of the stored layout";
  EXPECT_STREQ(version->mMembers.back().mName.c_str(), "mParentList");

  // Copying a key store through its description gives an empty store.
  void* copy = MainHeap::Alloc(store->mClassSize, 8);
  ASSERT_NE(copy, nullptr);
  // The source holds two keys, "count" and "name". The copy is built in raw memory, so its
  // constructor has to leave a valid empty store that can be destroyed below.
  store->CopyConstruct(copy, &one.mKeyMap);
  EXPECT_TRUE(static_cast<PropertySet::KeyMap*>(copy)->empty());
  // Destroy ends the object and Free returns its memory. The block was allocated by hand, so both
  // steps are needed, in this order.
  store->Destroy(copy);
  MainHeap::Free(copy);
}

// Each holder stores a value of its own, 1 in A, 2 in B and 3 in G, so the number read tells which
// set answered. In the third row A lacks the key but its parent G has it: the read gives 3,
// although B is a direct parent of S and holds 2.
TEST_F(PropertySetTest, LookupThroughParentsIsDepthFirstInListOrder) {
  struct Case {
    const char* name;
    bool aHasK, gHasK, bHasK;
    // A value of -1 is the default handed to Get and is stored nowhere, so it also stands for "not
    // found" in the ExistKey check below.
    int32_t expected;
  };
  // A and B are parents of S in that order; G is A's parent.
  const Case cases[] = {
      {"first parent wins", true, false, true, 1},
      {"own key of A beats A's parent", true, true, true, 1},
      {"A's ancestry before B", false, true, true, 3},
      {"second parent when the first lacks it", false, false, true, 2},
      {"nowhere", false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertySet& s = Make();
    PropertySet& a = Make();
    PropertySet& b = Make();
    PropertySet& g = Make();
    if (c.aHasK) Put<int32_t>(a, "k", 1);
    if (c.bHasK) Put<int32_t>(b, "k", 2);
    if (c.gHasK) Put<int32_t>(g, "k", 3);
    // G hangs below A only. S reaches it in two steps, which is what separates depth-first order
    // from a search level by level.
    ASSERT_TRUE(a.AddParent(HandleOf(g), false, true, false, false));
    ASSERT_TRUE(s.AddParent(HandleOf(a), false, true, false, false));
    ASSERT_TRUE(s.AddParent(HandleOf(b), false, true, false, false));
    EXPECT_EQ(Get<int32_t>(s, "k", -1), c.expected);
    EXPECT_EQ(s.ExistKey(Symbol("k"), true), c.expected != -1);
    // S never gets the key itself, so the own-only query is false in each row, even where the
    // lookup through parents succeeds.
    EXPECT_FALSE(s.ExistKey(Symbol("k"), false));
    // An own-only read never sees the parents.
    int32_t own = -1;
    EXPECT_FALSE(s.GetKeyValue<int32_t>(Symbol("k"), &own, 0));
  }
}

// With false as the last argument a value is stored only if neither the set nor a parent has the
// key. Here the parent holds 7, so writing 5 leaves the set without an own key and the read still
// gives 7. With true the 5 is stored on the set and hides the parent's 7, which itself stays as it
// was.
TEST_F(PropertySetTest, SetWithoutCreateActsAsDefault) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 7);
  s.AddParent(HandleOf(p), false, true, false, false);
  const int32_t five = 5;
  s.SetKeyValue<int32_t>(Symbol("k"), &five, false);
  EXPECT_FALSE(s.ExistKey(Symbol("k"), false));
  EXPECT_EQ(Get<int32_t>(s, "k"), 7);
  s.SetKeyValue<int32_t>(Symbol("fresh"), &five, false);  // absent everywhere: stored
  EXPECT_EQ(Get<int32_t>(s, "fresh"), 5);
  // The same value and key as before, and only the flag differs, so the own key that appears now
  // is due to the flag.
  s.SetKeyValue<int32_t>(Symbol("k"), &five, true);
  EXPECT_TRUE(s.ExistKey(Symbol("k"), false));
  EXPECT_EQ(Get<int32_t>(s, "k"), 5);
  EXPECT_EQ(Get<int32_t>(p, "k"), 7);
}

// Polar and range keys follow the typed writers' rule: without overwrite a
// key any parent has is left alone; with it the key is stored on the
// outermost set of the redirect chain.
TEST_F(PropertySetTest, PolarAndRangeWritersKeepParentsKeysUnlessOverwriting) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  PropertySet& outer = Make();
  const Polar parentPolar(2.0f, 0.5f, 0.25f);
  const TRange<float> parentRange{1.0f, 2.0f};
  // The parent's values are stored before the link is made, so the writes without overwrite below
  // meet a key that already exists upstream.
  p.SetKeyValue<Polar>(Symbol("polar"), &parentPolar, true);
  p.SetKeyValue<TRange<float>>(Symbol("range"), &parentRange, true);
  s.AddParent(HandleOf(p), false, true, false, false);
  const Polar polar(3.0f, 1.0f, -1.0f);
  const TRange<float> range{-1.0f, 1.0f};
  s.SetKeyValue<Polar>(Symbol("polar"), &polar, false);
  s.SetKeyValue<TRange<float>>(Symbol("range"), &range, false);
  EXPECT_FALSE(s.ExistKey(Symbol("polar"), false));
  EXPECT_FALSE(s.ExistKey(Symbol("range"), false));

  // The redirect is set only now, so that the first half shows the parent rule alone and the
  // second half the redirect rule.
  s.SetRedirectTarget(HandleOf(outer));
  s.SetKeyValue<Polar>(Symbol("polar"), &polar, true);
  s.SetKeyValue<TRange<float>>(Symbol("range"), &range, true);
  // The set has no own "polar" key, so the overwriting write goes on to the redirect target, even
  // though a parent holds the key as well.
  EXPECT_FALSE(s.ExistKey(Symbol("polar"), false));
  const Polar storedPolar = Get<Polar>(outer, "polar");
  EXPECT_EQ(storedPolar.mR, 3.0f);
  // The third constructor argument ends up in mPhi. Checking it next to mR shows that more than
  // the first component was stored.
  EXPECT_EQ(storedPolar.mPhi, -1.0f);
  EXPECT_EQ(Get<TRange<float>>(outer, "range").min, -1.0f);
  EXPECT_EQ(Get<Polar>(p, "polar").mR, 2.0f);  // the parent keeps its own
  // An empty handle takes the redirect off, and with it the lock that the redirect holds on its
  // target.
  s.SetRedirectTarget(HandleBase());
}

TEST_F(PropertySetTest, TypedReadNeedsTheExactType) {
  PropertySet& s = Make();
  Put<int32_t>(s, "i", 3);
  Put<String>(s, "s", String("text"));
  // The starting 9 is a mark. A failed read must leave the caller's variable alone, and an int32
  // key is not converted for a float read.
  float f = 9.0f;
  EXPECT_FALSE(s.GetKeyValue<float>(Symbol("i"), &f, 1));
  EXPECT_EQ(f, 9.0f);
  String text;
  EXPECT_TRUE(s.GetKeyValue<String>(Symbol("s"), &text, 1));
  EXPECT_STREQ(text.c_str(), "text");
  EXPECT_EQ(s.GetKeyMetaClassDescription(Symbol("i")), GetTypeDescription<int32_t>());
  // The description query doubles as an existence test: a key that is found nowhere gives null, so
  // callers have to check it before use.
  EXPECT_EQ(s.GetKeyMetaClassDescription(Symbol("none")), nullptr);
}

TEST_F(PropertySetTest, ValuesUpToTheInlineSizeStayInline) {
  PropertySet& s = Make();
  InlineValue small;
  // Index 31 is the 32nd byte, and index 32 below is the 33rd. Marks that far into the values
  // would be lost by a copy that stopped short.
  small.mBytes[31] = 0x5A;
  HeapValue large;
  large.mBytes[32] = 0xA5;
  s.SetKeyValue<InlineValue>(Symbol("v"), &small, true);
  // This record pointer is used across the replacements below. Storing a value of another type
  // changes the value inside the record and keeps the record itself.
  PropertySet::KeyInfo* info = s.GetKeyInfo(Symbol("v"), PropertySet::eLookup_Own);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->mValue.IsInline());
  // For an inline value the pointer leads into the record's own storage. A heap value's pointer,
  // checked below, leads elsewhere, so code should go through GetValuePtr and not read mStorage
  // directly.
  EXPECT_EQ(info->mValue.GetValuePtr(), static_cast<void*>(info->mValue.mStorage));
  // Replacing by a larger type moves the value to the heap, and back again.
  s.SetKeyValue<HeapValue>(Symbol("v"), &large, true);
  EXPECT_FALSE(info->mValue.IsInline());
  EXPECT_NE(info->mValue.GetValuePtr(), static_cast<void*>(info->mValue.mStorage));
  EXPECT_EQ(static_cast<HeapValue*>(info->mValue.GetValuePtr())->mBytes[32], 0xA5);
  s.SetKeyValue<InlineValue>(Symbol("v"), &small, true);
  EXPECT_TRUE(info->mValue.IsInline());
  EXPECT_EQ(static_cast<InlineValue*>(info->mValue.GetValuePtr())->mBytes[31], 0x5A);
  // String and Handle values are inline on this platform.
  Put<String>(s, "s", String("a long text that does not fit a small buffer"));
  EXPECT_TRUE(s.GetKeyInfo(Symbol("s"), 1)->mValue.IsInline());
}

TEST_F(PropertySetTest, RemoveKeyOnlyRemovesOwnKeys) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 1);
  s.AddParent(HandleOf(p), false, true, false, false);
  // False means that there was no own key to remove. The inherited key is not touched, neither
  // here nor on the parent.
  EXPECT_FALSE(s.RemoveKey(Symbol("k")));
  EXPECT_TRUE(p.ExistKey(Symbol("k"), false));
  Put<int32_t>(s, "k", 2);
  EXPECT_TRUE(s.RemoveKey(Symbol("k")));
  // Removing the own key uncovers the parent's value, so the read falls back from 2 to 1 and does
  // not fail.
  EXPECT_EQ(Get<int32_t>(s, "k"), 1);
}

// A write first looks for an own key and follows the redirect only if there is none. So "own" is
// updated in place and becomes 2, while "new" goes to the target and never appears on the set
// itself.
TEST_F(PropertySetTest, RedirectTargetReceivesNewKeysButOwnKeysStay) {
  PropertySet& s = Make();
  PropertySet& target = Make();
  Put<int32_t>(s, "own", 1);
  s.SetRedirectTarget(HandleOf(target));
  // The redirect holds exactly one lock on its target, which keeps the target from being unloaded
  // while writes are sent to it.
  EXPECT_EQ(target.mpSelfRecord->GetLockCount(), 1);
  Put<int32_t>(s, "own", 2);
  Put<int32_t>(s, "new", 3);
  EXPECT_EQ(Get<int32_t>(s, "own"), 2);
  EXPECT_FALSE(s.ExistKey(Symbol("new"), false));
  EXPECT_EQ(Get<int32_t>(target, "new"), 3);
  EXPECT_FALSE(target.ExistKey(Symbol("own"), false));
  // Removal follows the redirect as well: it returns true for a key that the set itself does not
  // have.
  EXPECT_TRUE(s.RemoveKey(Symbol("new")));  // forwarded
  EXPECT_FALSE(target.ExistKey(Symbol("new"), false));
  s.SetRedirectTarget(HandleBase());
  // Taking the redirect off gives the lock back. A count left above 0 would keep the target loaded
  // for good.
  EXPECT_EQ(target.mpSelfRecord->GetLockCount(), 0);
}

TEST_F(PropertySetTest, KeyCountsCountEachAncestorOnce) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  PropertySet& g = Make();
  Put<int32_t>(s, "a", 1);
  Put<int32_t>(p, "a", 1);
  Put<int32_t>(p, "b", 1);
  for (const char* k : {"a", "c", "d"}) Put<int32_t>(g, k, 1);
  p.AddParent(HandleOf(g), false, true, false, false);
  s.AddParent(HandleOf(p), false, true, false, false);
  EXPECT_EQ(s.GetNumKeys(false), 1);
  // The count adds up per set and does not merge equal names: 1 own key, 2 of the parent and 3 of
  // the grandparent make 6, with "a" counted three times.
  EXPECT_EQ(s.GetNumKeys(true), 6);
  Set<Symbol> keys;
  s.GetKeys(keys, true);
  // GetKeys collects into a Set, so "a" appears once and the names left are a, b, c and d. The
  // size differs from GetNumKeys for that reason.
  EXPECT_EQ(keys.size(), 4u);
  EXPECT_TRUE(s.ContainsKeysOf(g));   // through the parents
  EXPECT_FALSE(g.ContainsKeysOf(p));  // g lacks "b"
}

TEST_F(PropertySetTest, ParentsThatWouldMakeACycleAreRefused) {
  PropertySet& c = Make();
  PropertySet& p = Make();
  PropertySet& g = Make();
  // Builds the chain c, p, g, in which g is the ancestor of both others. The refused pairs below
  // are all read against this chain.
  ASSERT_TRUE(p.AddParent(HandleOf(g), false, true, false, false));
  ASSERT_TRUE(c.AddParent(HandleOf(p), false, true, false, false));
  struct Case {
    const char* name;
    PropertySet* child;
    PropertySet* parent;
  };
  // A parent is refused when the two sets are already related in either direction. The first three
  // rows would add something the child already has, the last two would turn the chain back on
  // itself.
  const Case refused[] = {
      {"itself", &c, &c},
      {"already a parent", &c, &p},
      {"an ancestor", &c, &g},
      {"a descendant (would close a loop)", &g, &c},
      {"a grandchild's parent", &g, &p},
  };
  for (const Case& r : refused) {
    SCOPED_TRACE(r.name);
    const size_t before = r.child->mParentList.size();
    EXPECT_FALSE(r.child->AddParent(HandleOf(*r.parent), false, true, false, false));
    // A refusal must leave the list as it was, with no half-made entry that a later lookup would
    // walk into.
    EXPECT_EQ(r.child->mParentList.size(), before);
  }
  // A lookup of a missing key still ends.
  EXPECT_FALSE(g.ExistKey(Symbol("missing"), true));
  // An unloadable parent is skipped and the call succeeds.
  Handle<PropertySet> nowhere;
  nowhere.SetObject(Symbol("nowhere.prop"));
  EXPECT_TRUE(c.AddParent(nowhere, false, true, false, false));
  // The call returned true and yet the list did not grow. True therefore does not mean that a
  // parent was added.
  EXPECT_EQ(c.mParentList.size(), 1u);
}

TEST_F(PropertySetTest, ParentHoldsOneLockWhileItHasChildren) {
  PropertySet& p = Make();
  PropertySet& a = Make();
  PropertySet& b = Make();
  Handle<PropertySet> hp = HandleOf(p);
  a.AddParent(hp, false, true, false, false);
  b.AddParent(hp, false, true, false, false);
  EXPECT_EQ(p.GetChildCount(), 2);
  // Two children, but one lock: the lock stands for "has children" and is not counted per child.
  EXPECT_EQ(hp.GetHandleObjectInfo()->GetLockCount(), 1);
  a.RemoveParent(hp, 0, false);
  // The other child still refers to the parent, so removing the first one must not release the
  // lock.
  EXPECT_EQ(hp.GetHandleObjectInfo()->GetLockCount(), 1);
  // ClearParents has to do the same bookkeeping as RemoveParent. The last child leaves here, so
  // both the lock and the child count return to 0.
  b.ClearParents();
  EXPECT_EQ(hp.GetHandleObjectInfo()->GetLockCount(), 0);
  EXPECT_EQ(p.GetChildCount(), 0);
}

TEST_F(PropertySetTest, RemoveParentModeOneRemovesKeysThatParentDefined) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  PropertySet& q = Make();
  Put<int32_t>(p, "fromP", 1);
  Put<int32_t>(q, "fromQ", 1);
  s.AddParent(HandleOf(p), false, true, false, false);
  s.AddParent(HandleOf(q), false, true, false, false);
  // The own value 2 differs from the parent's 1, so the removal below goes by key name and not by
  // equal values.
  Put<int32_t>(s, "fromP", 2);
  Put<int32_t>(s, "fromQ", 2);
  Put<int32_t>(s, "mine", 2);
  // Mode 1 drops the own keys that the departing parent also has. "fromQ" stays because its parent
  // remains, and "mine" because no parent has it. Mode 0 is the one used elsewhere for a plain
  // unlink.
  s.RemoveParent(HandleOf(p), 1, false);
  EXPECT_FALSE(s.ExistKey(Symbol("fromP"), false));
  EXPECT_TRUE(s.ExistKey(Symbol("fromQ"), false));
  EXPECT_TRUE(s.ExistKey(Symbol("mine"), false));
}

TEST_F(PropertySetTest, MakeKeyLocalCopiesTheVisibleValue) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  Put<String>(p, "name", String("parent"));
  s.AddParent(HandleOf(p), false, true, false, false);
  PropertySet::KeyInfo* own = s.MakeKeyLocal(Symbol("name"));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(s.ExistKey(Symbol("name"), false));
  // The parent is changed after the copy. The set still reads "parent", so the local key is a
  // value of its own and not a reference to the inherited one.
  Put<String>(p, "name", String("changed"));
  EXPECT_STREQ(Get<String>(s, "name").c_str(), "parent");
  // A key that is visible nowhere has no value to copy, and the call answers with null, which
  // callers must handle.
  EXPECT_EQ(s.MakeKeyLocal(Symbol("absent")), nullptr);
}

TEST_F(PropertySetTest, RemoveKeysMatchingParentsKeepsDifferentValues) {
  PropertySet& s = Make();
  PropertySet& a = Make();
  PropertySet& b = Make();
  // The key "x" has different values in the two parents. A lookup would stop at the first parent's
  // 1, so only a comparison with each parent finds the 2 in the second.
  Put<int32_t>(a, "x", 1);
  Put<int32_t>(b, "x", 2);
  Put<int32_t>(a, "y", 5);
  s.AddParent(HandleOf(a), false, true, false, false);
  s.AddParent(HandleOf(b), false, true, false, false);
  Put<int32_t>(s, "x", 2);  // equal to the later parent's value: removed
  Put<int32_t>(s, "y", 6);  // differs: stays
  Put<int32_t>(s, "z", 1);  // no parent supplies it: stays
  // An embedded set whose keys differ from the parent's embedded set: stays
  // (its keys are part of what is compared).
  PropertySet& parentGroup = Make();
  Put<int32_t>(parentGroup, "v", 1);
  PropertySet& ownGroup = Make();
  Put<int32_t>(ownGroup, "v", 2);
  a.SetKeyValue<PropertySet>(Symbol("group"), &parentGroup, true);
  s.SetKeyValue<PropertySet>(Symbol("group"), &ownGroup, true);
  // The return value is the number of keys removed. Of the four own keys only "x" matches a
  // parent, which gives 1.
  EXPECT_EQ(s.RemoveKeysMatchingParents(), 1);
  EXPECT_FALSE(s.ExistKey(Symbol("x"), false));
  EXPECT_TRUE(s.ExistKey(Symbol("y"), false));
  EXPECT_TRUE(s.ExistKey(Symbol("z"), false));
  EXPECT_TRUE(s.ExistKey(Symbol("group"), false));
}

TEST_F(PropertySetTest, CopyImportsKeysAndParents) {
  PropertySet& p = Make();
  PropertySet& transient = Make();
  // The flag has to be on before the source is copied, because the copy decides by it which
  // parents to take.
  transient.mPropertyFlags.Set(PropertySet::eFlag_Transient);
  PropertySet& src = Make();
  Put<int32_t>(src, "k", 4);
  src.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks | PropertySet::eFlag_RunTime);
  src.AddParent(HandleOf(p), false, true, false, false);
  src.AddParent(HandleOf(transient), false, true, false, false);
  PropertySet copy(src);
  EXPECT_EQ(Get<int32_t>(copy, "k"), 4);
  // Of the two flags set on the source only the one for immediate callbacks is copied. The
  // run-time flag stays behind, and the exact comparison shows that no other flag is added.
  EXPECT_EQ(copy.mPropertyFlags.mFlags, uint32_t(PropertySet::eFlag_ImmediateCallbacks));
  ASSERT_EQ(copy.mParentList.size(), 1u);  // the transient parent is not taken
  // Compared by address: the copy refers to the same parent set and does not make a copy of it, so
  // later changes of that parent are visible through both.
  EXPECT_EQ(copy.mParentList.front().Get(), &p);
  // A transient source gives no keys.
  Put<int32_t>(transient, "t", 1);
  PropertySet& dst = Make();
  dst.ImportKeyValues(transient, false, false, Handle<PropertySet>(), true);
  // The source does hold the key "t", so a count of 0 shows that it was passed over and not merely
  // empty.
  EXPECT_EQ(dst.GetNumKeys(false), 0);
}

TEST_F(PropertySetTest, MergeKeysFromConvertsTypesAndKeepsValues) {
  PropertySet& s = Make();
  PropertySet& src = Make();
  Put<int32_t>(s, "same", 1);
  Put<bool>(s, "retyped", true);
  Put<int32_t>(src, "same", 9);
  Put<int32_t>(src, "retyped", 5);
  Put<bool>(src, "added", true);
  // A merge adds missing keys and adapts types, but keeps values: "same" stays 1 and does not
  // become 9, "retyped" changes from bool to int32, and "added" is copied. True reports that
  // something changed.
  EXPECT_TRUE(s.MergeKeysFrom(src));
  EXPECT_EQ(Get<int32_t>(s, "same"), 1);
  EXPECT_EQ(s.GetKeyMetaClassDescription(Symbol("retyped")), GetTypeDescription<int32_t>());
  EXPECT_EQ(Get<int32_t>(s, "retyped"), 1);  // the visible value (true), converted
  EXPECT_TRUE(Get<bool>(s, "added"));
  // After the first merge names and types agree. The value of "same" still differs, 1 against 9,
  // but that is no reason for a change, so a second merge reports false.
  EXPECT_FALSE(s.MergeKeysFrom(src));
}

// --- Key callbacks --------------------------------------------------------------------------

TEST_F(PropertySetTest, CallbacksAreDeferredToTheFrameAndCoalesced) {
  PropertySet& s = Make();
  Watcher w;
  s.AddKeyCallback(Symbol("k"), new IntMethod(&w, &Watcher::OnInt));
  // The first of two changes within one frame. It queues the set, and the second finds the set
  // queued already.
  Put<int32_t>(s, "k", 1);
  Put<int32_t>(s, "k", 2);
  EXPECT_TRUE(w.mValues.empty());
  EXPECT_TRUE(PropertySet::IsQueued(&s));
  EXPECT_EQ(PropertySet::ProcessDeferredCallbacks(), 1);
  // The function gets the value the key has when the queue runs. The 1 was overwritten before that
  // and is never delivered.
  EXPECT_EQ(w.mValues, std::vector<int32_t>{2});
  EXPECT_FALSE(PropertySet::IsQueued(&s));
  // Running the queue again without a new change calls nothing, so a change is delivered once.
  EXPECT_EQ(PropertySet::ProcessDeferredCallbacks(), 0);
}

TEST_F(PropertySetTest, ImmediateSetsCallBackAtOnce) {
  PropertySet& s = Make();
  s.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks);
  Watcher w;
  s.AddKeyCallback(Symbol("k"), new IntMethod(&w, &Watcher::OnInt));
  Put<int32_t>(s, "k", 4);
  EXPECT_EQ(w.mValues, std::vector<int32_t>{4});
  // An immediate set is not queued on top of its call, otherwise the same change would arrive a
  // second time with the frame.
  EXPECT_FALSE(PropertySet::IsQueued(&s));
}

// A set can leave out a call only if it can tell that the value is unchanged. For int32 it can, so
// storing 1 twice gives no second call. A type without its own comparison is taken as changed, and
// the switch makes even the equal int32 call.
TEST_F(PropertySetTest, UnchangedValuesCallBackOnlyWithoutEquivalenceOrWithTheSwitch) {
  struct Case {
    const char* name;
    bool useInt;   // int32 has its own equivalence operation
    bool sw;       // "Enable Callbacks For Unchanged Key Sets"
    size_t calls;  // after storing the same value a second time
  };
  const Case cases[] = {
      {"int32, switch off", true, false, 0},
      {"type without equivalence", false, false, 1},
      {"int32, switch on", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertySet::sbCallbacksForUnchangedKeys = c.sw;
    PropertySet& s = Make();
    std::vector<int32_t> seen;
    // The callback is a plain function pointer, so its lambda cannot capture the local vector. The
    // static pointer stands in for the capture and is set anew in each round, because the vector
    // is new each time.
    static std::vector<int32_t>* sSeen;
    sSeen = &seen;
    s.AddKeyCallback(Symbol("k"), new FunctionImpl<void (*)(int32_t)>([](int32_t v) { sSeen->push_back(v); }));
    InlineValue iv;
    if (c.useInt) Put<int32_t>(s, "k", 1); else s.SetKeyValue<InlineValue>(Symbol("k"), &iv, true);
    PropertySet::ProcessDeferredCallbacks();
    // The first store creates the key and calls in every row. Dropping that call leaves only the
    // one for the repeated store to be counted.
    seen.clear();
    if (c.useInt) Put<int32_t>(s, "k", 1); else s.SetKeyValue<InlineValue>(Symbol("k"), &iv, true);
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ(seen.size(), c.calls);
  }
  // The switch is static, so leaving it on would change how later tests count their calls.
  PropertySet::sbCallbacksForUnchangedKeys = false;
}

TEST_F(PropertySetTest, ShadowedChangesDoNotReachChildren) {
  PropertySet& c = Make();
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 10);
  Put<int32_t>(c, "k", 20);
  c.AddParent(HandleOf(p), false, true, false, false);
  Watcher w;
  c.AddKeyCallback(Symbol("k"), new IntMethod(&w, &Watcher::OnInt));
  Put<int32_t>(p, "k", 11);
  // The child's own 20 hides the parent's key. A change from 10 to 11 alters nothing that can be
  // read through the child, so it is not queued.
  EXPECT_FALSE(PropertySet::IsQueued(&c));
  // Removing the own key uncovers the parent's value.
  c.RemoveKey(Symbol("k"));
  // Removal counts as a change when it alters the visible value: here from the own 20 to the
  // parent's 11.
  EXPECT_TRUE(PropertySet::IsQueued(&c));
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(w.mValues, std::vector<int32_t>{11});
  // Now a parent change is visible.
  Put<int32_t>(p, "k", 12);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(w.mValues, (std::vector<int32_t>{11, 12}));
}

// A callback that runs one action the first time it is called.
struct OneShot {
  std::function<void()> mAction;
  void OnInt(int32_t) {
    // The action is moved into a local before it runs, so it stays alive and unchanged even if the
    // callback is entered again from inside it.
    std::function<void()> action = std::move(mAction);
    // A moved-from std::function is valid but its content is unspecified, so it is emptied
    // explicitly. Otherwise a second call might run something.
    mAction = nullptr;
    if (action) action();
  }
};
using OneShotMethod = MethodOptimizedImpl<OneShot, void (*)(int32_t)>;

TEST_F(PropertySetTest, ChildrenChangedByAChangeCallbackAreWalkedSafely) {
  // P's children in order: A (calls back at once), B, C. A's callback
  // destroys B and adds D while P is still passing the change down.
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 1);
  PropertySet& a = Make();
  PropertySet& b = Make();
  PropertySet& c = Make();
  // The order of these calls fixes the order of P's children, and the test depends on A being
  // reached before B and C.
  for (PropertySet* s : {&a, &b, &c}) s->AddParent(HandleOf(p), false, true, false, false);
  // The flag makes A's callback run in the middle of P's walk over its children. A deferred call
  // would run only after the walk had ended.
  a.mPropertyFlags.Set(PropertySet::eFlag_ImmediateCallbacks);
  PropertySet* d = nullptr;
  OneShot reshuffle;
  reshuffle.mAction = [&] {
    // Resetting the owner in place destroys B and keeps its slot, so the loop goes over a list of
    // unchanged length. The new set is made only after the loop has finished.
    for (auto& owned : mSets) {
      if (owned.get() == &b) owned.reset();
    }
    d = &Make();
    d->AddParent(HandleOf(p), false, true, false, false);
  };
  a.AddKeyCallback(Symbol("k"), new OneShotMethod(&reshuffle, &OneShot::OnInt));
  Watcher wc, wd;
  c.AddKeyCallback(Symbol("k"), new IntMethod(&wc, &Watcher::OnInt));
  // The whole reshuffle takes place inside this one store: P tells A, A's callback destroys B and
  // links D, and the walk then has to go on to C.
  Put<int32_t>(p, "k", 2);
  ASSERT_NE(d, nullptr);
  // A, C and D. The destroyed set took itself off the parent's list and the new one is on it.
  EXPECT_EQ(p.GetChildCount(), 3);
  EXPECT_TRUE(PropertySet::IsQueued(&c)) << "the child after the removed one still hears the change";
  d->AddKeyCallback(Symbol("k"), new IntMethod(&wd, &Watcher::OnInt));
  EXPECT_FALSE(PropertySet::IsQueued(d)) << "a child added during the walk joins with the next change";
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(wc.mValues, std::vector<int32_t>{2});

  Put<int32_t>(p, "k", 3);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(wc.mValues, (std::vector<int32_t>{2, 3}));
  // D became a child during the change to 2, so the change to 3 is the first one it reports.
  EXPECT_EQ(wd.mValues, std::vector<int32_t>{3});
}

TEST_F(PropertySetTest, AddingAParentWithNotifyReportsItsKeys) {
  PropertySet& c = Make();
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 3);
  Watcher w;
  c.AddKeyCallback(Symbol("k"), new IntMethod(&w, &Watcher::OnInt));
  // The first flag asks for the notification. The key "k" becomes visible through the new link
  // although no value was stored, and the callback reports the parent's 3.
  c.AddParent(HandleOf(p), true, true, false, false);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(w.mValues, std::vector<int32_t>{3});
}

// The callback of each set in the ring changes the watched key of the next.
struct RingLink {
  PropertySet* mpNext = nullptr;
  int32_t* mpCalls = nullptr;
  bool mbSelf = false;
  void OnInt(int32_t v) {
    ++*mpCalls;
    // The value must be different each time. With an equal int32 the set would see no change and
    // the chain of calls would end by itself.
    const int32_t next = v + 1;
    mpNext->SetKeyValue<int32_t>(Symbol("k"), &next, true);
  }
};

TEST_F(PropertySetTest, ACallbackStormStopsAtThePassLimit) {
  PropertySet& s = Make();
  int32_t calls = 0;
  // The link points back at its own set, so each call changes the very key that it is being called
  // for.
  RingLink self{&s, &calls};
  s.AddKeyCallback(Symbol("k"), new MethodOptimizedImpl<RingLink, void (*)(int32_t)>(&self, &RingLink::OnInt));
  Put<int32_t>(s, "k", 0);
  PropertySet::ProcessDeferredCallbacks();
  // The store of 0 leads to the first call, which stores 1, and so on, until the tenth call stores
  // 10. The pass limit ends the walk there.
  EXPECT_EQ(calls, PropertySet::kCallbackPasses);  // the 11th change is dropped
  // Only the call for the last change is dropped and not the value: the key reads 10 although no
  // callback was told so.
  EXPECT_EQ(Get<int32_t>(s, "k"), 10);
  // The dropped change must not leave the set queued, otherwise the storm would go on with the
  // next frame.
  EXPECT_FALSE(PropertySet::IsQueued(&s));
  EXPECT_EQ(PropertySet::ProcessDeferredCallbacks(), 0);
}

// A cached set that nothing locks runs its key callbacks; one of them flushes
// the cache (a script callback calling UnloadAll, or loading something that
// needs the room). The set must outlive its own walk, and is let go after it.
// Both walks: the deferred one after a parent's change, and a call of all.
TEST_F(PropertySetTest, ASetIsKeptWhileItsOwnCallbacksFlushTheCache) {
  Handle<PropertySet> base;
  PropertySet& p = MakeNamed("chapter_base.prop", &base);
  Put<int32_t>(p, "Chapter", 1);
  const struct {
    const char* what;
    bool deferred;
  } cases[] = {{"deferred walk", true}, {"call of all callbacks", false}};
  for (const auto& c : cases) {
    // This set is added to the cache and not made by the fixture, so that a flush can really
    // destroy it.
    Handle<PropertySet> child(Cache().AddObject(ResourceAddress(Symbol("chapter_child.prop")), new PropertySet,
                                                GetTypeDescription<PropertySet>()));
    PropertySet* set = child.GetHandleObjectPointer();
    ASSERT_NE(set, nullptr) << c.what;
    set->AddParent(base, false, true, false, false);
    int32_t calls = 0;
    OneShot flush;
    flush.mAction = [&] {
      ++calls;
      Cache().FlushAll();
    };
    Watcher w;
    // The flush is registered ahead of the Watcher on the same key. If the set died with the
    // flush, its remaining function could no longer be called properly.
    set->AddKeyCallback(Symbol("Chapter"), new OneShotMethod(&flush, &OneShot::OnInt));
    set->AddKeyCallback(Symbol("Chapter"), new IntMethod(&w, &Watcher::OnInt));
    // Checked first, because a set that the flush could not take would pass the rest of the test
    // without proving anything.
    ASSERT_TRUE(child.CanUnload()) << c.what << ": an unlocked cached set, which a flush may take";
    // One more than the current value, so that the store in the deferred case is a real change.
    // The other case stores nothing and only uses the number for its expectation.
    const int32_t value = Get<int32_t>(p, "Chapter") + 1;
    if (c.deferred) {
      Put<int32_t>(p, "Chapter", value);
      ASSERT_TRUE(PropertySet::IsQueued(set)) << c.what;
      PropertySet::ProcessDeferredCallbacks();
    } else {
      // Calls the functions directly with the visible value and without any change, so this walk
      // has to keep the set alive by itself as well.
      set->CallAllCallbacks(nullptr, nullptr, 0);
    }
    EXPECT_EQ(calls, 1) << c.what;
    // In the first round the key goes from 1 to 2 and the Watcher gets 2. In the second the
    // computed value is 3 but is not stored, so the Watcher gets the inherited 2, which is value -
    // 1.
    EXPECT_EQ(w.mValues, std::vector<int32_t>{c.deferred ? value : value - 1}) << c.what << ": the walk ends on the live set";
    // A hold that was not released would show here as a count above 0, and the set could then not
    // be unloaded.
    EXPECT_EQ(child.GetHandleObjectInfo()->GetLockCount(), 0) << c.what << ": the walk's hold goes with it";
    EXPECT_TRUE(Cache().UnloadObject(child)) << c.what << ": after its walk the set may go";
    // Unloading the child also unlinks it from the parent. The next round starts with no child and
    // uses the same resource name again.
    EXPECT_EQ(p.GetChildCount(), 0) << c.what;
    while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
  }
}

TEST_F(PropertySetTest, TheQueueRunsAtMostOneHundredFiftyStepsPerQueuedSet) {
  PropertySet* sets[3] = {&Make(), &Make(), &Make()};
  int32_t calls = 0;
  RingLink links[3];
  for (int i = 0; i < 3; ++i) {
    // The index wraps around: set 0 changes set 1, set 1 changes set 2, and set 2 changes set 0
    // again.
    links[i] = RingLink{sets[(i + 1) % 3], &calls};
    sets[i]->AddKeyCallback(Symbol("k"),
                            new MethodOptimizedImpl<RingLink, void (*)(int32_t)>(&links[i], &RingLink::OnInt));
  }
  for (PropertySet* s : sets) Put<int32_t>(*s, "k", 0);
  // The limit is worked out from the sets queued at the start, here 3, so this number has to be
  // exact for the count of calls below.
  EXPECT_EQ(PropertySet::GetDeferredQueueLength(), 3);
  PropertySet::ProcessDeferredCallbacks();
  // Each step runs one set's callback, which queues the next set: the ring
  // never empties, and the call stops after 3 x 150 steps.
  EXPECT_EQ(calls, 450);
  // The call gives up with work still queued, and the rest waits for the next call.
  EXPECT_GT(PropertySet::GetDeferredQueueLength(), 0);
  // Clearing with true also drops the key callbacks. That breaks the ring, so the loop below can
  // empty the queue. With the callbacks in place each pass would queue the next set again.
  for (PropertySet* s : sets) s->ClearKeys(true);
  while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
}

TEST_F(PropertySetTest, CallCallbacksForOneTargetLeavesOthersPending) {
  PropertySet& s = Make();
  Watcher mine;
  Watcher other;
  s.AddKeyCallback(Symbol("k"), new IntMethod(&mine, &Watcher::OnInt));
  s.AddKeyCallback(Symbol("k"), new IntMethod(&other, &Watcher::OnInt));
  Put<int32_t>(s, "k", 8);
  // The argument picks the functions by the object they are bound to. Both watch the same key, but
  // only one is called, hence the 1.
  EXPECT_EQ(s.CallCallbacks(&mine), 1);
  EXPECT_EQ(mine.mValues, std::vector<int32_t>{8});
  EXPECT_TRUE(other.mValues.empty());
  // The other target still receives the pending change with the frame.
  PropertySet::ProcessDeferredCallbacks();
  // One value and not two: the targeted call neither delivered the change to this object nor used
  // it up.
  EXPECT_EQ(other.mValues, std::vector<int32_t>{8});
  // Transient holders give nothing to targeted calls.
  s.mPropertyFlags.Set(PropertySet::eFlag_Transient);
  EXPECT_EQ(s.CallCallbacks(&mine), 0);
}

TEST_F(PropertySetTest, KeyCallbackRegistrationAndRemoval) {
  PropertySet& s = Make();
  Watcher a;
  Watcher b;
  s.AddKeyCallback(Symbol("k"), new IntMethod(&a, &Watcher::OnInt));
  s.AddKeyCallback(Symbol("j"), new IntMethod(&a, &Watcher::OnInt));
  s.AddKeyCallback(Symbol("k"), new IntMethod(&b, &Watcher::OnInt));
  // A separate function object on the stack, bound to the same target and method as the registered
  // one. It still matches below, so functions are compared by what they call and not by their own
  // address.
  IntMethod probe(&b, &Watcher::OnInt);
  EXPECT_TRUE(s.HasKeyCallback(Symbol("k"), &probe));
  EXPECT_FALSE(s.HasKeyCallback(Symbol("j"), &probe));
  EXPECT_TRUE(s.RemoveKeyCallback(Symbol("k"), probe));
  // The first removal took the only match, so a second one finds nothing and says so.
  EXPECT_FALSE(s.RemoveKeyCallback(Symbol("k"), probe));
  // Takes the object's functions off both "k" and "j", without the caller having to name the keys.
  EXPECT_TRUE(s.RemoveAllCallbacks(&a));
  EXPECT_FALSE(s.HasKeyCallback(Symbol("k"), nullptr));
  EXPECT_FALSE(s.HasKeyCallback(Symbol("j"), nullptr));
  // Records whose last function is gone are removed too, so the set does not collect empty ones.
  EXPECT_TRUE(s.mKeyCallbacks.empty());
}

// Agent sets carry about a hundred key records: each key's change, and each
// removal and re-registration, must find that key's own record among them.
TEST_F(PropertySetTest, EveryKeyOfASetWithManyCallbacksFindsItsOwnRecord) {
  constexpr int32_t kKeys = 40;
  PropertySet& s = Make();
  // Sized once and never grown, because the callbacks hold the addresses of the elements.
  std::vector<Watcher> watchers(kKeys);
  std::vector<std::string> names;
  for (int32_t i = 0; i < kKeys; ++i) names.push_back("key " + std::to_string(i));
  // Each key gets the base plus its own index, so a value that reaches the wrong watcher shows up
  // as a wrong number.
  auto change = [&](int32_t base) {
    for (int32_t i = 0; i < kKeys; ++i) Put<int32_t>(s, names[i].c_str(), base + i);
    PropertySet::ProcessDeferredCallbacks();
  };
  // The last value received, or -1 for a watcher that was never called.
  auto last = [&](int32_t i) { return watchers[i].mValues.empty() ? -1 : watchers[i].mValues.back(); };
  for (int32_t i = 0; i < kKeys; ++i) s.AddKeyCallback(Symbol(names[i].c_str()), new IntMethod(&watchers[i], &Watcher::OnInt));
  Watcher second;
  s.AddKeyCallback(Symbol(names[7].c_str()), new IntMethod(&second, &Watcher::OnInt));
  // There are 41 functions but 40 records, because key 7 has two functions on one record.
  EXPECT_EQ(s.mKeyCallbacks.size(), size_t(kKeys)) << "a second function joins its key's record";
  change(100);
  for (int32_t i = 0; i < kKeys; ++i) EXPECT_EQ(watchers[i].mValues, std::vector<int32_t>{100 + i}) << names[i];
  EXPECT_EQ(second.mValues, std::vector<int32_t>{107});

  // The odd keys lose their only function and so their records.
  for (int32_t i = 1; i < kKeys; i += 2) EXPECT_TRUE(s.RemoveAllCallbacks(&watchers[i]));
  // The 20 even keys remain, and key 7 makes 21, since only one of its two functions was removed.
  EXPECT_EQ(s.mKeyCallbacks.size(), size_t(kKeys / 2 + 1)) << "key 7 keeps its second function";
  change(200);
  for (int32_t i = 0; i < kKeys; ++i) {
    const bool kept = i % 2 == 0;
    EXPECT_EQ(s.HasKeyCallback(Symbol(names[i].c_str()), nullptr), kept || i == 7) << names[i];
    // The watchers of odd keys keep their old 100 + i, since the second round no longer reaches
    // them. This holds for key 7 as well: its record still exists, but only the second watcher
    // hears the 207.
    EXPECT_EQ(last(i), kept ? 200 + i : 100 + i) << names[i];
  }
  EXPECT_EQ(second.mValues.back(), 207);

  // Registered again, each odd key gets a record of its own once more.
  for (int32_t i = 1; i < kKeys; i += 2) s.AddKeyCallback(Symbol(names[i].c_str()), new IntMethod(&watchers[i], &Watcher::OnInt));
  change(300);
  for (int32_t i = 0; i < kKeys; ++i) EXPECT_EQ(last(i), 300 + i) << names[i];
  // Calls the functions of this one key with its current value and without a change. The result is
  // the number of functions called.
  EXPECT_EQ(s.CallKeyCallbacks(Symbol(names[12].c_str()), nullptr), 1);
  EXPECT_EQ(watchers[12].mValues.back(), 312);

  // With true the callback records go along with the keys, and the index over them has to be
  // emptied too. The registration of key 3 below shows that it can be filled again.
  s.ClearKeys(true);
  EXPECT_TRUE(s.mKeyCallbacks.empty());
  for (int32_t i = 0; i < kKeys; ++i) EXPECT_FALSE(s.HasKeyCallback(Symbol(names[i].c_str()), nullptr)) << names[i];
  s.AddKeyCallback(Symbol(names[3].c_str()), new IntMethod(&watchers[3], &Watcher::OnInt));
  Put<int32_t>(s, names[3].c_str(), 403);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(last(3), 403);
}

// Records of hundreds of keys, registered and removed in scattered orders,
// so that keys of one neighbourhood of the index leave it between others:
// every record still there is found, none that went is.
TEST_F(PropertySetTest, KeyRecordsRemovedInScatteredOrdersLeaveTheOthersFound) {
  constexpr int32_t kKeys = 600;
  PropertySet& s = Make();
  std::vector<Watcher> watchers(kKeys);
  auto key = [](int32_t i) { return Symbol(("scattered " + std::to_string(i)).c_str()); };
  // As above, the functions keep pointers into the vector, which is why it has its full size from
  // the start.
  for (int32_t i = 0; i < kKeys; ++i) s.AddKeyCallback(key(i), new IntMethod(&watchers[i], &Watcher::OnInt));
  std::vector<bool> kept(kKeys, true);
  // Different step widths leave different gaps. The first round starts at 599 and takes 592, 585
  // and so on down to 4.
  for (int32_t step : {7, 3, 5}) {
    for (int32_t i = kKeys - 1; i >= 0; i -= step) {
      // A key that an earlier round removed and did not restore has no function left, so
      // RemoveAllCallbacks would not return true for it.
      if (!kept[i]) continue;
      EXPECT_TRUE(s.RemoveAllCallbacks(&watchers[i])) << i;
      kept[i] = false;
    }
    // Both directions are checked for each index: a kept key must be found and a removed one must
    // not. ASSERT stops at the first mismatch, so one broken record does not produce hundreds of
    // messages.
    for (int32_t i = 0; i < kKeys; ++i) ASSERT_EQ(s.HasKeyCallback(key(i), nullptr), kept[i]) << "step " << step << ", key " << i;
    // Half of those that went come back.
    for (int32_t i = 0; i < kKeys; i += 2) {
      if (kept[i]) continue;
      // Only even keys come back. After the first round 592 returns and 599 stays out, so the
      // later rounds work on a set that already has gaps.
      s.AddKeyCallback(key(i), new IntMethod(&watchers[i], &Watcher::OnInt));
      kept[i] = true;
    }
    for (int32_t i = 0; i < kKeys; ++i) ASSERT_EQ(s.HasKeyCallback(key(i), nullptr), kept[i]) << "step " << step << ", key " << i;
  }
  for (int32_t i = 0; i < kKeys; ++i) {
    if (!kept[i]) continue;
    EXPECT_EQ(s.CallKeyCallbacks(key(i), nullptr), 0) << "no value yet: nothing is called";
    Put<int32_t>(s, ("scattered " + std::to_string(i)).c_str(), i);
  }
  PropertySet::ProcessDeferredCallbacks();
  // The watchers of removed keys must be empty, not just out of date, because no value was stored
  // before this point.
  for (int32_t i = 0; i < kKeys; ++i)
    EXPECT_EQ(watchers[i].mValues, kept[i] ? std::vector<int32_t>{i} : std::vector<int32_t>{}) << i;
}

// A callback that gives up its key and registers a successor while the set
// is calling: the emptied record waits for the purge, and the successor's
// record alone answers for the key from then on.
TEST_F(PropertySetTest, AKeyCallbackReplacedWhileCallingHandsTheKeyOver) {
  PropertySet& s = Make();
  // The other twenty records are there so that the key is one among several, and so that the count
  // at the end can tell a purged record from one left behind.
  std::vector<Watcher> others(20);
  for (int32_t i = 0; i < 20; ++i)
    s.AddKeyCallback(Symbol(("other " + std::to_string(i)).c_str()), new IntMethod(&others[i], &Watcher::OnInt));
  const Symbol key("k");
  Watcher successor;
  OneShot handOver;
  handOver.mAction = [&] {
    // The function to remove is the one running right now. It is named through a new object with
    // the same target and method, since matching does not go by address.
    EXPECT_TRUE(s.RemoveKeyCallback(key, OneShotMethod(&handOver, &OneShot::OnInt)));
    // The removal holds at once for lookups, even though the emptied record is freed only after
    // the calls.
    EXPECT_FALSE(s.HasKeyCallback(key, nullptr));
    s.AddKeyCallback(key, new IntMethod(&successor, &Watcher::OnInt));
  };
  s.AddKeyCallback(key, new OneShotMethod(&handOver, &OneShot::OnInt));
  Put<int32_t>(s, "k", 1);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(successor.mValues.empty()) << "registered during the call: not called in it";
  // Twenty others and one record for the key. A count of 22 would mean that the old, emptied
  // record was still there beside its successor.
  EXPECT_EQ(s.mKeyCallbacks.size(), size_t(21)) << "the emptied record was freed after the calls";
  IntMethod probe(&successor, &Watcher::OnInt);
  EXPECT_TRUE(s.HasKeyCallback(key, &probe));
  Put<int32_t>(s, "k", 2);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(successor.mValues, std::vector<int32_t>{2});
}

TEST_F(PropertySetTest, PreferenceSwitchFollowsItsKey) {
  PropertySet& prefs = Make();
  PropertySet::RegisterPreferenceCallbacks(prefs);
  Put<bool>(prefs, "Enable Callbacks For Unchanged Key Sets", true);
  // The switch follows the key through an ordinary deferred callback, so it does not change before
  // the queue has run.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(PropertySet::sbCallbacksForUnchangedKeys);
  PropertySet::UnregisterPreferenceCallbacks(prefs);
  // Asked with a null function, the query means "any function at all", so the key must be left
  // with none.
  EXPECT_FALSE(prefs.HasKeyCallback(Symbol("Enable Callbacks For Unchanged Key Sets"), nullptr));
  // Unregistering does not turn the switch back, and it is static, so it is reset by hand.
  PropertySet::sbCallbacksForUnchangedKeys = false;
}

TEST_F(PropertySetTest, DestroyedSetsLeaveTheQueueAndTheirParents) {
  PropertySet& p = Make();
  Handle<PropertySet> hp = HandleOf(p);
  {
    PropertySet child;
    // Declared after the set and therefore destroyed before it. The set still has a change pending
    // then, so its destruction must drop that change and not deliver it to the Watcher.
    Watcher w;
    child.AddKeyCallback(Symbol("k"), new IntMethod(&w, &Watcher::OnInt));
    child.AddParent(hp, false, true, false, false);
    Put<int32_t>(child, "k", 1);
    EXPECT_TRUE(PropertySet::IsQueued(&child));
    EXPECT_EQ(p.GetChildCount(), 1);
  }
  // The set was queued when it died. An entry left in the queue would point at a destroyed object
  // on the next run.
  EXPECT_EQ(PropertySet::GetDeferredQueueLength(), 0);
  EXPECT_EQ(p.GetChildCount(), 0);
  // The destroyed set was the only child, so the parent's single lock goes with it.
  EXPECT_EQ(hp.GetHandleObjectInfo()->GetLockCount(), 0);
  // A destroyed parent detaches its children.
  PropertySet& c = Make();
  {
    PropertySet parent;
    // The parent is a local object, so it is gone at the end of this block while its child lives
    // on.
    c.AddParent(parent.GetHandleToSelf(), false, true, false, false);
    EXPECT_EQ(c.mParentList.size(), 1u);
  }
  EXPECT_TRUE(c.mParentList.empty());
}

TEST_F(PropertySetTest, EmbeddedSetsAreFoundThroughParents) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  PropertySet inner;
  Put<int32_t>(inner, "x", 1);
  p.SetKeyValue<PropertySet>(Symbol("sub"), &inner, true);
  Put<int32_t>(s, "notASet", 1);
  s.AddParent(HandleOf(p), false, true, false, false);
  PropertySet* found = s.GetEmbeddedPropertySet(Symbol("sub"), true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Get<int32_t>(*found, "x"), 1);
  // With false only own keys count, and the embedded set belongs to the parent.
  EXPECT_EQ(s.GetEmbeddedPropertySet(Symbol("sub"), false), nullptr);
  // The key exists but holds an int32. The answer is null, so the value is not treated as a set.
  EXPECT_EQ(s.GetEmbeddedPropertySet(Symbol("notASet"), true), nullptr);
}

// An embedded set's record is in the handle table while its key holds the
// set: removing the key or clearing the owner's keys must not leave the
// record pointing at the freed set (a walk over the table would read it).
TEST_F(PropertySetTest, AnEmbeddedSetGoneWithItsKeyLeavesNoRecordPointingAtIt) {
  for (const bool clearAll : {false, true}) {
    SCOPED_TRACE(clearAll ? "keys cleared" : "key removed");
    // A name for each round, so that the second one does not meet the records of the first.
    const char* name = clearAll ? "owner_cleared.prop" : "owner_removed.prop";
    PropertySet& owner = MakeNamed(name);
    PropertySet inner;
    Put<int32_t>(inner, "x", 1);
    owner.SetKeyValue<PropertySet>(Symbol("sub"), &inner, true);
    // The embedded set has no name of its own. It is registered under one made from the owner's
    // name and the key's, which is how it can be looked up here.
    const HandleBase embedded = Table().FindHandleObjectInfo(
        ResourceAddress(PropertySet::MakeEmbeddedName(Symbol(name), Symbol("sub")), eResourceAddressScheme_KVCache));
    HandleObjectInfo* record = embedded.GetHandleObjectInfo();
    // Without this precondition the null check after the removal could pass for a set that had
    // never been registered.
    ASSERT_TRUE(record && record->mpObject) << "registered while its key holds it";
    if (clearAll) {
      owner.ClearKeys(true);
    } else {
      owner.RemoveKey(Symbol("sub"));
    }
    EXPECT_EQ(record->mpObject, nullptr);
    // The flag has to go together with the pointer: a record that still said "loaded" would
    // contradict its null object.
    EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eFlag_Loaded));
  }
}

}  // namespace

}  // namespace propertysettest
