// MetaOperation: per-type callbacks chosen by an integer id.
//
// Every described type may register a function per operation id (serialise,
// compare, convert, print, load ...). A caller asks the type's description for
// its function of an id (MetaClassDescription::GetOperationSpecialization)
// and, when the type registers none, calls the id's default itself:
//
//   MetaOperation f = d->GetOperationSpecialization(eMetaOp_ToString);
//   if (!f) f = &Meta::ToStringNotImplemented;
//   int32_t result = f(object, d, nullptr, &text);
//
// Meta::PerformOperation does exactly that with the default table below.
// Every operation answers one of the MetaOpResult codes.
//
// Ownership: operation records (MetaOperationDescription) are static objects
// of the code that registers them; heap-built types own theirs.
// Threads: records are written while a type is built (under its getter lock)
// or by start-up registration, and read without locks afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

class MetaClassDescription;
class MetaMemberDescription;

// (object, its type's description, the member through which it was reached or
// null, the operation's own record) -> a MetaOpResult.
using MetaOperation = int32_t (*)(void* pObj, MetaClassDescription* pObjDescription,
                                  MetaMemberDescription* pContextDescription, void* pUserData);

enum MetaOpResult : int32_t {
  eMetaOpResult_Failed = 0,       // the operation failed
  eMetaOpResult_Succeeded = 1,    // done
  eMetaOpResult_NotHandled = 2,   // nothing to do; callers that combine results count it as success
  eMetaOpResult_OutOfMemory = 3,  // storage for the value or its content could not be allocated
};

// The operation ids. Ids not listed here are reserved: nothing invokes them,
// and no id above 77 is used.
enum MetaOpId : int32_t {
  eMetaOp_SetupChoreResource = 2,     // chore resource record
  eMetaOp_AddToChore = 3,             // chore building
  eMetaOp_ConvertFrom = 6,            // ConvertFromInfo; the object is the target
  eMetaOp_CreateAnimMixer = 7,        // animation mixing
  eMetaOp_Equivalence = 9,            // EquivalenceInfo
  eMetaOp_FromString = 10,            // the source String (may be null)
  eMetaOp_GetLength = 11,             // float result
  eMetaOp_Interpolate = 12,           // registered by the animated value types
  eMetaOp_LoadDependantResources = 13,
  eMetaOp_AddToCRC32 = 15,            // CRC32Info
  eMetaOp_ScriptObjectCreated = 18,
  eMetaOp_ScriptObjectReleased = 19,
  eMetaOp_GetVersionInfo = 21,        // the SerializedVersionInfo being filled
  eMetaOp_SetObjectName = 22,         // the resource name as a String
  eMetaOp_ToString = 23,              // the output String (may be null)
  eMetaOp_GetObjectName = 24,         // the output String
  eMetaOp_Load = 25,                  // LoadRequest
  eMetaOp_GetObjectsOfType = 28,      // GetObjectsOfTypeInfo
  eMetaOp_RenewDlgObjIDs = 31,
  eMetaOp_Comparison = 41,            // ComparisonInfo
  eMetaOp_Arithmetic = 42,            // ArithmeticInfo
  eMetaOp_CreateComputedValue = 48,
  eMetaOp_TouchHandles = 54,          // a float argument
  eMetaOp_Save = 68,                  // LoadRequest
  eMetaOp_CopyResource = 70,
  eMetaOp_DeleteResource = 71,
  eMetaOp_AddToCache = 72,            // the HandleObjectInfo
  eMetaOp_RemoveFromCache = 73,       // the HandleObjectInfo
  eMetaOp_Serialize = 74,             // the MetaStream
  eMetaOp_PostSerialize = 75,         // the MetaStream
  eMetaOp_DeleteObject = 76,
  eMetaOp_GetVideoMemorySize = 77,    // u32 byte count
  eMetaOp_Count = 78,                 // one past the largest id
};

// One registration of an operation on one type.
struct MetaOperationDescription {
  int32_t id = 0;                                  // a MetaOpId
  MetaOperation mpOpFn = nullptr;                  // the function (may be null: counts as absent in member walks)
  MetaOperationDescription* mpNext = nullptr;      // the next record of the same type
};

// Installs operations on a description from a static array of records owned by
// the registering code (one array per registration site). A record is used per
// Add even when the id is already registered (the first registration wins).
class MetaOperationList {
 public:
  template <size_t N>
  MetaOperationList(MetaClassDescription& description, MetaOperationDescription (&records)[N])
      : mDescription(description), mpRecords(records), mCapacity(N) {}

  void Add(int32_t id, MetaOperation function);    // registers id unless the type already has it

 private:
  MetaClassDescription& mDescription;
  MetaOperationDescription* mpRecords;
  size_t mCapacity;
  size_t mUsed = 0;
};

namespace Meta {

// --- Shared defaults (several ids use them) ------------------------------------------
int32_t NotHandled(void*, MetaClassDescription*, MetaMemberDescription*, void*);      // answers 2
int32_t NotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*);  // answers 0
int32_t Handled(void*, MetaClassDescription*, MetaMemberDescription*, void*);         // answers 1

// --- Defaults of single ids ------------------------------------------------------------
// 10: nothing read, answers 0.
int32_t FromStringNotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*);
// The text a FromString (id 10) reads: the source String's characters, or ""
// when there is no source.
const char* FromStringSourceText(void* pUserData);
// 23: nothing written, answers 0.
int32_t ToStringNotImplemented(void*, MetaClassDescription*, MetaMemberDescription*, void*);
// 11: writes 0.0 into the float result (when given) and answers 0.
int32_t DefaultGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat);
// 31: applies id 31 to every member with itself as the default.
int32_t DefaultRenewDlgObjIDs(void* pObj, MetaClassDescription* pObjDescription,
                              MetaMemberDescription* pContext, void* pUserData);
// 77: writes 0 into the u32 byte count (when given) and answers 1.
int32_t DefaultGetVideoMemorySize(void*, MetaClassDescription*, MetaMemberDescription*, void* pBytes);

// Applies operation id to every member of the description in declaration order:
// the member type's registered function, else dflt, else the member counts as 2.
// True when no member answered 0; every member is visited even after a failure.
bool PerformOperationOnMembers(void* pObj, MetaClassDescription* pObjDescription,
                               MetaMemberDescription* pContext, int32_t id, MetaOperation dflt,
                               void* pUserData);

// The default of an id, or null when the id has none here (ids whose defaults
// belong to the meta streams, resource loading and the chore code; see the
// table in MetaOperation.cpp).
MetaOperation GetDefaultOperation(int32_t id);

// The calling pattern in one step: the type's function of id, else the id's
// default; answers 2 when there is neither. A null description answers 0.
int32_t PerformOperation(void* pObj, MetaClassDescription* pObjDescription,
                         MetaMemberDescription* pContext, int32_t id, void* pUserData);

}  // namespace Meta

// 13: the default of the dependant-resource loader: answers 2.
int32_t DefaultMetaOperation13(void*, MetaClassDescription*, MetaMemberDescription*, void*);
// 24: writes "R7 Object" into the output String (when given) and answers 0.
int32_t R7ObjectToString(void*, MetaClassDescription*, MetaMemberDescription*, void* pString);
