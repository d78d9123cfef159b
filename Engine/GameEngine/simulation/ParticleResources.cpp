// The "particle" and "sprite" resources: look-ups, the properties' own
// serialiser with its embedded chores, sample tables and textures, and both
// type descriptions.
#include "simulation/ParticleResources.h"

#include <atomic>

#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceAddress.h"

ParticleProperties::~ParticleProperties() {
  for (Animation& a : mAnimations) {
    a.mpSamples.reset();
    if (!a.mhChore.IsNull()) {
      if (HandleObjectInfo* info = a.mhChore.GetHandleObjectInfo()) info->SetNonPurgable(false);
      if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
        HandleBase chore = a.mhChore;
        a.mhChore.Clear();
        cache->ReleaseIfUnused(chore);
      }
    }
  }
  for (R7Texture*& texture : mpTextures) {
    R7RenderResource::Destroy(texture);
    texture = nullptr;
  }
  mTextureFlags = Flags();
  mAnimations.ClearElements();
}

void ParticleProperties::SetTexture(int32_t slot, R7Texture* texture) {
  if (slot < 0 || slot >= kTextureSlots) {
    R7RenderResource::Destroy(texture);
    return;
  }
  R7RenderResource::Destroy(mpTextures[slot]);
  mpTextures[slot] = texture;
  if (texture)
    mTextureFlags.Set(1u << slot);
  else
    mTextureFlags.Clear(1u << slot);
}

int32_t ParticleProperties::FindAnimation(const Symbol& name) const {
  for (int32_t i = 0; i < mAnimations.GetSize(); ++i)
    if (mAnimations[i].mName == name) return i;
  return -1;
}

int32_t ParticleSprite::FindAnimation(const Symbol& name) const {
  for (int32_t i = 0; i < mAnimations.GetSize(); ++i)
    if (mAnimations[i].mName == name) return i;
  return -1;
}

int32_t ParticleProperties::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<ParticleProperties*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

int32_t ParticleSprite::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<ParticleSprite*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

namespace {

// A number for the addresses embedded chores make up for themselves.
uint32_t NextEmbeddedChoreNumber() {
  static std::atomic<uint32_t> sCount{0};
  return sCount.fetch_add(1) + 1;
}

// An address of its own for an embedded chore whose name is empty or taken,
// built from the name when there is one ("fire.chore" gives
// "fire_embedded_3.chore").
String MadeUpEmbeddedChoreName(const String& name) {
  const String number(NextEmbeddedChoreNumber());
  if (name.empty()) return String("particle_embedded_") + number + String(".chore");
  String stem = name;
  const uint32_t dot = stem.rfind('.');
  if (dot != String::npos) stem = stem.Substr(0, dot);
  return stem + String("_embedded_") + number + String(".chore");
}

// Reads an embedded chore and gives it to the object cache under its own
// name, marked so the cache never unloads it (no file could bring it
// back); false when it cannot be read or registered.
//
// Every embedded chore gets a record of its own. A name that a record
// already has (another properties object's chore, a second animation's,
// or a chore of the game's) is not taken over: the record would be handed
// the new object, leaking the old one, playing the new chore for the old
// animation and losing its pin with the first of the two owners. Such a
// chore is registered under an address made from its name instead.
bool ReadEmbeddedChore(ParticleProperties::Animation& animation, MetaStream* stream) {
  auto* chore = new Chore;
  if (!Meta::IsSuccess(Meta::PerformSerialize(chore, GetTypeDescription<Chore>(), nullptr, stream))) {
    delete chore;
    return false;
  }
  HandleTable* table = HandleTable::Get();
  if (!ObjectCacheManager::Get() || !table) {
    delete chore;
    return false;
  }
  HandleBase added;
  String address = chore->mName.empty() ? MadeUpEmbeddedChoreName(chore->mName) : chore->mName;
  for (int32_t attempt = 0; attempt < 8; ++attempt) {
    added = table->FindOrAddObject(ResourceAddress(address), chore, GetTypeDescription<Chore>());
    if (added.IsNull() || added.GetHandleObjectInfo()->mpObject == chore) break;
    added.Clear();
    address = MadeUpEmbeddedChoreName(chore->mName);
  }
  if (added.IsNull() || added.GetHandleObjectInfo()->mpObject != chore) {
    delete chore;
    return false;
  }
  added.GetHandleObjectInfo()->SetNonPurgable(true);
  animation.mhChore = Handle<Chore>(added);
  return true;
}

}  // namespace

int32_t ParticleProperties::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* self = static_cast<ParticleProperties*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  const bool reading = stream->GetMode() == MetaStream::eMode_Read;
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (!Meta::IsSuccess(result)) return eMetaOpResult_Failed;
  // A count beyond the three slots has nowhere to go: damaged data.
  if (self->mTextureCount < 0 || self->mTextureCount > kTextureSlots) return eMetaOpResult_Failed;
  for (Animation& a : self->mAnimations) {
    if (a.mDataFlags.Test(Animation::kDataChore)) {
      if (reading) {
        if (!ReadEmbeddedChore(a, stream)) return eMetaOpResult_Failed;
      } else {
        Chore* chore = a.mhChore.Get();
        if (!chore || !Meta::IsSuccess(Meta::PerformSerialize(chore, GetTypeDescription<Chore>(), nullptr, stream)))
          return eMetaOpResult_Failed;
      }
    }
    if (a.mDataFlags.Test(Animation::kDataSamples)) {
      if (reading) a.mpSamples = std::make_shared<ParticlePropertySamples>();
      if (!a.mpSamples) return eMetaOpResult_Failed;
      if (!Meta::IsSuccess(ParticlePropertySamples::OnSerialize(a.mpSamples.get(),
                                                                GetTypeDescription<ParticlePropertySamples>(),
                                                                nullptr, stream)))
        return eMetaOpResult_Failed;
    }
  }
  for (int32_t b = 0; b < self->mTextureCount; ++b) {
    if (!self->mTextureFlags.Test(1u << b)) continue;
    if (reading) {
      R7RenderResource::Destroy(self->mpTextures[b]);
      self->mpTextures[b] = new R7Texture;
    }
    if (!self->mpTextures[b]) return eMetaOpResult_Failed;
    if (!Meta::IsSuccess(Meta::PerformSerialize(self->mpTextures[b], GetTypeDescription<R7Texture>(), nullptr, stream)))
      return eMetaOpResult_Failed;
  }
  return result;
}

int32_t ParticleProperties::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                            void* pStream) {
  if (!pObj) return eMetaOpResult_Failed;
  auto* self = static_cast<ParticleProperties*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  const auto take = [&result](int32_t r) {
    if (!Meta::IsSuccess(r)) result = r;
  };
  for (Animation& a : self->mAnimations) {
    if (Chore* chore = a.mhChore.Get()) take(Meta::PerformPostSerialize(chore, GetTypeDescription<Chore>(), nullptr, stream));
  }
  for (R7Texture* texture : self->mpTextures)
    if (texture) take(Meta::PerformPostSerialize(texture, GetTypeDescription<R7Texture>(), nullptr, stream));
  return result;
}

void MetaBuilder<ParticleProperties>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "particle";
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &ParticleProperties::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &ParticleProperties::OnPostSerialize);
  ops.Add(eMetaOp_SetObjectName, &ParticleProperties::OnSetObjectName);
  static MetaMemberDescription sMembers[4];
  MetaMemberList<ParticleProperties> members(d, sMembers);
  members.Add("mName", &ParticleProperties::mName);
  members.Add("mTextureFlags", &ParticleProperties::mTextureFlags);
  members.Add("mTextureCount", &ParticleProperties::mTextureCount);
  members.Add("mAnimations", &ParticleProperties::mAnimations);
}

void MetaBuilder<ParticleProperties::AnimationParams>::BuildTypeDescription(MetaClassDescription& d) {
  using P = ParticleProperties::AnimationParams;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<P> members(d, sMembers);
  members.Add("mPositionMin", &P::mPositionMin);
  members.Add("mPositionMax", &P::mPositionMax);
}

void MetaBuilder<ParticleProperties::Animation>::BuildTypeDescription(MetaClassDescription& d) {
  using A = ParticleProperties::Animation;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<A> members(d, sMembers);
  members.Add("mName", &A::mName);
  members.Add("mParams", &A::mParams);
  members.Add("mDataFlags", &A::mDataFlags);
}

void MetaBuilder<ParticleSprite>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "sprite";
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_SetObjectName, &ParticleSprite::OnSetObjectName);
  static MetaMemberDescription sMembers[7];
  MetaMemberList<ParticleSprite> members(d, sMembers);
  members.Add("mName", &ParticleSprite::mName, eMetaMemberFlag_Mark20);
  members.Add("mhTexture", &ParticleSprite::mhTexture);
  members.Add("mTextureX", &ParticleSprite::mTextureX);
  members.Add("mTextureY", &ParticleSprite::mTextureY);
  members.Add("mSpriteSize", &ParticleSprite::mSpriteSize);
  members.Add("mBlendMode", &ParticleSprite::mBlendMode);
  members.Add("mAnimations", &ParticleSprite::mAnimations);
}

void MetaBuilder<ParticleSprite::Animation>::BuildTypeDescription(MetaClassDescription& d) {
  using A = ParticleSprite::Animation;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<A> members(d, sMembers);
  members.Add("mName", &A::mName);
  members.Add("mStartFrame", &A::mStartFrame);
  members.Add("mFrameCount", &A::mFrameCount);
}
