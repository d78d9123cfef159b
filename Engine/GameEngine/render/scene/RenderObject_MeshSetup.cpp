// RenderObject_Mesh: mesh instances and their set-up, texture instances,
// light-group bindings, the object-space bounds and the skinned bounds.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "handles/FunctionBase.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "handles/HandleObjectInfo.h"
#include "platform/base/FrameTimer.h"
#include "render/device/MaterialParameters.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObject_Mesh.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"

namespace {

constexpr int64_t kBoundKeysReserved = 64;  // room for a mesh's keys: "Visible" and a diffuse texture's

// One override of a texture instance: an empty name hides it, a name of a
// texture that exists replaces it; either unlocks it.
void ApplyTextureOverride(RenderObject_Mesh::TextureInstance& t, const String& value) {
  // There are three outcomes: an empty value hides the texture, a value naming an existing texture
  // replaces it, and a value naming nothing that can be found leaves the instance exactly as it
  // was, lock included.
  if (value.empty()) {
    t.mbHidden = true;
    t.mbLocked = false;
    return;
  }
  Handle<R7Texture> handle(ResourceAddress(value.c_str()));
  if (RenderObject_Mesh::RefersToResource(handle)) {
    t.SetTexture(handle);
    // Once unlocked, the instance is put back to its original by ResetUnlocked before the next map
    // is applied, so an override dropped from the map does not linger.
    t.mbLocked = false;
  }
}

// Before the overrides of a map: an instance that is not locked goes back
// to the mesh's own texture and is shown; a locked one (the "Texture" key
// or the script) keeps its state.
void ResetUnlocked(RenderObject_Mesh::TextureInstance& t) {
  if (t.mbLocked) return;
  t.SetTexture(t.mhOriginalTexture);
  t.mbHidden = false;
}

}  // namespace

bool RenderObject_Mesh::RefersToResource(const HandleBase& handle) {
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  if (!info) return false;
  // An object in memory, a loaded flag or a held lock is enough, so a mesh or texture made at run
  // time passes without any lookup of a stored resource.
  if (info->mpObject || info->HasFlags(HandleObjectInfo::eFlag_Loaded) || info->GetLockCount() > 0) return true;
  // The lookup comes last and is skipped for a load that has already failed, so a known bad name
  // is not searched for again.
  return !info->HasFlags(HandleObjectInfo::eFlag_LoadFailed) && info->ResourceExists();
}

// --- Mesh instances -------------------------------------------------------------------------------

void RenderObject_Mesh::MeshInstance::Setup(RenderObject_Mesh& owner, DCArray<Symbol>& keys) {
  // A finished instance is left alone, so PrepareToDraw can call this for every mesh each time and
  // only new ones do the work. The flag is set at the very end; Release clears it.
  if (mbSetUp) return;
  mpOwner = &owner;
  mbVertexArraysDirty = true;
  mbVisible = true;
  Agent* agent = owner.mpAgent.get();
  if (agent) mhSceneProperties = agent->GetSceneProperties();
  D3DMesh* mesh = GetMesh();
  if (!mesh) return;  // tried again after the next unprepare
  mbDeformable = (mesh->mFlags.mFlags & D3DMesh::eDeformable) != 0;
  // The bounds are copied into the instance because UpdateLocalBounds reads them from there, and
  // only from instances whose set-up has finished.
  mBoundingSphere = mesh->mBoundingSphere;
  mBoundingBox = mesh->mBoundingBox;
  mhMeshProperties = mesh->mhMeshProperties;
  // The mesh's own properties become a parent of the scene's set. Release removes the same parent
  // through the same two handles, so both must stay unchanged in between.
  if (PropertySet* scene = mhSceneProperties.Get(); scene && !mhMeshProperties.IsNull())
    scene->AddParent(mhMeshProperties, false, true, false, false);
  if (PropertySet* props = agent ? agent->GetAgentProperties() : nullptr) {
    // The key is asked of the mesh, so each mesh can be shown or hidden by itself. It is added to
    // the list because binding alone does not deliver the current value: PrepareToDraw calls back
    // every key gathered here, and that call brings SetVisible the agent's setting over the
    // default of true.
    const Symbol visibleKey = mesh->MakeMeshKey("Visible");
    props->AddKeyCallback(visibleKey, new MethodTypedImpl<MeshInstance, bool>(this, &MeshInstance::SetVisible));
    keys.Add(visibleKey);
  }
  mTriangleSets.ClearElements();
  mVertexAnimationInstances.ClearElements();
  if (mesh->mTriangleSets.GetSize() > 0) mTriangleSets.Reserve(mesh->mTriangleSets.GetSize());
  if (mesh->mVertexAnimations.GetSize() > 0) mVertexAnimationInstances.Reserve(mesh->mVertexAnimations.GetSize());
  // The instances are made in the order of the mesh's triangle sets, and SetupLightGroups later
  // pairs the two lists by index.
  for (int32_t i = 0; i < mesh->mTriangleSets.GetSize(); ++i) {
    TriangleSetInstance* set = mTriangleSets.AddDefault();
    if (!set) continue;
    owner.SetupTriangleSetParameters(mesh->mTriangleSets[i], *set);
    // The effects are made present once (a handle lends its object without
    // counting it, so there is no reference to drop).
    for (const Handle<R7EffectBinary>& effect : set->mEffects) (void)effect.GetHandleObjectPointer();
  }
  for (int32_t i = 0; i < mesh->mVertexAnimations.GetSize(); ++i) mVertexAnimationInstances.AddDefault();
  // This follows the creation of the animation instances, one for each vertex animation of the
  // mesh, so the streams are made with that list in place.
  CreateAnimatedStreams(*mesh);
  mbSetUp = true;
}

// Follows the mesh's texture indices into the owner's shared instances, so it needs
// BuildTextureInstances to have run. Called after the override callbacks, it loads the texture now
// in use and not the one it replaced.
void RenderObject_Mesh::MeshInstance::TouchTextures() {
  if (!mpOwner) return;
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    const DCArray<TextureInstance>& textures = mpOwner->mTextureInstances[slot];
    for (const int32_t index : mTextureIndices[slot]) {
      // Loads the texture when it is not present; the handle lends the
      // object without a counted reference, so there is none to drop.
      if (index >= 0 && index < textures.GetSize()) (void)textures[index].mhTexture.GetHandleObjectPointer();
    }
  }
}

void RenderObject_Mesh::MeshInstance::Release() {
  DropDeviceData();
  Agent* agent = mpOwner ? mpOwner->mpAgent.get() : nullptr;
  // The callbacks hold this instance's address, so they have to go before the owner clears or
  // reuses its storage. The call comes before the handles are cleared, like the removal of the
  // scene parent below, which needs both of them.
  if (PropertySet* props = agent ? agent->GetAgentProperties() : nullptr) props->RemoveAllCallbacks(this);
  if (PropertySet* scene = mhSceneProperties.Get(); scene && !mhMeshProperties.IsNull())
    scene->RemoveParent(mhMeshProperties, 0, false);
  mhMeshProperties.Clear();
  mhSceneProperties.Clear();
  mbDeformable = false;
  // Shared blocks are given back set by set while the sets still exist; clearing the list first
  // would leave nothing to release them through.
  for (TriangleSetInstance& set : mTriangleSets) set.ReleaseSharedBlocks();
  mTriangleSets.ClearElements();
  mVertexAnimationInstances.ClearElements();
  mpAnimatedPositionSamples = nullptr;
  mpAnimatedNormalSamples = nullptr;
  mBonePaletteInstances.ClearElements();
  mBoneIndices.ClearElements();
  // BindSkeleton returns early for a skeleton it already holds. Without this, a new mesh on the
  // same skeleton would be left with the empty bone lists cleared above.
  mhSkeleton.Clear();
  for (DCArray<int32_t>& indices : mTextureIndices) indices.ClearElements();
  mhD3DMesh.Clear();
  mbSetUp = false;
}

void RenderObject_Mesh::SetMesh(const Handle<D3DMesh>& mesh) {
  if (mesh == mBaseMeshInstance.mhD3DMesh) return;
  // Release clears the mesh handle as well, so the new handle can be stored only after it.
  mBaseMeshInstance.Release();
  mBaseMeshInstance.mhD3DMesh = mesh;
  // The new mesh is not set up yet and so adds nothing to the bounds here; PrepareToDraw computes
  // them again once it is. The call also marks everything dirty.
  UpdateLocalBounds();
  mbPreparedToDraw = false;
}

void RenderObject_Mesh::SetMeshList(const DCArray<Handle<D3DMesh>>& meshes) {
  // Only handles that refer to a resource are counted, because only those became instances the
  // last time.
  int32_t count = 0;
  for (const Handle<D3DMesh>& handle : meshes)
    if (RefersToResource(handle)) ++count;
  // When the counts agree and each current instance is found among the new handles, nothing is
  // rebuilt. Order does not matter: a list of A and B followed by B and A keeps the instances as
  // they are. With no usable handle and no instance the loop does not run and the call also ends
  // here.
  if (count == mMeshInstanceList.GetSize()) {
    bool same = true;
    for (const MeshInstance& instance : mMeshInstanceList) {
      same = std::any_of(meshes.begin(), meshes.end(),
                         [&](const Handle<D3DMesh>& h) { return h == instance.mhD3DMesh; });
      if (!same) break;
    }
    if (same) return;
  }
  // Each instance is released before the list is cleared, since property callbacks still point
  // into the list's storage.
  for (MeshInstance& instance : mMeshInstanceList) instance.Release();
  mMeshInstanceList.ClearElements();
  for (const Handle<D3DMesh>& handle : meshes) {
    if (!RefersToResource(handle)) continue;
    // Only the handle is stored now. Everything read from the mesh itself waits for Setup in the
    // next preparation.
    if (MeshInstance* instance = mMeshInstanceList.AddDefault()) instance->mhD3DMesh = handle;
  }
  UpdateLocalBounds();
  mbPreparedToDraw = false;
}

void RenderObject_Mesh::PrepareToDraw() {
  if (mbPreparedToDraw) return;
  // Set before the work and not after it: SetTextureOverrides and SetLightMapOverrides return at
  // once on an unprepared object, and the callbacks run below would otherwise have no effect.
  mbPreparedToDraw = true;
  // The object buffer is made once and kept through later preparations. It is bound to the
  // parameters only when both its allocation and their initialisation succeed.
  if (!mpObjectBuffer) {
    EffectParameterMask mask;
    mask.Set(BufferObject);
    int32_t offsets[kEffectBufferParameterCount] = {};
    mpObjectBuffer = new R7EffectParameterBuffer();
    if (mpObjectBuffer->AllocateForMask(mask, offsets, -1) > 0 && mObjectParameters.Init(mask))
      mObjectParameters.BindBuffer(mpObjectBuffer, offsets);
  }
  // The keys bound below, gathered in one block (an object binds about 35)
  // and called back once each, in key order.
  DCArray<Symbol> keys;
  keys.Reserve(kBoundKeysReserved);
  mBaseMeshInstance.Setup(*this, keys);
  for (MeshInstance& instance : mMeshInstanceList) instance.Setup(*this, keys);
  // The list stays empty when no mesh was newly set up, for instance after a change of shadow
  // group alone. The texture instances and their overrides are then kept, and only the light
  // groups are made again.
  if (keys.GetSize() > 0) {
    BuildTextureInstances(keys);
    UpdateLocalBounds();
    if (PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr) {
      // Made from its text here, as the key is named everywhere else: the same
      // Symbol as a stored one, so the callbacks are the same.
      props->CallKeyCallbacks(Symbol("Render Texture Overrides"), nullptr);
      // Two meshes can add the same key. Since std::unique drops only neighbouring repeats, the
      // keys are sorted first: C, A, C becomes A, C, C and then A, C, and each callback runs once.
      std::sort(keys.begin(), keys.end());
      const Symbol* last = std::unique(keys.begin(), keys.end());
      for (const Symbol* key = keys.begin(); key != last; ++key) props->CallKeyCallbacks(*key, nullptr);
    }
    // This has to wait for the callbacks above: they settle whether an instance is visible and
    // which textures it uses. A hidden instance or one without a mesh loads no textures and gets
    // no effects.
    auto choose = [this](MeshInstance& instance) {
      if (!instance.mbVisible || !instance.GetMesh()) return;
      instance.TouchTextures();
      ChooseMeshInstanceEffects(instance);
    };
    choose(mBaseMeshInstance);
    for (MeshInstance& instance : mMeshInstanceList) choose(instance);
  }
  // Runs on every preparation, new meshes or not, and after the texture instances exist, because
  // the light groups are collected from the diffuse textures.
  SetupLightGroups();
}

// --- Triangle sets ---------------------------------------------------------------------------------

void RenderObject_Mesh::SetupTriangleSetParameters(const D3DMesh::TriangleSet& set, TriangleSetInstance& instance) {
  const SpecularFactors factors = FitSpecularPower(set.mSpecularPower);
  instance.mSpecularFactors[0] = factors.mFactorA;
  instance.mSpecularFactors[1] = factors.mFactorB;
  instance.mSpecularFactors[2] = factors.mToonThreshold;
  // Bits 3, 4 and 5 are in the mask of every triangle set; an outlined one adds bit 8, the
  // difference between 0x38 and 0x138.
  uint64_t mask = (set.mFlags.mFlags & D3DMesh::TriangleSet::eFlagHasToonOutline) ? 0x138 : 0x38;
  uint32_t slots = 0;
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    // Two numberings are kept apart here. The parameter mask is indexed by sampler id and
    // mTextureSlots by texture slot, so a texture in slot 1 whose sampler id is 12 sets bit 12 in
    // one and bit 1 in the other. A slot with no texture or no sampler sets neither.
    const int32_t sampler = TextureSlotToSamplerId(slot);
    if (set.mTxIndex[slot] < 0 || sampler < 0) continue;
    mask |= uint64_t(1) << sampler;
    slots |= 1u << slot;
  }
  instance.mTextureSlots = slots;
  // The cartoon lighting map is asked for by a flag and not by a texture index, so it enters the
  // parameter mask but not mTextureSlots.
  if (set.mFlags.mFlags & D3DMesh::TriangleSet::eFlagToonRendering) mask |= uint64_t(1) << Sampler_sCartoonLightingMap;
  instance.mParameterMask = mask;
  EffectParameterMask parameters;
  for (int32_t id = 0; id < 64; ++id)
    if (mask & (uint64_t(1) << id)) parameters.Set(id);
  // The reset comes before the new layout, so nothing bound under an earlier mask is carried over.
  instance.mParameters.Reset();
  instance.mParameters.Init(parameters);
  // The low eight dirty bits are all raised, so the first use treats every group they cover as
  // changed.
  instance.mDirty = 0xFF;
}

void RenderObject_Mesh::SetupTriangleSetDraw(RenderInst& inst, LinearHeap* heap, MeshInstance& instance,
                                             const D3DMesh& mesh, const D3DMesh::TriangleSet& set) {
  const bool blendVariant = !((mesh.mFlags.mFlags & D3DMesh::eHasZeroVertexAlpha) && mbConstantAlpha);
  // The base choice is array 0, or 1 when the mesh has zero vertex alpha and a constant alpha is
  // in force. Vertex animation moves that pair to 2 and 3, and vertex lighting uses 4. An animated
  // set under constant alpha on such a mesh therefore asks for array 3.
  int32_t array = blendVariant ? 0 : 1;
  if ((set.mFlags.mFlags & D3DMesh::TriangleSet::eFlagVertexAnimation) &&
      (instance.mbPositionsAnimated || instance.mbNormalsAnimated) && instance.mVertexArrays[2]) {
    array = blendVariant ? 2 : 3;
  } else if (mbVertexLighting && instance.mVertexArrays[4]) {
    array = 4;
  }
  // An array that was not made falls back to array 0, so a missing variant still draws with the
  // plain one.
  inst.mpVertexArray = instance.mVertexArrays[array] ? instance.mVertexArrays[array] : instance.mVertexArrays[0];
  inst.SetDrawCounts(static_cast<uint32_t>(set.mMinVertIndex), static_cast<uint32_t>(set.mMaxVertIndex));
  if (set.mNumPrimitives > 0)
    inst.AddDrawRange(heap, 4, static_cast<uint32_t>(set.mStartIndex), static_cast<uint32_t>(set.mNumPrimitives), 0);
  const DCArray<unsigned short>& strips = set.mTriStrips;
  // The entries are boundaries: each strip runs from one entry to the next, and the last entry
  // only closes the final strip. A strip of n indices holds n - 2 triangles, so 0, 5, 8 gives
  // strips of 3 and 1. Fewer than two entries give no strip at all.
  for (int32_t i = 0; i + 1 < strips.GetSize(); ++i) {
    // The values are widened before subtracting so that a strip shorter than three indices comes
    // out as zero or less and is skipped.
    const int32_t count = int32_t(strips[i + 1]) - int32_t(strips[i]) - 2;
    if (count > 0) inst.AddDrawRange(heap, 5, strips[i], static_cast<uint32_t>(count), 0);
  }
}

int32_t RenderObject_Mesh::UpdateTriangleSetDirtyBits() {
  auto update = [this](MeshInstance& instance) {
    for (TriangleSetInstance& set : instance.mTriangleSets) {
      // Bits are only added here, so changes pile up until whoever consumes them clears them. The
      // object's own flags reach every set; the light flags below reach only sets tied to a
      // light-group instance.
      set.mDirty |= GetDirtyFlags();
      if (set.mLightGroupInstanceIndex < 0 || set.mLightGroupInstanceIndex >= mLightGroupInstances.GetSize()) continue;
      const LightGroupInstance& lights = mLightGroupInstances[set.mLightGroupInstanceIndex];
      set.mDirty |= lights.mDirty | (lights.mbChanged ? uint32_t(eDirty_Lights) : 0u);
    }
  };
  update(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) update(instance);
  // The result is the number of mesh instances visited, the base one included, and not the number
  // that changed.
  return mMeshInstanceList.GetSize() + 1;
}

// --- Texture instances ------------------------------------------------------------------------------

void RenderObject_Mesh::TextureInstance::Init(RenderObject_Mesh* owner, const D3DMesh::Texture& texture) {
  mpOwner = owner;
  // The original is kept beside the current texture so that ResetUnlocked can undo an override.
  mhOriginalTexture = texture.mName;
  mhTexture = texture.mName;
  // The name is taken from the mesh's own texture. SetTextureOverrides and the light-group map
  // look instances up by it, even after the texture has been replaced.
  mTextureName = texture.mName.GetObjectName();
  mNameSymbol = texture.mNameSymbol;
  mLightGroupInstanceIndex = -1;
  mBoundingBox = texture.mBoundingBox;
  mBoundingSphere = texture.mBoundingSphere;
  mMaxObjAreaPerUVArea = texture.mMaxObjAreaPerUVArea;
  // Bits 2 and 3 change places on the way in: a flag word of 8 has only bit 3 set and raises
  // mTextureFlags[2]. MergeTexture must use the same order, or one instance would mix two
  // meanings.
  static constexpr int32_t kBits[6] = {0, 1, 3, 2, 4, 5};
  for (int32_t i = 0; i < 6; ++i) mTextureFlags[i] = (texture.mFlags.mFlags >> kBits[i]) & 1u;
}

// Widens an instance to cover a further use of the same texture. Boxes, spheres and the area ratio
// only grow, and a flag raised by one use stays raised, so the instance suits the most demanding
// of them.
void RenderObject_Mesh::TextureInstance::MergeTexture(const D3DMesh::Texture& texture) {
  for (int32_t axis = 0; axis < 3; ++axis) {
    (&mBoundingBox.mMin.x)[axis] = std::min((&mBoundingBox.mMin.x)[axis], (&texture.mBoundingBox.mMin.x)[axis]);
    (&mBoundingBox.mMax.x)[axis] = std::max((&mBoundingBox.mMax.x)[axis], (&texture.mBoundingBox.mMax.x)[axis]);
  }
  mBoundingSphere.Merge(texture.mBoundingSphere);
  mMaxObjAreaPerUVArea = std::max(mMaxObjAreaPerUVArea, texture.mMaxObjAreaPerUVArea);
  static constexpr int32_t kBits[6] = {0, 1, 3, 2, 4, 5};
  for (int32_t i = 0; i < 6; ++i) mTextureFlags[i] = mTextureFlags[i] || ((texture.mFlags.mFlags >> kBits[i]) & 1u);
}

int32_t RenderObject_Mesh::AddTextureInstance(int32_t slot, const D3DMesh::Texture& texture) {
  DCArray<TextureInstance>& list = mTextureInstances[slot];
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    // Sharing is by texture handle within one slot: two meshes with the same diffuse texture get
    // one instance, and an override or a light-group choice then applies to both.
    if (list[i].mhTexture == texture.mName) {
      list[i].MergeTexture(texture);
      return i;
    }
  }
  const int32_t index = list.GetSize();
  if (TextureInstance* t = list.AddDefault()) t->Init(this, texture);
  return index;
}

void RenderObject_Mesh::BuildTextureInstances(DCArray<Symbol>& keys) {
  // The old instances are detached and dropped first, since their property callbacks point into
  // the lists that are about to be refilled.
  ClearTextureInstances();
  // Each slot's list takes its room at once: at most one instance per
  // texture of every mesh.
  int32_t counts[kTextureSlotCount] = {};
  auto count = [&](MeshInstance& instance) {
    // Shared textures are counted once for each mesh, so the room is an upper bound: meshes of 3
    // and 2 textures with one in common reserve 5 places and fill 4.
    if (D3DMesh* mesh = instance.GetMesh())
      for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) counts[slot] += mesh->mTextures[slot].GetSize();
  };
  count(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) count(instance);
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot)
    if (counts[slot] > 0) mTextureInstances[slot].Reserve(counts[slot]);
  auto build = [&](MeshInstance& instance) {
    D3DMesh* mesh = instance.GetMesh();
    if (!mesh) return;
    for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
      DCArray<int32_t>& indices = instance.mTextureIndices[slot];
      indices.ClearElements();
      if (mesh->mTextures[slot].GetSize() > 0) indices.Reserve(mesh->mTextures[slot].GetSize());
      for (const D3DMesh::Texture& texture : mesh->mTextures[slot]) {
        const int32_t index = AddTextureInstance(slot, texture);
        // The position in this list is the texture's number in the mesh and the value is its
        // shared instance. A triangle set's texture index is resolved through it, so one entry is
        // added for each mesh texture even when the instance already existed.
        indices.Add(index);
      }
    }
  };
  build(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) build(instance);
  // Bound only now: the callbacks hold the instances' addresses, which stay
  // put until the next ClearTextureInstances.
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot)
    for (TextureInstance& t : mTextureInstances[slot]) t.BindProperties(slot, props, keys);
  SetDirty(eDirty_Texture);
}

void RenderObject_Mesh::ClearTextureInstances() {
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  for (DCArray<TextureInstance>& slot : mTextureInstances) {
    // Detaching comes before the clear, while the instances and their addresses are still valid.
    for (TextureInstance& t : slot) t.Detach(props);
    slot.ClearElements();
  }
}

void RenderObject_Mesh::SetTextureOverrides(const Map<String, String>& overrides) {
  if (!mbPreparedToDraw) return;  // the preparation calls again
  // Unlocked instances go back to their originals first, so the result depends on the new map
  // alone and not on the one applied before it.
  for (TextureInstance& t : mTextureInstances[0]) ResetUnlocked(t);
  for (const auto& [key, value] : overrides) {
    const Symbol name(key.c_str());
    for (TextureInstance& t : mTextureInstances[0]) {
      // The comparison uses the original name, so an entry keeps finding its texture after a
      // replacement. The first match ends the search, and an entry that matches nothing is passed
      // over.
      if (t.mTextureName != name) continue;
      ApplyTextureOverride(t, value);
      break;
    }
  }
  SetDirty(eDirty_Texture | eDirty_Lights | eDirty_RenderState);
}

void RenderObject_Mesh::SetLightMapOverrides(const Map<String, String>& overrides) {
  if (!mbPreparedToDraw) return;
  for (TextureInstance& t : mTextureInstances[1]) ResetUnlocked(t);
  for (const auto& [key, value] : overrides) {
    const Symbol name(key.c_str());
    for (TextureInstance& t : mTextureInstances[1]) {
      // The name is that of the texture in use. After the reset above this is the original for
      // each unlocked instance that no earlier entry of this map has replaced.
      if (t.mhTexture.GetObjectName() != name) continue;
      ApplyTextureOverride(t, value);
      break;
    }
  }
  SetDirty(eDirty_Texture | eDirty_Lights | eDirty_RenderState);
}

// --- Light groups --------------------------------------------------------------------------------------

void RenderObject_Mesh::SetLightGroups(const Map<Symbol, Symbol>& groups) {
  // The size test must come first: this form of std::equal walks the second range as far as the
  // first and would run past the end of a shorter map.
  if (groups.size() == mLightGroups.size() && std::equal(groups.begin(), groups.end(), mLightGroups.begin()))
    return;
  mLightGroups = groups;
  mbPreparedToDraw = false;
}

void RenderObject_Mesh::ClearLightGroupInstances() {
  // The object leaves each group while the pointer to it is still held; once the pointers are
  // cleared there would be no way to take it off the groups' lists.
  if (LightGroup* group = mpShadowReceiveLightGroup.Get()) group->RemoveMesh(eLightGroupMeshSet_ShadowReceive, this);
  if (LightGroup* group = mpShadowCastLightGroup.Get()) group->RemoveMesh(eLightGroupMeshSet_ShadowCast, this);
  mpShadowReceiveLightGroup = nullptr;
  mpShadowCastLightGroup = nullptr;
  for (LightGroupInstance& instance : mLightGroupInstances) {
    if (LightGroup* group = instance.GetGroup()) group->RemoveMesh(eLightGroupMeshSet_Lit, this);
    instance.LeaveGroup();
  }
  mLightGroupInstances.ClearElements();
  mLightGroupInstanceNames.ClearElements();
}

void RenderObject_Mesh::SetupLightGroups() {
  ClearLightGroupInstances();
  Scene* scene = mpScene.get();
  // A default Symbol means no shadow group was chosen. A chosen group the scene does not return
  // leaves the pointer null, as ClearLightGroupInstances left it.
  if (scene && mShadowReceiveGroup != Symbol()) {
    if (LightGroup* group = scene->GetLightGroup(mShadowReceiveGroup, false)) {
      mpShadowReceiveLightGroup = group;
      group->AddMesh(eLightGroupMeshSet_ShadowReceive, this);
    }
  }
  if (scene && mShadowCastGroup != Symbol()) {
    if (LightGroup* group = scene->GetLightGroup(mShadowCastGroup, false)) {
      mpShadowCastLightGroup = group;
      group->AddMesh(eLightGroupMeshSet_ShadowCast, this);
    }
  }
  // Each distinct group name comes from the map or is the default, so the map's size plus one is
  // enough: three entries can lead to at most four instances. The room is taken before the loop
  // below adds entries to the map.
  mLightGroupInstances.Reserve(static_cast<int64_t>(mLightGroups.size()) + 1);
  mLightGroupInstanceNames.Reserve(static_cast<int64_t>(mLightGroups.size()) + 1);
  const Symbol defaultGroup = ChooseDefaultLightGroup(mLightGroups);
  for (TextureInstance& t : mTextureInstances[0]) {
    auto found = mLightGroups.find(t.mTextureName);
    // A texture the map does not mention is entered under the default group, so it finds the same
    // group again at the next preparation.
    if (found == mLightGroups.end()) found = mLightGroups.insert({t.mTextureName, defaultGroup}).first;
    t.mLightGroupName = found->second;
    int32_t index = -1;
    for (int32_t i = 0; i < mLightGroupInstanceNames.GetSize(); ++i)
      if (mLightGroupInstanceNames[i] == t.mLightGroupName) index = i;
    // Textures of one group share one instance; only the first of them creates it and joins the
    // scene's group. The index is read before the element is added, which makes it the new
    // element's place.
    if (index < 0) {
      index = mLightGroupInstances.GetSize();
      LightGroupInstance* instance = mLightGroupInstances.AddDefault();
      if (!instance) continue;
      mLightGroupInstanceNames.Add(t.mLightGroupName);
      instance->mName = t.mLightGroupName;
      // If the scene gives no group, the instance still keeps its name, and UpdateWorldTransform
      // asks for the group again when the object moves or turns.
      if (LightGroup* group = scene ? scene->GetLightGroup(t.mLightGroupName, true) : nullptr) {
        instance->SetGroup(group);
        group->AddMesh(eLightGroupMeshSet_Lit, this);
      }
    }
    t.mLightGroupInstanceIndex = index;
    // The lights are chosen for the texture's extent and by its flags: an
    // instance left at radius 0 would miss a light that reaches the mesh but
    // not its agent's origin.
    MergeTextureIntoLightGroupInstance(mLightGroupInstances[index], t);
  }
  auto bind = [this](MeshInstance& instance) {
    D3DMesh* mesh = instance.GetMesh();
    if (!mesh) return;
    for (int32_t i = 0; i < mesh->mTriangleSets.GetSize() && i < instance.mTriangleSets.GetSize(); ++i) {
      // A triangle set reaches its lights in steps: its diffuse index picks an entry of
      // mTextureIndices, which picks a texture instance, which holds the light-group index. With
      // indices 4 and 2, a diffuse index of 1 leads to texture instance 2. A negative or
      // out-of-range step leaves the set at -1 with no light buffer.
      const int32_t diffuse = mesh->mTriangleSets[i].mTxIndex[0];
      TriangleSetInstance& set = instance.mTriangleSets[i];
      set.mLightGroupInstanceIndex = -1;
      set.mParameters.SetBuffer(BufferLights, nullptr, 0);  // the old instances' buffers are gone
      if (diffuse < 0 || diffuse >= instance.mTextureIndices[0].GetSize()) continue;
      const int32_t texture = instance.mTextureIndices[0][diffuse];
      if (texture >= 0 && texture < mTextureInstances[0].GetSize())
        set.mLightGroupInstanceIndex = mTextureInstances[0][texture].mLightGroupInstanceIndex;
      const int32_t lights = set.mLightGroupInstanceIndex;
      if (lights < 0 || lights >= mLightGroupInstances.GetSize()) continue;
      // The set reads its lights from one of its light-group instance's two
      // buffers (without or with a light map). Every light-group instance
      // is made by now: none moves again until the next set-up.
      const bool lightMapped = mesh->mTriangleSets[i].mTxIndex[1] >= 0;
      R7EffectParameterBuffer* buffer = mLightGroupInstances[lights].GetLightBuffer(
          lightMapped ? LightGroupInstance::eBlock_LightMap : LightGroupInstance::eBlock_Normal, true);
      if (buffer) set.mParameters.SetBuffer(BufferLights, buffer, 0);
    }
  };
  bind(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) bind(instance);
  ClearDirty(eDirty_LightGroups);
}

Symbol RenderObject_Mesh::ChooseDefaultLightGroup(const Map<Symbol, Symbol>& groups) {
  // Each texture's entry is one vote for its group. Entries a to X, b to Y and c to X give X with
  // two votes; an empty map gives the name "default".
  Map<Symbol, int32_t> counts;
  for (const auto& entry : groups) ++counts[entry.second];
  Symbol best("default");
  int32_t bestCount = 0;
  // Map order is name order: the first name wins a tie.
  for (const auto& [name, count] : counts) {
    if (count > bestCount) {
      best = name;
      bestCount = count;
    }
  }
  return best;
}

void RenderObject_Mesh::UpdateLightGroupBounds() {
  for (LightGroupInstance& instance : mLightGroupInstances) {
    instance.mLocalCenter = Vector3();
    instance.mRadius = 0.0f;
    // The reversed limits make the first merged box replace them outright. Everything the merge
    // only widens, the flags included, has to be reset here, or a group could never shrink when
    // its textures change.
    instance.mBoundsMin = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    instance.mBoundsMax = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    std::fill(std::begin(instance.mFlags), std::end(instance.mFlags), false);
    instance.mbNeedsUpdate = true;
  }
  for (const TextureInstance& t : mTextureInstances[0]) {
    if (t.mLightGroupInstanceIndex >= 0 && t.mLightGroupInstanceIndex < mLightGroupInstances.GetSize())
      MergeTextureIntoLightGroupInstance(mLightGroupInstances[t.mLightGroupInstanceIndex], t);
  }
  ClearDirty(eDirty_LightGroups);
}

void RenderObject_Mesh::MergeTextureIntoLightGroupInstance(LightGroupInstance& group, const TextureInstance& texture) {
  // The box starts empty rather than at the origin, so an object away from
  // the origin is not stretched back to it; a zero sphere is ignored by the
  // merge for the same reason.
  for (int32_t axis = 0; axis < 3; ++axis) {
    (&group.mBoundsMin.x)[axis] = std::min((&group.mBoundsMin.x)[axis], (&texture.mBoundingBox.mMin.x)[axis]);
    (&group.mBoundsMax.x)[axis] = std::max((&group.mBoundsMax.x)[axis], (&texture.mBoundingBox.mMax.x)[axis]);
  }
  // The group keeps its centre and radius as separate fields, so a sphere is made from them for
  // the merge and both results are written back.
  Sphere sphere(group.mLocalCenter, group.mRadius);
  sphere.Merge(texture.mBoundingSphere);
  group.mLocalCenter = sphere.mCenter;
  group.mRadius = sphere.mRadius;
  // Flag bytes 0 to 4 follow the texture's flags 0 to 4; byte 5 is alpha.
  for (int32_t i = 0; i < LightGroupInstance::eFlag_HasAlpha; ++i)
    if (texture.mTextureFlags[i]) group.mFlags[i] = true;
  // Modes 1 to 4 and from 8 up count as blended; 0 and 5 to 7 do not. The texture's own flag 5
  // raises the alpha flag whatever the mode.
  const int32_t mode = texture.mAlphaMode;
  const bool blended = (mode >= 1 && mode <= 4) || mode >= 8;
  if (blended || texture.mTextureFlags[5]) group.mFlags[LightGroupInstance::eFlag_HasAlpha] = true;
}

// --- Bounds -------------------------------------------------------------------------------------------

void RenderObject_Mesh::UpdateLocalBounds() {
  BoundingBox box(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
  Sphere sphere;
  bool first = true;
  bool deformable = false;
  auto add = [&](const MeshInstance& instance) {
    // An instance that is not set up still has no bounds copied from its mesh, so it is left out.
    if (!instance.mbSetUp) return;
    for (int32_t axis = 0; axis < 3; ++axis) {
      (&box.mMin.x)[axis] = std::min((&box.mMin.x)[axis], (&instance.mBoundingBox.mMin.x)[axis]);
      (&box.mMax.x)[axis] = std::max((&box.mMax.x)[axis], (&instance.mBoundingBox.mMax.x)[axis]);
    }
    // The first sphere is copied and not merged, so the default sphere has no part in the result.
    if (first) {
      sphere = instance.mBoundingSphere;
      first = false;
    } else {
      sphere.Merge(instance.mBoundingSphere);
    }
    deformable = deformable || instance.mbDeformable;
  };
  add(mBaseMeshInstance);
  for (const MeshInstance& instance : mMeshInstanceList) add(instance);
  mLocalBoundingBox = box;
  mLocalBoundingSphere = sphere;
  // The animated box starts as the unposed one, and the zero stamp makes the next
  // UpdateSkinnedBounds walk the bones instead of taking the box for current.
  mAnimatedBoundingBox = box;
  mBoundsPoseStamp = 0;
  mbHasDeformableMesh = deformable;
  SetDirty(kAllDirty);
}

void RenderObject_Mesh::UpdateWorldTransform(const Transform& transform) {
  const bool moved = !(transform.mTrans == mWorldTransform.mTrans);
  const bool turned = !(transform.mRot == mWorldTransform.mRot);
  // Lights of a group with local lights depend on where the object is;
  // any light's direction depends on how it is turned.
  if (moved || turned) {
    for (int32_t i = 0; i < mLightGroupInstances.GetSize(); ++i) {
      LightGroupInstance& instance = mLightGroupInstances[i];
      // A group that was missing at set-up is looked for again here, before the test for local
      // lights needs it.
      if (!instance.GetGroup() && mpScene)
        instance.SetGroup(mpScene->GetLightGroup(instance.mName, false));
      LightGroup* group = instance.GetGroup();
      // A pure move disturbs only groups with local lights, while a turn affects all of them. An
      // object that slides under a group without local lights therefore keeps its lighting.
      if (turned || (group && group->HasLocalLights())) instance.OnLightChanged(nullptr);
    }
  }
  // Both frames after a node change take the matrices, so the previous
  // matrix (velocity) catches up on the second.
  mPrevWorldMatrix = mWorldMatrix;
  mWorldMatrix = MatrixRotationTranslation(transform.mRot, transform.mTrans);
  const Quaternion inverse = transform.mRot.Conjugate();
  mInverseWorldMatrix = MatrixRotationTranslation(inverse, Quaternion::RotateVector(-transform.mTrans, inverse));
  mWorldTransform = transform;
  SetDirty(eDirty_Object);
  // The count goes down once for each update and stops at zero.
  if (mTransformState > 0) --mTransformState;
}

void RenderObject_Mesh::MeshInstance::BindSkeleton(const Handle<Skeleton>& skeleton) {
  // The bone search by name runs only when the skeleton changes, so this can be called on every
  // pose.
  if (skeleton == mhSkeleton) return;
  mhSkeleton = skeleton;
  Skeleton* s = mhSkeleton.Get();
  D3DMesh* mesh = GetMesh();
  if (!s || !mesh) return;
  mBonePaletteInstances.ClearElements();
  for (const DCArray<D3DMesh::PaletteEntry>& palette : mesh->mBonePalettes) {
    BonePaletteInstance* instance = mBonePaletteInstances.AddDefault();
    if (!instance) return;
    // A name is entered even when the skeleton lacks the bone, so positions keep matching the
    // mesh's palette; GetBoneBounds skips indices outside the joint range.
    for (const D3DMesh::PaletteEntry& entry : palette) instance->mBoneIndices.Add(s->FindEntryIndex(entry.mBoneName));
  }
  mBoneIndices.ClearElements();
  for (const D3DMesh::BoneEntry& bone : mesh->mBoneData) mBoneIndices.Add(s->FindEntryIndex(bone.mBoneName));
}

// --- Skinned bounds ----------------------------------------------------------------------------------

int32_t RenderObject_Mesh::MeshInstance::GetBoneBounds(SkeletonInstance& skeleton, BoundingBox& box) {
  // Widens the caller's box without resetting it, so several meshes can be gathered into one.
  // Without a mesh or bone matrices the box is left alone and 0 is returned.
  D3DMesh* mesh = GetMesh();
  const Matrix4* bones = skeleton.GetBoneMatrices();
  if (!mesh || !bones) return 0;
  const int32_t joints = skeleton.GetJointCount();
  int32_t used = 0;
  for (int32_t p = 0; p < mesh->mBonePalettes.GetSize() && p < mBonePaletteInstances.GetSize(); ++p) {
    const DCArray<D3DMesh::PaletteEntry>& palette = mesh->mBonePalettes[p];
    const DCArray<int32_t>& indices = mBonePaletteInstances[p].mBoneIndices;
    for (int32_t k = 0; k < palette.GetSize() && k < indices.GetSize(); ++k) {
      const D3DMesh::PaletteEntry& entry = palette[k];
      const int32_t joint = indices[k];
      // A bone the skeleton lacks has no matrix to move its sphere by.
      if (entry.mNumVerts <= 0 || joint < 0 || joint >= joints) continue;
      // Only the centre is moved by the bone and the radius is used as stored: a centre at x = 2
      // with radius 0.5 covers 1.5 to 2.5. A matrix that enlarges would not enlarge the sphere.
      const Vector3 centre = TransformPoint(bones[joint], entry.mBoundingSphere.mCenter);
      const float r = entry.mBoundingSphere.mRadius;
      for (int32_t axis = 0; axis < 3; ++axis) {
        (&box.mMin.x)[axis] = std::min((&box.mMin.x)[axis], (&centre.x)[axis] - r);
        (&box.mMax.x)[axis] = std::max((&box.mMax.x)[axis], (&centre.x)[axis] + r);
      }
      // A bone listed in two palettes is counted twice. The caller only asks whether the total is
      // above zero.
      ++used;
    }
  }
  return used;
}

void RenderObject_Mesh::UpdateSkinnedBounds(SkeletonInstance* skeleton, bool force) {
  const int32_t frame = FrameTimer::Get().GetFrameNumber();
  // One update a frame is enough unless it is forced. Without a skeleton the previous box and root
  // matrix stay as they are.
  if (!skeleton || (frame == mBoundsFrame && !force)) return;
  // Posing comes before the stamp is read, because it brings the skeleton up to date and may
  // itself reset the stored stamp.
  PoseSkeleton(*skeleton);
  // Bones that have not moved since the box was made from them give the
  // same box again: the frame's walk over them is skipped. A forced update
  // always walks.
  const uint64_t pose = skeleton->GetPoseStamp();
  if (force || pose == 0 || pose != mBoundsPoseStamp) {
    BoundingBox box(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    int32_t used = mBaseMeshInstance.GetBoneBounds(*skeleton, box);
    for (MeshInstance& instance : mMeshInstanceList) used += instance.GetBoneBounds(*skeleton, box);
    // If no bone contributed, the local box still holds its reversed limits, so the earlier bounds
    // are kept.
    if (used > 0) mAnimatedBoundingBox = box;
    mBoundsPoseStamp = pose;
  }
  // The root is read even when the walk was skipped. If none is found the old matrix stays in
  // place, and mbBoundsRootKnown says not to rely on it.
  const Matrix4* root = FindRootMatrix(*skeleton);
  mbBoundsRootKnown = root != nullptr;
  if (root) mBoundsRootMatrix = *root;
  mBoundsFrame = frame;
}

void RenderObject_Mesh::PoseSkeleton(SkeletonInstance& skeleton) {
  // A new binding maps the palettes to other bones.
  bool bound = mBaseMeshInstance.mhSkeleton == skeleton.mhSkeleton;
  for (const MeshInstance& instance : mMeshInstanceList) bound = bound && instance.mhSkeleton == skeleton.mhSkeleton;
  // The check has to precede the binding below, which makes the handles equal. An unchanged pose
  // seen through a different bone mapping gives another box, so the stamp cannot be trusted after
  // a rebind.
  if (!bound) mBoundsPoseStamp = 0;
  mBaseMeshInstance.BindSkeleton(skeleton.mhSkeleton);
  for (MeshInstance& instance : mMeshInstanceList) instance.BindSkeleton(skeleton.mhSkeleton);
  skeleton.Update(false, false);
}
