/*
 * Exercises the New, Delete, Construct, CopyConstruct and Destroy entries reached through a
 * MetaClassDescription and checks their effect on memory, object lifetimes and field values. Small
 * probe types set up the awkward cases, such as an odd size, strict alignment, a throwing
 * constructor, a virtual destructor and a private allocator. Their static counters are shared by
 * the tests, so a test resets the counters it compares before it acts. Heap checks compare
 * MainHeap's byte count around a call, so nothing else may use that heap in between. The
 * table-driven tests pair a description with a check on an untyped pointer, so one loop serves
 * unrelated types.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "animation/playback/ToolProps.h"
#include "animation/skeleton/SkeletonPoseValue.h"
#include "animation/values/CompressedPathInfoKey.h"
#include "chore/Procedural_LookAt.h"
#include "containers/ContainerDescriptions.h"
#include "containers/SArray.h"
#include "core/MainHeap.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/Rect.h"
#include "render/device/TRect.h"
#include "text/language/RecordingUtils.h"

// A huge request must come back as null here, as it does from the C heap,
// rather than end the program.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

// --- Test types ----------------------------------------------------------------------------

struct OddBytes {
  // Size 3 and alignment 1, so the 4-byte alignment the first test expects has to come from the
  // allocation, not from the type.
  char mBytes[3] = {'a', 'b', 'c'};
};
struct WideProbe {
  int64_t mWide = 5;
  void* mpPointer = nullptr;
};
// alignas(64) also rounds the size up to 64, so the 4-byte value takes up a whole 64-byte object.
struct alignas(64) LineProbe {
  int32_t mValue = 9;
};

// Large beyond any heap.
struct HugeProbe {
  // Counts constructor runs; zero after a failed New shows that the null block was noticed before
  // construction.
  static inline int sMade = 0;
  HugeProbe() { ++sMade; }
  // 2^60 still fits a 64-bit size, so the request reaches the allocator as a huge number instead
  // of wrapping round to a small one. No variable of this type may be declared.
  char mBytes[1ull << 60];
};

struct ThrowingProbe {
  static inline bool sThrow = false;
  static inline int sCompleted = 0;
  ThrowingProbe() {
    // The throw comes before the count, so sCompleted holds only the objects that were fully
    // built.
    if (sThrow) throw std::bad_alloc();
    ++sCompleted;
  }
  int32_t mValue = 1;
};

struct ShapeProbe {
  static inline int sBaseDestroyed = 0;
  // Being virtual, it lets a delete through ShapeProbe* run the derived destructor first.
  // Destroying one SquareProbe thus adds one to both destructor counters.
  virtual ~ShapeProbe() { ++sBaseDestroyed; }
  int32_t mSides = 0;
};
struct SquareProbe : ShapeProbe {
  static inline int sDestroyed = 0;
  SquareProbe() { mSides = 4; }
  ~SquareProbe() override { ++sDestroyed; }
};

// Takes its objects from the C heap, not the main heap: a main-heap free of
// one of them is caught by the heap's block check.
struct PooledProbe {
  static inline int sAllocated = 0;
  static inline int sFreed = 0;
  // A plain new or delete of this type picks these class-scope operators, so the counters show
  // whether New and Delete went through them.
  static void* operator new(size_t size) {
    ++sAllocated;
    return std::malloc(size);
  }
  static void operator delete(void* block) {
    ++sFreed;
    std::free(block);
  }
  int32_t mValue = 3;
};

// Registers a probe under its own spelling (#T) with a builder that adds nothing to the
// description. It has to be used at global scope, where the two templates may be specialised, so
// the probes stay outside the anonymous namespace.
#define DESCRIBE_PROBE(T)                                                       \
  template <> struct MetaTypeName<T> { static constexpr MetaName kName{#T}; }; \
  template <> struct MetaBuilder<T> {                                           \
    static void BuildTypeDescription(MetaClassDescription&) {}                  \
  };
DESCRIBE_PROBE(OddBytes)
DESCRIBE_PROBE(WideProbe)
DESCRIBE_PROBE(LineProbe)
DESCRIBE_PROBE(HugeProbe)
DESCRIBE_PROBE(ThrowingProbe)
DESCRIBE_PROBE(ShapeProbe)
DESCRIBE_PROBE(SquareProbe)
DESCRIBE_PROBE(PooledProbe)
#undef DESCRIBE_PROBE

namespace {

// Reads the four bytes just in front of a block, where the heap's marker is expected. The block
// must come from the main heap, since in front of other memory those bytes mean nothing. memcpy
// avoids reading through a pointer cast to another type.
uint32_t MarkerOf(const void* block) {
  uint32_t marker;
  std::memcpy(&marker, static_cast<const unsigned char*>(block) - 4, sizeof marker);
  return marker;
}

}  // namespace

// --- The generated entries ---------------------------------------------------------------------

TEST(ObjectOperations, NewTakesAnAlignedMainHeapBlockAndDeleteFreesIt) {
  struct Row {
    const char* mpName;
    MetaClassDescription* d;
    size_t mAlignment;
  };
  const Row rows[] = {
      {"3 bytes", GetTypeDescription<OddBytes>(), 4},
      {"pointer", GetTypeDescription<WideProbe>(), alignof(WideProbe)},
      {"cache line", GetTypeDescription<LineProbe>(), 64},
  };
  for (const Row& row : rows) {
    const int64_t before = MainHeap::GetAllocatedBytes();
    void* object = row.d->New();
    ASSERT_NE(object, nullptr) << row.mpName;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % row.mAlignment, 0u) << row.mpName;
    EXPECT_EQ(MarkerOf(object), MainHeap::kBlockMarker) << row.mpName;
    // The counter grows by the block size the heap reports, not by the size asked for.
    // GetBlockSize needs a live block, so this runs before Delete.
    EXPECT_EQ(MainHeap::GetAllocatedBytes() - before, (int64_t)MainHeap::GetBlockSize(object)) << row.mpName;
    row.d->Delete(object);
    EXPECT_EQ(MainHeap::GetAllocatedBytes(), before) << row.mpName;
  }
  // A second round shows that New also runs the constructor: the member initialisers must have
  // left "abc" and 9 in the blocks.
  auto* odd = static_cast<OddBytes*>(GetTypeDescription<OddBytes>()->New());
  EXPECT_EQ(std::memcmp(odd->mBytes, "abc", 3), 0);
  GetTypeDescription<OddBytes>()->Delete(odd);
  auto* line = static_cast<LineProbe*>(GetTypeDescription<LineProbe>()->New());
  EXPECT_EQ(line->mValue, 9);
  GetTypeDescription<LineProbe>()->Delete(line);
}

TEST(ObjectOperations, NewFailsWithoutConstructingOrKeepingTheBlock) {
  HugeProbe::sMade = 0;
  EXPECT_EQ(GetTypeDescription<HugeProbe>()->New(), nullptr);
  EXPECT_EQ(HugeProbe::sMade, 0);

  // A constructor that does not complete: the block goes back to the heap.
  MetaClassDescription* d = GetTypeDescription<ThrowingProbe>();
  ThrowingProbe::sCompleted = 0;
  ThrowingProbe::sThrow = true;
  const int64_t before = MainHeap::GetAllocatedBytes();
  // The exception has to be caught inside New and turned into null; if it escaped, the test would
  // fail here.
  EXPECT_EQ(d->New(), nullptr);
  EXPECT_EQ(MainHeap::GetAllocatedBytes(), before);
  // The flag is static and outlives the test, so it is cleared for the next New and for later
  // tests.
  ThrowingProbe::sThrow = false;
  void* made = d->New();
  ASSERT_NE(made, nullptr);
  // One, not two: the first attempt threw before it could count.
  EXPECT_EQ(ThrowingProbe::sCompleted, 1);
  d->Delete(made);
}

TEST(ObjectOperations, PolymorphicValuesAreDeletedAndDestroyedAsTheirCompleteType) {
  MetaClassDescription* base = GetTypeDescription<ShapeProbe>();
  ShapeProbe::sBaseDestroyed = SquareProbe::sDestroyed = 0;

  void* square = GetTypeDescription<SquareProbe>()->New();
  ASSERT_NE(square, nullptr);
  // New returns an untyped pointer to a SquareProbe, so it is cast back to that type first and
  // only then converted to the base. Going straight from void* to ShapeProbe* would rely on the
  // base lying at offset 0.
  ShapeProbe* asBase = static_cast<SquareProbe*>(square);
  // Measured while the square is still allocated, so a Delete that frees it must bring the count
  // below this value.
  const int64_t before = MainHeap::GetAllocatedBytes();
  base->Delete(asBase);
  EXPECT_EQ(SquareProbe::sDestroyed, 1);
  EXPECT_EQ(ShapeProbe::sBaseDestroyed, 1);
  EXPECT_LT(MainHeap::GetAllocatedBytes(), before);

  // Destroy keeps the memory: the storage is built again in place.
  alignas(SquareProbe) unsigned char storage[sizeof(SquareProbe)];
  GetTypeDescription<SquareProbe>()->Construct(storage);
  // The storage is a local array, so an entry that tried to free it would hand the heap a block it
  // never gave out. The derived count goes from 1 to 2 here and to 3 after the second round.
  base->Destroy(static_cast<ShapeProbe*>(reinterpret_cast<SquareProbe*>(storage)));
  EXPECT_EQ(SquareProbe::sDestroyed, 2);
  GetTypeDescription<SquareProbe>()->Construct(storage);
  EXPECT_EQ(reinterpret_cast<SquareProbe*>(storage)->mSides, 4);
  GetTypeDescription<SquareProbe>()->Destroy(storage);
  EXPECT_EQ(SquareProbe::sDestroyed, 3);

  // Types with nothing to destroy share one Delete and one Destroy.
  EXPECT_EQ(GetTypeDescription<OddBytes>()->mpObjectOperations->mpDelete,
            GetTypeDescription<WideProbe>()->mpObjectOperations->mpDelete);
  // Sharing holds for alignments 1 and 64 alike, since destroying such a value does nothing that
  // depends on its layout.
  EXPECT_EQ(GetTypeDescription<OddBytes>()->mpObjectOperations->mpDestroy,
            GetTypeDescription<LineProbe>()->mpObjectOperations->mpDestroy);
}

TEST(ObjectOperations, TypesWithTheirOwnAllocatorAreMadeAndFreedThroughIt) {
  MetaClassDescription* d = GetTypeDescription<PooledProbe>();
  PooledProbe::sAllocated = PooledProbe::sFreed = 0;
  auto* made = static_cast<PooledProbe*>(d->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mValue, 3);
  // A New that took its block from the main heap would leave this at 0.
  EXPECT_EQ(PooledProbe::sAllocated, 1);
  d->Delete(made);
  EXPECT_EQ(PooledProbe::sFreed, 1);
}

TEST(ObjectOperations, NullAddressesAreIgnoredByEveryEntry) {
  ThrowingProbe::sCompleted = 0;
  ShapeProbe::sBaseDestroyed = SquareProbe::sDestroyed = 0;
  PooledProbe::sFreed = 0;
  alignas(64) unsigned char source[64] = {};  // never read
  // The types cover a counting constructor, a virtual destructor, a private operator delete and a
  // trivial type. OddBytes has no counter, so its calls pass simply by not crashing.
  for (MetaClassDescription* d : {GetTypeDescription<ThrowingProbe>(), GetTypeDescription<SquareProbe>(),
                                  GetTypeDescription<PooledProbe>(), GetTypeDescription<OddBytes>()}) {
    // The function pointers are called directly, so the null check has to sit in the entries
    // themselves.
    const MetaObjectOperations* ops = d->mpObjectOperations;
    ops->mpConstruct(nullptr);
    ops->mpCopyConstruct(nullptr, source);
    ops->mpDelete(nullptr);
    ops->mpDestroy(nullptr);
  }
  EXPECT_EQ(ThrowingProbe::sCompleted, 0);
  EXPECT_EQ(SquareProbe::sDestroyed, 0);
  EXPECT_EQ(PooledProbe::sFreed, 0);
}

// --- Defaults of the engine's small types ---------------------------------------------------

TEST(ObjectOperations, NewAndConstructGiveEachTypeItsDefaultState) {
  using Constraint = Procedural_LookAt::Constraint;
  using Status = RecordingUtils::EnumRecordingStatus;
  using PathKey = CompressedPathInfoKey;
  using BoneEntry = SkeletonPoseValue::BoneEntry;
  using Location = R7EffectBinaryDataCg::ParameterLocation;
  // mIsDefault gets an untyped pointer and casts it, so the type named in a row's lambda must
  // match the description beside it.
  struct Row {
    const char* mpName;
    MetaClassDescription* d;
    std::function<bool(const void*)> mIsDefault;
  };
  const Row rows[] = {
      {"Procedural_LookAt::Constraint", GetTypeDescription<Constraint>(),
       [](const void* p) {
         const auto& c = *static_cast<const Constraint*>(p);
         return c.mMaxLeftRight == 30.0f && c.mMinLeftRight == -30.0f && c.mMaxUp == 35.0f && c.mMinUp == -20.0f &&
                c.mLeftRightFixedOffsset == 0.0f && c.mUpDownFixedOffsset == 0.0f;
       }},
      {"DateStamp", GetTypeDescription<DateStamp>(),
       [](const void* p) {
         const auto& s = *static_cast<const DateStamp*>(p);
         return s.mSec == 0 && s.mMin == 0 && s.mHour == 0 && s.mMday == 0 && s.mMon == 0 && s.mYear == 0 &&
                s.mWday == 0 && s.mYday == 0 && s.mIsdst == 0;
       }},
      {"TRect<float>", GetTypeDescription<TRect<float>>(),
       [](const void* p) { return *static_cast<const TRect<float>*>(p) == TRect<float>{0, 0, 0, 0}; }},
      {"ToolProps", GetTypeDescription<ToolProps>(),
       [](const void* p) { return !static_cast<const ToolProps*>(p)->mbHasProps; }},
      {"PhonemeKey", GetTypeDescription<PhonemeKey>(),
       [](const void* p) { return static_cast<const PhonemeKey*>(p)->IsEquivalent(PhonemeKey::DefaultKey()); }},
      {"BinaryBuffer", GetTypeDescription<BinaryBuffer>(),
       [](const void* p) {
         const auto& b = *static_cast<const BinaryBuffer*>(p);
         return b.GetData() == nullptr && b.GetSize() == 0;
       }},
      {"RecordingUtils::EnumRecordingStatus", GetTypeDescription<Status>(),
       [](const void* p) { return static_cast<const Status*>(p)->mVal == Status::eNotRecorded; }},
      {"Rect", GetTypeDescription<Rect>(), [](const void* p) { return *static_cast<const Rect*>(p) == Rect{0, 0, 0, 0}; }},
      {"Polar", GetTypeDescription<Polar>(),
       [](const void* p) {
         // The first field defaults to 1, so a block that was merely zeroed fails this row.
         const auto& v = *static_cast<const Polar*>(p);
         return v.mR == 1.0f && v.mTheta == 0.0f && v.mPhi == 0.0f;
       }},
      {"CompressedPathBlockingValue::CompressedPathInfoKey", GetTypeDescription<PathKey>(),
       [](const void* p) {
         const auto& k = *static_cast<const PathKey*>(p);
         return k.mFocusAgentName == Symbol() && k.mFocusAgentBoneName == Symbol() &&
                k.mFocusAgentOffset == Vector3(0, 0, 0) && k.mfDampingFactor == 12.5f;
       }},
      {"SkeletonPoseValue::BoneEntry", GetTypeDescription<BoneEntry>(),
       [](const void* p) {
         // The flags start at 0 and the index at -1, so no single fill byte could give this state.
         const auto& b = *static_cast<const BoneEntry*>(p);
         return b.mName == Symbol() && b.mFlags == 0 && b.mSkeletonIndex == -1;
       }},
      {"R7EffectBinaryDataCg::ParameterLocation", GetTypeDescription<Location>(),
       [](const void* p) {
         const auto& l = *static_cast<const Location*>(p);
         return l.mParameter == 0 && l.mLocation == 0 && l.mOffset == 0 && l.mSize == 0;
       }},
      {"SArray<unsignedshort,4>", GetTypeDescription<SArray<unsigned short, 4>>(),
       [](const void* p) {
         const auto& a = *static_cast<const SArray<unsigned short, 4>*>(p);
         return a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0;
       }},
  };
  for (const Row& row : rows) {
    void* made = row.d->New();
    ASSERT_NE(made, nullptr) << row.mpName;
    EXPECT_TRUE(row.mIsDefault(made)) << row.mpName << " (New)";
    row.d->Delete(made);

    // Built over stale bytes: every default is written, none is left over.
    alignas(16) unsigned char storage[256];
    // Checked before anything is written, because a type over 256 bytes would make Construct run
    // past the array. Adding a larger type to the table means enlarging the storage.
    ASSERT_LE(row.d->mClassSize, sizeof storage) << row.mpName;
    std::memset(storage, 0xCD, sizeof storage);
    row.d->Construct(storage);
    EXPECT_TRUE(row.mIsDefault(storage)) << row.mpName << " (Construct)";
    // Destroy, not Delete, since the memory belongs to this loop.
    row.d->Destroy(storage);
  }
}

// The small types copied field by field: the copy holds every field of the
// source, and a buffer's copy owns bytes of its own.
TEST(ObjectOperations, CopyConstructCopiesTheSmallTypesWhole) {
  // The fields all differ, so a copy that swaps or drops one compares unequal.
  const Rect rect{1, -2, 3, -4};
  const PhonemeKey key(Symbol("ah"), 0.5f, 1.5f, 2.5f, 0.25f);
  BinaryBuffer buffer;
  const uint8_t bytes[] = {9, 8, 7};
  ASSERT_TRUE(buffer.SetData(sizeof bytes, bytes));
  struct Row {
    const char* mpName;
    MetaClassDescription* d;
    const void* mpSource;
    std::function<bool(const void*)> mIsCopy;
  };
  const Row rows[] = {
      {"Rect", GetTypeDescription<Rect>(), &rect, [&](const void* p) { return *static_cast<const Rect*>(p) == rect; }},
      {"PhonemeKey", GetTypeDescription<PhonemeKey>(), &key,
       [&](const void* p) { return static_cast<const PhonemeKey*>(p)->IsEquivalent(key); }},
      {"BinaryBuffer", GetTypeDescription<BinaryBuffer>(), &buffer,
       [&](const void* p) {
         const auto& copy = *static_cast<const BinaryBuffer*>(p);
         // The size is tested first, so memcmp reads three bytes only from a copy that claims
         // three. The pointers have to differ because copy and source are destroyed separately,
         // and shared bytes would then be released twice.
         return copy.GetSize() == sizeof bytes && copy.GetData() != buffer.GetData() &&
                std::memcmp(copy.GetData(), bytes, sizeof bytes) == 0;
       }},
  };
  for (const Row& row : rows) {
    alignas(16) unsigned char storage[256];
    ASSERT_LE(row.d->mClassSize, sizeof storage) << row.mpName;
    // The stale bytes catch a CopyConstruct that assigns to the storage as if an object already
    // lived there.
    std::memset(storage, 0xCD, sizeof storage);
    row.d->CopyConstruct(storage, row.mpSource);
    EXPECT_TRUE(row.mIsCopy(storage)) << row.mpName;
    row.d->Destroy(storage);
  }
}
