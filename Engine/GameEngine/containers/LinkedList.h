// LinkedList<T,N> and ListNode<T,N>: an intrusive doubly linked list of objects
// that carry their own links. A class joins list family N by deriving from
// ListNode<T,N>; deriving from several N puts one object in several lists.
//
// Ownership: the list never owns, allocates or frees its elements; removing an
// element only unlinks it. The caller removes an element from the list it was
// inserted into (the list does not check that the element is its own).
// Threads: none of its own; a list shared between threads is guarded by its
// user. Never allocates, never throws; insertion and removal are constant time.
#pragma once

#include <cstdint>

template <class T, int N = 0>
class ListNode {
public:
  T* mpPrev = nullptr;  // previous element; null at the head and while unlinked
  T* mpNext = nullptr;  // next element; null at the tail and while unlinked

  ListNode() = default;
  // A copy is a different object: it starts unlinked, and assignment keeps the
  // target's own place in its list.
  ListNode(const ListNode&) {}
  ListNode& operator=(const ListNode&) { return *this; }
};

template <class T, int N = 0>
class LinkedList {
public:
  using Node = ListNode<T, N>;

  constexpr LinkedList() = default;                 // count 0, no head, no tail
  LinkedList(const LinkedList&) = delete;           // elements know only one list
  LinkedList& operator=(const LinkedList&) = delete;

  T* InsertBefore(T* position, T* element);         // null position appends; answers element
  bool Remove(T* element);                          // false when element was not linked
  int32_t GetCount() const { return mCount; }       // linked elements
  T* GetHead() const { return mpHead; }             // first element or null
  T* GetTail() const { return mpTail; }             // last element or null
  static T* Next(T* element) { return static_cast<Node*>(element)->mpNext; }  // null at the tail
  static T* Prev(T* element) { return static_cast<Node*>(element)->mpPrev; }  // null at the head

  int32_t mCount = 0;
  T* mpHead = nullptr;
  T* mpTail = nullptr;

private:
  static Node* NodeOf(T* element) { return static_cast<Node*>(element); }
};

template <class T, int N>
T* LinkedList<T, N>::InsertBefore(T* position, T* element) {
  Node* node = NodeOf(element);
  if (position == mpHead) {
    node->mpPrev = nullptr;
    node->mpNext = mpHead;
    if (mpHead != nullptr) NodeOf(mpHead)->mpPrev = element;
    mpHead = element;
    if (mpTail == nullptr) mpTail = element;
  } else if (position != nullptr) {
    Node* at = NodeOf(position);
    node->mpNext = position;
    node->mpPrev = at->mpPrev;
    NodeOf(at->mpPrev)->mpNext = element;
    at->mpPrev = element;
  } else {
    node->mpPrev = mpTail;
    node->mpNext = nullptr;
    if (mpTail != nullptr) NodeOf(mpTail)->mpNext = element;
    mpTail = element;
    if (mpHead == nullptr) mpHead = element;
  }
  ++mCount;
  return element;
}

template <class T, int N>
bool LinkedList<T, N>::Remove(T* element) {
  Node* node = NodeOf(element);
  if (element == mpHead) {
    mpHead = node->mpNext;
    if (mpHead != nullptr)
      NodeOf(mpHead)->mpPrev = nullptr;
    else
      mpTail = nullptr;
  } else if (element == mpTail) {
    mpTail = node->mpPrev;
    if (mpTail != nullptr)
      NodeOf(mpTail)->mpNext = nullptr;
    else
      mpHead = nullptr;
  } else if (node->mpPrev != nullptr && node->mpNext != nullptr) {
    NodeOf(node->mpPrev)->mpNext = node->mpNext;
    NodeOf(node->mpNext)->mpPrev = node->mpPrev;
  } else {
    return false;  // in the middle of no list
  }
  node->mpPrev = nullptr;
  node->mpNext = nullptr;
  --mCount;
  return true;
}
