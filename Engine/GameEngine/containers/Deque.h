// Deque<T>: the engine's double-ended queue: a full sequence container for
// engine code and a (non-keyed) ContainerInterface. Through the interface,
// elements are only appended at the back and removed by position.
//
// Ownership: owns its elements; blocks and block table come through
// StdAllocator (single elements from a size-class pool, larger requests from
// the main heap). Not reflected: no type description exists for any Deque.
// Threads: one thread at a time. Out-of-range indexes answer null or no
// change. Allocation failure raises the standard out-of-memory error.
#pragma once

#include <cstdint>
#include <deque>

#include "containers/ContainerElementTraits.h"
#include "containers/ContainerInterface.h"
#include "core/StdAllocator.h"

template <class T>
class Deque : public ContainerInterface, public std::deque<T, StdAllocator<T>> {
public:
  using Sequence = std::deque<T, StdAllocator<T>>;

  Deque() = default;                                                   // empty queue
  Deque(const Deque& other) : ContainerInterface(), Sequence(other) {} // copies every element
  Deque& operator=(const Deque& other) { Sequence::operator=(other); return *this; }
  ~Deque() override = default;                                         // frees blocks and table

  // ContainerInterface (iteration is the base's index walk)
  MetaClassDescription* GetElementDescription() const override { return ContainerTypeDescription<T>::Get(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(Sequence::size()); }
  String GetElementName(int32_t index) const override { return String(static_cast<int>(index)); }
  void* GetElement(int32_t index) override;
  void RemoveElement(int32_t index) override;
  void AddElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  void SetElement(int32_t, const void*, const void*, MetaClassDescription*) override {}  // never changes a deque
};

// A negative index counts as 0.
template <class T>
void* Deque<T>::GetElement(int32_t index) {
  if (index < 0) index = 0;
  if (index >= GetNumElements()) return nullptr;
  return &(*this)[static_cast<size_t>(index)];
}

template <class T>
void Deque<T>::RemoveElement(int32_t index) {
  if (index < 0 || index >= GetNumElements()) return;
  Sequence::erase(Sequence::begin() + index);
}

// Appends at the back whatever the index; the key is unused.
template <class T>
void Deque<T>::AddElement(int32_t, const void*, const void* value, MetaClassDescription*) {
  if (value != nullptr)
    Sequence::push_back(*static_cast<const T*>(value));
  else
    Sequence::push_back(T());
}
