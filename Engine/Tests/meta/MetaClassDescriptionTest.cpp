/*
 * Exercises the registry of type descriptions through its whole life: a getter builds a
 * description on its first call and registers it, lookups find it by name, hash or file extension,
 * and a shutdown empties the registry so that getters build again. The small types at the top,
 * with their MetaTypeName and MetaBuilder specializations, are each shaped to provoke one
 * behaviour, such as a slow build, a cycle between builders or a base at a non-zero offset. The
 * registry and the static records are shared by the tests, so the order of calls inside a test
 * matters: lookups reorder the list, and a getter call cannot be undone short of a shutdown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "MetaTestSupport.h"
#include "support/AssertCapture.h"
#include "core/MainHeap.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "meta/PtrDescription.h"

// --- Test types and their descriptions -----------------------------------------------

struct LazyProbe {
  int32_t mValue = 0;
};
template <> struct MetaTypeName<LazyProbe> { static constexpr MetaName kName{"LazyProbe"}; };
template <> struct MetaBuilder<LazyProbe> {
  // Adds nothing, as the getter itself supplies name, size and object operations. The test for
  // late registration needs this type untouched until its own getter call, so other tests should
  // not ask for it.
  static void BuildTypeDescription(MetaClassDescription&) {}
};

struct ExtensionProbe {};
template <> struct MetaTypeName<ExtensionProbe> { static constexpr MetaName kName{"ExtensionProbe"}; };
template <> struct MetaBuilder<ExtensionProbe> {
  // Claims the extension that the lookup test searches for in several spellings.
  static void BuildTypeDescription(MetaClassDescription& d) { d.mpExt = "probe"; }
};

// Has one member for each case the member list must keep apart: plain, not serialized, a string, a
// named number and a set of flag bits.
struct Widget {
  int32_t mCount = 0;
  float mScale = 1.0f;
  String mName;
  int32_t mMode = 0;
  uint32_t mBits = 0;
};
template <> struct MetaTypeName<Widget> { static constexpr MetaName kName{"Widget"}; };
template <> struct MetaBuilder<Widget> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // The description links to these records instead of copying them, so they must outlive the
    // builder. The array sizes equal the number of Add calls that fill them: five members, four
    // values, three flags.
    static MetaMemberDescription sMembers[5];
    static MetaEnumDescription sModes[4];
    static MetaFlagDescription sBits[3];
    MetaMemberList<Widget> members(d, sMembers);
    members.Add("mCount", &Widget::mCount);
    // The flag concerns serializing; the member still takes its place in the list and can be found
    // by name.
    members.Add("mScale", &Widget::mScale, eMetaMemberFlag_NotSerialized);
    members.Add("mName", &Widget::mName);
    // Add returns the record it filled, and the value list is then attached to that record.
    MetaMemberDescription& mode = members.Add("mMode", &Widget::mMode, eMetaMemberFlag_EnumInt);
    // "Auto" and "Automatic" share a number: a lookup by value finds the later one.
    MetaEnumList(mode, sModes).Add("Off", 0).Add("On", 1).Add("Auto", 2).Add("Automatic", 2);
    // The field is a uint32_t but is described as int32_t, so the member's type description is the
    // one for int32_t. The member test checks this.
    MetaMemberDescription& bits = members.AddAs<int32_t>("mBits", &Widget::mBits, eMetaMemberFlag_FlagBits);
    // Overlapping masks keep every name.
    MetaFlagList(bits, sBits).Add("eLow", 0x1).Add("eHigh", 0x2).Add("eBoth", 0x3);
  }
};

// Padding placed ahead of a base, so that the base does not start at the address of the whole
// object. Without it a cast that ignores offsets would pass by luck.
struct CastPadA {
  int64_t mPadA = 0;
};
struct CastPadB {
  int32_t mPadB = 0;
};
struct CastBase {
  int32_t mBaseValue = 0;
};
// CastBase comes after 8 bytes of CastPadA. On the usual ABIs it lies at offset 8 here, and
// CastMid lies at offset 8 in CastTop, so a cast from CastTop to CastBase has to add up to 16.
struct CastMid : CastPadA, CastBase {
  int32_t mMidValue = 0;
};
struct CastTop : CastPadB, CastMid {
  CastBase mNotABase;  // a member of the base's type is not a base
  int32_t mTopValue = 0;
};
template <> struct MetaTypeName<CastBase> { static constexpr MetaName kName{"CastBase"}; };
template <> struct MetaTypeName<CastMid> { static constexpr MetaName kName{"CastMid"}; };
template <> struct MetaTypeName<CastTop> { static constexpr MetaName kName{"CastTop"}; };
template <> struct MetaBuilder<CastBase> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<CastBase>(d, sMembers).Add("mBaseValue", &CastBase::mBaseValue);
  }
};
template <> struct MetaBuilder<CastMid> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<CastMid> members(d, sMembers);
    members.Add("mMidValue", &CastMid::mMidValue);
    // The base is listed after an ordinary member, so a cast has to search the whole list and
    // cannot stop at the first entry.
    members.AddBase<CastBase>("Baseclass_CastBase");
  }
};
template <> struct MetaBuilder<CastTop> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[3];
    MetaMemberList<CastTop> members(d, sMembers);
    // Listed ahead of the real base and of the type being searched for: a search that goes by type
    // alone would settle on this member and give the wrong address.
    members.Add("mNotABase", &CastTop::mNotABase);
    members.AddBase<CastMid>("Baseclass_CastMid");
    members.Add("mTopValue", &CastTop::mTopValue);
  }
};

// Counts how its objects come and go, with copies kept apart from default constructions, so a test
// can tell which table entry ran. The 7 marks a default-constructed object.
struct Tracked {
  static inline int sConstructed = 0;
  static inline int sCopied = 0;
  static inline int sDestroyed = 0;
  int32_t mValue = 7;
  Tracked() { ++sConstructed; }
  Tracked(const Tracked& other) : mValue(other.mValue) { ++sCopied; }
  ~Tracked() { ++sDestroyed; }
};
template <> struct MetaTypeName<Tracked> { static constexpr MetaName kName{"Tracked"}; };
template <> struct MetaBuilder<Tracked> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// The pure virtual function makes the type impossible to create, while the virtual destructor
// still allows deleting a derived object through it. Its table should therefore have a delete
// entry but no construct entry.
struct AbstractProbe {
  virtual ~AbstractProbe() = default;
  virtual int Kind() const = 0;
};
template <> struct MetaTypeName<AbstractProbe> { static constexpr MetaName kName{"AbstractProbe"}; };
template <> struct MetaBuilder<AbstractProbe> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// Counts its builds; the first build is slow so that other threads meet it.
struct RaceProbe {
  int32_t mValue = 0;
};
// Atomic because a faulty getter could run the builder on several threads at once, and the count
// must stay right in just that case.
std::atomic<int> gRaceBuilds{0};
template <> struct MetaTypeName<RaceProbe> { static constexpr MetaName kName{"RaceProbe"}; };
template <> struct MetaBuilder<RaceProbe> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    ++gRaceBuilds;
    // Sleeps before the member is added. A getter that published the description too early would
    // hand the other threads one without members during these 30 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    static MetaMemberDescription sMembers[1];
    MetaMemberList<RaceProbe>(d, sMembers).Add("mValue", &RaceProbe::mValue);
  }
};

// Two types whose builders need each other: the head holds a tail, and the
// tail's builder asks for the head's description (as a container of heads
// would), while the head's is still being built on the same thread.
struct CycleTail {
  int32_t mValue = 0;
};
struct CycleHead {
  CycleTail mTail;
};
// Written on the thread that runs the builders and read by the test's own thread, hence atomic.
std::atomic<MetaClassDescription*> gHeadSeenByTail{nullptr};
template <> struct MetaTypeName<CycleTail> { static constexpr MetaName kName{"CycleTail"}; };
template <> struct MetaTypeName<CycleHead> { static constexpr MetaName kName{"CycleHead"}; };
template <> struct MetaBuilder<CycleTail> {
  // Declared here and defined further down, because its body asks for CycleHead's description and
  // CycleHead's builder specialization has to be declared before that use.
  static void BuildTypeDescription(MetaClassDescription&);
};
template <> struct MetaBuilder<CycleHead> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    // Adding the member needs the tail's description, which starts the tail's builder while this
    // one is still running.
    MetaMemberList<CycleHead>(d, sMembers).Add("mTail", &CycleHead::mTail);
  }
};
void MetaBuilder<CycleTail>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<CycleTail>(d, sMembers).Add("mValue", &CycleTail::mValue);
  // Closes the cycle: when the head is built first, this call arrives while the head's description
  // is unfinished. The address received is kept for comparison with the finished one.
  gHeadSeenByTail = GetTypeDescription<CycleHead>();
}

struct RebuildProbe {
  int32_t mState = 0;
};
int gRebuilds = 0;
template <> struct MetaTypeName<RebuildProbe> { static constexpr MetaName kName{"RebuildProbe"}; };
template <> struct MetaBuilder<RebuildProbe> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Counts builds so the shutdown test can show that exactly one more takes place afterwards.
    // The same static records are filled again on that second build.
    ++gRebuilds;
    static MetaMemberDescription sMembers[1];
    static MetaEnumDescription sStates[2];
    static MetaOperationDescription sOperations[1];
    // Gives the description an operation list as well, so that the test sees it emptied by the
    // shutdown and restored by the next build.
    MetaOperationList(d, sOperations).Add(eMetaOp_ToString, &Meta::Handled);
    // The member list object is a temporary, but the reference stays valid: it refers to a record
    // in the static array.
    MetaMemberDescription& state = MetaMemberList<RebuildProbe>(d, sMembers).Add("mState", &RebuildProbe::mState,
                                                                                 eMetaMemberFlag_EnumInt);
    MetaEnumList(state, sStates).Add("Idle", 0).Add("Busy", 1);
  }
};

namespace {

int CountRegistered(const MetaClassDescription* d) {
  int count = 0;
  // Walks the list by hand because FindBySymbol would move the entry it finds. The comparison adds
  // 0 or 1, so 1 means listed once, 0 lost and 2 duplicated.
  for (MetaClassDescription* r = MetaClassDescription::GetFirstRegistered(); r; r = r->mpNext) count += r == d;
  return count;
}

// Gives the names in list order, which is the reverse of the order in which the builder added
// them.
std::vector<const char*> EnumNames(const MetaMemberDescription* member) {
  std::vector<const char*> names;
  for (const MetaEnumDescription* e = member->mpEnumDescriptions; e; e = e->mpNext) names.push_back(e->mpEnumName);
  return names;
}

TEST(MetaClassDescription, GetterBuildsOnceAndFillsNameSizeAndTable) {
  MetaClassDescription* d = GetTypeDescription<Widget>();
  // A second call must return the same address without building, since other code keeps and
  // compares these pointers.
  EXPECT_EQ(GetTypeDescription<Widget>(), d);
  EXPECT_TRUE(d->IsInitialized());
  EXPECT_TRUE(d->mFlags & eMetaClassFlag_Initialized);
  EXPECT_EQ(d->mClassSize, sizeof(Widget));
  EXPECT_STREQ(d->mpTypeInfoName, "Widget");
  EXPECT_EQ(d->mHash, Symbol("Widget"));
  EXPECT_NE(d->mpObjectOperations, nullptr);
  EXPECT_EQ(d->mpExt, nullptr);
  // Repeated getter calls must not insert the description again.
  EXPECT_EQ(CountRegistered(d), 1);
  // The address is known before and after the build.
  EXPECT_EQ(GetTypeDescriptionAddress<Widget>(), d);
}

TEST(MetaClassDescription, TypeIsFoundOnlyAfterItsGetterRanAndMovesToTheFront) {
  const Symbol name("LazyProbe");
  // Has to run before the getter below, which registers the type for good as far as this test is
  // concerned.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(name), nullptr);
  // Asking for the address does not start a build, so the description can be named while it is
  // still empty.
  EXPECT_FALSE(GetTypeDescriptionAddress<LazyProbe>()->IsInitialized());

  MetaClassDescription* lazy = GetTypeDescription<LazyProbe>();
  EXPECT_EQ(MetaClassDescription::GetFirstRegistered(), lazy);  // registered at the front
  MetaClassDescription* other = GetTypeDescription<Widget>();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(other->mHash), other);  // the lookup moves it before the probe
  EXPECT_EQ(MetaClassDescription::GetFirstRegistered(), other);

  EXPECT_EQ(MetaClassDescription::FindBySymbol(name), lazy);
  EXPECT_EQ(MetaClassDescription::GetFirstRegistered(), lazy);
  // The raw hash finds the same entry as the Symbol, so data that stores just the number can be
  // resolved.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(name.GetCRC()), lazy);
  EXPECT_EQ(CountRegistered(lazy), 1);  // moving did not duplicate or lose it
  // An unknown name yields null; the lookup does not create an entry.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("NoSuchType")), nullptr);
}

// The start-up registration registers the phoneme map; the Symbol under which
// old data stored it finds it too.
TEST(MetaClassDescription, OldPhonemeMapSymbolFindsTheCurrentMapType) {
  // This test calls no getter for the map, so it depends on the start-up registration having run.
  MetaClassDescription* map = MetaClassDescription::FindBySymbol(Symbol("Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->mHash.GetCRC(), 0xBF34FB893AC17AADull);
  // An alias and not a second entry: the old number differs from the map's own hash, yet the
  // lookup returns the very same description.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(0x864794AA58A0278Bull), map);
}

TEST(MetaClassDescription, FindByExtensionIgnoresCaseAndFallsBackToSoundDataForSoundFiles) {
  MetaClassDescription* probe = GetTypeDescription<ExtensionProbe>();
  MetaClassDescription* sound = MetaClassDescription::FindBySymbol(Symbol("SoundData"));  // registered at start-up
  ASSERT_NE(sound, nullptr);
  struct Row {
    const char* extension;
    MetaClassDescription* expected;
  };
  // Whole extensions are compared, so "mp" does not match "mp3". The sound extensions lead to one
  // type, and unknown, empty and null input answers null.
  const Row rows[] = {
      {"probe", probe}, {"PROBE", probe}, {"pRoBe", probe},
      {"wav", sound},   {"vox", sound},   {"aud", sound},   {"mp3", sound}, {"ogg", sound},
      {"aif", sound},   {"wma", sound},   {"wmv", sound},   {"mid", sound}, {"mod", sound},
      {"MP3", sound},   {"Ogg", sound},   {"WAV", sound},  // the sound fallbacks ignore case too
      {"mp", nullptr},   {"xyz", nullptr}, {"", nullptr},   {nullptr, nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MetaClassDescription::FindByExtension(row.extension), row.expected)
        << (row.extension ? row.extension : "(null)");
  }
}

TEST(MetaClassDescription, MembersKeepDeclarationOrderAndValueListsRunNewestFirst) {
  MetaClassDescription* d = GetTypeDescription<Widget>();
  struct Row {
    const char* name;
    size_t offset;
    MetaClassDescription* type;
    uint32_t flags;
  };
  // In declaration order with offsets taken from the compiler, so the table follows if Widget's
  // layout changes. mBits expects the int32_t description although the field is unsigned.
  const Row rows[] = {
      {"mCount", offsetof(Widget, mCount), GetTypeDescription<int32_t>(), 0},
      {"mScale", offsetof(Widget, mScale), GetTypeDescription<float>(), eMetaMemberFlag_NotSerialized},
      {"mName", offsetof(Widget, mName), GetTypeDescription<String>(), 0},
      {"mMode", offsetof(Widget, mMode), GetTypeDescription<int32_t>(), eMetaMemberFlag_EnumInt},
      {"mBits", offsetof(Widget, mBits), GetTypeDescription<int32_t>(), eMetaMemberFlag_FlagBits},
  };
  const MetaMemberDescription* m = d->mpFirstMember;
  for (const Row& row : rows) {
    ASSERT_NE(m, nullptr) << row.name;
    EXPECT_STREQ(m->mpName, row.name);
    EXPECT_EQ(m->mOffset, static_cast<int32_t>(row.offset)) << row.name;
    EXPECT_EQ(m->mpMemberDesc, row.type) << row.name;
    EXPECT_EQ(m->mFlags, row.flags) << row.name;
    EXPECT_EQ(m->mpHostClass, d) << row.name;
    // The lookup by name must return the very record met in the walk, not an equal copy.
    EXPECT_EQ(d->GetMemberDescription(row.name), m);
    m = m->mpNextMember;
  }
  // After five steps the list must end; a sixth member missing from the table would be caught
  // here.
  EXPECT_EQ(m, nullptr);

  EXPECT_EQ(d->GetMemberDescription("mcount"), nullptr);  // case-sensitive
  EXPECT_EQ(d->GetMemberDescription(String("mMissing")), nullptr);
  // Tracked does have a field called mValue, but its builder registers none, and the lookup knows
  // registered members only.
  EXPECT_EQ(GetTypeDescription<Tracked>()->GetMemberDescription("mValue"), nullptr);  // no members

  const MetaMemberDescription* mode = d->GetMemberDescription("mMode");
  // New values go to the front of the list. That is why the lookup of 2 meets "Automatic" before
  // "Auto", while a lookup by name still reaches both.
  EXPECT_EQ(EnumNames(mode), (std::vector<const char*>{"Automatic", "Auto", "On", "Off"}));
  EXPECT_STREQ(mode->FindEnumByValue(2)->mpEnumName, "Automatic");
  EXPECT_EQ(mode->FindEnumByName("Auto")->mEnumIntValue, 2);
  EXPECT_EQ(mode->FindEnumByName("auto"), nullptr);
  EXPECT_EQ(mode->FindEnumByValue(9), nullptr);

  const MetaMemberDescription* bits = d->GetMemberDescription("mBits");
  std::vector<int32_t> masks;
  for (const MetaFlagDescription* f = bits->mpFlagDescriptions; f; f = f->mpNext) masks.push_back(f->mFlagValue);
  // The combined mask 0x3 was added last and comes first, ahead of the single bits it covers.
  EXPECT_EQ(masks, (std::vector<int32_t>{0x3, 0x2, 0x1}));
}

TEST(MetaClassDescription, CastToBaseClassFollowsBaseMembersOnly) {
  CastTop top;
  MetaClassDescription* topType = GetTypeDescription<CastTop>();
  MetaClassDescription* midType = GetTypeDescription<CastMid>();
  MetaClassDescription* baseType = GetTypeDescription<CastBase>();

  // Casting to the type itself gives back the pointer unchanged and needs no base entry.
  EXPECT_EQ(topType->CastToBaseClass(&top, topType), &top);
  EXPECT_EQ(topType->CastToBaseClass(&top, midType), static_cast<CastMid*>(&top));
  // A base of a base: both offsets added, and the plain member of the base's
  // type is not taken for it.
  EXPECT_EQ(topType->CastToBaseClass(&top, baseType), static_cast<CastBase*>(&top));
  // Proves that the layout does its job: were both addresses equal, the checks above would pass
  // even if offsets were ignored.
  EXPECT_NE(static_cast<void*>(static_cast<CastBase*>(&top)), static_cast<void*>(&top));
  EXPECT_EQ(topType->CastToBaseClass(&top, GetTypeDescription<Vector3>()), nullptr);
  // The cast goes from derived to base. The other direction answers null, even for an object of
  // exactly the starting type.
  EXPECT_EQ(baseType->CastToBaseClass(&top.mNotABase, topType), nullptr);

  EXPECT_TRUE(topType->IsDerivedFrom(topType));
  EXPECT_TRUE(topType->IsDerivedFrom(baseType));
  EXPECT_TRUE(midType->IsDerivedFrom(baseType));
  EXPECT_FALSE(baseType->IsDerivedFrom(topType));
  EXPECT_FALSE(topType->IsDerivedFrom(GetTypeDescription<Vector3>()));
  // A null type is a valid question with the answer false, not an error.
  EXPECT_FALSE(topType->IsDerivedFrom(nullptr));
}

TEST(MetaClassDescription, ObjectOperationsGoThroughTheTable) {
  MetaClassDescription* d = GetTypeDescription<Tracked>();
  // The counters are static and may hold counts from before, so they are reset ahead of the first
  // operation.
  Tracked::sConstructed = Tracked::sCopied = Tracked::sDestroyed = 0;

  Tracked* made = static_cast<Tracked*>(d->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mValue, 7);
  made->mValue = 11;

  alignas(Tracked) unsigned char storage[sizeof(Tracked)];
  d->CopyConstruct(storage, made);
  // 11 differs from the default 7, which shows that the copy entry ran and not the default
  // constructor.
  EXPECT_EQ(reinterpret_cast<Tracked*>(storage)->mValue, 11);
  d->Destroy(storage);
  d->Construct(storage);
  EXPECT_EQ(reinterpret_cast<Tracked*>(storage)->mValue, 7);
  d->Destroy(storage);
  d->Delete(made);
  // Null in place of an object must be ignored by the four operations from here on; the counts
  // below would reveal a constructor or destructor that ran regardless.
  d->Delete(nullptr);
  d->Destroy(nullptr);
  d->Construct(nullptr);
  d->CopyConstruct(nullptr, storage);
  // Two default constructions come from New and Construct and one copy from CopyConstruct. The
  // three destructions are the two Destroy calls and the Delete of the object made by New.
  EXPECT_EQ(Tracked::sConstructed, 2);
  EXPECT_EQ(Tracked::sCopied, 1);
  EXPECT_EQ(Tracked::sDestroyed, 3);

  // An abstract type cannot be made; the shared Ptr description makes nothing.
  MetaClassDescription* abstract = GetTypeDescription<AbstractProbe>();
  EXPECT_EQ(abstract->New(), nullptr);
  // The entry itself is null, and New has to cope with that by answering null instead of calling
  // it.
  EXPECT_EQ(abstract->mpObjectOperations->mpConstruct, nullptr);
  EXPECT_NE(abstract->mpObjectOperations->mpDelete, nullptr);
  MetaClassDescription* ptr = GetTypeDescription<Ptr<Tracked>>();
  EXPECT_EQ(ptr->New(), nullptr);
  // The description of a Ptr covers a single pointer, whatever type it points to.
  EXPECT_EQ(ptr->mClassSize, sizeof(void*));
  EXPECT_TRUE(ptr->mFlags & eMetaClassFlag_NotSerialized);
  void* object = &storage;
  MetaClassDescription* type = d;
  // Both arguments may be rewritten by a cast, so both are passed by address. Tracked has no cast
  // entry and they have to come back as they went in.
  d->CastToConcrete(&object, &type);  // no cast entry: nothing changes
  EXPECT_EQ(object, &storage);
  EXPECT_EQ(type, d);
}

TEST(MetaClassDescription, ThreadsMeetingTheFirstGetterCallGetOneFinishedDescription) {
  constexpr int kThreads = 8;
  // Works as a starting gate: threads announce themselves and spin until eight have arrived, so
  // their getter calls fall close together, within the 30 ms of the slow build.
  std::atomic<int> ready{0};
  // Sized before the threads start, so each thread writes to a slot of its own and nothing is
  // reallocated under them.
  std::vector<MetaClassDescription*> seen(kThreads, nullptr);
  std::vector<const MetaMemberDescription*> members(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      seen[i] = GetTypeDescription<RaceProbe>();
      // Read at once after the getter returns, on the same thread; a later look could find the
      // build finished and miss the mistake.
      members[i] = seen[i]->mpFirstMember;
    });
  }
  // The vectors may be read only after the join, when no thread writes to them any more.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(gRaceBuilds.load(), 1);
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    ASSERT_NE(members[i], nullptr);  // never a half-built description
    EXPECT_STREQ(members[i]->mpName, "mValue");
  }
  // Eight callers must leave a single entry in the registry.
  EXPECT_EQ(CountRegistered(seen[0]), 1);
}

TEST(MetaClassDescription, AGetterMeetingItsOwnTypeBeingBuiltReportsItInsteadOfWaiting) {
  // Run on a thread of its own: before the getter knew its builder's
  // thread, this waited for itself forever.
  [[maybe_unused]] const bool built = GetTypeDescriptionAddress<CycleHead>()->IsInitialized();  // by an earlier repeat
  // Collects assertion reports raised while the getter runs, so they can be counted and read
  // below.
  AssertCapture asserts;
  std::atomic<MetaClassDescription*> head{nullptr};
  std::atomic<bool> done{false};
  // Detached and not joined: if the getter did block on itself, a join would hang the whole run
  // instead of failing this test.
  std::thread([&] {
    head = GetTypeDescription<CycleHead>();
    // Set after head, so once the waiting loop sees done, the result is there to read.
    done = true;
  }).detach();
  // Polls about once a millisecond for at least five seconds in all, then gives up; a finished
  // build ends the wait early.
  for (int i = 0; i < 5000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(done.load()) << "the getter waits for its own thread";
  EXPECT_EQ(gHeadSeenByTail.load(), head.load()) << "the inner call answers the description being built";
  EXPECT_TRUE(head.load()->IsInitialized());
  ASSERT_NE(head.load()->mpFirstMember, nullptr);
  // Although the cycle was cut short inside, the outer build completes and links the member to the
  // tail's real description.
  EXPECT_EQ(head.load()->mpFirstMember->mpMemberDesc, GetTypeDescription<CycleTail>());
#if ENGINE_ASSERTIONS
  // A first build meets the cycle once and reports it once. If the head was built earlier, the
  // getter returns it without running the builders, so there is nothing to report.
  EXPECT_EQ(asserts.GetCount(), built ? 0 : 1);
  if (!built) {
    EXPECT_NE(asserts.GetLastMessage().find("CycleHead"), std::string::npos) << asserts.GetLastMessage();
  }
#endif
}

TEST(MetaClassDescription, ShutdownForgetsEveryTypeAndGettersBuildThemAnew) {
  MetaClassDescription* d = GetTypeDescription<RebuildProbe>();
  const int buildsBefore = gRebuilds;
  // These are static records, so the pointers stay valid across the shutdown and can show that the
  // contents were cleared.
  MetaMemberDescription* member = d->mpFirstMember;
  ASSERT_NE(member, nullptr);
  const MetaEnumDescription* firstValue = member->mpEnumDescriptions;
  ASSERT_NE(firstValue, nullptr);

  // A heap-built description (as script enumerations make them) is freed with
  // everything it owns; the leak checker watches this at exit.
  MetaClassDescription* heap = new MetaClassDescription;
  ASSERT_NE(heap, nullptr);
  // "ScriptEnumProbe" has 15 characters, which with the ending zero fills the 16 bytes exactly.
  // The name comes from MainHeap because the shutdown frees it together with the description.
  char* name = static_cast<char*>(MainHeap::Alloc(16, 1));
  std::strcpy(name, "ScriptEnumProbe");
  heap->Initialize(name);
  // Marks the description as heap-built, which separates it from the static ones that are cleared
  // and kept. The member and its value carry marks of their own, set below.
  heap->AddFlags(eMetaClassFlag_HeapBuilt);
  // The memory comes from MainHeap and the object is placed into it, so that it can be given back
  // to the same heap at shutdown.
  auto* heapMember = new (MainHeap::Alloc(sizeof(MetaMemberDescription), alignof(MetaMemberDescription)))
      MetaMemberDescription;
  heapMember->mpName = "mCurValue";
  heapMember->mFlags = eMetaMemberFlag_EnumString | eMetaMemberFlag_HeapBuilt;
  heapMember->mpHostClass = heap;
  heapMember->mpMemberDesc = GetTypeDescription<String>();
  auto* heapValue = new (MainHeap::Alloc(sizeof(MetaEnumDescription), alignof(MetaEnumDescription)))
      MetaEnumDescription;
  // Three letters and the ending zero.
  char* valueName = static_cast<char*>(MainHeap::Alloc(4, 1));
  std::strcpy(valueName, "Red");
  heapValue->mpEnumName = valueName;
  // Without this mark the value record would look like one of the static records, which are zeroed
  // in place and not freed.
  heapValue->mFlags = MetaEnumDescription::kHeapBuilt;
  heapMember->mpEnumDescriptions = heapValue;
  heap->mpFirstMember = heapMember;
  // Operation records belong to the description too, so one is added to have the shutdown release
  // this kind as well.
  auto* heapOperation = new (MainHeap::Alloc(sizeof(MetaOperationDescription), alignof(MetaOperationDescription)))
      MetaOperationDescription;
  heapOperation->id = eMetaOp_ToString;
  heapOperation->mpOpFn = &Meta::Handled;
  heap->InstallSpecializedMetaOperation(heapOperation);
  // A getter registers its type by itself; a description made by hand has to be inserted
  // explicitly before a lookup can find it.
  heap->Insert();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnumProbe")), heap);

  // From here on heap and the records made for it must not be used: they have been freed. The
  // static description d stays valid but empty.
  MetaClassDescription::ShutdownRegistry();

  EXPECT_EQ(MetaClassDescription::GetFirstRegistered(), nullptr);
  EXPECT_FALSE(d->IsInitialized());
  // Zero includes the Initialized bit, and that is what makes the next getter call build again.
  EXPECT_EQ(d->mFlags, 0u);
  EXPECT_EQ(d->mpFirstMember, nullptr);
  EXPECT_EQ(d->mpFirstOperation, nullptr);
  // Clearing the records matters because the next build fills the same static arrays, and old
  // links in them could otherwise be taken up again.
  EXPECT_EQ(member->mpName, nullptr);              // static member records zeroed
  EXPECT_EQ(member->mpEnumDescriptions, nullptr);
  EXPECT_EQ(firstValue->mpEnumName, nullptr);      // static value records zeroed
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("RebuildProbe")), nullptr);
  // The heap-built type has no getter, so unlike RebuildProbe it does not come back by being asked
  // for.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnumProbe")), nullptr);

  // The getter builds the same description again.
  EXPECT_EQ(GetTypeDescription<RebuildProbe>(), d);
  // One more than before the shutdown: the getter did run the builder, and ran it once.
  EXPECT_EQ(gRebuilds, buildsBefore + 1);
  EXPECT_TRUE(d->IsInitialized());
  EXPECT_EQ(d->mHash, Symbol("RebuildProbe"));
  // The values appear once and in the usual newest-first order, so nothing left from the first
  // build was chained on.
  EXPECT_EQ(EnumNames(d->GetMemberDescription("mState")), (std::vector<const char*>{"Busy", "Idle"}));
  EXPECT_EQ(d->GetOperationSpecialization(eMetaOp_ToString), &Meta::Handled);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("RebuildProbe")), d);

  // The start-up registrations run again on a restarted engine.
  RegisterEngineTypes();
  String text;
  // A conversion that depends on a built-in type's description, used as a sign that the engine's
  // types work again after the restart.
  EXPECT_EQ(Meta::ToString(int32_t{5}, text), eMetaOpResult_Succeeded);
  EXPECT_STREQ(text.c_str(), "5");
}

}  // namespace
