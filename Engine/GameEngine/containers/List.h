// List<T>: the engine's doubly linked list: a full sequence container for
// engine code (front and back insertion and removal, insertion and erasure at
// a position, iteration in order) and a ContainerInterface.
//
// Ownership: owns its values; every element node comes from the size-class
// pool that fits it, through StdAllocator. The head node is the standard
// list's own sentinel, held inside the List object rather than in a pool
// block: no value ever lives there, and nothing outside the list can tell.
// Copying copies every element in order; the ContainerInterface part is never
// copied.
// Threads: one thread at a time. Index operations walk from the first node;
// out-of-range indexes answer null or no change. Node allocation failure
// raises the standard out-of-memory error. There is no "list<T> too long"
// error: that limit belongs to a 32-bit allocator (about a thousand million
// nodes); here the allocator's own failure comes first.
//
// Change count: every member that frees or unlinks a node (erase, clear,
// pop, remove, resize, assignment, swap, splice) hides the list's own and
// bumps the count, so a script walk that keeps a node between its steps
// knows when to look again.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <type_traits>
#include <utility>

#include "containers/ContainerElementTraits.h"
#include "containers/ContainerInterface.h"
#include "core/StdAllocator.h"

template <class T>
class List : public ContainerInterface, public std::list<T, StdAllocator<T>> {
public:
  using Sequence = std::list<T, StdAllocator<T>>;

  List() = default;                                                  // empty list
  List(const List& other) : ContainerInterface(), Sequence(other) {} // copies every element
  List& operator=(const List& other) {                               // replaces every node
    if (this != &other) {
      ++mChangeCount;
      Sequence::operator=(other);
    }
    return *this;
  }
  ~List() override = default;                                        // frees every node

  // The list's node-freeing members, counted (see the header comment).
  using typename Sequence::iterator;
  using typename Sequence::const_iterator;
  using typename Sequence::size_type;
  iterator erase(const_iterator position) { ++mChangeCount; return Sequence::erase(position); }
  iterator erase(const_iterator first, const_iterator last) { ++mChangeCount; return Sequence::erase(first, last); }
  void clear() noexcept { ++mChangeCount; Sequence::clear(); }
  void pop_front() { ++mChangeCount; Sequence::pop_front(); }
  void pop_back() { ++mChangeCount; Sequence::pop_back(); }
  template <class U> auto remove(const U& value) { ++mChangeCount; return Sequence::remove(value); }
  template <class Pred> auto remove_if(Pred pred) { ++mChangeCount; return Sequence::remove_if(pred); }
  template <class... A> void resize(A&&... args) { ++mChangeCount; Sequence::resize(std::forward<A>(args)...); }
  template <class... A> void assign(A&&... args) { ++mChangeCount; Sequence::assign(std::forward<A>(args)...); }
  void swap(List& other) { ++mChangeCount; ++other.mChangeCount; Sequence::swap(other); }
  void splice(const_iterator position, List& other) { ++other.mChangeCount; Sequence::splice(position, other); }
  void splice(const_iterator position, List& other, const_iterator it) {
    ++mChangeCount;
    ++other.mChangeCount;
    Sequence::splice(position, other, it);
  }

  // ContainerInterface
  MetaClassDescription* GetElementDescription() const override { return ContainerTypeDescription<T>::Get(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(Sequence::size()); }
  String GetElementName(int32_t index) const override { return String(static_cast<int>(index)); }
  void* GetElement(int32_t index) override;
  void CreateIterator(Iterator& it) override;
  bool IteratorAtEnd(Iterator& it) override;
  bool IteratorNext(Iterator& it) override;
  String IteratorGetElementName(Iterator& it) override;
  void* IteratorGetElement(Iterator& it) override;
  void* IteratorGetKey(Iterator&) override { return nullptr; }
  void RemoveElement(int32_t index) override;
  void AddElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  void SetElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  uint32_t GetChangeCount() const override { return mChangeCount; }

private:
  using NodeIterator = typename Sequence::iterator;
  // The iterator record keeps the node position in its state word.
  static_assert(sizeof(NodeIterator) <= sizeof(void*) && std::is_trivially_copyable_v<NodeIterator>);

  static NodeIterator Position(const Iterator& it);
  static void SetPosition(Iterator& it, NodeIterator position);
  NodeIterator Nth(int32_t index);  // negative counts as 0; end when past it

  uint32_t mChangeCount = 0;        // node-freeing changes so far; never copied
};

template <class T>
typename List<T>::NodeIterator List<T>::Nth(int32_t index) {
  NodeIterator position = Sequence::begin();
  for (int32_t i = 0; i < index && position != Sequence::end(); ++i) ++position;
  return position;
}

template <class T>
typename List<T>::NodeIterator List<T>::Position(const Iterator& it) {
  NodeIterator position;
  std::memcpy(static_cast<void*>(&position), &it.mState, sizeof(position));
  return position;
}

template <class T>
void List<T>::SetPosition(Iterator& it, NodeIterator position) {
  it.mState = nullptr;
  std::memcpy(static_cast<void*>(&it.mState), &position, sizeof(position));
}

template <class T>
void* List<T>::GetElement(int32_t index) {
  NodeIterator position = Nth(index);
  return position == Sequence::end() ? nullptr : &*position;
}

template <class T>
void List<T>::CreateIterator(Iterator& it) {
  SetPosition(it, Sequence::begin());
  it.mDestroy = &ReleaseNothing;
}

template <class T>
bool List<T>::IteratorAtEnd(Iterator& it) {
  return Position(it) == Sequence::end();
}

template <class T>
bool List<T>::IteratorNext(Iterator& it) {
  NodeIterator position = Position(it);
  if (position == Sequence::end()) return false;
  ++position;
  SetPosition(it, position);
  return position != Sequence::end();
}

// The name is the node's position counted from the first node.
template <class T>
String List<T>::IteratorGetElementName(Iterator& it) {
  NodeIterator target = Position(it);
  int32_t index = 0;
  for (NodeIterator position = Sequence::begin(); position != target && position != Sequence::end(); ++position) ++index;
  return String(static_cast<int>(index));
}

template <class T>
void* List<T>::IteratorGetElement(Iterator& it) {
  NodeIterator position = Position(it);
  return position == Sequence::end() ? nullptr : &*position;
}

template <class T>
void List<T>::RemoveElement(int32_t index) {
  if (index < 0 || index >= GetNumElements()) return;
  erase(Nth(index));
}

// Inserts before the index-th node: 0 at the front, at or past the count at
// the back, a negative index counts as 0.
template <class T>
void List<T>::AddElement(int32_t index, const void* key, const void* value,
                         MetaClassDescription* description) {
  NodeIterator before = Nth(index);
  if (value != nullptr)
    Sequence::insert(before, *static_cast<const T*>(value));
  else
    Sequence::insert(before, T());
}

// Assigns in place: the node stays, so nothing is lost when memory is short.
template <class T>
void List<T>::SetElement(int32_t index, const void* key, const void* value,
                         MetaClassDescription* description) {
  if (index < 0 || index >= GetNumElements()) return;
  T& element = *Nth(index);
  if (value != nullptr)
    element = *static_cast<const T*>(value);
  else
    element = T();
}
