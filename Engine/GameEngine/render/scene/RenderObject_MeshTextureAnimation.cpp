// RenderObject_Mesh texture animation: the mixers that playing animations
// give the diffuse textures' UV values, texture and visibility, and the
// once-a-frame step that applies them.
#include "animation/playback/MixerFactories.h"
#include "core/MemoryPool.h"
#include "handles/ComputedValue.h"
#include "render/device/R7Texture.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

using TextureAnimatedValues = RenderObject_Mesh::TextureAnimatedValues;
using TextureInstance = RenderObject_Mesh::TextureInstance;

// Bounds of the kind bytes accepted here. EntryForKind checks them before it indexes the table,
// which holds 31 - 16 + 1 = 16 places.
constexpr int32_t kFirstKind = 16;
constexpr int32_t kLastKind = 31;
// Entries 0 to 12 are floats, and the two that follow hold the texture and the visibility. The
// order of kFloatMembers must agree with the table below, or a kind would drive another member.
constexpr int32_t kFloatEntries = 13;

// Entry of each kind from 16 to 31; 16 has none.
constexpr int32_t kEntryOfKind[kLastKind - kFirstKind + 1] = {
    -1,  // 16
    0,   // 17 "Move U"
    1,   // 18 "Move V"
    2,   // 19 "Scale U"
    3,   // 20 "Scale V"
    10,  // 21 "Rotate"
    13,  // 22 the texture
    14,  // 23 visibility
    6,   // 24 "Shear U"
    7,   // 25 "Shear V"
    8,   // 26 "Shear Origin U"
    9,   // 27 "Shear Origin V"
    11,  // 28 "Rotate Origin U"
    12,  // 29 "Rotate Origin V"
    4,   // 30 "Scale Origin U"
    5,   // 31 "Scale Origin V"
};

// The member each float entry drives, in entry order.
float TextureInstance::*const kFloatMembers[kFloatEntries] = {
    &TextureInstance::mMoveU,         &TextureInstance::mMoveV,         &TextureInstance::mScaleU,
    &TextureInstance::mScaleV,        &TextureInstance::mScaleOriginU,  &TextureInstance::mScaleOriginV,
    &TextureInstance::mShearU,        &TextureInstance::mShearV,        &TextureInstance::mShearOriginU,
    &TextureInstance::mShearOriginV,  &TextureInstance::mRotate,        &TextureInstance::mRotateOriginU,
    &TextureInstance::mRotateOriginV,
};

// A named constant because ComputeValue takes the contribution by address.
const float kFullContribution = 1.0f;

// T must be the mixer's own value type. AcceptsType secures that for the float and bool entries,
// and ComputeTextureName asks the mixer first.
template <class T>
ComputedValue<T> Compute(AnimationValueInterfaceBase* mixer) {
  ComputedValue<T> record;
  mixer->ComputeValue(&record, nullptr, 0.0f, &kFullContribution);
  return record;
}

// The mixed texture name, when the mix counts for at least half.
bool ComputeTextureName(AnimationValueInterfaceBase* mixer, Symbol& name) {
  MetaClassDescription* type = mixer->GetValueType();
  if (type == GetTypeDescription<Symbol>()) {
    const ComputedValue<Symbol> r = Compute<Symbol>(mixer);
    // Names can't be blended, so the result is taken whole or not at all: 0.5 passes, while 0.49
    // leaves the caller's name untouched.
    if (r.mContribution < 0.5f) return false;
    name = r.mValue;
  } else if (type == GetTypeDescription<String>()) {
    const ComputedValue<String> r = Compute<String>(mixer);
    if (r.mContribution < 0.5f) return false;
    name = Symbol(r.mValue.c_str());
  } else if (type == GetTypeDescription<Handle<R7Texture>>()) {
    const ComputedValue<Handle<R7Texture>> r = Compute<Handle<R7Texture>>(mixer);
    if (r.mContribution < 0.5f) return false;
    // The handle is reduced to its object name, so all three value types end as a Symbol the
    // caller can compare with the current texture.
    name = r.mValue.GetObjectName();
  } else {
    return false;
  }
  return name != Symbol();
}

}  // namespace

// --- The record -----------------------------------------------------------------------------------

TextureAnimatedValues* RenderObject_Mesh::TextureAnimatedValues::Create() {
  void* block = PooledBlock::Alloc(nullptr, sizeof(TextureAnimatedValues), "TextureAnimatedValues");
  // Null when the pool gives no block; callers have to check.
  return block ? new (block) TextureAnimatedValues : nullptr;
}

// Accepts null. The block came from the pool through placement new, so the destructor is run by
// hand, dropping the mixer references, before the block goes back with the size it was allocated
// with.
void RenderObject_Mesh::TextureAnimatedValues::Destroy(TextureAnimatedValues* values) {
  if (!values) return;
  values->~TextureAnimatedValues();
  PooledBlock::Free(nullptr, values, sizeof(TextureAnimatedValues));
}

// Gives -1 both outside 16 to 31 and for 16 itself. Kind 21, for example, reads place 5 and gives
// entry 10, which is mRotate.
int32_t RenderObject_Mesh::TextureAnimatedValues::EntryForKind(int32_t kind) {
  if (kind < kFirstKind || kind > kLastKind) return -1;
  return kEntryOfKind[kind - kFirstKind];
}

bool RenderObject_Mesh::TextureAnimatedValues::AcceptsType(int32_t entry, MetaClassDescription* type) {
  if (!type) return false;
  if (entry >= 0 && entry < kFloatEntries) return type == GetTypeDescription<float>();
  if (entry == kEntryVisible) return type == GetTypeDescription<bool>();
  if (entry == kEntryTexture)
    return type == GetTypeDescription<Symbol>() || type == GetTypeDescription<String>() ||
           type == GetTypeDescription<Handle<R7Texture>>();
  return false;
}

// --- Taking values --------------------------------------------------------------------------------

// A value whose type does not fit its kind's entry is refused: the entry's
// evaluation reads a record of the entry's own type.
bool RenderObject_Mesh::AddTextureAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  if (!value || value->mName == Symbol()) return false;
  // Runs before the search, since the pointer found below points into mTextureInstances and must
  // not be taken before preparation has worked on the object.
  PrepareToDraw();
  TextureInstance* texture = nullptr;
  for (TextureInstance& t : mTextureInstances[D3DMesh::eTexture_Diffuse]) {
    if (t.mTextureName == value->mName) {
      texture = &t;
      break;
    }
  }
  if (!texture) return false;
  // The cast keeps a kind byte above 127 from turning negative; EntryForKind then refuses it as
  // out of range.
  const int32_t entry = TextureAnimatedValues::EntryForKind(static_cast<uint8_t>(value->GetKindByte()));
  if (entry < 0 || !TextureAnimatedValues::AcceptsType(entry, value->GetValueType())) return false;
  // The record is made only once a value has passed every check, so textures that are not animated
  // keep a null pointer and the frame step skips them.
  if (!texture->mpAnimatedValues) texture->mpAnimatedValues = TextureAnimatedValues::Create();
  if (!texture->mpAnimatedValues) return false;
  Ptr<AnimationValueInterfaceBase>& mixer = texture->mpAnimatedValues->mpMixers[entry];
  // One mixer serves all values of an entry, whichever controller they come from. The first
  // value's type decides which mixer is made.
  if (!mixer) mixer = CreateMixerForType(value->GetValueType());
  if (!mixer) return false;
  mixer->AddValue(controller, value, HandleBase(), nullptr);
  return true;
}

// Takes the controller's values out of the texture mixers and also out of the vertex position and
// normal mixers. The mixers and records themselves stay, ready for later values.
void RenderObject_Mesh::RemoveAnimationValuesOf(PlaybackController* controller) {
  for (TextureInstance& t : mTextureInstances[D3DMesh::eTexture_Diffuse]) {
    if (!t.mpAnimatedValues) continue;
    for (Ptr<AnimationValueInterfaceBase>& mixer : t.mpAnimatedValues->mpMixers)
      if (mixer) mixer->RemoveValuesOf(controller);
  }
  auto removeVertexValues = [controller](MeshInstance& instance) {
    for (VertexAnimationInstance& v : instance.mVertexAnimationInstances) {
      if (v.mpPositionsMixer) v.mpPositionsMixer->RemoveValuesOf(controller);
      if (v.mpNormalsMixer) v.mpNormalsMixer->RemoveValuesOf(controller);
    }
  };
  removeVertexValues(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) removeVertexValues(instance);
}

// --- The frame step -------------------------------------------------------------------------------

void RenderObject_Mesh::UpdateTextureAnimation() {
  // The floats and mbHidden are written directly, without the setters that mark the owner, so the
  // dirty bit is set once after the loop.
  bool applied = false;
  for (TextureInstance& t : mTextureInstances[D3DMesh::eTexture_Diffuse]) {
    TextureAnimatedValues* values = t.mpAnimatedValues;
    if (!values) continue;
    for (int32_t i = 0; i < kFloatEntries; ++i) {
      AnimationValueInterfaceBase* mixer = values->mpMixers[i].get();
      if (!mixer) continue;
      const ComputedValue<float> r = Compute<float>(mixer);
      float& m = t.*kFloatMembers[i];
      // Moves the member from its present value towards the mixed one by the contribution, then
      // adds the additive part. With m = 2, value 6, contribution 0.25 and additive 0.5 the result
      // is 4 * 0.25 + 2 + 0.5 = 3.5.
      m = (r.mValue - m) * r.mContribution + m + r.mAdditiveValue;
      applied = true;
    }
    if (AnimationValueInterfaceBase* mixer = values->mpMixers[TextureAnimatedValues::kEntryTexture].get()) {
      Symbol name;
      if (ComputeTextureName(mixer, name) && name != t.mhTexture.GetObjectName()) {
        const Handle<R7Texture> handle{ResourceAddress(name)};
        // A name that refers to no resource leaves the present texture in place. SetTexture is
        // used rather than SetTextureOverride, so mbLocked does not change.
        if (RefersToResource(handle)) t.SetTexture(handle);
      }
      applied = true;
    }
    if (AnimationValueInterfaceBase* mixer = values->mpMixers[TextureAnimatedValues::kEntryVisible].get()) {
      const ComputedValue<bool> r = Compute<bool>(mixer);
      // mbHidden is the inverse of the animated value, so the two being equal means they disagree:
      // visible true with hidden true sets hidden to false. SetHidden would also lock the
      // instance.
      if (r.mContribution >= 0.5f && r.mValue == t.mbHidden) t.mbHidden = !r.mValue;
      applied = true;
    }
  }
  if (applied) SetDirty(eDirty_Texture);
}
