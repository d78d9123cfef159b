/*
 * Connects the scene layer to the render layer through function pointers, so scene code reaches
 * meshes and device settings without naming render types. Registration stores one creation
 * function per agent step, then fills the shared hooks object with device functions and the local
 * adapters below. Later calls arrive through those pointers: some adapters read a device
 * preference or feature, others take an agent, find the mesh object on its node and query or reset
 * it. The adapters keep no state of their own, and an agent without a node or mesh object is an
 * ordinary case for them.
 */
#include "render/scene/RenderAgentModules.h"

#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "render/device/RenderDevice.h"
#include "render/scene/AfterEffect.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/LightProbe.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderObject_Text.h"
#include "render/scene/RenderObject_Viewport.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneRenderHooks.h"

namespace {

// The preference is read on each call, so a later change is seen without registering the hook
// again.
bool UsesLegacyLightLimits() { return RenderDevice::GetRenderPrefs().mbLegacyLightLimits; }

bool IsGammaCorrect() { return RenderDevice::GetRenderPrefs().mbGammaCorrect; }

bool IsBrushEnabled() { return RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_Brush); }

Sphere GetMeshWorldBoundingSphere(const RenderObject_Mesh& mesh) { return mesh.GetWorldBoundingSphere(); }

bool MeshReceivesShadows(const RenderObject_Mesh& mesh) { return mesh.mbReceiveShadowsNew; }

bool AgentMeshDrawsAlphaBlended(const Agent& agent) {
  Node* node = agent.GetNode();
  RenderObject_Mesh* object = node ? node->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr;
  if (!object) return false;
  // The override is tested before the mesh handle is resolved, so a forced object answers true
  // even when it has no mesh.
  if (object->mbForceAsAlpha) return true;
  const D3DMesh* mesh = object->GetMeshHandle().Get();
  if (!mesh) return false;
  // One alpha-blended triangle set is enough: a mesh with nine opaque sets and one blended set
  // counts as alpha blended.
  for (const D3DMesh::TriangleSet& set : mesh->mTriangleSets)
    if (set.mAlphaMode == D3DMesh::TriangleSet::eBlendModeAlpha) return true;
  return false;
}

// When the source has no value under `from`, the target is left untouched and the result is false.
bool CopyMeshKey(PropertySet& source, const Symbol& from, PropertySet& target, const Symbol& to) {
  Handle<D3DMesh> mesh;
  if (!source.GetKeyValue<Handle<D3DMesh>>(from, &mesh, 1)) return false;
  target.SetKeyValue<Handle<D3DMesh>>(to, &mesh, true);
  return true;
}

// Setting the mesh to nothing and back releases the mesh instance (its bone
// maps, triangle sets and device data), so it is set up afresh before the
// next draw.
void ResetAgentMesh(const Agent& agent) {
  Node* node = agent.GetNode();
  RenderObject_Mesh* object = node ? node->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr;
  if (!object) return;
  // Held by value, so the handle survives the clearing call that follows and can be set again.
  const Handle<D3DMesh> mesh = object->GetMeshHandle();
  object->SetMesh(Handle<D3DMesh>());
  object->SetMesh(mesh);
}

}  // namespace

void RegisterRenderAgentModules() {
  SetAgentModuleCreateFunction(eStep_Renderable, &RenderObject_Mesh::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Text, &RenderObject_Text::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_MoviePlayer, &MoviePlayer::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Viewport, &RenderObject_Viewport::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_AfterEffect, &AfterEffect::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LightProbe, &LightProbe::CreateForAgent);

  SceneRenderHooks& hooks = GetSceneRenderHooks();
  hooks.mpGetViewportSize = &RenderDevice::GetViewportSize;
  hooks.mpGetViewportOffset = &RenderDevice::GetViewportOffset;
  hooks.mpGetViewportAspect = &RenderDevice::GetViewportAspect;
  hooks.mpUsesLegacyLightLimits = &UsesLegacyLightLimits;
  hooks.mpIsGammaCorrect = &IsGammaCorrect;
  hooks.mpIsBrushEnabled = &IsBrushEnabled;
  hooks.mpGetMeshWorldBoundingSphere = &GetMeshWorldBoundingSphere;
  hooks.mpMeshReceivesShadows = &MeshReceivesShadows;
  hooks.mpMeshDrawsAlphaBlended = &AgentMeshDrawsAlphaBlended;
  hooks.mpCopyMeshKey = &CopyMeshKey;
  hooks.mpResetAgentMesh = &ResetAgentMesh;
}
