// Computed values of the plain animated types: where they are built, their
// contribution, the blend rule of each type, the initial value, and the
// interpolate operation that shares the blend rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/values/ComputedValues.h"
#include "animation/values/ScriptEnum.h"
#include "core/PhonemeKey.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "sound/SoundEventName.h"

namespace {

// A computed value of T made through T's description; in `buffer` when given.
template <class T>
ComputedValueBase* Make(const T* initial = nullptr, void* buffer = nullptr, uint32_t size = 0) {
  ComputedValueBase* value = nullptr;
  CreateComputedValueInfo info{&value, buffer, size, initial};
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // pointer cannot do. The new object comes back through the pointer whose address is in info.
  EXPECT_EQ(Meta::PerformOperation(nullptr, GetTypeDescription<T>(), nullptr, eMetaOp_CreateComputedValue, &info),
            eMetaOpResult_Succeeded);
  return value;
}

// The cast is unchecked, so T must be the type the value was made with. The reference ends with
// the value it was taken from.
template <class T>
ComputedValue<T>& RecordOf(ComputedValueBase* value) {
  return *static_cast<ComputedValue<T>*>(value->GetValueAddress());
}

TEST(ComputedValues, TheCallersBufferIsUsedOnlyWhenLargeEnough) {
  alignas(16) unsigned char buffer[256];
  ComputedValueBase* probe = Make<Transform>();
  ASSERT_NE(probe, nullptr);
  delete probe;
  // The object's size: the smallest buffer that is taken.
  uint32_t size = 1;
  // Sizes are tried upwards from 1, so the first object placed in the buffer gives the smallest
  // accepted size. If none is taken, size ends at 257 and the assertion after the loop fails.
  for (; size <= sizeof buffer; ++size) {
    ComputedValueBase* v = Make<Transform>(nullptr, buffer, size);
    const bool inBuffer = static_cast<void*>(v) == buffer;
    if (inBuffer) {
      // The object lies in stack memory, so its destructor is called directly; delete would also
      // hand the buffer to the heap. Objects made outside the buffer are deleted.
      v->~ComputedValueBase();
      break;
    }
    delete v;
  }
  ASSERT_LE(size, sizeof buffer);
  ComputedValueBase* tooSmall = Make<Transform>(nullptr, buffer, size - 1);
  EXPECT_NE(static_cast<void*>(tooSmall), static_cast<void*>(buffer));
  delete tooSmall;
}

TEST(ComputedValues, ContributionIsAllOrNothingExceptForTransforms) {
  ComputedValueBase* f = Make<float>();
  RecordOf<float>(f).mValue = 10.0f;
  RecordOf<float>(f).mContribution = 0.5f;
  EXPECT_EQ(f->GetWeight(), 1.0f);
  float target = 2.0f;
  // The reported weight is 1, yet the blend still uses the real contribution: 2 + (10 - 2) * 0.5 *
  // 1 = 6.
  f->BlendInto(&target, 1.0f);
  EXPECT_FLOAT_EQ(target, 6.0f);
  RecordOf<float>(f).mContribution = std::numeric_limits<float>::quiet_NaN();
  // NaN counts as contributing. A check for greater than zero would be false for NaN and give 0
  // here.
  EXPECT_EQ(f->GetWeight(), 1.0f);
  RecordOf<float>(f).mContribution = 0.0f;
  EXPECT_EQ(f->GetWeight(), 0.0f);
  delete f;

  ComputedValueBase* t = Make<Transform>();
  auto& record = RecordOf<Transform>(t);
  record.mTranslationContribution = 0.3f;
  record.mRotationContribution = 0.8f;
  // A transform reports the larger of its two contributions, here the rotation's 0.8 over the
  // translation's 0.3.
  EXPECT_FLOAT_EQ(t->GetWeight(), 0.8f);
  record.mValue = Transform(Quaternion(), Vector3(10, 0, 0));
  record.mTranslationContribution = 0.5f;
  Transform placed(Quaternion(), Vector3(0, 0, 0));
  // The translation follows its own contribution: 0 + 10 * 0.5 = 5. The rotation contribution is
  // still 0.8, but both rotations are the identity, so it has nothing to move.
  t->BlendInto(&placed, 1.0f);
  EXPECT_FLOAT_EQ(placed.mTrans.x, 5.0f);
  delete t;
}

TEST(ComputedValues, BlendRulesPerType) {
  // int32: the difference in integers, the product truncated towards zero.
  struct IntCase {
    int32_t value, target;
    float weight;
    int32_t expected;
  };
  // First row: 7 * 0.5 = 3.5 is cut to 3, giving 6. Second row: -3.5 is cut to -3, giving 7, where
  // rounding down would give 6. In the third the difference is 2^32 - 1, more than an int32_t
  // holds, and full weight must still land exactly on the value.
  const IntCase ints[] = {{10, 3, 0.5f, 6}, {3, 10, 0.5f, 7}, {INT32_MAX, INT32_MIN, 1.0f, INT32_MAX}};
  for (const IntCase& c : ints) {
    ComputedValueBase* v = Make<int32_t>(&c.value);
    // With a contribution of 1 the factor is the weight alone.
    RecordOf<int32_t>(v).mContribution = 1.0f;
    int32_t target = c.target;
    v->BlendInto(&target, c.weight);
    EXPECT_EQ(target, c.expected) << c.value << " into " << c.target;
    delete v;
  }
  // bool: the value from a factor of 0.5.
  for (float weight : {0.5f, 0.49f}) {
    const bool on = true;
    ComputedValueBase* v = Make<bool>(&on);
    RecordOf<bool>(v).mContribution = 1.0f;
    bool target = false;
    v->BlendInto(&target, weight);
    EXPECT_EQ(target, weight >= 0.5f) << weight;
    delete v;
  }
  // PhonemeKey: the target never changes.
  const PhonemeKey key(Symbol("AA"), 1, 1, 1, 1);
  ComputedValueBase* p = Make<PhonemeKey>(&key);
  RecordOf<PhonemeKey>(p).mContribution = 1.0f;
  PhonemeKey target(Symbol("EE"), 0, 0, 0, 1);
  // Even a full factor leaves the target's phoneme in place.
  p->BlendInto(&target, 1.0f);
  EXPECT_EQ(target.mPhoneme, Symbol("EE"));
  delete p;
}

TEST(ComputedValues, InitialValuesAndStartValues) {
  SoundEventName<0> event;
  event.mEventGuid = Symbol("boom");
  ComputedValueBase* s = Make<SoundEventName<1>>(reinterpret_cast<const SoundEventName<1>*>(&event));
  // The event name is taken from the initial value, but the kind is that of the record's own type.
  EXPECT_EQ(RecordOf<SoundEventName<1>>(s).mValue.mKind, 1);
  EXPECT_EQ(RecordOf<SoundEventName<1>>(s).mValue.mEventGuid, Symbol("boom"));
  delete s;

  const ScriptEnum initial(String("Walk"));
  ComputedValueBase* e = Make<ScriptEnum>(&initial);
  // The initial "Walk" does not reach the string at the alternate address, which starts empty.
  EXPECT_TRUE(static_cast<String*>(e->GetValueAddressAlt())->empty());
  delete e;

  ComputedValueBase* c = Make<Color>();
  // The two starting colours differ in alpha: 0 for the value, 1 for the additive part.
  EXPECT_EQ(RecordOf<Color>(c).mValue, Color(0, 0, 0, 0));
  EXPECT_EQ(RecordOf<Color>(c).mAdditiveValue, Color(0, 0, 0, 1));
  EXPECT_EQ(RecordOf<Color>(c).mPassThrough, 1.0f);
  delete c;

  // No computed value: unsigned numbers.
  ComputedValueBase* none = nullptr;
  // Make cannot be used here, as it expects the operation to succeed. The output pointer must
  // still be null after the failure.
  CreateComputedValueInfo info{&none, nullptr, 0, nullptr};
  EXPECT_EQ(Meta::PerformOperation(nullptr, GetTypeDescription<uint32_t>(), nullptr, eMetaOp_CreateComputedValue, &info),
            eMetaOpResult_Failed);
  EXPECT_EQ(none, nullptr);
}

TEST(ComputedValues, InterpolateMovesTheObjectTowardsTheTarget) {
  uint32_t u = 10;
  const uint32_t five = 5;
  InterpolateInfo<uint32_t> ui{0.5f, &five};
  EXPECT_EQ(Meta::PerformOperation(&u, GetTypeDescription<uint32_t>(), nullptr, eMetaOp_Interpolate, &ui), 1);
  // The exact result is 7.5. The step of -2.5 is cut to -2, which gives 8; a negative step must
  // work although the type is unsigned.
  EXPECT_EQ(u, 8u);

  uint32_t big = 0;
  const uint32_t top = 0xFFFFFFFFu;
  // As a float the top value rounds up to 2^32, one past the range, so a full step must still end
  // exactly on the target.
  InterpolateInfo<uint32_t> whole{1.0f, &top};
  Meta::PerformOperation(&big, GetTypeDescription<uint32_t>(), nullptr, eMetaOp_Interpolate, &whole);
  EXPECT_EQ(big, 0xFFFFFFFFu);

  String text("a");
  const String other("b");
  InterpolateInfo<String> si{0.5f, &other};
  Meta::PerformOperation(&text, GetTypeDescription<String>(), nullptr, eMetaOp_Interpolate, &si);
  EXPECT_EQ(text, String("b"));

  // Colours carry no interpolate operation.
  EXPECT_EQ(GetTypeDescription<Color>()->GetOperationSpecialization(eMetaOp_Interpolate), nullptr);
}

}  // namespace
