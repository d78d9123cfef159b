// GuardCallback: the body of a callback that C code calls (a yajl parse
// event, a zlib allocator), run so that no C++ exception unwinds through the
// C library's frames.
//
// The engine's rule (core/MainHeap.h): nothing may throw across a C callback.
// A body that allocates through new, String or a standard container can throw
// std::bad_alloc; GuardCallback catches everything, sets *pFailed and answers
// the failure value the C library expects (yajl: 0, which stops the parse).
//
// Threads: whichever thread the C library calls back on. Never throws.
#pragma once

template <class Result, class Body>
Result GuardCallback(bool* pFailed, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    if (pFailed) *pFailed = true;
    return failure;
  }
}
