// ObjOwner: a base class that lets an object carry further objects of any
// described type, each found by its type and a Symbol name.
//
// Scene-graph nodes, playback controllers, dialog instances, navigation
// cameras and the JSON meta stream derive from it; an agent's per-owner
// services (its animation manager, mover, render objects ...) are attached
// objects. Each attached object sits in one ObjData node (from the memory pool
// of the node's size class) that records its name, its type's description and
// the object.
//
// Ownership: the owner owns its attached objects; destroying the owner (or
// DestroyAll) deletes each through its type's description, from the first
// attached to the last. An owner cannot be copied.
// Threads: an owner and its objects are used by one thread at a time.
// Nothing here throws; a node that cannot be allocated is answered with false.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

// One attached object.
struct ObjData {
  ObjData* mpNext = nullptr;                       // the following node, or null
  ObjData* mpPrev = nullptr;                       // the preceding node, or null
  Symbol mName;                                    // the object's name
  MetaClassDescription* mpObjDescription = nullptr;  // the object's type
  void* mpObject = nullptr;                        // the object, owned by the node
};

class ObjOwner {
 public:
  ObjOwner() = default;
  virtual ~ObjOwner();                             // DestroyAll
  ObjOwner(const ObjOwner&) = delete;
  ObjOwner& operator=(const ObjOwner&) = delete;

  void DestroyAll();                               // deletes every attached object, first attached first
  // Appends object (of type) under name; the owner then owns it. False, and
  // the object not taken, when no node could be allocated or type is null.
  bool AddObjData(void* object, MetaClassDescription* type, const Symbol& name);
  void* GetObjData(const MetaClassDescription* type, const Symbol& name) const;  // first match from the head, or null
  void* GetObjDataOfType(const MetaClassDescription* type) const;  // first of that type from the head, any name; or null
  // Detaches the first match from the head and hands its object back (the
  // caller then owns it); null when there is none.
  void* RemoveObjData(const MetaClassDescription* type, const Symbol& name);
  int32_t GetObjDataCount() const { return mObjDataCount; }
  const ObjData* GetFirstObjData() const { return mpObjDataHead; }  // walk with mpNext

  template <class T>
  bool AddObjData(T* object, const Symbol& name) {
    return AddObjData(object, GetTypeDescription<T>(), name);
  }
  template <class T>
  T* GetObjData(const Symbol& name) const {
    return static_cast<T*>(GetObjData(GetTypeDescription<T>(), name));
  }
  template <class T>
  T* GetObjData() const {                          // whatever its name
    return static_cast<T*>(GetObjDataOfType(GetTypeDescription<T>()));
  }
  // The object of type T under name, made through T's description and
  // attached when there is none; null when it cannot be made or attached.
  template <class T>
  T* GetOrCreateObjData(const Symbol& name) {
    MetaClassDescription* type = GetTypeDescription<T>();
    if (void* found = GetObjData(type, name)) return static_cast<T*>(found);
    void* object = type->New();
    if (!object) return nullptr;
    if (!AddObjData(object, type, name)) {
      type->Delete(object);
      return nullptr;
    }
    return static_cast<T*>(object);
  }

 private:
  int32_t mObjDataCount = 0;                       // nodes in the list
  ObjData* mpObjDataTail = nullptr;                // last node, or null
  ObjData* mpObjDataHead = nullptr;                // first node, or null
};
