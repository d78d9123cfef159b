// NoOp: the reference-count hook for objects that are not reference-counted.
// A counted pointer calls its type's hook with +1 when it takes an object and
// -1 when it lets go; for such types the hook does nothing.
#pragma once

inline void NoOp(const void* /*object*/, int /*delta*/) {}
