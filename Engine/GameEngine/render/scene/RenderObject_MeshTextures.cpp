// RenderObject_Mesh::TextureInstance: the per-texture keys and their
// setters, the texture override, and the render texture four of the keys
// make, and the texture streaming requests of the drawn object.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/MainHeap.h"
#include "core/Matrix4.h"
#include "handles/FunctionBase.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderTexture.h"
#include "scene/Camera.h"

namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;

// Slot masks of the key table.
constexpr uint32_t kAllButLightMap = 0x3FFFu & ~(1u << D3DMesh::eTexture_LightMap);
constexpr uint32_t kUVSlots = (1u << D3DMesh::eTexture_Diffuse) | (1u << D3DMesh::eTexture_Detail);
constexpr uint32_t kBumpSlots = (1u << D3DMesh::eTexture_NormalMap) | (1u << D3DMesh::eTexture_DetailNormalMap);
constexpr uint32_t kEmissiveSlot = 1u << D3DMesh::eTexture_Emissive;
constexpr uint32_t kDiffuseSlot = 1u << D3DMesh::eTexture_Diffuse;

// The functions an instance binds at once (up to 30 keys) share one block of
// the main heap, where each was a pooled block of its own: as a scene opens
// the pools' free lists are cold, and a refill for each of an agent's keys
// cost more than the binding itself. Each function is still owned by the
// property set that holds it and deleted one by one; the block goes with the
// last of them (and with the binding that made it, which holds it too).
class KeyFunctionBlock {
 public:
  static constexpr size_t kSlotBytes = 64;

  static KeyFunctionBlock* Make(int32_t slots) {
    void* place = MainHeap::Alloc(sizeof(KeyFunctionBlock) + static_cast<size_t>(slots) * kSlotBytes, 16);
    return place ? new (place) KeyFunctionBlock(slots) : nullptr;
  }
  // The next free slot, or null when all are taken.
  void* Take() {
    if (mUsed >= mSlots) return nullptr;
    ++mLive;
    return reinterpret_cast<unsigned char*>(this + 1) + static_cast<size_t>(mUsed++) * kSlotBytes;
  }
  void Release() {
    if (--mLive == 0) MainHeap::Free(this);
  }

 private:
  explicit KeyFunctionBlock(int32_t slots) : mSlots(slots) {}
  int32_t mLive = 1;    // the functions placed, and the binding until it ends
  int32_t mUsed = 0;
  int32_t mSlots;
  [[maybe_unused]] int32_t mPad = 0;  // keeps the slots 16-aligned
};
static_assert(sizeof(KeyFunctionBlock) == 16, "the slots follow 16-aligned");

// A key's setter bound to its instance, typed as MethodTypedImpl, placed in
// a block. Deleting it (through its base) destroys it and hands its slot
// back to the block.
template <class A>
class BlockKeyFunction final : public MethodOptimizedImpl<TextureInstance, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<TextureInstance, void (*)(A)>;
  BlockKeyFunction(KeyFunctionBlock* block, TextureInstance* t, typename Base::Method setter)
      : Base(t, setter), mpBlock(block) {}
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (valueType && valueType != this->GetArgumentDescription()) return;
    Base::Call(value, valueType);
  }
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void*, void*) {}
  static void operator delete(BlockKeyFunction* f, std::destroying_delete_t) {
    KeyFunctionBlock* block = f->mpBlock;
    f->~BlockKeyFunction();
    block->Release();
  }

 private:
  KeyFunctionBlock* mpBlock;
};
static_assert(sizeof(BlockKeyFunction<const Handle<R7Texture>&>) <= KeyFunctionBlock::kSlotBytes &&
                  sizeof(BlockKeyFunction<float>) <= KeyFunctionBlock::kSlotBytes,
              "a bound setter fits a slot");

template <class A>
FunctionBase* Bound(TextureInstance* t, void (TextureInstance::*setter)(A), KeyFunctionBlock* block) {
  if (void* place = block ? block->Take() : nullptr) return new (place) BlockKeyFunction<A>(block, t, setter);
  return new MethodTypedImpl<TextureInstance, A>(t, setter);
}

// Every per-texture key: its text after the texture's prefix, the slots that
// have it and the callback that follows it. The mesh writes the same keys
// with their defaults into its own property set.
struct KeyBinding {
  const char* mText;
  uint32_t mSlots;
  FunctionBase* (*mMake)(TextureInstance*, KeyFunctionBlock*);
};

using T = TextureInstance;
using B = KeyFunctionBlock;
const KeyBinding kKeys[] = {
    {"Texture", kAllButLightMap, [](T* t, B* b) { return Bound<const Handle<R7Texture>&>(t, &T::SetTextureOverride, b); }},
    {"Alpha", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetAlpha, b); }},
    {"Move U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetMoveU, b); }},
    {"Move V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetMoveV, b); }},
    {"Scale U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetScaleU, b); }},
    {"Scale V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetScaleV, b); }},
    {"Scale Origin U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetScaleOriginU, b); }},
    {"Scale Origin V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetScaleOriginV, b); }},
    {"Shear U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetShearU, b); }},
    {"Shear V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetShearV, b); }},
    {"Shear Origin U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetShearOriginU, b); }},
    {"Shear Origin V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetShearOriginV, b); }},
    {"Rotate Origin U", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetRotateOriginU, b); }},
    {"Rotate Origin V", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetRotateOriginV, b); }},
    {"Rotate", kUVSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetRotate, b); }},
    {"Bump Scale", kBumpSlots, [](T* t, B* b) { return Bound<float>(t, &T::SetBumpScale, b); }},
    {"Light Intensity Emissive", kEmissiveSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetLightIntensityEmissive, b); }},
    {"Alpha Mode", kDiffuseSlot, [](T* t, B* b) { return Bound<const BlendMode&>(t, &T::SetAlphaMode, b); }},
    {"Alpha Ref", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetAlphaRef, b); }},
    {"Glow Intensity", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetGlowIntensity, b); }},
    {"Light Intensity", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetLightIntensity, b); }},
    {"Light Intensity Diffuse", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetLightIntensityDiffuse, b); }},
    {"Light Intensity Specular", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetLightIntensitySpecular, b); }},
    {"Light Enable Rim", kDiffuseSlot, [](T* t, B* b) { return Bound<bool>(t, &T::SetLightEnableRim, b); }},
    {"Light Color Diffuse", kDiffuseSlot, [](T* t, B* b) { return Bound<const Color&>(t, &T::SetLightColorDiffuse, b); }},
    {"Light Color Specular", kDiffuseSlot, [](T* t, B* b) { return Bound<const Color&>(t, &T::SetLightColorSpecular, b); }},
    {"Visible", kDiffuseSlot, [](T* t, B* b) { return Bound<bool>(t, &T::SetVisible, b); }},
    {"Render Scene", kDiffuseSlot, [](T* t, B* b) { return Bound<const Symbol&>(t, &T::SetRenderScene, b); }},
    {"Render Camera", kDiffuseSlot, [](T* t, B* b) { return Bound<const Symbol&>(t, &T::SetRenderCamera, b); }},
    {"Render Size", kDiffuseSlot, [](T* t, B* b) { return Bound<int32_t>(t, &T::SetRenderSize, b); }},
    {"Render Clear Color", kDiffuseSlot, [](T* t, B* b) { return Bound<const Color&>(t, &T::SetRenderClearColor, b); }},
    {"Gloss", kDiffuseSlot, [](T* t, B* b) { return Bound<float>(t, &T::SetGloss, b); }},
};

constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

bool HasSlot(const KeyBinding& key, int32_t slot) {
  return slot >= 0 && slot < RenderObject_Mesh::kTextureSlotCount && (key.mSlots & (1u << slot)) != 0;
}

// The keys of one texture name (kKeys' order), kept for the next instances
// of the same texture: a scene shows one mesh on many agents, and each of
// its instances binds the same keys. A few names are kept, placed by their
// value; an instance is set up on the main thread, and each thread keeps
// its own.
const Symbol* KeysOfName(const Symbol& name) {
  struct Entry {
    bool mbFilled = false;
    Symbol mName;
    Symbol mKeys[kKeyCount];
  };
  thread_local Entry entries[16];
  Entry& e = entries[name.GetCRC() % 16];
  if (!e.mbFilled || e.mName != name) {
    for (size_t i = 0; i < kKeyCount; ++i) e.mKeys[i] = D3DMesh::MakePropertyKey(name, kKeys[i].mText);
    e.mName = name;
    e.mbFilled = true;
  }
  return e.mKeys;
}

// A render texture with the same four values as another (for copies).
RenderTexture* CloneRenderTexture(const RenderTexture* other, const RenderObject_Mesh* owner) {
  if (!other) return nullptr;
  RenderTexture* copy = RenderTexture::Create(owner ? owner->GetScene() : other->GetOwnerScene());
  if (!copy) return nullptr;
  copy->SetSceneName(other->GetSceneName());
  copy->SetCameraName(other->GetCameraName());
  copy->SetSize(other->GetSize());
  copy->SetClearColor(other->GetClearColor());
  return copy;
}

}  // namespace

// --- Life ---------------------------------------------------------------------------------------

RenderObject_Mesh::TextureInstance::TextureInstance() : mLightGroupName("default") {}

RenderObject_Mesh::TextureInstance::TextureInstance(const TextureInstance& other) { *this = other; }

RenderObject_Mesh::TextureInstance& RenderObject_Mesh::TextureInstance::operator=(const TextureInstance& other) {
  if (this == &other) return *this;
  mhOriginalTexture = other.mhOriginalTexture;
  mTextureName = other.mTextureName;
  mNameSymbol = other.mNameSymbol;
  mLightGroupName = other.mLightGroupName;
  mLightGroupInstanceIndex = other.mLightGroupInstanceIndex;
  mbHidden = other.mbHidden;
  mBoundingBox = other.mBoundingBox;
  mBoundingSphere = other.mBoundingSphere;
  mMaxObjAreaPerUVArea = other.mMaxObjAreaPerUVArea;
  for (int32_t i = 0; i < 6; ++i) mTextureFlags[i] = other.mTextureFlags[i];
  mbLightEnableRim = other.mbLightEnableRim;
  mbLocked = other.mbLocked;
  mTextureScale = other.mTextureScale;
  mAlphaMode = other.mAlphaMode;
  mMoveU = other.mMoveU;
  mMoveV = other.mMoveV;
  mScaleU = other.mScaleU;
  mScaleV = other.mScaleV;
  mScaleOriginU = other.mScaleOriginU;
  mScaleOriginV = other.mScaleOriginV;
  mShearU = other.mShearU;
  mShearV = other.mShearV;
  mShearOriginU = other.mShearOriginU;
  mShearOriginV = other.mShearOriginV;
  mRotate = other.mRotate;
  mRotateOriginU = other.mRotateOriginU;
  mRotateOriginV = other.mRotateOriginV;
  mAlpha = other.mAlpha;
  mAlphaRef = other.mAlphaRef;
  mGlowIntensity = other.mGlowIntensity;
  mBumpScale = other.mBumpScale;
  mLightIntensityDiffuse = other.mLightIntensityDiffuse;
  mLightIntensitySpecular = other.mLightIntensitySpecular;
  mLightIntensityEmissive = other.mLightIntensityEmissive;
  mLightIntensity = other.mLightIntensity;
  mGloss = other.mGloss;
  mLightColorDiffuse = other.mLightColorDiffuse;
  mLightColorSpecular = other.mLightColorSpecular;
  mpOwner = other.mpOwner;
  mhTexture = other.mhTexture;
  // Each instance owns its render texture: a copy gets one of its own.
  RenderTexture::Destroy(mpRenderTexture);
  mpRenderTexture = CloneRenderTexture(other.mpRenderTexture, other.mpOwner);
  // A record of its own that shares the counted mixers.
  TextureAnimatedValues::Destroy(mpAnimatedValues);
  mpAnimatedValues = nullptr;
  if (other.mpAnimatedValues && (mpAnimatedValues = TextureAnimatedValues::Create()))
    for (int32_t i = 0; i < TextureAnimatedValues::kCount; ++i)
      mpAnimatedValues->mpMixers[i] = other.mpAnimatedValues->mpMixers[i];
  // The resolved texture's callback names the other instance.
  ForgetTexture();
  return *this;
}

RenderObject_Mesh::TextureInstance::~TextureInstance() {
  if (MoviePlayer* player = mMoviePlayer.mpPlayer) player->OnTextureInstanceGone(this);
  ForgetTexture();
  TextureAnimatedValues::Destroy(mpAnimatedValues);
  mpAnimatedValues = nullptr;
  RenderTexture::Destroy(mpRenderTexture);
  mpRenderTexture = nullptr;
}

// --- The resolved texture ---------------------------------------------------------------------------

R7Texture* RenderObject_Mesh::TextureInstance::GetTexture() {
  if (mpTexture) {
    (void)mhTexture.Get();  // stamps the last-used frame
    return mpTexture;
  }
  R7Texture* texture = mhTexture.Get();
  if (!texture) return nullptr;
  texture->GetDestroyCallbacks().AddCallback(
      new MethodOptimizedImpl<TextureInstance, void (*)(R7Texture*)>(this, &TextureInstance::OnTextureDestroyed));
  mpTexture = texture;
  return mpTexture;
}

void RenderObject_Mesh::TextureInstance::ForgetTexture() {
  if (mpTexture) mpTexture->GetDestroyCallbacks().RemoveCallbacksForTarget(this);
  mpTexture = nullptr;
}

void RenderObject_Mesh::TextureInstance::OnTextureChanged() {
  ForgetTexture();
  MarkOwner(eDirty_Texture);
  if (mpOwner) mpOwner->UpdateTriangleSetDirtyBits();
}

// --- Keys ---------------------------------------------------------------------------------------

void RenderObject_Mesh::TextureInstance::GetPropertyKeys(int32_t slot, Set<Symbol>& keys) const {
  const Symbol* names = KeysOfName(mNameSymbol);
  for (size_t i = 0; i < kKeyCount; ++i)
    if (HasSlot(kKeys[i], slot)) keys.insert(names[i]);
}

void RenderObject_Mesh::TextureInstance::BindProperties(int32_t slot, PropertySet* agentProps, DCArray<Symbol>& keys) {
  if (!agentProps) return;
  const Symbol* names = KeysOfName(mNameSymbol);
  int32_t count = 0;
  for (size_t i = 0; i < kKeyCount; ++i) count += HasSlot(kKeys[i], slot) ? 1 : 0;
  if (count == 0) return;
  // Without a block each function takes a pooled block of its own.
  KeyFunctionBlock* block = KeyFunctionBlock::Make(count);
  for (size_t i = 0; i < kKeyCount; ++i) {
    if (!HasSlot(kKeys[i], slot)) continue;
    agentProps->AddKeyCallback(names[i], kKeys[i].mMake(this, block));
    keys.Add(names[i]);
  }
  if (block) block->Release();
}

void RenderObject_Mesh::TextureInstance::Detach(PropertySet* agentProps) {
  if (agentProps) agentProps->RemoveAllCallbacks(this);
  ForgetTexture();
}

// --- Setters --------------------------------------------------------------------------------------

void RenderObject_Mesh::TextureInstance::MarkOwner(uint32_t bits) {
  if (mpOwner) mpOwner->SetDirty(bits);
}

void RenderObject_Mesh::TextureInstance::Store(float& member, float value, uint32_t bits) {
  if (member == value) return;
  member = value;
  MarkOwner(bits);
}

void RenderObject_Mesh::TextureInstance::SetTexture(const Handle<R7Texture>& texture) {
  if (texture == mhTexture) return;
  ForgetTexture();
  mhTexture = texture;
  MarkOwner(eDirty_Texture | eDirty_Lights | eDirty_RenderState);
}

// An empty (or unknown) handle while the instance is not locked leaves the
// texture alone: the object's preparation calls this after applying "Render
// Texture Overrides", which would otherwise be undone for every texture
// whose own key is empty.
void RenderObject_Mesh::TextureInstance::SetTextureOverride(const Handle<R7Texture>& texture) {
  if (RefersToResource(texture)) {
    mbLocked = true;
    SetTexture(texture);
  } else if (mbLocked) {
    mbLocked = false;
    SetTexture(mhOriginalTexture);
  }
}

void RenderObject_Mesh::TextureInstance::SetHidden(bool hidden) {
  mbHidden = hidden;
  mbLocked = true;
}

void RenderObject_Mesh::TextureInstance::SetTextureScale(const Vector3& scale) {
  const Vector3 d = scale - mTextureScale;
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) return;
  mTextureScale = scale;
  MarkOwner(eDirty_Material | eDirty_RenderState);
}

void RenderObject_Mesh::TextureInstance::SetAlphaMode(const BlendMode& value) {
  if (value.mVal == mAlphaMode) return;
  mAlphaMode = value.mVal;
  MarkOwner(eDirty_RenderState | eDirty_Effects | eDirty_LightGroups);
}

void RenderObject_Mesh::TextureInstance::SetLightEnableRim(bool value) {
  if (value == mbLightEnableRim) return;
  mbLightEnableRim = value;
  MarkOwner(eDirty_Material);
}

void RenderObject_Mesh::TextureInstance::SetLightColorDiffuse(const Color& value) {
  if (value.r == mLightColorDiffuse.r && value.g == mLightColorDiffuse.g && value.b == mLightColorDiffuse.b) return;
  mLightColorDiffuse = Color(value.r, value.g, value.b, 1.0f);
  MarkOwner(eDirty_Material);
}

void RenderObject_Mesh::TextureInstance::SetLightColorSpecular(const Color& value) {
  if (value == mLightColorSpecular) return;
  mLightColorSpecular = value;
  MarkOwner(eDirty_Material);
}

// --- Render texture -------------------------------------------------------------------------------

RenderTexture* RenderObject_Mesh::TextureInstance::RenderTextureFor(bool nonDefault) {
  if (!mpRenderTexture && nonDefault) {
    mpRenderTexture = RenderTexture::Create(mpOwner ? mpOwner->GetScene() : nullptr);
    if (mpRenderTexture) MarkOwner(eDirty_Texture);
  }
  return mpRenderTexture;
}

void RenderObject_Mesh::TextureInstance::SetRenderScene(const Symbol& value) {
  if (RenderTexture* texture = RenderTextureFor(value != Symbol())) texture->SetSceneName(value);
}

void RenderObject_Mesh::TextureInstance::SetRenderCamera(const Symbol& value) {
  if (RenderTexture* texture = RenderTextureFor(value != Symbol())) texture->SetCameraName(value);
}

void RenderObject_Mesh::TextureInstance::SetRenderSize(int32_t value) {
  if (RenderTexture* texture = RenderTextureFor(value != RenderTexture::kDefaultSize)) texture->SetSize(value);
}

void RenderObject_Mesh::TextureInstance::SetRenderClearColor(const Color& value) {
  if (RenderTexture* texture = RenderTextureFor(!(value == Color(0.0f, 0.0f, 0.0f, 1.0f))))
    texture->SetClearColor(value);
}

// --- Streaming requests -----------------------------------------------------------------------------

void RenderObject_Mesh::UpdateTextureStreaming(RenderFrameUpdateList* updates, bool touch, Camera* camera) {
  if (!camera) return;
  float scale = 1e-6f;
  for (int32_t axis = 0; axis < 3; ++axis) scale = std::max(scale, std::fabs((&mAxisScale.x)[axis] * mObjectScale));
  // The camera's place from its view matrix (rows: the axes, then the move).
  const Matrix4& view = camera->GetViewMatrix();
  Vector3 eye;
  for (int32_t i = 0; i < 3; ++i)
    (&eye.x)[i] = -(view.m[3][0] * view.m[i][0] + view.m[3][1] * view.m[i][1] + view.m[3][2] * view.m[i][2]);
  const Vector3 centre = TransformPoint(mWorldMatrix, mLocalBoundingSphere.mCenter);
  const float distance = std::max(1e-6f, (eye - centre).Length() - mLocalBoundingSphere.mRadius * scale);
  // Small moves keep the requests standing: a step away below half a unit,
  // or a step closer of at most a thousandth.
  const float change = distance - mTextureDistance;
  if (!(GetDirtyFlags() & eDirty_Texture) && change > -0.001f && change < 0.5f) return;
  mTextureDistance = distance;
  int32_t viewportWidth = 0, viewportHeight = 0;
  RenderDevice::GetViewportSize(viewportWidth, viewportHeight);
  float horizontal = 0.0f, vertical = 0.0f;
  camera->GetFieldOfView(horizontal, vertical);
  const float pixelsPerUnit = static_cast<float>(viewportWidth) / (std::tan(horizontal * 0.5f) * distance);
  const float k = std::isfinite(pixelsPerUnit) ? pixelsPerUnit * pixelsPerUnit : 0.0f;
  for (DCArray<TextureInstance>& slot : mTextureInstances) {
    for (TextureInstance& instance : slot) {
      if (instance.mbHidden || instance.mpRenderTexture) continue;
      if (touch) {
        if (HandleObjectInfo* info = instance.mhTexture.GetHandleObjectInfo()) info->StampLastUsed();
      }
      R7Texture* texture = instance.GetTexture();
      if (!texture || !updates) continue;
      const float area = instance.mMaxObjAreaPerUVArea;
      const float mips = area <= 1e-6f ? 1024.0f : std::max(0.0f, 0.5f * std::log2(scale * scale * area * k) + 1.0f);
      updates->QueueUpdate(texture, touch ? 1 : 0, mips);
    }
  }
}

void RenderObject_Mesh::TouchTextures(bool includeRenderTextures) {
  for (DCArray<TextureInstance>& slot : mTextureInstances) {
    for (TextureInstance& instance : slot) {
      if (instance.mbHidden || (instance.mpRenderTexture && !includeRenderTextures)) continue;
      if (HandleObjectInfo* info = instance.mhTexture.GetHandleObjectInfo()) info->StampLastUsed();
    }
  }
}
