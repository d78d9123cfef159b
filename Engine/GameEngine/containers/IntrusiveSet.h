// IntrusiveSet<K,T,Tag,Less> and IntrusiveSetHook<Tag>: an intrusive ordered
// set (compact red-black tree, the node colour kept in the lowest bit of the
// parent link) of objects that derive from IntrusiveSetHook<Tag> and carry
// their key K. Used for the agent set and the set of vertex-array effect
// data (a property set keeps its keys in an ordered map, PropertySet.h).
//
// Ownership: the set never owns, allocates or frees its elements. A hook
// unlinks itself (rebalancing the tree) when its object is destroyed; Clear
// and the set's destructor unlink every element without freeing it.
// Threads: none of its own; a set shared between threads is guarded by its
// user. Never allocates, never throws.
//
// The key of an element is what KeyOf answers for it; by default
// IntrusiveSetKeyOf<K,T>, which reads element.GetIntrusiveSetKey().
#pragma once

#include <functional>

#include <boost/intrusive/set.hpp>

// Three words: parent link with the colour bit, left link, right link.
// Unlinked: no parent, no children. Unlinks itself on destruction.
template <class Tag>
using IntrusiveSetHook =
    boost::intrusive::set_base_hook<boost::intrusive::tag<Tag>,
                                    boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                    boost::intrusive::optimize_size<true>>;

template <class K, class T>
struct IntrusiveSetKeyOf {
  using type = K;
  const K& operator()(const T& element) const { return element.GetIntrusiveSetKey(); }
};

// Ordered by Less over the keys; keys are unique (insert answers whether the
// element went in). Self-unlinking hooks rule out a stored count: size() walks.
template <class K, class T, class Tag, class Less = std::less<K>, class KeyOf = IntrusiveSetKeyOf<K, T>>
class IntrusiveSet
    : public boost::intrusive::set<T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>,
                                   boost::intrusive::constant_time_size<false>,
                                   boost::intrusive::compare<Less>,
                                   boost::intrusive::key_of_value<KeyOf>> {
public:
  using Base = boost::intrusive::set<T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>,
                                     boost::intrusive::constant_time_size<false>,
                                     boost::intrusive::compare<Less>,
                                     boost::intrusive::key_of_value<KeyOf>>;

  IntrusiveSet() = default;                          // empty header
  void Clear() { Base::clear(); }                    // unlinks every element, frees none
};
