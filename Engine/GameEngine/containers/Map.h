// Map<K,V,Less>: the engine's ordered map. It is at once a full ordered
// associative container (find, insert, erase, subscript, ordered iteration,
// used directly by engine code) and a ContainerInterface for scripts, the
// serialiser and the generic meta-operations. The only keyed container.
//
// Ownership: the tree owns its keys and values; every element node comes from
// the size-class pool that fits it, through StdAllocator. The tree's head node
// is the standard tree's own sentinel, held inside the Map object rather than
// in a pool block: no element ever lives there, and nothing outside the tree
// can tell where it is kept. Copying copies the whole tree; the
// ContainerInterface part is never copied.
// Threads: one thread at a time. Index operations walk from the smallest key
// (i steps); out-of-range indexes answer null, an empty name or no change.
// Node allocation failure raises the standard out-of-memory error.
//
// Change count: every member that frees a node (erase, clear, extract,
// assignment, swap) hides the tree's own and bumps the count, so a script
// walk that keeps a node between its steps knows when to look again. Code
// that changes the tree through a reference to the base tree type bypasses
// the count; engine code always works on the Map.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>

#include "containers/ContainerElementTraits.h"
#include "containers/ContainerInterface.h"
#include "core/StdAllocator.h"

template <class K, class V, class Less = std::less<K>>
class Map : public ContainerInterface,
            public std::map<K, V, Less, StdAllocator<std::pair<const K, V>>> {
public:
  using Tree = std::map<K, V, Less, StdAllocator<std::pair<const K, V>>>;

  Map() = default;                                     // empty tree
  Map(const Map& other) : ContainerInterface(), Tree(other) {}  // copies every node
  Map& operator=(const Map& other) {                   // replaces every node
    if (this != &other) {
      ++mChangeCount;
      Tree::operator=(other);
    }
    return *this;
  }
  ~Map() override = default;                           // erases every node

  // The tree's node-freeing members, counted (see the header comment).
  using typename Tree::iterator;
  using typename Tree::const_iterator;
  using typename Tree::size_type;
  using typename Tree::key_type;
  iterator erase(iterator position) { ++mChangeCount; return Tree::erase(position); }
  iterator erase(const_iterator position) { ++mChangeCount; return Tree::erase(position); }
  iterator erase(const_iterator first, const_iterator last) { ++mChangeCount; return Tree::erase(first, last); }
  size_type erase(const key_type& key) { ++mChangeCount; return Tree::erase(key); }
  void clear() noexcept { ++mChangeCount; Tree::clear(); }
  void swap(Map& other) { ++mChangeCount; ++other.mChangeCount; Tree::swap(other); }
  auto extract(const_iterator position) { ++mChangeCount; return Tree::extract(position); }
  auto extract(const key_type& key) { ++mChangeCount; return Tree::extract(key); }

  // ContainerInterface
  MetaClassDescription* GetElementDescription() const override { return ContainerTypeDescription<V>::Get(); }
  int32_t GetNumElements() const override { return static_cast<int32_t>(Tree::size()); }
  String GetElementName(int32_t index) const override;
  void* GetElement(int32_t index) override;
  void CreateIterator(Iterator& it) override;
  bool IteratorAtEnd(Iterator& it) override;
  bool IteratorNext(Iterator& it) override;
  String IteratorGetElementName(Iterator& it) override;
  void* IteratorGetElement(Iterator& it) override;
  void* IteratorGetKey(Iterator& it) override;
  bool IsKeyed() const override { return true; }
  void* GetKey(int32_t index) override;
  MetaClassDescription* GetKeyDescription() const override { return ContainerTypeDescription<K>::Get(); }
  void RemoveElement(int32_t index) override;
  void AddElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  void SetElement(int32_t index, const void* key, const void* value,
                  MetaClassDescription* description) override;
  uint32_t GetChangeCount() const override { return mChangeCount; }

private:
  using TreeIterator = typename Tree::iterator;
  using ConstTreeIterator = typename Tree::const_iterator;
  // The iterator record keeps the tree position in its state word.
  static_assert(sizeof(TreeIterator) <= sizeof(void*) && std::is_trivially_copyable_v<TreeIterator>);

  static TreeIterator Position(const Iterator& it);
  static void SetPosition(Iterator& it, TreeIterator position);
  ConstTreeIterator Nth(int32_t index) const;   // negative counts as 0; end when past it
  TreeIterator Nth(int32_t index);

  uint32_t mChangeCount = 0;                     // node-freeing changes so far; never copied
};

template <class K, class V, class Less>
typename Map<K, V, Less>::ConstTreeIterator Map<K, V, Less>::Nth(int32_t index) const {
  ConstTreeIterator position = Tree::begin();
  for (int32_t i = 0; i < index && position != Tree::end(); ++i) ++position;
  return position;
}

template <class K, class V, class Less>
typename Map<K, V, Less>::TreeIterator Map<K, V, Less>::Nth(int32_t index) {
  TreeIterator position = Tree::begin();
  for (int32_t i = 0; i < index && position != Tree::end(); ++i) ++position;
  return position;
}

template <class K, class V, class Less>
typename Map<K, V, Less>::TreeIterator Map<K, V, Less>::Position(const Iterator& it) {
  TreeIterator position;
  std::memcpy(static_cast<void*>(&position), &it.mState, sizeof(position));
  return position;
}

template <class K, class V, class Less>
void Map<K, V, Less>::SetPosition(Iterator& it, TreeIterator position) {
  it.mState = nullptr;
  std::memcpy(static_cast<void*>(&it.mState), &position, sizeof(position));
}

template <class K, class V, class Less>
String Map<K, V, Less>::GetElementName(int32_t index) const {
  ConstTreeIterator position = Nth(index);
  if (position == Tree::end()) return String();
  return ContainerKeyText<K>::Get(position->first);
}

template <class K, class V, class Less>
void* Map<K, V, Less>::GetElement(int32_t index) {
  TreeIterator position = Nth(index);
  return position == Tree::end() ? nullptr : &position->second;
}

template <class K, class V, class Less>
void* Map<K, V, Less>::GetKey(int32_t index) {
  TreeIterator position = Nth(index);
  return position == Tree::end() ? nullptr : const_cast<K*>(&position->first);
}

template <class K, class V, class Less>
void Map<K, V, Less>::CreateIterator(Iterator& it) {
  SetPosition(it, Tree::begin());
  it.mDestroy = &ReleaseNothing;
}

template <class K, class V, class Less>
bool Map<K, V, Less>::IteratorAtEnd(Iterator& it) {
  return Position(it) == Tree::end();
}

template <class K, class V, class Less>
bool Map<K, V, Less>::IteratorNext(Iterator& it) {
  TreeIterator position = Position(it);
  if (position == Tree::end()) return false;
  ++position;
  SetPosition(it, position);
  return position != Tree::end();
}

template <class K, class V, class Less>
String Map<K, V, Less>::IteratorGetElementName(Iterator& it) {
  TreeIterator position = Position(it);
  if (position == Tree::end()) return String();
  return ContainerKeyText<K>::Get(position->first);
}

template <class K, class V, class Less>
void* Map<K, V, Less>::IteratorGetElement(Iterator& it) {
  TreeIterator position = Position(it);
  return position == Tree::end() ? nullptr : &position->second;
}

template <class K, class V, class Less>
void* Map<K, V, Less>::IteratorGetKey(Iterator& it) {
  TreeIterator position = Position(it);
  return position == Tree::end() ? nullptr : const_cast<K*>(&position->first);
}

template <class K, class V, class Less>
void Map<K, V, Less>::RemoveElement(int32_t index) {
  if (index < 0) return;
  TreeIterator position = Nth(index);
  if (position != Tree::end()) erase(position);
}

template <class K, class V, class Less>
void Map<K, V, Less>::AddElement(int32_t index, const void* key, const void* value,
                                 MetaClassDescription* description) {
  SetElement(index, key, value, description);
}

// Stores under *key, creating the key when it is missing; the index is unused.
// A null key names no entry and changes nothing.
template <class K, class V, class Less>
void Map<K, V, Less>::SetElement(int32_t index, const void* key, const void* value,
                                 MetaClassDescription* description) {
  if (key == nullptr) return;
  V& slot = (*this)[*static_cast<const K*>(key)];
  if (value != nullptr)
    slot = *static_cast<const V*>(value);
  else
    slot = V();
}

// The sanitizer builds' shared specialisations (see the end of DCArray.h):
// a map and its tree, declared with ENGINE_EXTERN_MAP after the key and
// value types' definitions and instantiated once with ENGINE_INSTANTIATE_MAP.
#if defined(ENGINE_SHARED_CONTAINER_CODE)
#include "containers/DCArray.h"

#define ENGINE_EXTERN_MAP(K, V) \
  extern template class std::map<K, V, std::less<K>, StdAllocator<std::pair<const K, V>>>; \
  extern template class Map<K, V>;
#define ENGINE_INSTANTIATE_MAP(K, V) \
  template class std::map<K, V, std::less<K>, StdAllocator<std::pair<const K, V>>>; \
  template class Map<K, V>;
#define ENGINE_SHARED_MAP_ENTRIES(X) \
  X(Symbol, int32_t) X(Symbol, Symbol) X(Symbol, float) X(Symbol, bool) \
  X(String, String) X(String, float) X(String, int32_t) X(String, DCArray<String>) \
  X(int32_t, Symbol) X(int32_t, String)
ENGINE_SHARED_MAP_ENTRIES(ENGINE_EXTERN_MAP)
#endif
