// RenderObject_Mesh: the renderable module (creation, attachment, the agent
// property bindings and their setters) and the module file writer.
#include <cmath>
#include <cstring>

#include "handles/FunctionBase.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7EffectManager.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderModuleKeys.h"
#include "render/scene/RenderObject_Mesh.h"
#include "resources/ResourceConcreteLocation.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// The key's Symbol among the mesh keys made once at start-up; a key outside
// that table ("Runtime: Visible") is made from its text.
Symbol MeshKey(const char* key) {
  // The table is searched by text and the matching index picks the ready-made Symbol, so
  // kMeshKeyNames and mMesh must stay in the same order. Bind and FillRenderableModuleProps both
  // come through here, which keeps a bound key and a written key the same Symbol.
  const RenderModuleKeys& keys = RenderModuleKeys::Get();
  for (int32_t i = 0; i < RenderModuleKeys::kMeshKeyCount; ++i)
    if (std::strcmp(RenderModuleKeys::kMeshKeyNames[i], key) == 0) return keys.mMesh[i];
  return Symbol(key);
}

// A is spelled out in each call and must equal the setter's parameter type exactly, reference
// included; a mismatch does not compile. The compiler cannot check A against the type stored under
// the key, so that agreement rests on the types FillRenderableModuleProps writes.
template <class A>
void Bind(PropertySet* props, const char* key, RenderObject_Mesh* object, void (RenderObject_Mesh::*setter)(A)) {
  // The callback is built on the object's own address, so it must not be called once that object
  // is gone.
  props->AddKeyCallback(MeshKey(key), new MethodTypedImpl<RenderObject_Mesh, A>(object, setter));
}

}  // namespace

// --- The module -----------------------------------------------------------------------------------

void RenderObject_Mesh::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // An agent opts in through its properties: unless the module's property set counts as a parent
  // of the agent's set, no mesh object is made.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // A node carries one mesh object under the default Symbol. A second call for the same agent
  // stops here instead of attaching another one to the same keys.
  if (agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol())) return;
  auto* mesh = new RenderObject_Mesh(agent->GetScene());
  if (!mesh) return;  // the pool had no block: the agent draws nothing
  mesh->AttachToAgent(agent);
  // If the node refuses the object it still belongs to this function and is deleted, although
  // AttachToAgent has already run on it. On success no pointer is kept here and the object stays
  // with the node.
  if (!agent->GetNode()->AddObjData(mesh, Symbol())) delete mesh;
}

// The order matters: the transforms are taken from the node first, then the setters are bound to
// the agent's keys, then the current property values are sent through them, and only then is the
// place in the scene's draw order settled. A null agent is stored and nothing else changes; an
// agent without properties keeps its transforms but gets no bindings.
void RenderObject_Mesh::AttachToAgent(Agent* agent) {
  mpAgent = agent;
  if (!agent) return;
  SetName(agent->GetNameSymbol());
  mEffectQuality = R7EffectManager::GetCurrentQuality();
  if (Node* node = agent->GetNode()) {
    mWorldTransform = node->GetGlobalTransform();
    mWorldMatrix = MatrixRotationTranslation(mWorldTransform.mRot, mWorldTransform.mTrans);
    // The inverse is built from its parts instead of a general matrix inversion: the conjugate
    // undoes a unit rotation, and the negated translation is turned by it. With no rotation and a
    // translation of (3, 0, 0) the inverse translates by (-3, 0, 0). A quaternion that is not of
    // unit length would give a wrong inverse.
    const Quaternion inverse = mWorldTransform.mRot.Conjugate();
    mInverseWorldMatrix = MatrixRotationTranslation(inverse, Quaternion::RotateVector(-mWorldTransform.mTrans, inverse));
    // Starting the previous matrix equal to the current one means the first frame shows no
    // movement from the origin to the agent's place.
    mPrevWorldMatrix = mWorldMatrix;
    node->AddListener(this);
  }
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return;
  using R = RenderObject_Mesh;
  Bind<bool>(props, "Runtime: Visible", this, &R::SetRuntimeVisible);
  Bind<const Handle<D3DMesh>&>(props, "D3D Mesh", this, &R::SetMesh);
  Bind<const DCArray<Handle<D3DMesh>>&>(props, "D3D Mesh List", this, &R::SetMeshList);
  Bind<bool>(props, "Camera Facing", this, &R::SetCameraFacing);
  Bind<const CameraFacingTypes&>(props, "Camera Facing Type", this, &R::SetCameraFacingType);
  Bind<float>(props, "Render Global Scale", this, &R::SetGlobalScale);
  Bind<const Vector3&>(props, "Render Axis Scale", this, &R::SetAxisScale);
  Bind<int32_t>(props, "Render Layer", this, &R::SetRenderLayerKey);
  Bind<bool>(props, "Render Depth Test", this, &R::SetZTest);
  Bind<bool>(props, "Render Depth Write", this, &R::SetZWrite);
  Bind<bool>(props, "Render Depth Write Alpha", this, &R::SetZWriteAlpha);
  Bind<bool>(props, "Render 3D Alpha", this, &R::SetZ3DAlpha);
  Bind<const Map<String, String>&>(props, "Render Texture Overrides", this, &R::SetTextureOverrides);
  Bind<const Map<String, String>&>(props, "Render LightMap Overrides", this, &R::SetLightMapOverrides);
  Bind<const Map<Symbol, Symbol>&>(props, "Render Lighting Groups", this, &R::SetLightGroups);
  Bind<const Symbol&>(props, "Render Shadow Cast Group", this, &R::SetShadowCastGroup);
  Bind<const Symbol&>(props, "Render Shadow Receive Group", this, &R::SetShadowReceiveGroup);
  Bind<float>(props, "Render Constant Alpha", this, &R::SetConstantAlpha);
  Bind<float>(props, "Render Constant Alpha Multiply", this, &R::SetConstantAlphaMultiply);
  Bind<bool>(props, "Render Color Write", this, &R::SetColorWrite);
  Bind<bool>(props, "Render Force As Alpha", this, &R::SetForceAsAlpha);
  Bind<const ZTestFunction&>(props, "Render Depth Test Function", this, &R::SetZFunc);
  Bind<const String&>(props, "Render Share Skeleton With Agent", this, &R::SetSharedSkeletonAgent);
  Bind<bool>(props, "Render Cull", this, &R::SetCulling);
  Bind<bool>(props, "Cast Shadow", this, &R::SetCastShadows);
  Bind<bool>(props, "Receive Shadows", this, &R::SetReceiveShadows);
  Bind<float>(props, "Receive Shadow Intensity", this, &R::SetReceiveShadowIntensity);
  Bind<bool>(props, "Motion Blur Enabled", this, &R::SetMotionBlurEnabled);
  // Below feature level 2 these two keys have no callback, so a value set on the agent does not
  // reach the members through them.
  if (GetFeatureLevel() >= 2) {
    Bind<bool>(props, "Receive Shadows Decal", this, &R::SetReceiveShadowsDecal);
    Bind<bool>(props, "Receive Shadows Doublesided", this, &R::SetReceiveShadowsDoublesided);
  }
  Bind<bool>(props, "Fog Override settings", this, &R::SetFogOverride);
  Bind<bool>(props, "Fog Mesh Enabled", this, &R::SetFogEnabled);
  Bind<const Color&>(props, "Fog Mesh Color", this, &R::SetFogColor);
  Bind<float>(props, "Fog Mesh Near Plane", this, &R::SetFogNearPlane);
  Bind<float>(props, "Fog Mesh Far Plane", this, &R::SetFogFarPlane);
  Bind<float>(props, "Render Sorted Alpha Ref", this, &R::SetSortedAlphaRef);
  Bind<bool>(props, "Render FX Color Enabled", this, &R::SetFXColorActive);
  Bind<const Color&>(props, "Render Emission Color", this, &R::SetEmissionColor);
  Bind<float>(props, "Render Color Correction", this, &R::SetColorCorrection);
  Bind<float>(props, "Render Ambient Occlusion", this, &R::SetAmbientOcclusion);
  Bind<float>(props, "Render Ambient Occlusion Lightmap", this, &R::SetAmbientOcclusionLightmap);
  Bind<float>(props, "Render Ambient Occlusion Falloff", this, &R::SetAmbientOcclusionFalloff);
  Bind<const Color&>(props, "Render Diffuse Color", this, &R::SetDiffuseColor);
  Bind<const Color&>(props, "Render Specular Color", this, &R::SetSpecularColor);
  Bind<float>(props, "Render Specular Intensity", this, &R::SetSpecularIntensity);
  Bind<float>(props, "Render Rim Bump Scale", this, &R::SetRimBumpScale);
  Bind<bool>(props, "Render Static", this, &R::SetRenderStatic);
  Bind<const EnumRenderMaskWrite&>(props, "Render Mask Write", this, &R::SetMaskWrite);
  Bind<const EnumRenderMaskTest&>(props, "Render Mask Test", this, &R::SetMaskTest);
  Bind<bool>(props, "Render Disable Light Bake", this, &R::SetDisableLightBake);
  Bind<float>(props, "Render Brush Scale", this, &R::SetBrushScale);
  Bind<float>(props, "Render Brush Near Detail Bias", this, &R::SetBrushNearDetailBias);
  Bind<float>(props, "Render Brush Far Detail Bias", this, &R::SetBrushFarDetailBias);
  Bind<bool>(props, "Render Brush Scale By Vertex", this, &R::SetBrushScaleByVertex);
  Bind<bool>(props, "Render Brush Force Enable", this, &R::SetBrushForceEnable);
  Bind<bool>(props, "Render LightEnv Enable", this, &R::SetLightEnvEnable);
  Bind<bool>(props, "Render LightEnv Reflection Enable", this, &R::SetLightEnvReflectionEnable);
  Bind<const Symbol&>(props, "Render LightEnv Node", this, &R::SetLightEnvNode);
  Bind<float>(props, "Render LightEnv Intensity", this, &R::SetLightEnvIntensity);
  Bind<float>(props, "Render LightEnv Reflection Intensity", this, &R::SetLightEnvReflectionIntensity);
  Bind<bool>(props, "Render Auto Focus Enable", this, &R::SetAutoFocusEnable);
  // This must follow the last Bind, since it is what brings the values already in the set to the
  // setters. Setters that find the object not yet prepared, such as SetTextureOverrides, ignore
  // the value here and get it again from PrepareToDraw.
  props->CallCallbacks(this);
  // Skinned objects draw first, ahead of everything entered at the end.
  if (GetSkeletonInstance() && mpScene) {
    // The object is taken out before it is entered again, so the scene lists it once, at its new
    // place.
    mpScene->RemoveRenderObject(this);
    mpScene->AddRenderObject(this, 1);
  }
}

// --- Setters --------------------------------------------------------------------------------------

void RenderObject_Mesh::StoreFloat(float& member, float value, uint32_t bits) {
  // The comparison is exact, with no tolerance: writing the same value again costs nothing and
  // leaves the dirty bits alone, while the smallest difference marks them. The bits say which
  // groups of derived state depend on the member, so a new setter has to name each group that
  // reads it.
  if (member == value) return;
  member = value;
  SetDirty(bits);
}

void RenderObject_Mesh::StoreBool(bool& member, bool value, uint32_t bits) {
  if (member == value) return;
  member = value;
  SetDirty(bits);
}

// Joins the per-axis scale and the overall scale, and is called after either has been stored
// because it reads both members. An axis scale of (1, 2, -3) with an object scale of 0.5 gives
// (0.5, 1, -1.5); the largest magnitude is 1.5, so the object counts as scaled up. Absolute values
// keep a mirrored axis from being taken for a small one.
void RenderObject_Mesh::UpdateRenderScale() {
  mRenderScale = mAxisScale * mObjectScale;
  mMaxRenderScale = std::max(std::fabs(mRenderScale.x), std::max(std::fabs(mRenderScale.y), std::fabs(mRenderScale.z)));
  // A scale of exactly 1 does not count, and a single axis above 1 is enough even when the others
  // shrink.
  mbScaledUp = mMaxRenderScale > 1.0f;
  SetDirty(eDirty_Object);
}

void RenderObject_Mesh::SetGlobalScale(float value) {
  if (mObjectScale == value) return;
  mObjectScale = value;
  UpdateRenderScale();
  // UpdateRenderScale has marked only the object group; the material and render-state groups are
  // added here, so a scale change marks all three.
  SetDirty(eDirty_Material | eDirty_RenderState);
}

void RenderObject_Mesh::SetAxisScale(const Vector3& value) {
  const Vector3 d = value - mAxisScale;
  // The squared length is tested, so 1e-8 stands for a distance of 0.0001. A step of 0.00005 on
  // one axis gives 2.5e-9 and is ignored, a step of 0.001 gives 1e-6 and is taken. Ignored steps
  // are not stored, so a slow drift is measured from the last accepted scale and gets through in
  // the end.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) return;
  mAxisScale = value;
  UpdateRenderScale();
  SetDirty(eDirty_Material | eDirty_RenderState);
}

void RenderObject_Mesh::SetZTest(bool value) { StoreBool(mbZTest, value, eDirty_RenderState); }
void RenderObject_Mesh::SetZWrite(bool value) { StoreBool(mbZWrite, value, eDirty_RenderState); }
void RenderObject_Mesh::SetColorWrite(bool value) { StoreBool(mbColorWrite, value, eDirty_RenderState); }

void RenderObject_Mesh::SetZFunc(const ZTestFunction& value) {
  // Only the test type decides whether anything changed, though the whole value is copied.
  if (mZFunc.mZTestType == value.mZTestType) return;
  mZFunc = value;
  SetDirty(eDirty_RenderState);
}

void RenderObject_Mesh::SetShadowCastGroup(const Symbol& value) {
  if (mShadowCastGroup == value) return;
  mShadowCastGroup = value;
  // The change of group is put off: the next PrepareToDraw runs SetupLightGroups, which leaves the
  // old groups and joins the new ones. Until then the object stays a member of the old group.
  // SetShadowReceiveGroup works the same way.
  mbPreparedToDraw = false;
}

void RenderObject_Mesh::SetShadowReceiveGroup(const Symbol& value) {
  if (mShadowReceiveGroup == value) return;
  mShadowReceiveGroup = value;
  mbPreparedToDraw = false;
}

void RenderObject_Mesh::SetConstantAlpha(float value) {
  // Every negative value means no constant alpha and is folded to -1, so going from -0.3 to -5
  // changes nothing and marks nothing. Zero is a real alpha: it is stored as 0 and turns the
  // constant alpha on.
  const float stored = value < 0.0f ? -1.0f : value;
  if (stored == mAlphaStreamValue) return;
  mAlphaStreamValue = stored;
  mbConstantAlpha = stored >= 0.0f;
  SetDirty(eDirty_Material | eDirty_RenderState);
}

void RenderObject_Mesh::SetConstantAlphaMultiply(float value) {
  StoreFloat(mAlphaMultiply, value, eDirty_Material | eDirty_RenderState);
}

void RenderObject_Mesh::SetReceiveShadows(bool value) {
  if (mbReceiveShadowsNew == value) return;
  mbReceiveShadowsNew = value;
  SetDirty(eDirty_Lights);
  // The scene's light sets are rebuilt the next time they are asked for.
  if (Scene* scene = GetScene()) scene->SetLightsDirty();
}

void RenderObject_Mesh::SetReceiveShadowIntensity(float value) {
  StoreFloat(mRecShadowsIntensity, value, eDirty_Material);
}
void RenderObject_Mesh::SetReceiveShadowsDecal(bool value) { StoreBool(mbRecieveShadowsDecal, value, eDirty_Lights); }
void RenderObject_Mesh::SetReceiveShadowsDoublesided(bool value) {
  StoreBool(mbRecieveShadowsDoublesided, value, eDirty_Object);
}
void RenderObject_Mesh::SetFogOverride(bool value) { StoreBool(mbFogOverride, value, eDirty_Material); }
void RenderObject_Mesh::SetFogEnabled(bool value) { StoreBool(mbFogEnabled, value, eDirty_Material); }

void RenderObject_Mesh::SetFogColor(const Color& value) {
  // All four components count here, unlike the colours that go through StoreRGB.
  if (mFogColor.r == value.r && mFogColor.g == value.g && mFogColor.b == value.b && mFogColor.a == value.a) return;
  mFogColor = value;
  SetDirty(eDirty_Material);
}

void RenderObject_Mesh::SetFogNearPlane(float value) { StoreFloat(mFogNearPlane, value, eDirty_Material); }
void RenderObject_Mesh::SetFogFarPlane(float value) { StoreFloat(mFogFarPlane, value, eDirty_Material); }
void RenderObject_Mesh::SetSortedAlphaRef(float value) {
  StoreFloat(mSortedAlphaRef, value, eDirty_Material | eDirty_RenderState);
}
void RenderObject_Mesh::SetFXColorActive(bool value) { StoreBool(mbFXColorActive, value, eDirty_Effects); }

namespace {
// Red, green and blue only: the fourth component belongs to another key.
bool StoreRGB(Color& member, const Color& value) {
  // The result tells the caller whether to mark anything dirty. A value that differs only in its
  // fourth component returns false and is dropped.
  if (member.r == value.r && member.g == value.g && member.b == value.b) return false;
  member.r = value.r;
  member.g = value.g;
  member.b = value.b;
  return true;
}
}  // namespace

void RenderObject_Mesh::SetEmissionColor(const Color& value) {
  if (StoreRGB(mConstantEmission, value)) SetDirty(eDirty_Material);
}
// The correction is kept in the fourth component of the emission colour. SetEmissionColor leaves
// that component alone, so the two keys may arrive in either order without overwriting each other.
void RenderObject_Mesh::SetColorCorrection(float value) { StoreFloat(mConstantEmission.a, value, eDirty_Material); }
void RenderObject_Mesh::SetAmbientOcclusion(float value) { StoreFloat(mAmbientOcclusion, value, eDirty_Material); }
void RenderObject_Mesh::SetAmbientOcclusionLightmap(float value) {
  StoreFloat(mAmbientOcclusionLightmap, value, eDirty_Material);
}
void RenderObject_Mesh::SetAmbientOcclusionFalloff(float value) {
  StoreFloat(mAmbientOcclusionFalloff, value, eDirty_Material);
}
void RenderObject_Mesh::SetDiffuseColor(const Color& value) {
  if (StoreRGB(mDiffuseColor, value)) SetDirty(eDirty_Material);
}
void RenderObject_Mesh::SetSpecularColor(const Color& value) {
  if (StoreRGB(mSpecularColor, value)) SetDirty(eDirty_Material);
}
void RenderObject_Mesh::SetSpecularIntensity(float value) { StoreFloat(mSpecularIntensity, value, eDirty_Material); }
void RenderObject_Mesh::SetRimBumpScale(float value) { StoreFloat(mRimBumpScale, value, eDirty_Material); }

void RenderObject_Mesh::SetMaskWrite(const EnumRenderMaskWrite& value) {
  if (mMaskWrite.mVal == value.mVal) return;
  mMaskWrite.mVal = value.mVal;
  SetDirty(eDirty_RenderState);
}

void RenderObject_Mesh::SetMaskTest(const EnumRenderMaskTest& value) {
  if (mMaskTest.mVal == value.mVal) return;
  mMaskTest.mVal = value.mVal;
  SetDirty(eDirty_RenderState);
}

void RenderObject_Mesh::SetDisableLightBake(bool value) {
  if (mbDisableLightBake == value) return;
  // Turning the bake off drops what each light-group instance had baked.
  if (value)
    for (LightGroupInstance& instance : mLightGroupInstances) instance.ClearBakedLights();
  mbDisableLightBake = value;
  // Lights are marked in both directions. When the bake is allowed again nothing is cleared above,
  // so this bit is the only sign of the change.
  SetDirty(eDirty_Lights);
}

void RenderObject_Mesh::SetBrushScale(float value) { StoreFloat(mBrushScale, value, eDirty_Object); }
void RenderObject_Mesh::SetBrushNearDetailBias(float value) { StoreFloat(mBrushNearDetailBias, value, eDirty_Object); }
void RenderObject_Mesh::SetBrushFarDetailBias(float value) { StoreFloat(mBrushFarDetailBias, value, eDirty_Object); }
void RenderObject_Mesh::SetBrushScaleByVertex(bool value) { StoreBool(mbBrushScaleByVertex, value, eDirty_Object); }
void RenderObject_Mesh::SetBrushForceEnable(bool value) { StoreBool(mbBrushForceEnable, value, eDirty_Object); }
void RenderObject_Mesh::SetLightEnvEnable(bool value) {
  StoreBool(mbLightEnvEnable, value, eDirty_Lights | eDirty_LightEnv);
}
void RenderObject_Mesh::SetLightEnvReflectionEnable(bool value) {
  StoreBool(mbLightEnvReflectionEnable, value, eDirty_Effects);
}

void RenderObject_Mesh::SetLightEnvNode(const Symbol& value) {
  if (mLightEnvNode == value) return;
  mLightEnvNode = value;
  // The pointer belonged to the node of the old name, so it is dropped along with it and cannot be
  // used under the new one.
  mpLightEnvNode = nullptr;
}

void RenderObject_Mesh::SetLightEnvIntensity(float value) { StoreFloat(mLightEnvIntensity, value, eDirty_Lights); }
void RenderObject_Mesh::SetLightEnvReflectionIntensity(float value) {
  StoreFloat(mLightEnvReflectionIntensity, value, eDirty_Lights);
}

void RenderObject_Mesh::SetAutoFocusEnable(bool value) {
  // The choice is kept by the scene and not by this object, so without a scene the value is
  // dropped.
  if (mpScene) mpScene->SetAutoFocusMesh(this, value);
}

// --- The module file ------------------------------------------------------------------------------

bool WriteRenderableModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  // The defaults are gathered in a local set that lives only for this call, and the caller gets
  // the writer's own success or failure.
  PropertySet set;
  FillRenderableModuleProps(set);
  return WritePropertySetToLocation(location, String("module_renderable.prop"), set);
}

void FillRenderableModuleProps(PropertySet& set) {
  // The type of each argument becomes the type of the stored key, so the literals below matter:
  // 1.0f makes a float key where 1 would make an integer one, and int32_t(0) gives the layer key
  // the type its setter is bound with. Changing a literal's type changes the key's type without
  // any complaint from the compiler.
  auto put = [&set](const char* key, const auto& value) {
    using T = std::remove_cvref_t<decltype(value)>;
    set.SetKeyValue<T>(MeshKey(key), &value, true);
  };
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
  put("D3D Mesh", Handle<D3DMesh>());
  put("D3D Mesh List", DCArray<Handle<D3DMesh>>());
  put("Camera Facing", false);
  put("Camera Facing Type", CameraFacingTypes());
  put("Render Global Scale", 1.0f);
  put("Render Axis Scale", Vector3(1.0f, 1.0f, 1.0f));
  put("Render Layer", int32_t(0));
  put("Render Depth Test", true);
  put("Render Depth Write", true);
  put("Render Depth Write Alpha", false);
  put("Render 3D Alpha", false);
  put("Render Vertex Shader", String());
  put("Render Pixel Shader", String());
  put("Render Texture Overrides", Map<String, String>());
  put("Render LightMap Overrides", Map<String, String>());
  put("Render Lighting Groups", Map<Symbol, Symbol>());
  put("Render Shadow Cast Group", Symbol());
  put("Render Shadow Receive Group", Symbol());
  // A negative value leaves the constant alpha off, as SetConstantAlpha reads it; 0 here would
  // turn it on at zero alpha.
  put("Render Constant Alpha", -1.0f);
  put("Render Color Write", true);
  put("Render Force As Alpha", false);
  put("Render Receive Shadows Intensity", false);
  put("Render Depth Test Function", ZTestFunction());
  put("Render Share Skeleton With Agent", String());
  put("Render Cull", true);
  put("Cast Shadow", false);
  put("Receive Shadows", true);
  put("Receive Shadow Intensity", 1.0f);
  put("High Quality Shadow", false);
  // This key and the next are written whatever the feature level, although AttachToAgent binds
  // them only from level 2 on.
  put("Receive Shadows Decal", false);
  put("Receive Shadows Doublesided", false);
  put("Fog Override settings", false);
  put("Fog Mesh Enabled", false);
  put("Fog Mesh Color", white);
  put("Fog Mesh Near Plane", 1.0f);
  put("Fog Mesh Far Plane", 20.0f);
  put("Motion Blur Enabled", true);
  put("Render Sorted Alpha Ref", 0.5f);
  put("Render FX Color Enabled", true);
  // Emission starts black. Its fourth component is not read by SetEmissionColor; the colour
  // correction key below supplies that one, also as 0.
  put("Render Emission Color", clear);
  put("Render Color Correction", 0.0f);
  put("Render Constant Alpha Multiply", 1.0f);
  put("Render Ambient Occlusion", 1.0f);
  put("Render Ambient Occlusion Falloff", 1.0f);
  put("Render Ambient Occlusion Lightmap", 0.5f);
  put("Render Diffuse Color", white);
  put("Render Specular Color", white);
  put("Render Specular Intensity", 1.0f);
  put("Render Rim Bump Scale", 1.0f);
  put("Render Static", false);
  // The mask values are named outright, so the written defaults do not depend on what the two
  // types' constructors leave in them.
  EnumRenderMaskWrite maskWrite;
  maskWrite.mVal = EnumRenderMaskWrite::eRenderMaskWrite_None;
  EnumRenderMaskTest maskTest;
  maskTest.mVal = EnumRenderMaskTest::eRenderMaskTest_None;
  put("Render Mask Write", maskWrite);
  put("Render Mask Test", maskTest);
  put("Render Disable Light Bake", false);
  put("Render Brush Scale", 1.0f);
  put("Render Brush Near Detail Bias", 0.0f);
  put("Render Brush Far Detail Bias", 0.0f);
  put("Render Brush Scale By Vertex", false);
  put("Render Brush Force Enable", false);
  put("Render LightEnv Reflection Enable", false);
  put("Render LightEnv Enable", false);
  put("Render LightEnv Intensity", 1.0f);
  put("Render LightEnv Reflection Intensity", 1.0f);
  // The node name is written even though the light environment itself starts disabled, so an agent
  // that only turns it on already has a node to look for.
  put("Render LightEnv Node", Symbol("Head"));
  put("Render Auto Focus Enable", false);
}
