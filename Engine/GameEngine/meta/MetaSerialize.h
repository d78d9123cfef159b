// MetaSerialize: the member-wise serialiser, the default of the Serialize
// (id 74) and PostSerialize (id 75) meta-operations, and the Serialize
// operations of the intrinsic types that end its recursion.
//
// Most engine types have no serialisation code of their own: SerializeMembers
// walks the type's serialisable members (a per-type accelerator array caches
// each member's two operations) and hands each member to its own type's
// Serialize, inside a size-prefixed block unless the member or its type
// carries the no-block flag. When a stream was written by a build whose
// layout of the type differs (the stream's version CRC of the type is not the
// running one), the stored layout is read from its version file and the
// stored members are matched by name: kept members are read, members whose
// type changed are read into a temporary of the old type and converted,
// members that no longer exist are skipped (by their block, by reading them
// into a temporary, or by their recorded size).
//
// Results follow the meta-operation convention: 1 done, 0 failed, 2 nothing
// to do (counted as success where results are combined), 3 out of memory.
//
// Ownership: the accelerator arrays belong to their type descriptions (main
// heap blocks, freed by MetaClassDescription::ShutdownRegistry). Everything
// else is per call.
// Threads: any thread that owns the stream. The accelerator is published by
// compare-exchange, so two threads building it at once agree on one array.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"

class MetaStream;

// The type's accelerator: one entry per serialisable member (neither the
// member nor its type flagged not-serialised) in member order, ended by an
// all-null entry; built and published on first use. Null when the type has no
// serialisable members, or when the array could not be allocated
// (*pOutOfMemory is then set, when given).
MetaSerializeAccel* BuildSerializeAccel(MetaClassDescription* pDescription, bool* pOutOfMemory = nullptr);

namespace Meta {

// Default of id 74 (user data: the MetaStream): 1, 0, 2 (type or member not
// serialised: nothing read or written) or 3.
int32_t SerializeMembers(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         void* pUserData);
// Default of id 75: each serialisable member's PostSerialize in order; the
// first result that is neither 1 nor 2, else 1.
int32_t PostSerializeMembers(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                             void* pUserData);

// The calling pattern of every serialiser: the type's id 74 (default
// SerializeMembers), then, when that answered 1, its id 75 (default
// PostSerializeMembers). The answer is the last result.
int32_t SerializeObject(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                        MetaStream* pStream);
int32_t PerformSerialize(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                         MetaStream* pStream);        // id 74 alone
int32_t PerformPostSerialize(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                             MetaStream* pStream);    // id 75 alone

// True for the results that count as success where results are combined.
inline bool IsSuccess(int32_t result) {
  return result == eMetaOpResult_Succeeded || result == eMetaOpResult_NotHandled;
}

// Start-up: installs id 74 on float, double, bool, int8, int16, int32, uint8,
// uint16, uint32, String, int64 and uint64 (in that order; each calls one
// scalar operation of the stream and answers 1), then on Symbol (its 64-bit
// value through MetaStream::SerializeSymbol). Safe to call again; needed again
// after MetaClassDescription::ShutdownRegistry.
void RegisterIntrinsicSerializeOps();

}  // namespace Meta
