// The chore script functions (global): start chores on new controllers,
// set the default agent remap, read and edit a loaded chore (agents,
// attachments, length, key tracks, sound tracks) and force a running
// look-at to one constraint.
//
// A chore argument is a resource name, a resource's script object or nil;
// it counts when its handle loads. Missing chores, agents, tracks and values
// answer nil, 0 or false, and setters then do nothing. Every function reads
// its arguments, clears the stack, then pushes its results.
#include <cmath>
#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/Procedural_LookAt.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "core/Transform.h"
#include "meta/Meta.h"
#include "platform/base/Console.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Chores = true;

namespace {

using ScriptFunctionGroups::gChores;
using Value = AnimationValueInterfaceBase;
using LuaControllers::PriorityArgument;

// Used when a script passes the chore alone. An explicit nil in second place still counts as an
// argument, so it goes through PriorityArgument and not to this default.
constexpr int32_t kDefaultPriority = 100;

// The pointer returned carries no reference of its own, as the handle is a local that ends here.
// Callers use it within the one script call and don't store it.
Chore* ChoreArgument(lua_State* L, int index) {
  const Handle<Chore> handle = GetHandleFromScriptArg<Chore>(L, index);
  return handle.GetHandleObjectPointer();
}

// Text of the argument; a missing or non-text argument reads as empty.
String StringArgument(lua_State* L, int index) {
  // The characters belong to Lua and may be collected once the argument leaves the stack, so
  // callers must get their String from here before they clear it. A number reads as its text, and
  // a table or boolean as empty.
  const char* text = lua_tostring(L, index);
  return text ? String(text) : String();
}

// The null last argument drops Lua's success flag, so a missing or non-numeric argument can't be
// told from a real 0. A string that spells a number is converted.
float NumberArgument(lua_State* L, int index) { return static_cast<float>(lua_tonumberx(L, index, nullptr)); }

// The chore's agent of that name (ignoring case), or null.
ChoreAgent* AgentOf(Chore* chore, const String& name) {
  // A failed search passes its negative index straight on, so this relies on GetAgent answering
  // null for one.
  return chore ? chore->GetAgent(chore->FindAgent(name)) : nullptr;
}

// Pairs from argument first on, while a whole pair remains; an odd trailing
// argument is ignored.
void ReadPairs(lua_State* L, int first, Map<String, String>& out) {
  const int count = lua_gettop(L);
  // Testing k < count guarantees that k + 1 is still an argument. With first = 3 and six
  // arguments, k takes 3 and 5 and gives two pairs; with five arguments only k = 3 runs. If a key
  // comes twice, the later pair wins.
  for (int k = first; k < count; k += 2) out[StringArgument(L, k)] = StringArgument(L, k + 1);
}

// Steps shared by ChorePlay and ChorePlayAndWait once the chore is known:
// a new controller, started once (never looping).
Ptr<PlaybackController> Start(Chore* chore, int32_t priority, const Map<String, String>* remap) {
  // The Ptr keeps the controller alive while the instance is attached and playback starts. The
  // caller must keep the returned Ptr until it has handed the controller on.
  Ptr<PlaybackController> controller(new PlaybackController());
  if (!controller) return controller;
  // The remap may be null. Otherwise it is a local of the calling script function, so its address
  // must not be kept beyond that function.
  chore->CreateInstance(priority, remap, controller.get());
  controller->Play();
  controller->SetFlag(PlaybackController::eLooping, false);
  return controller;
}

// Script arguments are the chore, an optional priority, then optional pairs of agent names for the
// remap. The result is the new controller, or nil when the chore doesn't load.
int luaChorePlay(lua_State* L) {
  const int count = lua_gettop(L);
  Chore* chore = ChoreArgument(L, 1);
  if (!chore) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
  }
  const int32_t priority = count > 1 ? PriorityArgument(L, 2) : kDefaultPriority;
  Map<String, String> remap;
  // The first pair is arguments 3 and 4, so fewer than four arguments can't hold one.
  if (count > 3) ReadPairs(L, 3, remap);
  // An empty map goes on as null here, while luaChorePlayAndWait passes its map even when it is
  // empty.
  const bool hasRemap = remap.GetNumElements() > 0;
  lua_settop(L, 0);
  Ptr<PlaybackController> controller = Start(chore, priority, hasRemap ? &remap : nullptr);
  LuaControllers::PushController(L, controller.get());
  return 1;
}

// Pairs start at argument 1, as there is no chore or priority in front of them.
int luaChoreSetAgentRemap(lua_State* L) {
  const int count = lua_gettop(L);
  Map<String, String> remap;
  // An odd count drops every pair, unlike in ChorePlay, where only the odd last argument is
  // ignored: three arguments give no pairs, four give two. The map is handed over even when it
  // stays empty, so a call without arguments sets an empty default.
  if (count >= 2 && count % 2 == 0) ReadPairs(L, 1, remap);
  lua_settop(L, 0);
  SetDefaultChoreAgentRemap(&remap);
  return 0;
}

int luaChorePlayAndWait(lua_State* L) {
  const int count = lua_gettop(L);
  Chore* chore = ChoreArgument(L, 1);
  // Without a chore the script gets no result and doesn't wait.
  if (!chore) {
    lua_settop(L, 0);
    return 0;
  }
  const int32_t priority = count > 1 ? PriorityArgument(L, 2) : kDefaultPriority;
  Map<String, String> remap;
  if (count > 3) ReadPairs(L, 3, remap);
  lua_settop(L, 0);
  Ptr<PlaybackController> controller = Start(chore, priority, &remap);
  if (!controller) return 0;
  // What WaitFor answers is this function's own return value to Lua, so nothing may touch the
  // stack after it.
  return LuaControllers::WaitFor(L, controller.get());
}

int luaChoreGetAgents(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  lua_settop(L, 0);
  if (!chore) {
    lua_pushnil(L);
    return 1;
  }
  DCArray<String> names;
  chore->GetAgentNames(names);
  // Keys run from 0, so two agents fill t[0] and t[1]. Lua's ipairs starts at 1 and would miss the
  // first name. The size is given as hash entries because index 0 never belongs to a table's array
  // part.
  lua_createtable(L, 0, names.GetSize());
  for (int32_t i = 0; i < names.GetSize(); ++i) {
    lua_pushinteger(L, i);
    lua_pushstring(L, names[i].c_str());
    lua_settable(L, -3);
  }
  return 1;
}

int luaChoreGetLength(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  lua_settop(L, 0);
  // A length of 0 may mean an empty chore or one that didn't load.
  lua_pushnumber(L, chore ? chore->mLength : 0.0f);
  return 1;
}

int luaChoreSetLength(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  const float length = NumberArgument(L, 2);
  lua_settop(L, 0);
  if (chore) chore->SetLength(length);
  // True says that the chore was found, not that a length was given: a missing length was read,
  // and set, as 0.
  lua_pushboolean(L, chore != nullptr);
  return 1;
}

int luaChoreGetAgentAttachment(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  lua_settop(L, 0);
  // The name of the agent attached to must be there, but the node name may be empty; the script
  // then gets an empty second entry.
  if (!agent || !agent->mAttachment.mbDoAttach || agent->mAttachment.mAttachTo.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 2, 0);
  lua_pushstring(L, agent->mAttachment.mAttachTo.c_str());
  lua_rawseti(L, -2, 1);
  lua_pushstring(L, agent->mAttachment.mAttachToNode.c_str());
  lua_rawseti(L, -2, 2);
  return 1;
}

// The table must be on top of the stack. Pushing the number moves it to -2, and lua_rawseti pops
// the number again, so the table is back on top for the next field.
void SetField(lua_State* L, int32_t index, double number) {
  lua_pushnumber(L, number);
  lua_rawseti(L, -2, index);
}

// The result is one flat table with three entries a key: time, tangent mode and the value as text.
int luaChoreGetPropertyKeysAsStrings(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  const Symbol property(StringArgument(L, 3));
  lua_settop(L, 0);
  ChoreResource* own = agent ? agent->GetAgentResource() : nullptr;
  Value* value = own ? own->mControlAnimation.FindValue(property) : nullptr;
  // A dynamic_cast of null gives null, so this one test covers a missing agent, resource or value
  // as well as a value without keys of this kind.
  KeyframedValueInterface* keys = dynamic_cast<KeyframedValueInterface*>(value);
  if (!keys) {
    lua_pushnil(L);
    return 1;
  }
  MetaClassDescription* type = keys->GetValueTypeDescription();
  lua_newtable(L);
  int32_t k = 1;
  for (int32_t i = 0; i < keys->GetNumKeys(); ++i) {
    String text;
    void* key = keys->GetKeyValue(i);
    // A key that can't be turned into text is skipped without leaving a gap, since k moves on only
    // after a full triple. With three keys of which the second fails, k goes 1, 4, 7 and entries 1
    // to 6 are filled.
    if (!type || !key || !Meta::IsSuccess(Meta::PerformOperation(key, type, nullptr, eMetaOp_ToString, &text))) continue;
    // The cast names float whatever the key's real value type is. Only the time and tangent mode
    // are read through it, so these must lie at the same offsets in every KeyframedSample type;
    // mValue must not be read here.
    const auto* sample = static_cast<const KeyframedSample<float>*>(keys->GetKey(i));
    SetField(L, k, sample->mTime);
    SetField(L, k + 1, sample->mTangentMode);
    lua_pushstring(L, text.c_str());
    lua_rawseti(L, -2, k + 2);
    k += 3;
  }
  // An unmoved k means that no key was written, so the empty table is dropped and the script gets
  // nil.
  if (k == 1) {
    lua_settop(L, 0);
    lua_pushnil(L);
  }
  return 1;
}

// Gives a separate result for each matching value, not a table of tables, so a script has to
// collect several return values.
int luaChoreGetBlockingKeysTable(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  lua_settop(L, 0);
  ChoreResource* blocking = agent ? agent->GetBlockingResource(true) : nullptr;
  if (!blocking) {
    lua_pushnil(L);
    return 1;
  }
  // The index runs on across the tables and isn't reset for each value. If the first value has two
  // keys, its table uses 1 to 18 and the next value's first key starts at 19 in its own table.
  int32_t k = 1;
  for (int32_t v = 0; v < blocking->mControlAnimation.GetValueCount(); ++v) {
    Value* value = blocking->mControlAnimation.GetValue(v);
    if (!value || value->GetKindByte() != 4) continue;
    KeyframedValueInterface* keys = dynamic_cast<KeyframedValueInterface*>(value);
    // The sample cast in the key loop is valid only for Transform values, so this test has to come
    // before it.
    if (!keys || keys->GetValueTypeDescription() != GetTypeDescription<Transform>()) continue;
    // One table a mover value stays on the stack: room for it and a field.
    if (!lua_checkstack(L, 2)) {
      ConsoleErrorPrintf("ChoreGetBlockingKeysTable: more mover values than the script stack can take\n");
      ScriptManager::ReportScriptError();
      lua_settop(L, 0);
      lua_pushnil(L);
      return 1;
    }
    lua_newtable(L);
    for (int32_t i = 0; i < keys->GetNumKeys(); ++i) {
      const auto* sample = static_cast<const KeyframedSample<Transform>*>(keys->GetKey(i));
      const Transform& t = sample->mValue;
      // The order here is what scripts index by: time, tangent mode, position x, y, z, then
      // rotation x, y, z, w. A change in the number of fields must also be made in the loop bound
      // and in the step of k.
      const double fields[] = {sample->mTime, static_cast<double>(sample->mTangentMode), t.mTrans.x, t.mTrans.y,
                               t.mTrans.z, t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w};
      for (int32_t f = 0; f < 9; ++f) SetField(L, k + f, fields[f]);
      k += 9;
    }
  }
  // Values without keys leave empty tables behind. If no value had a key, all of them are dropped
  // for a single nil.
  if (k == 1) {
    lua_settop(L, 0);
    lua_pushnil(L);
  }
  // The stack was cleared at the start, so what is on it now is exactly the results: one table for
  // each value accepted, or the nil.
  return lua_gettop(L);
}

int luaChoreRemoveAgent(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  const int32_t index = chore ? chore->FindAgent(StringArgument(L, 2)) : -1;
  lua_settop(L, 0);
  // An index of 0 or more can only come from a chore that loaded, so the pointer needs no test of
  // its own.
  if (index >= 0) chore->RemoveAgent(index);
  lua_pushboolean(L, index >= 0);
  return 1;
}

int luaChoreSetAttachmentAgent(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  const String to = StringArgument(L, 3), node = StringArgument(L, 4);
  lua_settop(L, 0);
  if (!agent) return 0;
  // An empty or missing name switches the attachment off. Both names are overwritten either way,
  // so leaving out the node clears an earlier one.
  agent->mAttachment.mbDoAttach = !to.empty();
  agent->mAttachment.mAttachTo = to;
  agent->mAttachment.mAttachToNode = node;
  return 0;
}

int luaChoreSetAttachmentPosition(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  // A missing coordinate reads as 0 and replaces the old one; a script can't change a single axis
  // and keep the others.
  const Vector3 position(NumberArgument(L, 3), NumberArgument(L, 4), NumberArgument(L, 5));
  lua_settop(L, 0);
  if (agent) agent->mAttachment.mAttachPos = position;
  return 0;
}

int luaChoreSetAttachmentRotation(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  // Scripts give angles in degrees: 90 becomes about 1.5708.
  constexpr float kToRadians = 3.14159265358979f / 180.0f;
  const float x = NumberArgument(L, 3) * kToRadians, y = NumberArgument(L, 4) * kToRadians,
              z = NumberArgument(L, 5) * kToRadians;
  lua_settop(L, 0);
  if (agent) agent->mAttachment.mAttachQuat.SetEuler(x, y, z);
  return 0;
}

int luaChoreSetAttachmentQuaternion(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  Quaternion q;
  q.x = NumberArgument(L, 3);
  q.y = NumberArgument(L, 4);
  q.z = NumberArgument(L, 5);
  q.w = NumberArgument(L, 6);
  lua_settop(L, 0);
  if (!agent) return 0;
  // The squared length decides whether the four numbers can be normalised. For (0, 0, 0, 2) it is
  // 4, the factor is 0.5 and w becomes 1. If all are missing it is 0, and the default Quaternion
  // is stored instead of dividing by zero. A NaN also fails the comparison and ends there.
  const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (s - 1e-20f >= 0.0f) {
    const float r = 1.0f / std::sqrt(s);
    q.x *= r;
    q.y *= r;
    q.z *= r;
    q.w *= r;
  } else {
    q = Quaternion();
  }
  agent->mAttachment.mAttachQuat = q;
  return 0;
}

int luaChoreSetAttachmentPreserveWorldPos(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  // Lua's truth rules apply: nil, false and a missing argument are false, while 0 and the empty
  // string are true.
  const bool flag = lua_toboolean(L, 3) != 0;
  lua_settop(L, 0);
  if (agent) agent->mAttachment.mbAttachPreserveWorldPos = flag;
  return 0;
}

int luaChoreSetAttachmentLeaveAttached(lua_State* L) {
  ChoreAgent* agent = AgentOf(ChoreArgument(L, 1), StringArgument(L, 2));
  const bool flag = lua_toboolean(L, 3) != 0;
  lua_settop(L, 0);
  if (agent) agent->mAttachment.mbLeaveAttachedWhenComplete = flag;
  return 0;
}

// An index outside the chore's tracks is reported and does nothing. While
// an instance of the chore runs, its mixers and curve lists may hold the
// value: it is retired, not destroyed.
int luaChoreResourceRemoveAnimatedValue(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  const int32_t index = PriorityArgument(L, 2);
  const Symbol name(StringArgument(L, 3));
  lua_settop(L, 0);
  if (!chore) return 0;
  // The range is tested before GetResource so that a bad index is reported to the script's author,
  // whereas an unknown value name is passed over silently.
  if (index < 0 || index >= chore->GetNumResources()) {
    ConsoleErrorPrintf("ChoreResourceRemoveAnimatedValue: %s has no resource %d\n", chore->mName.c_str(), index);
    ScriptManager::ReportScriptError();
    return 0;
  }
  ChoreResource* track = chore->GetResource(index);
  Value* value = track ? track->mControlAnimation.FindValue(name) : nullptr;
  if (!value) return 0;
  // Holds a reference of its own, so the value outlives its removal from the animation until this
  // function ends.
  Ptr<Value> entry(value);
  if (ChoreInst::IsPlaying(chore))
    track->mControlAnimation.RetireValue(entry);
  else
    track->mControlAnimation.RemoveValue(entry);
  return 0;
}

// Sound tracks are those whose object is of the type that sound files
// (".wav") load as; the resource name's text is not kept.
int luaChoreAgentEnableRandomSFX(lua_State* L) {
  Chore* chore = ChoreArgument(L, 1);
  Ptr<Agent> sceneAgent = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  // The scene agent serves only for its name; the tracks changed are those of the chore's agent
  // with that name.
  ChoreAgent* agent = chore && sceneAgent ? AgentOf(chore, sceneAgent->GetName()) : nullptr;
  if (!agent) return 0;
  MetaClassDescription* sound = MetaClassDescription::FindByExtension("wav");
  DCArray<ChoreResource*> candidates;
  for (int32_t i = 0; i < agent->GetNumResources(); ++i) {
    ChoreResource* track = chore->GetResource(agent->GetResourceIndex(i));
    // The test of the sound type itself matters: if no type were registered for the extension it
    // would be null, and a track whose object has no type would compare equal to it.
    if (track && sound && !track->mbIsAgentResource && track->mhObject.GetTypeDescription() == sound) {
      candidates.Add(track);
    }
  }
  // Drawn before the test for candidates, so each call that finds its agent takes one number from
  // the shared generator even with nothing to choose from. Moving it would shift the numbers that
  // later users get.
  const uint32_t draw = Random::Global().Next();
  if (candidates.GetSize() == 0) return 0;
  // With five candidates, a draw of 17 picks index 2.
  const int32_t chosen = static_cast<int32_t>(draw % static_cast<uint32_t>(candidates.GetSize()));
  // The choice is written into the chore's own tracks, so it stays until something sets them
  // again, and tracks that were enabled before are switched off.
  for (int32_t i = 0; i < candidates.GetSize(); ++i) candidates[i]->mbEnabled = i == chosen;
  return 0;
}

// The value named in the agent's part of the running chore is its mixer; the
// look-at of every look value in it keeps to the constraint (-1: all again).
int luaChoreForceLookAtConstraint(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Symbol controllerName(StringArgument(L, 2));
  const Symbol valueName(StringArgument(L, 3));
  const int32_t constraint = PriorityArgument(L, 4);
  lua_settop(L, 0);
  // Each step down to the value yields null if the one before it did, so a single test of the
  // mixer at the end covers an agent, controller or chore instance that isn't there.
  Node* node = agent ? agent->GetNode() : nullptr;
  AnimationManager* manager = node ? node->GetObjData<AnimationManager>(Symbol()) : nullptr;
  Ptr<PlaybackController> controller = manager ? manager->FindController(controllerName) : nullptr;
  ChoreInst* inst = controller ? controller->GetObjData<ChoreInst>(Symbol()) : nullptr;
  ChoreAgentInst* agentInst = inst ? inst->FindAgentInstanceByAgent(agent.get()) : nullptr;
  Value* value = agentInst ? agentInst->mAnimation.FindValue(valueName) : nullptr;
  // Any mixer of that name will do, not only one of rotations: a look-at's
  // values are Transform or SkeletonPose values, so their mixers are never
  // mixers of Quaternions and a test for those would never find one.
  auto* mixer = dynamic_cast<AnimationMixerBase*>(value);
  if (!mixer) return 0;
  // Both lists are walked, so a look value gets the constraint whichever of them holds it at the
  // moment.
  for (auto* list : {&mixer->mInactiveValues, &mixer->mActiveValues}) {
    for (AnimationMixerValueInfo* entry = list->GetHead(); entry; entry = AnimationMixerBase::EntryList::Next(entry)) {
      auto* look = dynamic_cast<Procedural_LookAt_Value*>(entry->mpValue.get());
      // The constraint is stored on the look-at and not on the value, so it remains in force after
      // this call, until another one replaces it.
      if (look && look->mpLookAt) look->mpLookAt->mForcedConstraint = constraint;
    }
  }
  return 0;
}

// Bits of the chore's flags, false for a chore that cannot be had.
int PushFlag(lua_State* L, uint32_t bit) {
  Chore* chore = ChoreArgument(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, chore && (chore->mFlags.mFlags & bit) != 0);
  return 1;
}

// Each getter tests one single bit, so the answers are independent. Flags of 6 (2 + 4) give true
// for background fade and loop and false for the other two.
int luaChoreGetResetNavCamsOnExit(lua_State* L) { return PushFlag(L, 1u); }
int luaChoreGetBackgroundFade(lua_State* L) { return PushFlag(L, 2u); }
int luaChoreGetBackgroundLoop(lua_State* L) { return PushFlag(L, 4u); }
int luaChoreGetEndPause(lua_State* L) { return PushFlag(L, 8u); }

// The quoted text is the name scripts call. The C++ functions can be renamed freely, but a change
// to the text breaks the scripts that use it.
SCRIPT_FUNCTION(gChores, "ChorePlay", luaChorePlay);
SCRIPT_FUNCTION(gChores, "ChoreSetAgentRemap", luaChoreSetAgentRemap);
SCRIPT_FUNCTION(gChores, "ChorePlayAndWait", luaChorePlayAndWait);
SCRIPT_FUNCTION(gChores, "ChoreGetAgents", luaChoreGetAgents);
SCRIPT_FUNCTION(gChores, "ChoreGetLength", luaChoreGetLength);
SCRIPT_FUNCTION(gChores, "ChoreSetLength", luaChoreSetLength);
SCRIPT_FUNCTION(gChores, "ChoreGetAgentAttachment", luaChoreGetAgentAttachment);
SCRIPT_FUNCTION(gChores, "ChoreGetPropertyKeysAsStrings", luaChoreGetPropertyKeysAsStrings);
SCRIPT_FUNCTION(gChores, "ChoreGetBlockingKeysTable", luaChoreGetBlockingKeysTable);
SCRIPT_FUNCTION(gChores, "ChoreRemoveAgent", luaChoreRemoveAgent);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentAgent", luaChoreSetAttachmentAgent);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentPosition", luaChoreSetAttachmentPosition);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentRotation", luaChoreSetAttachmentRotation);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentQuaternion", luaChoreSetAttachmentQuaternion);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentPreserveWorldPos", luaChoreSetAttachmentPreserveWorldPos);
SCRIPT_FUNCTION(gChores, "ChoreSetAttachmentLeaveAttached", luaChoreSetAttachmentLeaveAttached);
SCRIPT_FUNCTION(gChores, "ChoreResourceRemoveAnimatedValue", luaChoreResourceRemoveAnimatedValue);
SCRIPT_FUNCTION(gChores, "ChoreAgentEnableRandomSFX", luaChoreAgentEnableRandomSFX);
SCRIPT_FUNCTION(gChores, "ChoreForceLookAtConstraint", luaChoreForceLookAtConstraint);
SCRIPT_FUNCTION(gChores, "ChoreGetResetNavCamsOnExit", luaChoreGetResetNavCamsOnExit);
SCRIPT_FUNCTION(gChores, "ChoreGetBackgroundFade", luaChoreGetBackgroundFade);
SCRIPT_FUNCTION(gChores, "ChoreGetBackgroundLoop", luaChoreGetBackgroundLoop);
SCRIPT_FUNCTION(gChores, "ChoreGetEndPause", luaChoreGetEndPause);

}  // namespace
