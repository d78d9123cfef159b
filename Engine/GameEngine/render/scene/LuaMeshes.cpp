// The mesh script functions (group "meshes", Lua globals): the vertex count,
// the alpha mode of the triangle sets and the diffuse texture of a mesh
// resource. They work on the D3DMesh itself, so a change reaches every agent
// that draws the mesh when its objects next rebuild their triangle sets.
//
// Every function reads its arguments, clears the stack and pushes exactly its
// results; none raises a Lua error.
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Meshes = true;

namespace {

using ScriptArguments::IntArg;
using ScriptFunctionGroups::gMeshes;

// MeshGetVertCount(mesh): the vertex count; 0 when the mesh is not loaded.
int MeshGetVertCount(lua_State* L) {
  const Handle<D3DMesh> mesh = GetHandleFromScriptArg<D3DMesh>(L, 1);
  lua_settop(L, 0);
  const D3DMesh* data = mesh.Get();
  lua_pushinteger(L, data ? data->GetVertexCount() : 0);
  return 1;
}

// MeshGetAlphaMode(mesh, index): the alpha mode of triangle set `index`
// (from 0); nil when the mesh is not loaded or has no such set.
int MeshGetAlphaMode(lua_State* L) {
  const Handle<D3DMesh> mesh = GetHandleFromScriptArg<D3DMesh>(L, 1);
  const int32_t index = IntArg(L, 2);
  lua_settop(L, 0);
  const D3DMesh* data = mesh.Get();
  if (!data || index < 0 || index >= data->mTriangleSets.GetSize()) {
    lua_pushnil(L);
  } else {
    lua_pushinteger(L, data->mTriangleSets[index].mAlphaMode);
  }
  return 1;
}

// MeshSetAlphaMode(mesh, mode): every triangle set takes the mode; with any
// other number of arguments than two the mode is 0.
int MeshSetAlphaMode(lua_State* L) {
  const int32_t mode = lua_gettop(L) == 2 ? IntArg(L, 2) : 0;
  const Handle<D3DMesh> mesh = GetHandleFromScriptArg<D3DMesh>(L, 1);
  lua_settop(L, 0);
  if (D3DMesh* data = mesh.Get())
    for (D3DMesh::TriangleSet& set : data->mTriangleSets) set.mAlphaMode = mode;
  return 0;
}

// MeshSetDiffuseTexture(mesh, texture): reads both and changes nothing.
int MeshSetDiffuseTexture(lua_State* L) {
  (void)GetHandleFromScriptArg<D3DMesh>(L, 1);
  (void)GetHandleFromScriptArg<R7Texture>(L, 2);
  lua_settop(L, 0);
  return 0;
}

// MeshGetDiffuseTexture(mesh): the diffuse texture the first triangle set
// names, when it is loaded; else nil.
int MeshGetDiffuseTexture(lua_State* L) {
  const Handle<D3DMesh> mesh = GetHandleFromScriptArg<D3DMesh>(L, 1);
  lua_settop(L, 0);
  const D3DMesh* data = mesh.Get();
  const int32_t index = data && data->mTriangleSets.GetSize() > 0 ? data->mTriangleSets[0].mTxIndex[0] : -1;
  const DCArray<D3DMesh::Texture>* textures = data ? &data->mTextures[0] : nullptr;
  if (!textures || index < 0 || index >= textures->GetSize() || !(*textures)[index].mName.IsLoaded()) {
    lua_pushnil(L);
    return 1;
  }
  return PushHandleToScript(L, (*textures)[index].mName);
}

SCRIPT_FUNCTION(gMeshes, "MeshGetVertCount", MeshGetVertCount);
SCRIPT_FUNCTION(gMeshes, "MeshGetAlphaMode", MeshGetAlphaMode);
SCRIPT_FUNCTION(gMeshes, "MeshSetAlphaMode", MeshSetAlphaMode);
SCRIPT_FUNCTION(gMeshes, "MeshSetDiffuseTexture", MeshSetDiffuseTexture);
SCRIPT_FUNCTION(gMeshes, "MeshGetDiffuseTexture", MeshGetDiffuseTexture);

}  // namespace
