// MetaCrc: the content checksum meta-operation (eMetaOp_AddToCRC32).
//
// Folds the serialisable contents of a value into a running standard CRC-32,
// so that callers can tell cheaply whether an object's contents changed. Every
// step continues the CRC over the value's bytes as they lie in memory
// (little-endian), so a sequence of steps gives the CRC-32 of the joined
// bytes. A type or member flagged eMetaClassFlag_NoCRC / eMetaMemberFlag_NoCRC
// is left out.
//
// Threads: acts on the caller's values and record only.
#pragma once

#include <cstdint>

class MetaClassDescription;
class MetaMemberDescription;

// User data of eMetaOp_AddToCRC32.
struct CRC32Info {
  uint32_t mCrc = 0;       // the running value; the caller sets it (usually 0) before the first call
  bool mbTrace = false;    // report each type walked on the console (level 0)
};

namespace Meta {

// Default of eMetaOp_AddToCRC32: folds each member through its type's own
// operation (or this default), skipping members and types flagged out of the
// checksum; a type without members folds nothing. 1 when every member answered
// non-zero, else 0.
int32_t ComputeCRC32(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                     void* pUserData);

// Start-up registration of eMetaOp_AddToCRC32 on the intrinsic types: bool,
// int8, uint8 fold 1 byte; int16, uint16 2; int32, uint32, float 4; int64,
// uint64, double 8; String its characters (not its length).
void RegisterCRC32Ops();

}  // namespace Meta
