// DlgObjectReader: reads a polymorphic object of a node dialog (a node, a
// child) stored as its concrete type's name Symbol, then the object.
//
// Stateless; the thread that owns the stream.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

class MetaStream;

namespace DlgObjectReader {

// Reads a type's name Symbol, then an object of that type made through its
// object operations and read through its serialise operation (74 alone).
// Answers 1 with the object's `base` part in *ppOut; otherwise *ppOut is
// null, nothing is left behind, and the answer is 0 (the type is not
// registered, it is no `base`, or the read was cut short), 3 (no object
// could be made) or the object's own failure.
int32_t ReadObjectAs(MetaStream& stream, MetaClassDescription* base, void** ppOut);

}  // namespace DlgObjectReader
