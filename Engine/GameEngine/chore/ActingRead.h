// ActingRead: the checks shared by the readers of acting data (style
// guides, palette classes, palettes): stored counts are measured against the
// bytes left before anything is allocated, refusals and repairs go into the
// stream's report, and a failed dependant load is reported by name.
// Threads: the reading thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"

namespace ActingRead {

// The fewest bytes a stored record of any acting type takes (its member
// blocks alone need more): a count larger than bytes left / this is corrupt.
constexpr uint64_t kMinRecordBytes = 8;

inline uint64_t BytesLeft(MetaStream& stream) {
  const uint64_t size = stream.GetSize(), pos = stream.GetPos();
  return pos < size ? size - pos : 0;
}

// Whether `count` records can stand in what is left of the stream.
inline bool CountFits(MetaStream& stream, uint32_t count) {
  return uint64_t{count} * kMinRecordBytes <= BytesLeft(stream);
}

inline int32_t Refuse(MetaStream& stream, const String& why) {
  stream.AddError(0, String::Format("%s: %s", stream.GetName().AsString().c_str(), why.c_str()));
  return eMetaOpResult_Failed;
}

// A repair made while reading: a warning in the report, the stream marked changed.
inline void Repaired(MetaStream& stream, const String& what) {
  stream.AddError(1, String::Format("%s: %s", stream.GetName().AsString().c_str(), what.c_str()));
  stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
}

// Runs the object's dependant loader; a 0 is printed when the type can name
// the object. Answers the loader's result.
inline int32_t LoadDependants(void* pObj, MetaClassDescription* type) {
  const int32_t result = Meta::PerformOperation(pObj, type, nullptr, eMetaOp_LoadDependantResources, nullptr);
  if (result == eMetaOpResult_Failed) {
    String name;
    if (Meta::PerformOperation(pObj, type, nullptr, eMetaOp_GetObjectName, &name) != eMetaOpResult_Failed) {
      ConsoleErrorPrintf("\"%s\": Failed to load all dependant resources.\n", name.c_str());
    }
  }
  return result;
}

}  // namespace ActingRead
