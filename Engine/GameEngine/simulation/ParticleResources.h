// ParticleProperties ("particle") and ParticleSprite ("sprite"): how
// particles look. A properties resource holds named property animations
// (each a table of samples a particle plays over its life, optionally with an
// embedded chore) and up to three textures baked from them; a sprite names a
// texture laid out as a grid of frames, the quad's size factors, its blend
// mode and named frame animations.
//
// Ownership: both live in the object cache behind their handles. A
// properties resource owns its sample tables and textures; an embedded chore
// is an object of the cache of its own, held by the animation's handle.
// Threads: read on whichever thread loads them, before any handle reaches
// them; after that they are only read (the particle jobs read samples,
// frame counts and sizes while the main thread also reads them).
#pragma once

#include <cstdint>
#include <memory>

#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "containers/SArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7Texture.h"
#include "render/scene/BlendMode.h"
#include "simulation/ParticlePropertySamples.h"

class ParticleProperties {
 public:
  static constexpr int32_t kTextureSlots = 3;  // position offsets, orientations, colours

  struct AnimationParams {
    Vector3 mPositionMin;
    Vector3 mPositionMax;
  };

  struct Animation {
    static constexpr uint32_t kDataChore = 1;    // an embedded chore follows
    static constexpr uint32_t kDataSamples = 2;  // a sample table follows

    Symbol mName;
    AnimationParams mParams;
    Flags mDataFlags;
    std::shared_ptr<ParticlePropertySamples> mpSamples;  // null unless read or given
    Handle<Chore> mhChore;                                // empty unless an embedded chore
  };

  ParticleProperties() = default;
  ~ParticleProperties();
  ParticleProperties(const ParticleProperties&) = delete;
  ParticleProperties& operator=(const ParticleProperties&) = delete;

  R7Texture* GetTexture(int32_t slot) const { return slot >= 0 && slot < kTextureSlots ? mpTextures[slot] : nullptr; }
  void SetTexture(int32_t slot, R7Texture* texture);      // takes ownership; sets the flag bit
  int32_t FindAnimation(const Symbol& name) const;        // first of that name, or -1

  // Meta-operations: 74 (members, then per animation its chore and samples,
  // then the flagged textures; 0 when any part failed), 75 (members, chores,
  // samples, textures) and 22 (mName).
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  String mName;
  Flags mTextureFlags;                       // bit b: slot b is in the file
  int32_t mTextureCount = kTextureSlots;     // slots the flags describe
  DCArray<Animation> mAnimations;

 private:
  R7Texture* mpTextures[kTextureSlots] = {};
};

class ParticleSprite {
 public:
  struct Animation {
    Symbol mName;
    int32_t mStartFrame = 0;
    int32_t mFrameCount = 0;
  };

  int32_t FindAnimation(const Symbol& name) const;        // first of that name, or -1
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  String mName;
  SArray<Handle<R7Texture>, 1> mhTexture;
  int32_t mTextureX = 1;                     // frame columns of the sheet
  int32_t mTextureY = 1;                     // frame rows
  Vector2 mSpriteSize = Vector2(1.0f, 1.0f);
  BlendMode mBlendMode = [] { BlendMode m; m.mVal = BlendMode::eAlpha; return m; }();
  DCArray<Animation> mAnimations;
};

template <> struct MetaTypeName<ParticleProperties> { static constexpr MetaName kName{"ParticleProperties"}; };
template <> struct MetaTypeName<ParticleProperties::AnimationParams> {
  static constexpr MetaName kName{"ParticleProperties::AnimationParams"};
};
template <> struct MetaTypeName<ParticleProperties::Animation> {
  static constexpr MetaName kName{"ParticleProperties::Animation"};
};
template <> struct MetaTypeName<ParticleSprite> { static constexpr MetaName kName{"ParticleSprite"}; };
template <> struct MetaTypeName<ParticleSprite::Animation> {
  static constexpr MetaName kName{"ParticleSprite::Animation"};
};

// Extension "particle"; members mName, mTextureFlags, mTextureCount, mAnimations; ids 74, 75, 22.
template <> struct MetaBuilder<ParticleProperties> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<ParticleProperties::AnimationParams> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ParticleProperties::Animation> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "sprite"; members mName (0x20), mhTexture, mTextureX, mTextureY,
// mSpriteSize, mBlendMode, mAnimations; id 22.
template <> struct MetaBuilder<ParticleSprite> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<ParticleSprite::Animation> { static void BuildTypeDescription(MetaClassDescription& d); };
