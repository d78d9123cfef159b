// LuaAnimatedValueBase: an animated value defined by a script table. The
// script function AnimationAddLuaEntry makes one from a table ({name,
// data_type, type, behaviour, ComputeValue}) and appends it to an animation,
// so that a script can add its own named, typed value (for example an agent
// property, kind 5) to an animation. Mixers evaluate values only through
// ComputeValue, which does nothing here: such an entry reaches its consumer
// but contributes nothing to a mix. EvaluateScript calls the table's
// "ComputeValue" function for code that asks for it.
//
// Ownership: the animation whose value list holds it; the value holds a
// reference to its table in the Lua registry for the life of the state.
// Threads: main thread only (the Lua state).
#pragma once

#include <cstdint>

#include "animation/values/AnimationValueInterfaceBase.h"

struct lua_State;
class PlaybackController;

class LuaAnimatedValueBase : public AnimationValueInterfaceBase {
 public:
  LuaAnimatedValueBase() = default;                // empty name, flags 0, no type, no table

  // Reads the table at index: "name" (absent: the empty text), "data_type"
  // (a registered type's name), "type" (the kind), "behaviour" (1 and 2 set
  // eAnimValue_Behaviour1 and 2) and takes a reference to the table. A
  // "data_type" that names no registered type leaves the value without a
  // type and still answers true: the value is kept, and every reader of its
  // type skips it. The stack is left as it was.
  bool InitFromTable(lua_State* L, int index);
  // Sets *value (a value of GetValueType) to what the table's "ComputeValue"
  // answers for (table, controller, time); a type the script values cannot
  // express, a missing function or a failing call leave the type's default.
  virtual void EvaluateScript(void* value, PlaybackController* controller, float time);

  MetaClassDescription* GetValueType() const override { return mpValueType; }

  MetaClassDescription* mpValueType = nullptr;     // the type named by "data_type"
  int32_t mTableRef = -2;                          // registry reference to the table; -2 none
};
