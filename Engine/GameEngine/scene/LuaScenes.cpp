// The scene script functions: scripts queue scene opens, adds and removals,
// ask which scenes are open, and edit a scene's agent records.
//
// Every function reads its arguments by position, clears the stack, pushes
// its results and answers the stack height; none raises a Lua error.
//
// The text argument of SceneOpen and SceneAdd becomes a Lua string literal
// in the set-up call text, escaped as Lua's own "%q" does, so a quote or a
// line break in it can never turn into code.
#include "scene/LuaScenes.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "handles/HandleObjectInfo.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneKeyValueTypes.h"
#include "scene/Selectable.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "scene/LuaCameras.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Scenes = true;

namespace {

using ScriptFunctionGroups::gScenes;

// A script number as a 32-bit integer: truncated toward zero and clamped to
// the range (a number outside it cannot be converted); NaN reads 0.
int32_t IntegerArg(lua_State* L, int index) {
  const double value = lua_tonumber(L, index);
  if (!(value == value)) return 0;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

bool IsText(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER;
}

String WithSceneExtension(const String& name) {
  String file = name;
  file.SetExtension("scene");
  return file;
}

// A resource named by its file name or by its handle's script object; a
// script object of another type names nothing.
HandleBase GetResourceArg(lua_State* L, int index, MetaClassDescription* type) {
  HandleBase handle;
  if (IsText(L, index)) {
    handle.SetObject(ResourceAddress(GetScriptArgText(L, index)), type);
  } else if (ScriptObject* record = ScriptObject::FromScriptValue(L, index)) {
    auto* info = static_cast<HandleObjectInfo*>(record->mpObject);
    if (info && record->mpDescription == GetTypeDescription<HandleObjectInfo>() && info->mpObjectDescription == type)
      handle.SetHandleObjectInfo(info);
  }
  return handle;
}
template <class T>
Handle<T> GetResourceArg(lua_State* L, int index) {
  return Handle<T>(GetResourceArg(L, index, GetTypeDescription<T>()));
}

void PushSceneHandle(lua_State* L, Scene* scene) {
  if (!scene || ScriptManager::PushHandle(L, scene->GetHandle()) == 0) lua_pushnil(L);
}

// The set-up call text: a function name, a call, or a call with one quoted
// text argument. withDefault gives "name()" when no function is named.
String SetupCallText(lua_State* L, const String& sceneFile, bool withDefault) {
  const int n = lua_gettop(L);
  if (n < 2) {
    if (!withDefault) return String();
    String call = sceneFile.Substr(0, sceneFile.rfind("."));
    call.append("()");
    return call;
  }
  if (!IsText(L, 2)) return String();
  String call = GetScriptArgText(L, 2);
  if (n > 2 && IsText(L, 3)) {
    call.append("(");
    call.append(QuoteLuaString(GetScriptArgText(L, 3)));
    call.append(")");
  } else if (call.find('(') == String::npos) {
    call.append("()");
  }
  return call;
}

int SceneOpen(lua_State* L) {
  const String file = WithSceneExtension(GetScriptArgText(L, 1));
  const String call = SetupCallText(L, file, true);
  lua_settop(L, 0);
  const ResourceAddress address(file);
  Scene::CallPreOpenCallback(file);
  Scene::RequestOpen(address, call);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneOpen", SceneOpen);

int SceneAdd(lua_State* L) {
  const String file = WithSceneExtension(GetScriptArgText(L, 1));
  const String call = SetupCallText(L, file, false);
  lua_settop(L, 0);
  Scene::RequestAdd(ResourceAddress(file), call);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneAdd", SceneAdd);

int SceneRemove(lua_State* L) {
  const String file = WithSceneExtension(GetScriptArgText(L, 1));
  lua_settop(L, 0);
  Scene::RequestRemove(Symbol(file));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneRemove", SceneRemove);

int SceneRemoveAll(lua_State* L) {
  Scene::RemoveAllScenes();
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneRemoveAll", SceneRemoveAll);

int ScenePrepareToRender(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "ScenePrepareToRender", ScenePrepareToRender);

int SceneCaptureAgentInfo(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  Ptr<Agent> agent = GetAgentFromScriptArg(L, 2);
  const int32_t mode = lua_gettop(L) >= 3 ? IntegerArg(L, 3) : 0;
  lua_settop(L, 0);
  if (scene && agent) {
    scene->CaptureAgentInfo(agent.get(), mode == 1 || mode == 2 ? uint32_t(mode) : uint32_t(Scene::eCapture_All));
  }
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneCaptureAgentInfo", SceneCaptureAgentInfo);

int SceneAddReference(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  Scene* referenced = GetSceneFromScriptArg(L, 2);
  lua_settop(L, 0);
  if (scene && referenced) scene->AddReferencedScene(referenced->GetHandle());
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneAddReference", SceneAddReference);

int SceneAddAgent(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const String name = GetScriptArgText(L, 2);
  Handle<PropertySet> props = GetResourceArg<PropertySet>(L, 3);
  lua_settop(L, 0);
  if (scene && props.IsLoaded()) scene->AddAgent(name, props);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneAddAgent", SceneAddAgent);

int SceneSetAgentStartPosition(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const Symbol name(GetScriptArgText(L, 2));
  const Vector3 position(static_cast<float>(lua_tonumber(L, 3)), static_cast<float>(lua_tonumber(L, 4)),
                         static_cast<float>(lua_tonumber(L, 5)));
  lua_settop(L, 0);
  if (Scene::AgentInfo* record = scene ? scene->FindAgent(name) : nullptr)
    record->mAgentSceneProps.SetKeyValue<Vector3>(Scene::kStartPositionKey, &position, true);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneSetAgentStartPosition", SceneSetAgentStartPosition);

int SceneSetAgentStartQuaternion(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const Symbol name(GetScriptArgText(L, 2));
  const Quaternion rotation(static_cast<float>(lua_tonumber(L, 3)), static_cast<float>(lua_tonumber(L, 4)),
                            static_cast<float>(lua_tonumber(L, 5)), static_cast<float>(lua_tonumber(L, 6)));
  lua_settop(L, 0);
  if (Scene::AgentInfo* record = scene ? scene->FindAgent(name) : nullptr)
    record->mAgentSceneProps.SetKeyValue<Quaternion>(Scene::kStartQuaternionKey, &rotation, true);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneSetAgentStartQuaternion", SceneSetAgentStartQuaternion);

int SceneDeleteAgent(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const Symbol name(GetScriptArgText(L, 2));
  lua_settop(L, 0);
  if (scene) scene->DeleteAgentNow(name);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneDeleteAgent", SceneDeleteAgent);

int SceneSetWalkBoxes(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const HandleBase walkBoxes = GetResourceArg(L, 2, GetWalkBoxesDescription());
  lua_settop(L, 0);
  Agent* sceneAgent = scene ? scene->GetSceneAgent() : nullptr;
  PropertySet* props = sceneAgent ? sceneAgent->GetAgentProperties() : nullptr;
  if (props && walkBoxes.IsLoaded()) SetWalkBoxesKey(*props, walkBoxes);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneSetWalkBoxes", SceneSetWalkBoxes);

int SceneHide(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const bool hidden = lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  if (scene) scene->SetHidden(hidden);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneHide", SceneHide);

int SceneIsHidden(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (scene) {
    lua_pushboolean(L, scene->mbHidden);
  } else {
    lua_pushnil(L);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneIsHidden", SceneIsHidden);

// The agent of the scene's active camera; nil without scene or camera.
int SceneGetCamera(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
  PushAgentToScript(L, camera ? camera->GetAgent().get() : nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetCamera", SceneGetCamera);

int SceneGetReferencedScene(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const int32_t index = IntegerArg(L, 2);
  lua_settop(L, 0);
  if (!scene || index < 0 || index >= scene->mReferencedScenes.GetSize()) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  Scene* referenced = scene->mReferencedScenes[index].Get();
  if (!referenced) return 0;
  // The table wraps the scene itself, which the referencing scene alone keeps
  // locked: a flush frees that one, then this one. So the table locks its
  // scene while Lua holds it, and Lua's collector owns the record (a new
  // table each call) so that the lock goes with the table.
  const Handle<Scene> handle = referenced->GetHandle();
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  Ptr<ScriptObject> wrapper = info ? ScriptObject::Create(referenced, GetTypeDescription<Scene>()) : nullptr;
  if (!wrapper) return 0;
  wrapper->mhOwnerLock.SetHandleObjectInfo(info);
  info->ModifyLockCount(1);
  wrapper->PushTable(L, true);
  wrapper->TransferToCollector(L, true);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetReferencedScene", SceneGetReferencedScene);

int SceneGetSceneAgent(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushAgentToScript(L, scene ? scene->GetSceneAgent() : nullptr);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetSceneAgent", SceneGetSceneAgent);

int SceneFind(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushSceneHandle(L, scene);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneFind", SceneFind);

int SceneIsActive(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, scene && Scene::IsSceneOpen(scene->mName));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneIsActive", SceneIsActive);

int SceneIsActiveByName(lua_State* L) {
  const String name = GetScriptArgText(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, Scene::IsSceneOpen(name));
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneIsActiveByName", SceneIsActiveByName);

// The scene properties of the record that arguments 1 (scene) and 2 (agent
// name or agent) name, or an empty handle; clears the stack.
Handle<PropertySet> GetAgentScenePropsArgs(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  Ptr<Agent> agent = IsText(L, 2) ? nullptr : GetAgentFromScriptArg(L, 2);
  const String name = agent ? agent->GetName() : GetScriptArgText(L, 2);
  lua_settop(L, 0);
  return scene ? scene->GetAgentSceneProperties(name) : Handle<PropertySet>();
}

int SceneGetAgentSceneProps(lua_State* L) {
  Handle<PropertySet> props = GetAgentScenePropsArgs(L);
  if (props.IsNull() || ScriptManager::PushHandle(L, props) == 0) lua_pushnil(L);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetAgentSceneProps", SceneGetAgentSceneProps);

// One result per parent set of the record's scene properties (no table):
// the parent's name Symbol as its decimal text.
int SceneGetAgentScenePropNames(lua_State* L) {
  PropertySet* props = GetAgentScenePropsArgs(L).Get();
  if (!props) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  Set<Handle<PropertySet>> parents;
  props->GetParents(parents, false);
  for (const Handle<PropertySet>& parent : parents) {
    if (!lua_checkstack(L, 1)) break;  // more parents than Lua's stack can take: the first ones
    lua_pushstring(L, parent.GetObjectName().AsCString());
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetAgentScenePropNames", SceneGetAgentScenePropNames);

int SceneGetBottomScene(lua_State* L) {
  PushSceneHandle(L, Scene::GetBottomScene());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetBottomScene", SceneGetBottomScene);

// Every entry names its own scene (with or without the flag): the names are
// read from each listed scene, never all from the first.
int SceneGetActiveSceneNames(lua_State* L) {
  lua_settop(L, 0);
  lua_createtable(L, 0, 0);
  int32_t i = 0;
  for (Scene* s = Scene::GetSceneList().GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) {
    lua_pushinteger(L, ++i);
    lua_pushlstring(L, s->mName.c_str(), s->mName.size());
    lua_settable(L, -3);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetActiveSceneNames", SceneGetActiveSceneNames);

int SceneSetRenderPriority(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const int32_t priority = IntegerArg(L, 2);
  lua_settop(L, 0);
  Agent* sceneAgent = scene ? scene->GetSceneAgent() : nullptr;
  if (PropertySet* props = sceneAgent ? sceneAgent->GetAgentProperties() : nullptr)
    props->SetKeyValue<int32_t>(Symbol("Scene Render Priority"), &priority, true);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneSetRenderPriority", SceneSetRenderPriority);

int SceneRestoreAllAgents(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (scene) scene->RestoreAllAgents(Scene::eCapture_All);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneRestoreAllAgents", SceneRestoreAllAgents);

int SceneGetAgentNames(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (!scene) return 0;
  Set<String> names;
  scene->GetAgentNames(names);
  lua_createtable(L, 0, 0);
  int32_t i = 0;
  for (const String& name : names) {
    lua_pushinteger(L, ++i);
    lua_pushlstring(L, name.c_str(), name.size());
    lua_settable(L, -3);
  }
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetAgentNames", SceneGetAgentNames);

int SceneGetAgents(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  std::vector<WeakPtr<Agent>> agents;
  for (Scene::AgentInfo* r = scene ? scene->mAgentList.GetHead() : nullptr; r;
       r = LinkedList<Scene::AgentInfo, 0>::Next(r)) {
    if (r->mpAgent) agents.emplace_back(r->mpAgent.get());
  }
  PushAgentsAsTable(L, agents);
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetAgents", SceneGetAgents);

// The agents of the scene's game-selectable selectables, in list order; with
// a camera, only the visible agents whose boxes it sees.
std::vector<WeakPtr<Agent>> SelectableAgentsOf(Scene* scene, Camera* camera) {
  std::vector<WeakPtr<Agent>> agents;
  for (Selectable* s = Selectable::GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s)) {
    Agent* agent = s->GetAgent();
    if (!s->IsGameSelectable() || !agent || agent->GetScene() != scene) continue;
    if (camera) {
      if (agent->IsHidden() || !agent->GetNode()) continue;
      if (!camera->IsBoxVisible(s->GetBoundingBox(), agent->GetWorldTransform(), Vector3(1.0f, 1.0f, 1.0f))) continue;
    }
    agents.emplace_back(agent);
  }
  return agents;
}

int SceneGetSelectableAgents(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  PushAgentsAsTable(L, scene ? SelectableAgentsOf(scene, nullptr) : std::vector<WeakPtr<Agent>>());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetSelectableAgents", SceneGetSelectableAgents);

int SceneGetSelectableAgentsInCamera(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  Ptr<Agent> cameraAgent = GetAgentFromScriptArg(L, 2);
  lua_settop(L, 0);
  Camera* camera = cameraAgent ? GetAgentCamera(cameraAgent.get()) : nullptr;
  PushAgentsAsTable(L, scene && camera ? SelectableAgentsOf(scene, camera) : std::vector<WeakPtr<Agent>>());
  return lua_gettop(L);
}
SCRIPT_FUNCTION(gScenes, "SceneGetSelectableAgentsInCamera", SceneGetSelectableAgentsInCamera);

int SceneAddOnCameraChangeCallback(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const String name = lua_type(L, 2) == LUA_TSTRING ? GetScriptArgText(L, 2) : String();
  lua_settop(L, 0);
  if (scene) scene->mCameraChangeCallbacks.Add(name);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "SceneAddOnCameraChangeCallback", SceneAddOnCameraChangeCallback);

int ScenePreload(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  const float delay = static_cast<float>(lua_tonumber(L, 2));
  const int32_t keep = lua_gettop(L) >= 3 ? IntegerArg(L, 3) : 1;
  lua_settop(L, 0);
  if (PreloadPackage::RuntimeDataScene* package = scene ? scene->GetPreloadPackageHandle().Get() : nullptr)
    package->Preload(delay, keep > INT32_MIN ? keep - 1 : INT32_MIN);
  return 0;
}
SCRIPT_FUNCTION(gScenes, "ScenePreload", ScenePreload);

}  // namespace

String QuoteLuaString(const String& text) {
  String out("\"");
  for (uint32_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c == '\n') {
      out.append("\\");
      out.push_back(static_cast<char>(c));
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\0') {
      const bool digitFollows = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
      out.append(digitFollows ? "\\000" : "\\0");
    } else if (c < 32 || c == 127) {
      char code[8];
      const bool digitFollows = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
      std::snprintf(code, sizeof code, digitFollows ? "\\%03u" : "\\%u", unsigned(c));
      out.append(code);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.append("\"");
  return out;
}

Scene* GetSceneFromScriptArg(lua_State* L, int index) {
  if (IsText(L, index)) {
    String file = GetScriptArgText(L, index);
    if (file.find('.') == String::npos) file.append(".scene");
    Handle<Scene> handle;
    handle.SetObject(ResourceAddress(file));
    return handle.Get();
  }
  // Anything else must be a script object; nil is quietly none, other values
  // are reported.
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, index);
  if (!record || !record->mpObject) return nullptr;
  if (record->mpDescription == GetTypeDescription<HandleObjectInfo>()) {
    auto* info = static_cast<HandleObjectInfo*>(record->mpObject);
    if (info->mpObjectDescription != GetTypeDescription<Scene>()) return nullptr;
    Handle<Scene> handle;
    handle.SetHandleObjectInfo(info);
    return handle.Get();
  }
  if (record->mpDescription == GetTypeDescription<Scene>()) {
    // Only a table that holds its scene's lock (SceneGetReferencedScene) is
    // sure its scene is still there.
    const HandleObjectInfo* held = record->mhOwnerLock.GetHandleObjectInfo();
    return held && held->mpObject == record->mpObject ? static_cast<Scene*>(record->mpObject) : nullptr;
  }
  if (record->mpDescription == GetTypeDescription<Agent>()) return static_cast<Agent*>(record->mpObject)->GetScene();
  return nullptr;
}
