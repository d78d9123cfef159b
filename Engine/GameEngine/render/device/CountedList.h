// CountedList: a counted, doubly linked list threaded through its elements'
// own mpPrev and mpNext links, as the render layer's registries and slot
// lists keep them (an element is on at most one list at a time).
//
// Threads: none of its own; the owner guards it.
#pragma once

#include <cstdint>

template <class T>
struct CountedList {
  int32_t mCount = 0;
  T* mpHead = nullptr;
  T* mpTail = nullptr;

  void Append(T* e) {
    e->mpPrev = mpTail;
    e->mpNext = nullptr;
    (mpTail ? mpTail->mpNext : mpHead) = e;
    mpTail = e;
    ++mCount;
  }
  void Unlink(T* e) {
    (e->mpPrev ? e->mpPrev->mpNext : mpHead) = e->mpNext;
    (e->mpNext ? e->mpNext->mpPrev : mpTail) = e->mpPrev;
    e->mpPrev = e->mpNext = nullptr;
    --mCount;
  }
  T* PopFront() {
    T* e = mpHead;
    if (e) Unlink(e);
    return e;
  }
  // Hands the whole chain over; this list is left empty.
  CountedList TakeAll() {
    CountedList taken = *this;
    *this = CountedList();
    return taken;
  }
  // Moves every element of `other` to the tail, in order.
  void AppendAll(CountedList& other) {
    while (T* e = other.PopFront()) Append(e);
  }
};
