// PropertyValue: one value of any described type, as a property-set key holds
// it: the value's type description and its storage.
//
// Values whose type is at most kInlineSize bytes live in the record itself;
// larger ones in a main-heap block whose address is kept in the storage. The
// inline size is 32 bytes, 16-byte aligned: the x86-64 counterpart of the
// 28-byte, 4-byte-aligned storage of the 32-bit layout (every float record of
// up to seven floats, such as Transform, and every pointer-sized engine value,
// such as String, Symbol and handles, still lives inline).
//
// Values are made, copied and destroyed only through their type's object
// operations (Construct, CopyConstruct, Destroy); nothing converts between
// types.
//
// Ownership: the record owns its value and its heap block.
// Threads: one thread at a time (property sets are main-thread objects).
//
// A release hook, while one is installed, is told of each value just before
// it is destroyed (cleared, replaced, or its record destroyed), so that
// script tables over a key's value can let go of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/MainHeap.h"
#include "meta/MetaClassDescription.h"

class PropertyValue {
 public:
  static constexpr uint32_t kInlineSize = 32;      // larger types go to the heap
  static constexpr size_t kHeapAlignment = 16;

  PropertyValue() = default;                       // no type, no value
  PropertyValue(const PropertyValue& other) { SetValue(other.GetValuePtr(), other.mpDataDescription); }
  PropertyValue& operator=(const PropertyValue& other) {
    if (this != &other) SetValue(other.GetValuePtr(), other.mpDataDescription);
    return *this;
  }
  ~PropertyValue() { Clear(); }

  // Destroys the present value, then copies source (of type) in, or default-
  // constructs one when source is null. False (and no value) when the heap
  // block for a large type cannot be had; a null type only clears.
  bool SetValue(const void* source, MetaClassDescription* type) {
    Clear();
    if (!type) return true;
    void* target = mStorage;
    if (!IsInlineType(type)) {
      void* block = MainHeap::Alloc(type->mClassSize ? type->mClassSize : 1, kHeapAlignment);
      if (!block) return false;
      std::memcpy(mStorage, &block, sizeof(block));
      target = block;
    }
    mpDataDescription = type;
    if (source) {
      type->CopyConstruct(target, source);
    } else {
      type->Construct(target);
    }
    return true;
  }

  // SetValue(source, GetType()) in place: the value of the type it has is
  // destroyed and a copy of source built where it was, keeping a heap
  // block. Needs a type; source is not the present value.
  void ReplaceValue(const void* source) {
    void* target = GetValuePtr();
    NoteRelease(target, mpDataDescription);
    mpDataDescription->Destroy(target);
    mpDataDescription->CopyConstruct(target, source);
  }

  void Clear() {                                   // destroys the value and frees its block
    MetaClassDescription* type = mpDataDescription;
    if (!type) return;
    void* value = GetValuePtr();
    NoteRelease(value, type);
    mpDataDescription = nullptr;
    type->Destroy(value);
    if (!IsInlineType(type)) MainHeap::Free(value);
    std::memset(mStorage, 0, sizeof(mStorage));
  }

  // The value (inline storage or heap block), or null without a type.
  void* GetValuePtr() const {
    if (!mpDataDescription) return nullptr;
    if (IsInlineType(mpDataDescription)) return const_cast<unsigned char*>(mStorage);
    void* block;
    std::memcpy(&block, mStorage, sizeof(block));
    return block;
  }
  MetaClassDescription* GetType() const { return mpDataDescription; }  // null without a value
  bool IsInline() const { return mpDataDescription && IsInlineType(mpDataDescription); }
  static bool IsInlineType(const MetaClassDescription* type) { return type->mClassSize <= kInlineSize; }

  // Told of a value about to be destroyed, on whichever thread destroys it;
  // one hook at a time, null uninstalls.
  using ReleaseHook = void (*)(void* value, MetaClassDescription* type);
  static void SetReleaseHook(ReleaseHook hook) { sReleaseHook.store(hook, std::memory_order_relaxed); }

  MetaClassDescription* mpDataDescription = nullptr;  // the value's type, or null
  alignas(16) unsigned char mStorage[kInlineSize] = {};

 private:
  static void NoteRelease(void* value, MetaClassDescription* type) {
    if (ReleaseHook hook = sReleaseHook.load(std::memory_order_relaxed)) hook(value, type);
  }
  static inline std::atomic<ReleaseHook> sReleaseHook{nullptr};
};

template <> struct MetaTypeName<PropertyValue> { static constexpr MetaName kName{"PropertyValue"}; };

// Registered without members, flags or operations of its own: New and
// Construct give no type and no value, CopyConstruct copies the other's value
// through its type, Destroy releases the value.
template <> struct MetaBuilder<PropertyValue> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
