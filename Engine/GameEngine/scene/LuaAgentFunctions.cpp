// The agent script functions for creation, lookup and hierarchy: scripts
// create, find, copy and destroy agents, attach them to one another, walk
// the attachment hierarchy, move and turn an agent's node and rename it.
//
// Every function reads its arguments by position, clears the stack, pushes
// its results and answers the stack height; none raises a Lua error.
// Attaching an agent below itself or below one of its own attachments is
// refused (the parent chain would never end). A recursive copy attaches the
// copied attachments to the new copy, where they were on the source.
//
// The picking functions find agents through their selection boxes: under
// cursor 0, under a point of the viewport, or under a logical point (0 to 1
// across the viewport); a scene argument limits the search to that scene.
#include <cmath>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "handles/HandleObjectInfo.h"
#include "scene/Scene.h"
#include "scene/SceneRenderHooks.h"
#include "scene/Selectable.h"
#include "scene/WindowPicking.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "scene/LuaScenes.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Agents = true;

namespace {

using ScriptFunctionGroups::gAgents;

// Script angles are in degrees, while SetEuler, sin and cos take radians: 180 becomes about
// 3.1415926.
constexpr float kDegreesToRadians = 0.017453292f;

// Accepts a resource name or a script object that wraps a HandleObjectInfo. Anything else, a plain
// number included, leaves the handle as constructed; AgentCreate finds out through IsLoaded and
// not through an error here.
Handle<PropertySet> PropertySetArg(lua_State* L, int index) {
  Handle<PropertySet> props;
  if (lua_type(L, index) == LUA_TSTRING) {
    props.SetObject(ResourceAddress(GetScriptArgText(L, index)));
  } else if (ScriptObject* record = ScriptObject::FromScriptValue(L, index)) {
    // mpObject carries no type of its own, so the cast below is valid only after this comparison
    // of descriptions.
    if (record->mpDescription == GetTypeDescription<HandleObjectInfo>())
      props.SetHandleObjectInfo(static_cast<HandleObjectInfo*>(record->mpObject));
  }
  return props;
}

// The hierarchy lives in the nodes, not in the agents: the parent agent is whichever agent owns
// the parent node, even when that node is a named one inside it (see AgentAttachToNode). Null for
// a null agent, for an agent without a parent node and for a parent node without an agent.
Agent* ParentAgent(Agent* agent) {
  Node* parent = agent && agent->GetNode() ? agent->GetNode()->GetParent() : nullptr;
  return parent ? parent->GetAgent() : nullptr;
}

// Appends the node's direct children, first child then its siblings.
void CollectChildNodes(Node* node, std::vector<Node*>& out) {
  // Only appends, so the caller's earlier entries stay. AgentGetAttachments passes an element of
  // the same vector as node; that works because the pointer is taken by value before push_back can
  // move the storage.
  for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) out.push_back(child);
}

// The first name "<base><n>", n = 1, 2, ..., that no agent holds.
String MakeUniqueAgentName(const String& base) {
  // Counting restarts at 1 on each call: with Crate1 and Crate2 taken, base "Crate" gives Crate3,
  // and a number that has become free is used again. The base is the whole source name, so copying
  // Crate1 starts with Crate11.
  for (int32_t n = 1;; ++n) {
    const std::string name = std::string(base.c_str()) + std::to_string(n);
    if (!Agent::FindAgent(Symbol(name.c_str()))) return String(name.c_str());
  }
}

// Copies source into its scene; the copy's name, or empty when none was made.
String DuplicateAgent(Agent* source, const String& name, bool recursive) {
  // Works in four steps: pick a class for the copy, create it at the source's world place, carry
  // over scene properties and further classes, then hang it under the source's parent. With
  // recursive set, the attachments go through the same steps one by one.
  Scene* scene = source->GetScene();
  if (!scene) return String();
  const String copyName = name.empty() ? MakeUniqueAgentName(source->GetName()) : name;
  Set<Handle<PropertySet>> classes = source->GetClassProperties();
  Handle<PropertySet> props;
  // This set is a local copy, so GetParents can work on it without touching the source. For an
  // mbReferenced source, the first entry that resolves and has flag 0x1 clear becomes the class;
  // otherwise the first entry is taken as it is. With no candidate, props stays unloaded and the
  // call answers an empty name below.
  if (source->mbReferenced && !classes.empty()) {
    if (PropertySet* first = classes.begin()->Get()) first->GetParents(classes, false);
    for (const Handle<PropertySet>& set : classes) {
      PropertySet* p = set.Get();
      if (p && !p->mPropertyFlags.Test(0x1)) {
        props = set;
        break;
      }
    }
  } else if (!classes.empty()) {
    props = *classes.begin();
  }
  if (!props.IsLoaded()) return String();
  const Transform world = source->GetWorldTransform();
  // CreateAgent can run other code, so the weak pointer tells afterwards whether the source still
  // exists. The lines below read it through the raw pointer and must not run without this check.
  WeakPtr<Agent> alive(source);
  // The last argument is the transient flag, as in AgentCreate: copies made here are not
  // transient, while the short path of AgentDuplicate passes true.
  Ptr<Agent> copy = scene->CreateAgent(copyName, props, world.mTrans, world.mRot, false);
  if (!copy || !alive.Get()) return String();
  Handle<PropertySet> sourceScene = source->GetSceneProperties();
  Handle<PropertySet> copyScene = copy->GetSceneProperties();
  if (PropertySet* to = copyScene.Get()) {
    if (PropertySet* from = sourceScene.Get()) to->ImportKeyValues(*from, true, false, Handle<PropertySet>(), true);
    for (const Handle<PropertySet>& set : source->GetClassProperties()) {
      PropertySet* p = set.Get();
      // Skips the class the copy was created from, sets that do not resolve, sets with flag 0x1
      // and sets that are already parents, so no parent is added twice.
      if (set == props || !p || p->mPropertyFlags.Test(0x1) || to->IsMyParent(set, true)) continue;
      to->AddParent(set, false, false, false, false);
    }
  }
  // The copy was created in world space, so the parent is set with the world place kept. The copy
  // ends up as a sibling of the source, standing where the source stands.
  if (Node* parent = source->GetNode()->GetParent()) copy->GetNode()->SetParent(parent, true);
  if (!recursive) return copyName;
  // The list is taken before any copying because each nested call first hangs its copy under this
  // same source node. Walking the live child list instead could meet those new copies and
  // duplicate them too.
  std::vector<WeakPtr<Agent>> attachments;
  for (Node* child = source->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
    // Nodes without an agent and nodes owned by the source itself are not attachments.
    if (child->GetAgent() && child->GetAgent() != source) attachments.emplace_back(child->GetAgent());
  }
  for (const WeakPtr<Agent>& weak : attachments) {
    Agent* attachment = weak.Get();
    // An attachment destroyed while an earlier one was being copied is passed over, not treated as
    // a failure.
    if (!attachment) continue;
    // The empty name asks for a generated one, and recursion brings along the attachments of the
    // attachment. A single failure makes the whole call answer an empty name.
    const String made = DuplicateAgent(attachment, String(), true);
    if (made.empty()) return String();
    // The copy of an attachment hangs on the new copy, as the original on the source.
    Agent* madeAgent = Agent::FindAgent(Symbol(made));
    Agent* top = Agent::FindAgent(Symbol(copyName));
    // Moves the attachment's copy from the source, where the nested call left it, to the new copy.
    // Both copies were created at the world places of their originals, so keeping the world place
    // also keeps the offset between them.
    if (madeAgent && top) madeAgent->GetNode()->SetParent(top->GetNode(), true);
  }
  return copyName;
}

// Turns the agent's node about an axis of its own frame.
void Turn(Agent* agent, const Vector3& axis, float degrees) {
  // Builds a quaternion from axis and half angle. For axis (0, 1, 0) and 90 degrees, angle is
  // 1.5708, s is 0.7071 and the increment is (0, 0.7071, 0, 0.7071). The turn equals the given
  // degrees only for an axis of length 1.
  const float angle = degrees * kDegreesToRadians;
  const float s = std::sin(angle * 0.5f);
  Quaternion increment(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
  const float length = increment.LengthSquared();
  // Guards the division by the length: a quaternion of nearly zero length is replaced by the
  // default one. A zero axis at ordinary angles has only w left, which normalises to no turn at
  // all.
  if (length - 1e-20f < 0.0f) {
    increment = Quaternion();
  } else {
    const float root = std::sqrt(length);
    increment = Quaternion(increment.x / root, increment.y / root, increment.z / root, increment.w / root);
  }
  Node* node = agent->GetNode();
  // The increment stands on the right, so it acts in the node's own frame; on the left it would
  // turn about the parent's axes.
  node->SetLocalRotation(node->mLocalXform.mRot * increment);
}

// The type test is strict: a number is not taken as a name, although Lua could convert it. Type
// and text are read before the stack is cleared.
int AgentExists(lua_State* L) {
  const bool text = lua_type(L, 1) == LUA_TSTRING;
  const String name = GetScriptArgText(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, text && Agent::FindAgent(Symbol(name)) != nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentExists", AgentExists);

// Arguments are name, properties, position, rotation in degrees, scene, hidden and transient. The
// optional ones are read only when the count is 3 to 7; for any other count the defaults stand:
// origin, no rotation, visible, transient and the bottom scene.
int AgentCreate(lua_State* L) {
  const int n = lua_gettop(L);
  const String name = GetScriptArgText(L, 1);
  Handle<PropertySet> props = PropertySetArg(L, 2);
  Vector3 position(0, 0, 0);
  Quaternion rotation;
  Scene* scene = nullptr;
  bool hidden = false;
  bool transient = true;
  if (n >= 3 && n <= 7) {
    if (n >= 7) transient = lua_toboolean(L, 7) != 0;
    if (n >= 6) hidden = lua_toboolean(L, 6) != 0;
    if (n >= 5) scene = GetSceneFromScriptArg(L, 5);
    Vector3 angles;
    if (n >= 4 && IsVector3ScriptArg(L, 4) && GetVector3FromScriptArg(L, 4, angles)) {
      rotation.SetEuler(angles.x * kDegreesToRadians, angles.y * kDegreesToRadians, angles.z * kDegreesToRadians);
    }
    if (IsVector3ScriptArg(L, 3)) GetVector3FromScriptArg(L, 3, position);
  }
  lua_settop(L, 0);
  // Also covers a scene argument that led to no scene. Without any scene, or with properties that
  // are not loaded, the script gets nil and nothing is created.
  if (!scene) scene = Scene::GetBottomScene();
  if (!scene || !props.IsLoaded()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  Ptr<Agent> agent = scene->CreateAgent(name, props, position, rotation, transient);
  // The visibility key is written first, so that CaptureAgentInfo runs with the new value already
  // in place.
  if (agent && hidden) {
    const bool visible = false;
    if (PropertySet* runtime = agent->GetRuntimeProperties())
      runtime->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
    scene->CaptureAgentInfo(agent.get(), Scene::eCapture_Visibility);
  }
  PushAgentToScript(L, agent.get());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentCreate", AgentCreate);

// --- Picking -------------------------------------------------------------------------------------

// The arguments of the point searches: a position, an optional game-only
// flag (default true) and an optional scene (none: every scene).
struct PickArguments {
  Vector2 mPosition;
  bool mbGameOnly = true;
  Ptr<Scene> mpScene;
};
// Takes the argument count before clearing the stack, so a missing flag keeps its default and is
// not read as false. The callers then push onto an empty stack, and the height they return counts
// results only.
PickArguments ReadPickArguments(lua_State* L) {
  PickArguments a;
  GetVector2FromScriptArg(L, 1, a.mPosition);
  if (lua_gettop(L) >= 2) a.mbGameOnly = lua_toboolean(L, 2) != 0;
  if (lua_gettop(L) >= 3) a.mpScene = GetSceneFromScriptArg(L, 3);
  lua_settop(L, 0);
  return a;
}

int AgentAtCursorPos(lua_State* L) {
  PushAgentToScript(L, WindowPicking::PickUnderCursor(0, true));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentAtCursorPos", AgentAtCursorPos);

// The position is a fraction of the viewport, turned into whole pixels here: offset 100, width 800
// and x 0.5 give 100 + 400 = 500. The cast drops any fraction of a pixel.
int AgentAtScreenPos(lua_State* L) {
  const PickArguments a = ReadPickArguments(L);
  int32_t ox = 0, oy = 0, w = 0, h = 0;
  GetSceneViewportOffset(ox, oy);
  GetSceneViewportSize(w, h);
  const auto x = static_cast<int32_t>(static_cast<float>(ox) + static_cast<float>(w) * a.mPosition.x);
  const auto y = static_cast<int32_t>(static_cast<float>(oy) + static_cast<float>(h) * a.mPosition.y);
  PushAgentToScript(L, WindowPicking::PickAt(x, y, a.mbGameOnly, a.mpScene));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentAtScreenPos", AgentAtScreenPos);

int AgentAtLogicalScreenPos(lua_State* L) {
  const PickArguments a = ReadPickArguments(L);
  PushAgentToScript(L, WindowPicking::PickAtLogical(a.mPosition.x, a.mPosition.y, a.mbGameOnly, a.mpScene));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentAtLogicalScreenPos", AgentAtLogicalScreenPos);

// Answers a table of the agents hit, in the order of the hit set. No hit gives nil, not an empty
// table, so scripts can test the result directly.
int AgentsAtLogicalScreenPos(lua_State* L) {
  const PickArguments a = ReadPickArguments(L);
  PickHitSet hits;
  WindowPicking::PickAllAtLogical(hits, a.mPosition.x, a.mPosition.y, a.mbGameOnly, a.mpScene);
  if (hits.empty()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  std::vector<WeakPtr<Agent>> agents;
  for (const PickHit& hit : hits) agents.emplace_back(hit.mpAgent.get());
  PushAgentsAsTable(L, agents);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentsAtLogicalScreenPos", AgentsAtLogicalScreenPos);

int AgentFind(lua_State* L) {
  const bool text = lua_type(L, 1) == LUA_TSTRING;
  const String name = GetScriptArgText(L, 1);
  lua_settop(L, 0);
  PushAgentToScript(L, text ? Agent::FindAgent(Symbol(name)) : nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentFind", AgentFind);

// The argument count picks the kind of copy. Three or more make the full copy through
// DuplicateAgent, with a generated name when the given one is empty. Two make a plain transient
// agent from the first class alone, at the source's world place, without its scene properties,
// parent or attachments.
int AgentDuplicate(lua_State* L) {
  const int n = lua_gettop(L);
  const String name = GetScriptArgText(L, 1);
  Ptr<Agent> source = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  Scene* scene = source ? source->GetScene() : nullptr;
  if (!scene) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  if (n >= 3) {
    const String made = DuplicateAgent(source.get(), name, true);
    PushAgentToScript(L, made.empty() ? nullptr : Agent::FindAgent(Symbol(made)));
    return lua_gettop(L);
  }
  Set<Handle<PropertySet>> classes = source->GetClassProperties();
  Handle<PropertySet> props = classes.empty() ? Handle<PropertySet>() : *classes.begin();
  if (!props.IsLoaded()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  const Transform world = source->GetWorldTransform();
  Ptr<Agent> copy = scene->CreateAgent(name, props, world.mTrans, world.mRot, true);
  PushAgentToScript(L, copy.get());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentDuplicate", AgentDuplicate);

// The agent is handed to its scene's delete queue, not deleted in this call. An agent without a
// scene is left alone.
int AgentDestroy(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent && agent->GetScene()) agent->GetScene()->QueueAgentDelete(agent.get());
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentDestroy", AgentDestroy);

int AgentPreLoad(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent) return 0;
  float argument = 0.0f;
  // Visits the objects held by the agent's own node, each through its own type description; child
  // nodes and attached agents are not visited.
  for (const ObjData* data = agent->GetNode()->GetFirstObjData(); data; data = data->mpNext) {
    Meta::PerformOperation(data->mpObject, data->mpObjDescription, nullptr, eMetaOp_TouchHandles, &argument);
  }
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentPreLoad", AgentPreLoad);

int AgentIsUnderCursor(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, agent && WindowPicking::HitTestAgentUnderCursor(agent.get(), 0));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsUnderCursor", AgentIsUnderCursor);

int IsAgentAtLogicalScreenPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector2 position;
  GetVector2FromScriptArg(L, 2, position);
  lua_settop(L, 0);
  lua_pushboolean(L, agent && WindowPicking::HitTestAgent(agent.get(), position.x, position.y));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "IsAgentAtLogicalScreenPos", IsAgentAtLogicalScreenPos);

int AgentSelectionIsOccluded(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, agent && Selectable::IsOccluded(agent));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentSelectionIsOccluded", AgentSelectionIsOccluded);

int AgentAttach(lua_State* L) {
  Ptr<Agent> child = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> parent = GetAgentFromScriptArg(L, 2);
  // The count must be read before lua_settop clears it. A missing argument means true, whereas
  // lua_toboolean alone would read it as false. AgentAttachToNode and AgentDetach follow the same
  // rule.
  const bool keepWorld = lua_gettop(L) >= 3 ? lua_toboolean(L, 3) != 0 : true;
  lua_settop(L, 0);
  if (child && parent) child->GetNode()->SetParent(parent->GetNode(), keepWorld);  // a cycle is refused
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentAttach", AgentAttach);

int AgentAttachToNode(lua_State* L) {
  Ptr<Agent> child = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> parent = GetAgentFromScriptArg(L, 2);
  Symbol nodeName;
  GetSymbolFromScriptArg(nodeName, L, 3);
  const bool keepWorld = lua_gettop(L) >= 4 ? lua_toboolean(L, 4) != 0 : true;
  lua_settop(L, 0);
  // The name is looked up inside the parent agent only. If it is not found, the child keeps its
  // present parent.
  Node* node = child && parent ? parent->FindNode(nodeName) : nullptr;
  if (node) child->GetNode()->SetParent(node, keepWorld);  // a cycle is refused
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentAttachToNode", AgentAttachToNode);

int AgentDetach(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool keepWorld = lua_gettop(L) >= 2 ? lua_toboolean(L, 2) != 0 : true;
  lua_settop(L, 0);
  if (agent) agent->GetNode()->Detach(keepWorld);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentDetach", AgentDetach);

// Both agents' selection boxes in their world places, to the test; false
// when either agent or box is missing.
int SelectionBoxTest(lua_State* L, bool (*test)(const BoundingBox&, const Transform&, const BoundingBox&,
                                                const Transform&)) {
  Ptr<Agent> a = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> b = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  Selectable* sa = Selectable::FindForAgent(a.get());
  Selectable* sb = Selectable::FindForAgent(b.get());
  // The test runs only when both boxes were found, which also keeps a missing agent from being
  // dereferenced. The box of argument 1 is passed first, and for AgentContaining that order
  // matters.
  lua_pushboolean(L, sa && sb &&
                         test(sa->GetBoundingBox(), a->GetWorldTransform(), sb->GetBoundingBox(),
                              b->GetWorldTransform()));
  return lua_gettop(L);
}

int AgentCollide(lua_State* L) { return SelectionBoxTest(L, &OrientedBoxesOverlap); }
SCRIPT_FUNCTION(gAgents, "AgentCollide", AgentCollide);

int AgentContaining(lua_State* L) { return SelectionBoxTest(L, &BoxContainsBox); }
SCRIPT_FUNCTION(gAgents, "AgentContaining", AgentContaining);

// The position is in the parent's frame, so it equals the world position only while the agent has
// no parent; AgentSetWorldPos converts.
int AgentSetPos(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 position(0, 0, 0);
  GetVector3FromScriptArg(L, 2, position);
  lua_settop(L, 0);
  if (agent) agent->GetNode()->SetLocalPosition(position);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetPos", AgentSetPos);

int AgentIncYRot(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  // lua_tonumber gives 0 for a value that is not a number, which makes the call a turn by nothing.
  const float degrees = static_cast<float>(lua_tonumber(L, 2));
  lua_settop(L, 0);
  if (agent) Turn(agent.get(), Vector3(0, 1, 0), degrees);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentIncYRot", AgentIncYRot);

int AgentIncRot(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 axis(0, 0, 0);
  GetVector3FromScriptArg(L, 2, axis);
  const float degrees = static_cast<float>(lua_tonumber(L, 3));
  lua_settop(L, 0);
  if (agent) Turn(agent.get(), axis, degrees);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentIncRot", AgentIncRot);

// Rotates a fixed axis of the agent by its rotation: after a 90 degree turn about Y, forward (0,
// 0, 1) comes out as (1, 0, 0). The result is in the parent's frame unless there are exactly two
// arguments and the second is true; then it is in the world.
int PushDirection(lua_State* L, const Vector3& axis) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool world = lua_gettop(L) == 2 && lua_toboolean(L, 2);
  lua_settop(L, 0);
  if (!agent) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  Node* node = agent->GetNode();
  const Quaternion& rotation = world ? node->GetGlobalTransform().mRot : node->mLocalXform.mRot;
  PushVector3ToScript(L, Quaternion::RotateVector(axis, rotation));
  return lua_gettop(L);
}

int AgentGetForwardVec(lua_State* L) { return PushDirection(L, Vector3(0, 0, 1)); }
SCRIPT_FUNCTION(gAgents, "AgentGetForwardVec", AgentGetForwardVec);

// With forward along +Z and up along +Y, right is along -X in these right-handed axes.
int AgentGetRightVec(lua_State* L) { return PushDirection(L, Vector3(-1, 0, 0)); }
SCRIPT_FUNCTION(gAgents, "AgentGetRightVec", AgentGetRightVec);

int AgentGetName(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  // A missing agent gives an empty string here, where most lookups in this area answer nil.
  const String name = agent ? agent->GetName() : String();
  lua_pushlstring(L, name.c_str(), name.size());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetName", AgentGetName);

int AgentSetName(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  // A second argument that is not a string becomes an empty name and is still handed to SetName,
  // provided the agent is in a scene.
  const String name = lua_type(L, 2) == LUA_TSTRING ? GetScriptArgText(L, 2) : String();
  lua_settop(L, 0);
  if (agent && agent->GetScene()) agent->SetName(name);
  return 0;
}
SCRIPT_FUNCTION(gAgents, "AgentSetName", AgentSetName);

int AgentIsAncestor(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Ptr<Agent> candidate = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  if (!agent || !candidate) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  // The walk starts at the parent, so an agent is not its own ancestor. It stops at the candidate
  // or at null; since the candidate is not null, the comparison below is true only when it was
  // really met.
  Agent* at = ParentAgent(agent.get());
  while (at && at != candidate.get()) at = ParentAgent(at);  // node chains have no cycle
  lua_pushboolean(L, at == candidate.get());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentIsAncestor", AgentIsAncestor);

int AgentGetParent(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushAgentToScript(L, ParentAgent(agent.get()));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetParent", AgentGetParent);

// Answers the name of the node, not of its agent. For an agent hung on a named node by
// AgentAttachToNode, this is that node's name, while AgentGetParent gives the agent that owns it.
int AgentGetParentNode(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Node* parent = agent ? agent->GetNode()->GetParent() : nullptr;
  if (parent) {
    PushSymbolToScript(L, parent->mName);
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetParentNode", AgentGetParentNode);

int AgentHasChild(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (agent) {
    // Any child node counts, including one the agent owns itself, so true does not prove that
    // another agent is attached.
    lua_pushboolean(L, agent->GetNode()->GetFirstChild() != nullptr);
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentHasChild", AgentHasChild);

int AgentGetChild(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Node* child = agent ? agent->GetNode()->GetFirstChild() : nullptr;
  PushAgentToScript(L, child ? child->GetAgent() : nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetChild", AgentGetChild);

// Searches the agent's own nodes breadth first and stops at each node of another agent. If A owns
// a node that holds B, and B carries C, work grows from A's root to that node and then to B's
// node, and the result is B alone. Nodes without an agent are dropped together with what hangs
// below them.
int AgentGetAttachments(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!agent || !agent->GetNode()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  std::vector<Node*> work{agent->GetNode()};
  std::vector<Agent*> found;
  // The loop uses an index and reads the size anew each time because work grows, and may move its
  // storage, while it is walked.
  for (size_t i = 0; i < work.size(); ++i) {
    Agent* owner = work[i]->GetAgent();
    if (owner == agent.get()) {
      CollectChildNodes(work[i], work);
    } else if (owner) {
      found.push_back(owner);
    }
  }
  lua_createtable(L, 0, 0);
  int32_t index = 0;
  for (Agent* a : found) {
    // The increment comes first because Lua lists start at 1. lua_settable takes the key and the
    // value off the stack, leaving the table on top for the next entry.
    lua_pushinteger(L, ++index);
    PushAgentToScript(L, a);
    lua_settable(L, -3);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetAttachments", AgentGetAttachments);

// Lists the owners of the direct child nodes only, without going down through the agent's own
// nodes as AgentGetAttachments does. The answer is nil when there is no child or the first child
// has no agent.
int AgentGetChildren(lua_State* L) {
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  Node* first = agent ? agent->GetNode()->GetFirstChild() : nullptr;
  if (!first || !first->GetAgent()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  lua_createtable(L, 0, 0);
  int32_t index = 0;
  for (Node* child = first; child; child = child->GetNextSibling()) {
    lua_pushinteger(L, ++index);
    PushAgentToScript(L, child->GetAgent());
    lua_settable(L, -3);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gAgents, "AgentGetChildren", AgentGetChildren);

}  // namespace
