// Computed values of handle types: the result of mixing several contributions
// to one property (an animated key of an agent's property set), for handle
// values. ComputedValueBase is the abstract interface the mixers use;
// ComputedValueDerived<Handle<T>> holds a Handle<T>. Every T shares one body
// for each operation.
//
// A type hands out fresh computed values through its eMetaOp_CreateComputedValue
// (48) operation: CreateComputedValueForHandle<T> for Handle<T>.
//
// Ownership: a value built in the caller's buffer belongs to the caller (destroy
// it, do not delete it); one taken from the "ComputedValueDerived" pool is
// deleted, which returns the block. Threads: a value is used by one thread.
#pragma once

#include <cstdint>
#include <new>

#include "core/MemoryPool.h"
#include "handles/ComputedValue.h"
#include "handles/Handle.h"
#include "meta/MetaOperation.h"

// The slots are named for what they answer (the value's address, twice, and
// the weight), and CopyValueOut lets a caller take the value without knowing
// its type; no stored form or script reaches these names.
class ComputedValueBase {
 public:
  virtual ~ComputedValueBase() = default;
  virtual void* GetValueAddress() = 0;                   // the value field
  virtual void* GetValueAddressAlt() = 0;                // the same field
  virtual float GetWeight() const = 0;                   // 0.0 while nothing contributed, else 1.0
  virtual void CopyValueOut(void* destination) const = 0;  // assigns the value to a destination of its type
  // Moves a target of the value's type towards the value by the type's
  // blend rule, with the factor contribution x weight.
  virtual void BlendInto(void* target, float weight) const = 0;
};


// The user data of eMetaOp_CreateComputedValue.
struct CreateComputedValueInfo {
  // The result first and the start value last: the fields every caller fills
  // lead, and the optional ones follow.
  ComputedValueBase** mppResult = nullptr;               // receives the new value
  void* mpBuffer = nullptr;                              // optional placement buffer
  uint32_t mBufferSize = 0;                              // its bytes
  const void* mpInitialValue = nullptr;                  // optional start value (plain value types)
};

// Blocks of the computed values that did not fit their caller's buffer.
extern MemoryPool gPoolComputedValueDerived;
constexpr uint32_t kPoolBlockSize_ComputedValueDerived = 48;

// The part of every ComputedValueDerived<Handle<T>> that does not depend on T.
class ComputedHandleValue : public ComputedValueBase, public ComputedValue<HandleBase> {
 public:
  void* GetValueAddress() override { return &mValue; }
  void* GetValueAddressAlt() override { return &mValue; }
  // A NaN counts as a contribution.
  float GetWeight() const override { return mContribution == 0.0f ? 0.0f : 1.0f; }
  void CopyValueOut(void* destination) const override { *static_cast<HandleBase*>(destination) = mValue; }
  // A handle cannot be interpolated: the target takes it from a factor of 0.5.
  void BlendInto(void* target, float weight) const override {
    if (mContribution * weight >= 0.5f) *static_cast<HandleBase*>(target) = mValue;
  }

  ~ComputedHandleValue() override {
    mAdditiveValue.Clear();  // the additive handle goes first
    mValue.Clear();
  }
  static void operator delete(void* block) { PoolFree(&gPoolComputedValueDerived, block); }

  // The record (ComputedValue<HandleBase>): mValue, empty at construction;
  // mAdditiveValue, kept and released, not used by the operations;
  // mContribution 0 and mPassThrough 1.
};

template <class V>
class ComputedValueDerived;

template <class T>
class ComputedValueDerived<Handle<T>> : public ComputedHandleValue {
 public:
  HandleBase& GetValue() { return mValue; }             // the value (a handle to a T)
};

static_assert(sizeof(ComputedHandleValue) <= kPoolBlockSize_ComputedValueDerived,
              "a computed handle value must fit its pool block");

// Builds the value in the request's buffer when it is large enough, else in a
// pool block; answers 1 (0 when the request is missing or no memory is left).
int32_t CreateComputedHandleValue(void* userData, uint32_t objectSize, ComputedHandleValue* (*construct)(void*));

template <class T>
int32_t CreateComputedValueForHandle(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
  return CreateComputedHandleValue(userData, sizeof(ComputedValueDerived<Handle<T>>),
                                   [](void* memory) -> ComputedHandleValue* {
                                     return ::new (memory) ComputedValueDerived<Handle<T>>();
                                   });
}
