// Callbacks: an ordered list of function objects (FunctionBase) that are
// called one after the other with a value.
//
// The list is circular and singly linked through the functions' mpNext; it
// keeps the last function, whose next is the first. Functions are called in
// the order they were added. A function may remove itself or any other
// function of the list while the list is calling, and may add functions: a
// function removed during a call is only marked and is deleted when the
// outermost call of the list ends, so the walk never reaches a freed object;
// functions added during a call are not called in it.
//
// Ownership: the list owns its functions and deletes them when they are
// removed, when it is cleared and when it is destroyed.
// Threads: main thread only; no locks. Nothing here throws.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/FunctionBase.h"

class PropertySet;
struct lua_State;

class Callbacks {
 public:
  Callbacks() = default;                                         // empty
  ~Callbacks();                                                  // Clear
  Callbacks(const Callbacks&) = delete;
  Callbacks& operator=(const Callbacks&) = delete;

  bool AddCallback(FunctionBase* function);                      // appends (takes ownership); true
  // Each appends a new LUAFunction (taking ownership) and answers true: the
  // global script function of that name, the value at index of L's stack, or
  // a registry reference that the function takes over (released when no
  // function can be had). False, with nothing added, when the pool is empty.
  bool AddLuaCallback(const String& functionName);
  bool AddLuaCallback(lua_State* L, int index);
  bool AddLuaCallback(int32_t reference);
  bool RemoveCallback(const FunctionBase& function);             // deletes the first equal one; true when found
  int32_t RemoveCallbacksForTarget(const void* object);          // deletes every function bound to object
  bool Contains(const FunctionBase& function) const;             // some function equals it
  int32_t Count() const;                                         // functions in the list
  bool IsEmpty() const { return Count() == 0; }
  int32_t Call(const void* value, MetaClassDescription* valueType);  // every function, first to last
  int32_t CallInt32(const int32_t* value);                       // Call with the int32 description
  // Calls the functions bound to object (or, with targets, to any object of
  // the array) with the value of key as set shows it; stops when the key is
  // not visible or its holder is transient. *pSkipped is set when a function
  // of another target was passed over. Answers how many were called.
  int32_t CallForTarget(const void* object, PropertySet* set, const Symbol& key, bool* pSkipped);
  int32_t CallForTargets(const void* const* targets, int32_t targetCount, PropertySet* set,
                         const Symbol& key, bool* pSkipped);
  void Clear();                                                  // deletes every function, first to last

  FunctionBase* GetLast() const { return mpLast; }               // the last function, or null

 private:
  void Unlink(FunctionBase* previous, FunctionBase* function);   // bends the predecessor's link around it
  void PurgeRemoved();                                           // deletes the marked functions
  template <class Accept>
  // Calls the accepted live functions with value and type, or, with a set,
  // with the key's value looked up in it once.
  int32_t CallFiltered(Accept accept, PropertySet* set, const Symbol& key, bool* pSkipped,
                       const void* value = nullptr, MetaClassDescription* type = nullptr);

  FunctionBase* mpLast = nullptr;   // the last function; its next is the first
  int32_t mCallDepth = 0;           // nested calls in progress
  bool mbHasRemoved = false;        // a function was marked during a call
};
