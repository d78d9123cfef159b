// Set<T,Less>: the engine's ordered set: a full ordered associative container
// for engine code and a (non-keyed) ContainerInterface. Each element is held
// once.
//
// Ownership: owns its elements; every element node comes from the size-class
// pool that fits it, through StdAllocator. The tree's head node is the
// standard tree's own sentinel, held inside the Set object rather than in a
// pool block: no element ever lives there, and nothing outside the tree can
// tell. Copying copies the whole tree; the ContainerInterface part is never
// copied. Its walk is the base's index walk, so it keeps no node between
// steps and needs no change count.
// Threads: one thread at a time. Index operations walk from the smallest
// element; out-of-range indexes answer null or no change. Node allocation
// failure raises the standard out-of-memory error.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "containers/ContainerElementTraits.h"
#include "containers/ContainerInterface.h"
#include "core/StdAllocator.h"

template <class T, class Less = std::less<T>>
class Set : public ContainerInterface, public std::set<T, Less, StdAllocator<T>> {
public:
  using Tree = std::set<T, Less, StdAllocator<T>>;

  Set() = default;                                              // empty tree
  Set(const Set& other) : ContainerInterface(), Tree(other) {}  // copies every node
  Set& operator=(const Set& other) { Tree::operator=(other); return *this; }
  ~Set() override = default;                                    // erases every node

  // ContainerInterface (iteration is the base's index walk)
  MetaClassDescription* GetElementDescription() const override { return ContainerTypeDescription<T>::Get(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(Tree::size()); }
  String GetElementName(int32_t index) const override { return String(static_cast<int>(index)); }
  void* GetElement(int32_t index) override;
  void RemoveElement(int32_t index) override;
  void AddElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  void SetElement(int32_t, const void*, const void*, MetaClassDescription*) override {}  // a set is never changed in place

private:
  typename Tree::iterator Nth(int32_t index);  // negative counts as 0; end when past it
};

template <class T, class Less>
typename Set<T, Less>::Tree::iterator Set<T, Less>::Nth(int32_t index) {
  typename Tree::iterator position = Tree::begin();
  for (int32_t i = 0; i < index && position != Tree::end(); ++i) ++position;
  return position;
}

// The address may be written through, as the interface allows; a writer must
// keep the element's order.
template <class T, class Less>
void* Set<T, Less>::GetElement(int32_t index) {
  typename Tree::iterator position = Nth(index);
  return position == Tree::end() ? nullptr : const_cast<T*>(&*position);
}

template <class T, class Less>
void Set<T, Less>::RemoveElement(int32_t index) {
  if (index < 0) return;
  typename Tree::iterator position = Nth(index);
  if (position != Tree::end()) Tree::erase(position);
}

// Inserts at the element's ordered place; index and key are unused.
template <class T, class Less>
void Set<T, Less>::AddElement(int32_t, const void*, const void* value, MetaClassDescription*) {
  if (value != nullptr)
    Tree::insert(*static_cast<const T*>(value));
  else
    Tree::insert(T());
}

// The sanitizer builds' shared specialisations (see the end of DCArray.h):
// a set and its tree, declared with ENGINE_EXTERN_SET after the element
// type's definition and instantiated once with ENGINE_INSTANTIATE_SET.
#if defined(ENGINE_SHARED_CONTAINER_CODE)
#define ENGINE_EXTERN_SET(T) \
  extern template class std::set<T, std::less<T>, StdAllocator<T>>; \
  extern template class Set<T>;
#define ENGINE_INSTANTIATE_SET(T) \
  template class std::set<T, std::less<T>, StdAllocator<T>>; \
  template class Set<T>;
#define ENGINE_SHARED_SET_ELEMENTS(X) X(String) X(int32_t) X(Symbol)
ENGINE_SHARED_SET_ELEMENTS(ENGINE_EXTERN_SET)
#endif
