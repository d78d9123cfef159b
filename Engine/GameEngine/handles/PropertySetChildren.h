// PropertySetChildren: a property set's back-references to its children, in
// the order they were added.
//
// A set shared by many children (the class set of every agent of a kind)
// loses them one by one, mostly oldest first. Taking one out leaves a hole
// that walks skip, and the list closes its holes only when they outnumber
// the children, so each removal costs no shift of the whole list: a child at
// the front is found at once, and the closing is paid once for as many
// removals as there are children left.
//
// A walk that calls out (change notification, callbacks) may see children
// added or removed under it. It holds a Walk and steps over the slots by
// index up to the end it started with: while any walk is open, removal only
// leaves a hole (the slots never shift) and closing holes waits for the last
// walk to end, so a removed child is skipped and an added one is not visited,
// without copying the list.
//
// A removal takes out every entry of the child. AddParent refuses a parent
// the child lists already, but a set read from a file that names one parent
// twice is listed twice (the read adds it once per parent entry, unchecked),
// and a child that keeps a second entry after dropping the parent would be
// walked after it is gone. An entry pushed as a possible repeat makes
// removals look past the first match until the list is empty again; without
// one, a removal stops at its first match, so a child at the front is still
// found at once.
// Ownership: the children are not owned. Threads: those of the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/StdAllocator.h"

class PropertySet;

class PropertySetChildren {
 public:
  // Walks the children in order, skipping holes.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PropertySet*;
    using difference_type = std::ptrdiff_t;
    using pointer = PropertySet* const*;
    using reference = PropertySet* const&;

    const_iterator() = default;
    const_iterator(PropertySet* const* at, PropertySet* const* end) : mpAt(at), mpEnd(end) { Skip(); }
    reference operator*() const { return *mpAt; }
    const_iterator& operator++() {
      ++mpAt;
      Skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return mpAt == other.mpAt; }

   private:
    void Skip() {
      while (mpAt != mpEnd && *mpAt == nullptr) ++mpAt;
    }
    PropertySet* const* mpAt = nullptr;
    PropertySet* const* mpEnd = nullptr;
  };

  // Keeps the slots in place while it lives; see above.
  class Walk {
   public:
    explicit Walk(PropertySetChildren& children) : mChildren(children), mEnd(children.mSlots.size()) {
      ++mChildren.mWalks;
    }
    ~Walk() {
      if (--mChildren.mWalks == 0 && mChildren.TooManyHoles()) mChildren.Compact();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    size_t Begin() const { return mChildren.mFirst; }
    size_t End() const { return mEnd; }
    PropertySet* At(size_t slot) const { return mChildren.mSlots[slot]; }  // null: a hole

   private:
    PropertySetChildren& mChildren;
    size_t mEnd;
  };

  bool empty() const { return mCount == 0; }
  size_t size() const { return mCount; }
  const_iterator begin() const {
    return const_iterator(mSlots.data() + mFirst, mSlots.data() + mSlots.size());
  }
  const_iterator end() const { return const_iterator(mSlots.data() + mSlots.size(), mSlots.data() + mSlots.size()); }
  PropertySet* front() const { return *begin(); }  // not empty

  // mayRepeat: child may be listed already (see above).
  void push_back(PropertySet* child, bool mayRepeat = false) {
    mSlots.push_back(child);
    ++mCount;
    if (mayRepeat) mbMayRepeat = true;
  }

  // Takes out every entry of child; false when it is not listed.
  bool erase(PropertySet* child) {
    bool found = false;
    for (size_t i = mFirst; i < mSlots.size(); ++i) {
      if (mSlots[i] != child) continue;
      mSlots[i] = nullptr;
      --mCount;
      found = true;
      if (!mbMayRepeat) break;
    }
    if (!found) return false;
    if (mCount == 0) mbMayRepeat = false;
    while (mFirst < mSlots.size() && mSlots[mFirst] == nullptr) ++mFirst;
    if (mWalks == 0 && TooManyHoles()) Compact();
    return true;
  }

 private:
  static constexpr size_t kSlack = 16;  // holes kept at any size

  bool TooManyHoles() const { return mSlots.size() - mCount > mCount + kSlack; }

  void Compact() {
    size_t kept = 0;
    for (size_t i = mFirst; i < mSlots.size(); ++i) {
      if (mSlots[i] != nullptr) mSlots[kept++] = mSlots[i];
    }
    mSlots.resize(kept);
    mFirst = 0;
  }

  std::vector<PropertySet*, StdAllocator<PropertySet*>> mSlots;  // children and holes (null)
  size_t mFirst = 0;                                             // no child before this slot
  size_t mCount = 0;                                             // children
  int32_t mWalks = 0;                                            // open Walks
  bool mbMayRepeat = false;                                      // an entry may repeat another
};
