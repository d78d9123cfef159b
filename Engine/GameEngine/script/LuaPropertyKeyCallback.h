// LUAPropertyKeyCallback: a Lua function hung on one key of one property set
// as that key's change callback (the property script functions make them).
// When called it ignores the value it is handed and calls the Lua function
// with (key as a Symbol, the value visible through the set at that moment),
// so a callback always sees the current value, also when the change came
// from a parent set.
//
// Two callbacks are equal when they watch the same key of the same set and
// hold the same Lua function. Every attached callback is on one list, so a
// set that goes away can cut the callbacks' pointers to it
// (DetachFromPropertySet, from the set's destructor and clear-all).
//
// Ownership: a registered callback belongs to the set's callback list, which
// deletes it; temporary ones (for comparisons) live on the stack. The set
// pointer does not keep the set alive. Destroying a callback releases its
// registry reference; Release (shutdown) also takes it out of its set.
// Threads: main thread only.
#pragma once
#include "core/MemoryPool.h"
#include "core/Symbol.h"
#include "handles/FunctionBase.h"

class PropertySet;

class LUAPropertyKeyCallback : public LUAFunction, public ListNode<LUAPropertyKeyCallback, 0> {
 public:
  LUAPropertyKeyCallback() = default;                      // holds nothing, attached to nothing
  ~LUAPropertyKeyCallback() override;                      // leaves the callback list, releases the reference

  bool Equals(const FunctionBase& other) const override;   // same key and set, then as LUAFunction
  MetaClassDescription* GetArgumentDescription() const override { return mpValueDescription; }
  void Call(const void* value, MetaClassDescription* valueType) override;  // (key, visible value)
  // Releases the reference, then removes the set's registered callback equal
  // to this one, which may be this very object (then it is deleted).
  void Release() override;

  void AttachToPropertySet(PropertySet* set);              // marks the set, joins the callback list
  static void DetachFromPropertySet(PropertySet* set);     // every callback of the set forgets it
  static int32_t GetAttachedCount();                       // callbacks on the list

  static void* operator new(size_t size) noexcept {
    return PooledBlock::Alloc(&gPoolLUAPropertyKeyCallback, size, "LUAPropertyKeyCallback");
  }
  static void operator delete(void* block, size_t size) {
    PooledBlock::Free(&gPoolLUAPropertyKeyCallback, block, size);
  }

  Symbol mKey;                                             // the key watched
  MetaClassDescription* mpValueDescription = nullptr;      // the key's type when registered, or null
  PropertySet* mpPropertySet = nullptr;                    // the set watched; not a counted reference

 private:
  void Detach();                                           // forgets the set, leaves the list
};
