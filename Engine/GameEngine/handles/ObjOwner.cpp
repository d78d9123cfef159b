/*
 * Keeps attached objects in a doubly linked list of pooled nodes whose head, tail and count change
 * together. New nodes join at the tail and searches start at the head, so of two entries with
 * equal type and name the earlier answers until it is removed. Removal frees just the node, while
 * destruction deletes the object too.
 */
#include "handles/ObjOwner.h"

#include <new>

#include "core/MemoryPool.h"

// The derived part is already gone here, so attached objects that still need it call for an
// earlier DestroyAll.
ObjOwner::~ObjOwner() { DestroyAll(); }

void ObjOwner::DestroyAll() {
  while (mObjDataCount > 0 && mpObjDataHead) {
    // Unlinked before its object is deleted, so a destructor that searches this owner meets a
    // consistent list, and anything it attaches is deleted by a later round.
    ObjData* node = mpObjDataHead;
    mpObjDataHead = node->mpNext;
    if (mpObjDataHead) {
      mpObjDataHead->mpPrev = nullptr;
    } else {
      mpObjDataTail = nullptr;
    }
    node->mpNext = nullptr;
    node->mpPrev = nullptr;
    --mObjDataCount;
    if (node->mpObject) {
      if (node->mpObjDescription) node->mpObjDescription->Delete(node->mpObject);
      node->mpObjDescription = nullptr;
      node->mpObject = nullptr;
    }
    node->~ObjData();
    PooledBlock::Free(nullptr, node, sizeof(ObjData));
  }
}

bool ObjOwner::AddObjData(void* object, MetaClassDescription* type, const Symbol& name) {
  if (!type && object) return false;  // an object without a type could never be destroyed
  void* memory = PooledBlock::Alloc(nullptr, sizeof(ObjData), "ObjData");
  if (!memory) return false;
  ObjData* node = new (memory) ObjData;
  node->mName = name;
  node->mpObjDescription = type;
  // A null object is accepted and counted, but looking it up answers null, the same as no match.
  node->mpObject = object;
  node->mpPrev = mpObjDataTail;
  if (mpObjDataTail) {
    mpObjDataTail->mpNext = node;
  } else {
    mpObjDataHead = node;
  }
  mpObjDataTail = node;
  ++mObjDataCount;
  return true;
}

void* ObjOwner::GetObjData(const MetaClassDescription* type, const Symbol& name) const {
  for (const ObjData* node = mpObjDataHead; node; node = node->mpNext) {
    if (node->mpObjDescription == type && node->mName == name) return node->mpObject;
  }
  return nullptr;
}

void* ObjOwner::GetObjDataOfType(const MetaClassDescription* type) const {
  for (const ObjData* node = mpObjDataHead; node; node = node->mpNext) {
    if (node->mpObjDescription == type) return node->mpObject;
  }
  return nullptr;
}

void* ObjOwner::RemoveObjData(const MetaClassDescription* type, const Symbol& name) {
  for (ObjData* node = mpObjDataHead; node; node = node->mpNext) {
    if (node->mpObjDescription != type || node->mName != name) continue;
    (node->mpPrev ? node->mpPrev->mpNext : mpObjDataHead) = node->mpNext;
    (node->mpNext ? node->mpNext->mpPrev : mpObjDataTail) = node->mpPrev;
    --mObjDataCount;
    void* object = node->mpObject;
    // The node came from placement new, hence the explicit destructor call, which leaves the
    // object alone.
    node->~ObjData();
    PooledBlock::Free(nullptr, node, sizeof(ObjData));
    return object;
  }
  return nullptr;
}
