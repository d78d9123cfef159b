// The shader and light-group script functions (group "lights, shaders and
// textures", Lua globals): the light groups an agent belongs to and the
// light group its textures use, texture scrolling, scaling, rotation, hiding
// and swapping, light maps replaced by name patterns (also written for good
// into a scene), a constant alpha, toon-outline colours, and every texture of
// a mesh saved to and restored from a Lua table.
//
// Every function reads its arguments, clears the stack and pushes exactly its
// results. None raises a Lua error: a missing agent, texture, mesh, scene or
// texture instance makes a function do nothing or give its fixed answer.
#include <algorithm>

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "core/String.h"
#include "core/Vector.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Node.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Shaders = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::NumberArg;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gLightsShadersTextures;

const Symbol kLightGroupsKey("Light Groups");
const Symbol kLightMapOverridesKey("Render LightMap Overrides");
const Symbol kLightingGroupsKey("Render Lighting Groups");
const Symbol kConstantAlphaKey("Render Constant Alpha");

// What a function that finds no mesh answers.
constexpr float kNoMeshAverageAlpha = 0.9f;

// The agent's mesh render object (the object of its node under the empty
// name), or null.
RenderObject_Mesh* FindMesh(const Ptr<Agent>& agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr;
}

using TextureInstance = RenderObject_Mesh::TextureInstance;

// The slot-0 texture instance of a texture, or null.
TextureInstance* FindDiffuse(const Ptr<Agent>& agent, const Handle<R7Texture>& texture) {
  RenderObject_Mesh* mesh = FindMesh(agent);
  return mesh ? mesh->FindTextureInstance(texture) : nullptr;
}

// The mesh resource behind the mesh render object, while it is loaded.
D3DMesh* LoadedMesh(RenderObject_Mesh* mesh) { return mesh ? mesh->GetMeshHandle().Get() : nullptr; }

// The texture instance of slot `slot` made for entry `entry` of the base
// mesh's list of that slot, or null.
TextureInstance* InstanceOfEntry(RenderObject_Mesh& mesh, int32_t slot, int32_t entry) {
  mesh.PrepareToDraw();
  const DCArray<int32_t>& indices = mesh.mBaseMeshInstance.mTextureIndices[slot];
  if (entry < 0 || entry >= indices.GetSize()) return nullptr;
  return mesh.GetTextureInstance(slot, indices[entry]);
}

// The index of the last light map (second list of the mesh) named `name`;
// -1 for none.
int32_t FindLightMapEntry(const D3DMesh& data, const Symbol& name) {
  const DCArray<D3DMesh::Texture>& maps = data.mTextures[D3DMesh::eTexture_LightMap];
  int32_t found = -1;
  for (int32_t j = 0; j < maps.GetSize(); ++j)
    if (maps[j].mName.GetObjectName() == name) found = j;
  return found;
}

// Light groups come and go in the console's script output, for whoever
// follows how a scene's lighting was steered.
void ReportLightGroupChange(const char* action, const Agent& agent, const String& group) {
  ConsoleBase* console = ConsoleBase::GetEngineConsole();
  if (!console) return;
  console->SetChannel("ScriptOutput");
  console->SetLevel(5);
  console->Printf("%s %s %s\n", action, agent.GetName().c_str(), group.c_str());
}

// Adds the group to (add) or removes it from the agent's "Light Groups";
// the set is written back only when it changes.
int ChangeLightGroups(lua_State* L, bool add) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String groupName = TextArg(L, 2);
  lua_settop(L, 0);
  if (!agent) return 0;
  const Symbol group(groupName.c_str());
  ReportLightGroupChange(add ? "LightAddGroup" : "LightRemoveGroup", *agent, groupName);
  PropertySet* runtime = agent->GetRuntimeProperties();
  if (!runtime) return 0;
  Set<Symbol> groups;
  // A missing key, or one holding another type, starts from the empty set.
  if (!runtime->GetKeyValue<Set<Symbol>>(kLightGroupsKey, &groups, 1)) groups.clear();
  const bool changed = add ? groups.insert(group).second : groups.erase(group) != 0;
  if (changed) runtime->SetKeyValue<Set<Symbol>>(kLightGroupsKey, &groups, true);
  return 0;
}

int LightAddGroup(lua_State* L) { return ChangeLightGroups(L, true); }
int LightRemoveGroup(lua_State* L) { return ChangeLightGroups(L, false); }

// ShaderSetLightGroup(agent, group, runtime): maps every texture of the mesh
// to the group in "Render Lighting Groups".
int ShaderSetLightGroup(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  // Only a call with exactly three arguments picks the property set.
  const bool runtime = lua_gettop(L) == 3 ? BoolArg(L, 3) : true;
  const Symbol group(TextArg(L, 2).c_str());
  lua_settop(L, 0);
  RenderObject_Mesh* mesh = FindMesh(agent);
  PropertySet* props = !mesh ? nullptr : runtime ? agent->GetRuntimeProperties() : agent->GetAgentProperties();
  if (!props) return 0;
  Map<Symbol, Symbol> groups;
  props->GetKeyValue<Map<Symbol, Symbol>>(kLightingGroupsKey, &groups, 1);
  // Keyed by the names the mesh looks its textures up by when it binds
  // light groups (those of its own textures, whatever overrides them).
  for (int32_t i = 0; i < mesh->GetTextureInstanceCount(0); ++i)
    groups[mesh->GetTextureInstance(0, i)->mTextureName] = group;
  props->SetKeyValue<Map<Symbol, Symbol>>(kLightingGroupsKey, &groups, true);
  return 0;
}

// The per-texture setters: agent, texture, then a value. Each needs the
// agent, the texture loaded and the mesh's instance of that texture; the
// instance's own setter stores a changed value and marks the mesh.
using TextureSetter = void (TextureInstance::*)(float);

int TextureFloatSetter(lua_State* L, TextureSetter setter) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  const float value = NumberArg(L, 3);
  lua_settop(L, 0);
  if (!agent || !texture.IsLoaded()) return 0;
  if (TextureInstance* instance = FindDiffuse(agent, texture)) (instance->*setter)(value);
  return 0;
}

int ShaderSetMoveU(lua_State* L) { return TextureFloatSetter(L, &TextureInstance::SetMoveU); }
int ShaderSetMoveV(lua_State* L) { return TextureFloatSetter(L, &TextureInstance::SetMoveV); }
int ShaderSetScaleU(lua_State* L) { return TextureFloatSetter(L, &TextureInstance::SetScaleU); }
int ShaderSetScaleV(lua_State* L) { return TextureFloatSetter(L, &TextureInstance::SetScaleV); }
int ShaderSetRotate(lua_State* L) { return TextureFloatSetter(L, &TextureInstance::SetRotate); }

// ShaderSetRenderScale(agent, texture, scale): the texture's own scale, part
// of the mirror test.
int ShaderSetRenderScale(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  Vector3 scale(1.0f, 1.0f, 1.0f);
  GetVector3FromScriptArg(L, 3, scale);
  lua_settop(L, 0);
  if (!agent || !texture.IsLoaded()) return 0;
  if (TextureInstance* instance = FindDiffuse(agent, texture)) instance->SetTextureScale(scale);
  return 0;
}

// Every diffuse texture of the mesh draws `texture` instead of its own (an
// empty handle gives each its own back).
void OverrideEveryTexture(RenderObject_Mesh* mesh, const Handle<R7Texture>& texture) {
  if (!mesh) return;
  for (int32_t i = 0; i < mesh->GetTextureInstanceCount(0); ++i)
    mesh->GetTextureInstance(0, i)->SetTextureOverride(texture);
}

// ShaderHideTexture(agent, texture, hidden): hidden, and kept so against the
// "Visible" property.
int ShaderHideTexture(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  const bool hidden = BoolArg(L, 3);
  lua_settop(L, 0);
  if (!agent || !texture.IsLoaded()) return 0;
  if (TextureInstance* instance = FindDiffuse(agent, texture)) instance->SetHidden(hidden);
  return 0;
}

// ShaderSwapTexture (agent, texture, new texture): the instance that draws
// the texture now takes the new one as its override.
int ShaderSwapTexture(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  const Handle<R7Texture> replacement = GetHandleFromScriptArg<R7Texture>(L, 3);
  lua_settop(L, 0);
  if (!agent || !replacement.IsLoaded()) return 0;
  if (TextureInstance* instance = FindDiffuse(agent, texture)) instance->SetTextureOverride(replacement);
  return 0;
}

// ShaderOverrideTexture (agent, texture, new texture): the same, with the
// instance found by the texture's name, so the first texture need not load.
int ShaderOverrideTexture(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  const Handle<R7Texture> replacement = GetHandleFromScriptArg<R7Texture>(L, 3);
  lua_settop(L, 0);
  if (!agent || !replacement.IsLoaded()) return 0;
  RenderObject_Mesh* mesh = FindMesh(agent);
  TextureInstance* instance = mesh ? mesh->FindTextureInstance(texture.GetObjectName()) : nullptr;
  if (instance) instance->SetTextureOverride(replacement);
  return 0;
}

// ShaderOverrideAllTextures (agent, texture): every texture of the mesh
// draws the texture.
int ShaderOverrideAllTextures(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  lua_settop(L, 0);
  if (texture.IsLoaded()) OverrideEveryTexture(FindMesh(agent), texture);
  return 0;
}

// ShaderRestoreAllTextures (agent): every override of the script is cleared.
int ShaderRestoreAllTextures(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  OverrideEveryTexture(FindMesh(agent), Handle<R7Texture>());
  return 0;
}

// ShaderRestoreAllTexturesFromTable (agent, table): the k-th value of the
// table (in traversal order) becomes the texture of texture k, for as many
// textures as the mesh has.
int ShaderRestoreAllTexturesFromTable(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  RenderObject_Mesh* mesh = FindMesh(agent);
  const D3DMesh* data = LoadedMesh(mesh);
  if (data && lua_type(L, 2) == LUA_TTABLE) {
    const int32_t count =
        std::min(data->mTextures[D3DMesh::eTexture_Diffuse].GetSize(), mesh->GetTextureInstanceCount(0));
    int32_t k = 0;
    lua_pushnil(L);
    while (k < count && lua_next(L, 2) != 0) {
      const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, lua_gettop(L));
      mesh->GetTextureInstance(0, k++)->SetTexture(texture);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, 0);
  return 0;
}

// ShaderOverrideLightMapTexture (agent, light map, new texture): the last
// light map of that name takes the new texture as its override.
int ShaderOverrideLightMapTexture(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> lightMap = GetHandleFromScriptArg<R7Texture>(L, 2);
  const Handle<R7Texture> replacement = GetHandleFromScriptArg<R7Texture>(L, 3);
  lua_settop(L, 0);
  if (!agent || !lightMap.IsLoaded() || !replacement.IsLoaded()) return 0;
  RenderObject_Mesh* mesh = FindMesh(agent);
  D3DMesh* data = LoadedMesh(mesh);
  if (!data) return 0;
  const int32_t entry = FindLightMapEntry(*data, lightMap.GetObjectName());
  if (TextureInstance* instance = InstanceOfEntry(*mesh, D3DMesh::eTexture_LightMap, entry))
    instance->SetTextureOverride(replacement);
  return 0;
}

// The light-map name of index i under a prefix: "<prefix>_007.d3dtx".
String LightMapName(const String& prefix, int32_t index) {
  return String::Format("%s_%03d.d3dtx", prefix.c_str(), index);
}

// ShaderOverrideLightMapTextures (agent, old prefix, new prefix, record):
// light map i of the old prefix becomes light map i of the new one for as
// long as both load and the mesh has the old one; with record, the pairs
// go into the agent's runtime "Render LightMap Overrides".
int ShaderOverrideLightMapTextures(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const String oldPrefix = TextArg(L, 2);
  const String newPrefix = TextArg(L, 3);
  const bool record = BoolArg(L, 4);
  lua_settop(L, 0);
  RenderObject_Mesh* mesh = FindMesh(agent);
  D3DMesh* data = LoadedMesh(mesh);
  if (!data) return 0;
  Map<String, String> overrides;
  for (int32_t i = 0;; ++i) {
    const String oldName = LightMapName(oldPrefix, i);
    const String newName = LightMapName(newPrefix, i);
    const Handle<R7Texture> oldTexture{ResourceAddress(oldName)};
    const Handle<R7Texture> newTexture{ResourceAddress(newName)};
    if (!oldTexture.IsLoaded() || !newTexture.IsLoaded()) break;
    const int32_t entry = FindLightMapEntry(*data, oldTexture.GetObjectName());
    if (entry < 0) break;
    if (TextureInstance* instance = InstanceOfEntry(*mesh, D3DMesh::eTexture_LightMap, entry))
      instance->SetTexture(newTexture);
    if (record) overrides[oldName] = newName;
  }
  if (PropertySet* runtime = record ? agent->GetRuntimeProperties() : nullptr)
    runtime->SetKeyValue<Map<String, String>>(kLightMapOverridesKey, &overrides, true);
  return 0;
}

// ShaderOverrideLightMapTexturesInScene(scene, agent name, old prefix, new
// prefix): records in the scene's stored entry of the agent which light maps
// replace which, for as long as both light maps of an index exist, and saves
// the scene. A live mesh is not changed.
int ShaderOverrideLightMapTexturesInScene(lua_State* L) {
  Handle<Scene> scene = GetHandleFromScriptArg<Scene>(L, 1);
  const String agentName = TextArg(L, 2);
  const String oldPrefix = TextArg(L, 3);
  const String newPrefix = TextArg(L, 4);
  lua_settop(L, 0);
  Scene* loaded = scene.Get();
  if (!loaded) return 0;
  Scene::AgentInfo* entry = loaded->FindAgent(Symbol(agentName.c_str()));
  if (!entry) return 0;
  Map<String, String> overrides;
  for (int32_t i = 0;; ++i) {
    const String oldName = LightMapName(oldPrefix, i);
    const String newName = LightMapName(newPrefix, i);
    const Handle<R7Texture> oldTexture{ResourceAddress(oldName)};
    const Handle<R7Texture> newTexture{ResourceAddress(newName)};
    if (!oldTexture.IsLoaded() || !newTexture.IsLoaded()) break;
    overrides[oldName] = newName;
  }
  entry->mAgentSceneProps.SetKeyValue<Map<String, String>>(kLightMapOverridesKey, &overrides, true);
  scene.SaveObject();
  return 0;
}

// ShaderSetAlphaBuffer(agent, alpha): "Render Constant Alpha" of an agent
// that has a mesh.
int ShaderSetAlphaBuffer(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const float alpha = NumberArg(L, 2);
  lua_settop(L, 0);
  if (!FindMesh(agent)) return 0;
  if (PropertySet* props = agent->GetAgentProperties()) props->SetKeyValue<float>(kConstantAlphaKey, &alpha, true);
  return 0;
}

// ShaderGetAverageAlphaBuffer(agent): the mesh's average vertex alpha; 0.9
// without a mesh.
int ShaderGetAverageAlphaBuffer(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  RenderObject_Mesh* mesh = FindMesh(agent);
  lua_pushnumber(L, mesh ? mesh->GetAverageVertexAlpha() : kNoMeshAverageAlpha);
  return 1;
}

// ShaderAdjustAlphaBuffer(agent, position, a, b): the position in the
// agent's own space goes to the mesh, which changes nothing visible.
int ShaderAdjustAlphaBuffer(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  Vector3 position(0.0f, 0.0f, 0.0f);
  GetVector3FromScriptArg(L, 2, position);
  const float a = NumberArg(L, 3);
  const float b = NumberArg(L, 4);
  lua_settop(L, 0);
  RenderObject_Mesh* mesh = FindMesh(agent);
  if (!mesh) return 0;
  const Transform& world = agent->GetNode()->GetGlobalTransform();  // brought up to date first
  mesh->AdjustAlphaBuffer(Quaternion::RotateVector(position - world.mTrans, world.mRot.Conjugate()), a, b);
  return 0;
}

// A colour argument: a table {r, g, b, a}; anything else opaque black.
Color ColorArg(lua_State* L, int index) {
  Color color(0.0f, 0.0f, 0.0f, 1.0f);
  if (lua_type(L, index) == LUA_TTABLE) GetColorFromScriptArg(L, index, color);
  return color;
}

// ShaderSetToonOutlineColor(agent, texture, colour).
int ShaderSetToonOutlineColor(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 2);
  const Color color = ColorArg(L, 3);
  lua_settop(L, 0);
  RenderObject_Mesh* mesh = FindMesh(agent);
  D3DMesh* data = mesh ? mesh->mBaseMeshInstance.GetMesh() : nullptr;
  if (!agent || !texture.IsLoaded() || !data) return 0;
  const DCArray<D3DMesh::Texture>& diffuse = data->mTextures[0];
  for (D3DMesh::TriangleSet& set : data->mTriangleSets) {
    const int32_t index = set.mTxIndex[0];
    if (index >= 0 && index < diffuse.GetSize() && diffuse[index].mName.GetObjectName() == texture.GetObjectName())
      set.mToonOutlineColor = color;
  }
  return 0;
}

// ShaderOverrideAllToonOutlineColors(agent, colour): a table of the outline
// colours replaced, one per triangle set from 1; empty without a mesh.
int ShaderOverrideAllToonOutlineColors(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const Color color = ColorArg(L, 2);
  lua_settop(L, 0);
  lua_newtable(L);
  RenderObject_Mesh* mesh = FindMesh(agent);
  D3DMesh* data = mesh ? mesh->mBaseMeshInstance.GetMesh() : nullptr;
  if (!data) return 1;
  for (int32_t i = 0; i < data->mTriangleSets.GetSize(); ++i) {
    PushColorToScript(L, data->mTriangleSets[i].mToonOutlineColor);
    lua_rawseti(L, -2, i + 1);
    data->mTriangleSets[i].mToonOutlineColor = color;
  }
  return 1;
}

// ShaderRestoreAllToonOutlineColorsFromTable(agent, table): the k-th value of
// the table (in traversal order) becomes triangle set k's outline colour.
int ShaderRestoreAllToonOutlineColorsFromTable(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  RenderObject_Mesh* mesh = FindMesh(agent);
  D3DMesh* data = mesh ? mesh->mBaseMeshInstance.GetMesh() : nullptr;
  if (data && lua_type(L, 2) == LUA_TTABLE) {
    int32_t k = 0;
    lua_pushnil(L);
    while (k < data->mTriangleSets.GetSize() && lua_next(L, 2) != 0) {
      data->mTriangleSets[k++].mToonOutlineColor = ColorArg(L, -1);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, 0);
  return 0;
}

SCRIPT_FUNCTION(gLightsShadersTextures, "LightAddGroup", LightAddGroup);
SCRIPT_FUNCTION(gLightsShadersTextures, "LightRemoveGroup", LightRemoveGroup);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetLightGroup", ShaderSetLightGroup);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetMoveU", ShaderSetMoveU);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetMoveV", ShaderSetMoveV);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetScaleU", ShaderSetScaleU);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetScaleV", ShaderSetScaleV);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetRotate", ShaderSetRotate);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetRenderScale", ShaderSetRenderScale);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderHideTexture", ShaderHideTexture);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSwapTexture", ShaderSwapTexture);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideTexture", ShaderOverrideTexture);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideAllTextures", ShaderOverrideAllTextures);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderRestoreAllTextures", ShaderRestoreAllTextures);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderRestoreAllTexturesFromTable", ShaderRestoreAllTexturesFromTable);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideLightMapTexture", ShaderOverrideLightMapTexture);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideLightMapTextures", ShaderOverrideLightMapTextures);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideLightMapTexturesInScene", ShaderOverrideLightMapTexturesInScene);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetAlphaBuffer", ShaderSetAlphaBuffer);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderGetAverageAlphaBuffer", ShaderGetAverageAlphaBuffer);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderAdjustAlphaBuffer", ShaderAdjustAlphaBuffer);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderSetToonOutlineColor", ShaderSetToonOutlineColor);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderOverrideAllToonOutlineColors", ShaderOverrideAllToonOutlineColors);
SCRIPT_FUNCTION(gLightsShadersTextures, "ShaderRestoreAllToonOutlineColorsFromTable",
                ShaderRestoreAllToonOutlineColorsFromTable);

}  // namespace
