// ByteEquivalence: whether an equivalence operation (id 9) is the byte
// comparison the number types are registered with, so that code which holds
// values of such a type can compare their bytes itself and get the same
// answer without the call.
// Threads: any (the answer depends on the operation's address only).
#pragma once

#include <cstddef>

#include "meta/MetaOperation.h"

namespace Meta {
// True when op is the byte comparison of the bool, 8- to 32-bit integer,
// float or double types that are `size` bytes long.
bool IsByteEquivalence(MetaOperation op, size_t size);
}  // namespace Meta
