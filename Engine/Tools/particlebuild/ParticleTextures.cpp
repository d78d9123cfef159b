/*
 * Bakes the sampled curves of a particle resource into float textures, with a row for each
 * animation and columns running through its samples. BakeWidth picks one width shared by the rows,
 * then Bake resamples the curves into a single buffer and copies four of the twelve values into
 * each slot's texture. Values are stored as differences from neutral, so a zero texel changes
 * nothing.
 */
#include "ParticleTextures.h"

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "render/device/R7Texture.h"

namespace ParticleTextures {

namespace {

constexpr int32_t kChannels = 4;  // floats a texel

// What each of the twelve sample values is when it changes nothing: no
// offset (and the fourth float), the identity matrix, full colour and alpha.
constexpr float kNeutral[ParticleProperties::kTextureSlots * kChannels] = {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1};

// Folds missing, empty and unallocated samples into null, so callers need a single test.
const ParticlePropertySamples* SamplesOf(const ParticleProperties::Animation& animation) {
  const ParticlePropertySamples* samples = animation.mpSamples.get();
  return samples && samples->GetSampleCount() > 0 && samples->GetSamples() ? samples : nullptr;
}

}  // namespace

// The least common multiple lets each sample fall on a column: counts 4 and 6 give width 12, with
// samples 3 and 2 columns apart. The result is 0 when no animation has samples.
int32_t BakeWidth(const ParticleProperties& properties) {
  int64_t width = 0;
  for (const ParticleProperties::Animation& animation : properties.mAnimations) {
    const ParticlePropertySamples* samples = SamplesOf(animation);
    if (!samples) continue;
    const int64_t count = samples->GetSampleCount();
    width = width == 0 ? count : std::lcm(width, count);
    // Past the limit the columns sample the curves instead of hitting
    // every sample: the blend is then close, no longer exact.
    if (width > kMaxWidth) return kMaxWidth;
  }
  return static_cast<int32_t>(width);
}

bool Bake(ParticleProperties& properties, std::string& error) {
  // Clearing first means that a return without textures leaves none from an earlier bake,
  // including the successful return when there is nothing to bake.
  for (int32_t slot = 0; slot < ParticleProperties::kTextureSlots; ++slot) properties.SetTexture(slot, nullptr);
  const int32_t width = BakeWidth(properties);
  const int32_t rows = properties.mAnimations.GetSize();
  if (width == 0 || rows == 0) return true;
  if (rows > static_cast<int32_t>(R7Texture::kMaxDimension)) {
    error = "more animations than a texture has rows";
    return false;
  }
  // The twelve values of every texel, row after row.
  const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(rows);
  // Rows of animations without samples are skipped below and keep these zeros, which read as
  // neutral.
  std::vector<float> values(texels * ParticlePropertySamples::kValuesPerSample, 0.0f);
  for (int32_t r = 0; r < rows; ++r) {
    const ParticlePropertySamples* samples = SamplesOf(properties.mAnimations[r]);
    if (!samples) continue;
    const float count = static_cast<float>(samples->GetSampleCount());
    for (int32_t k = 0; k < width; ++k) {
      float* texel = &values[(static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(k)) *
                             ParticlePropertySamples::kValuesPerSample];
      // Maps the column to a position in samples: with 4 samples and width 12, column 3 reads at
      // 1.0 and column 4 at about 1.33.
      samples->Sample(texel, count * static_cast<float>(k) / static_cast<float>(width));
      // An alpha of 0.5 is stored as -0.5, so the texture format has to hold negative values.
      for (int32_t v = 0; v < ParticlePropertySamples::kValuesPerSample; ++v) texel[v] -= kNeutral[v];
    }
  }
  for (int32_t slot = 0; slot < ParticleProperties::kTextureSlots; ++slot) {
    auto* texture = new R7Texture;
    R7TextureCreateParams params;
    params.mFormat = eSurface_RGBA32F;
    params.mWidth = static_cast<uint16_t>(width);
    params.mHeight = static_cast<uint16_t>(rows);
    params.mMipCount = 1;
    R7TextureLock lock;
    R7TextureLockRequest request;
    request.mbWrite = true;
    if (!texture->Create(params) || !texture->LockSurface(lock, request)) {
      // This texture is not yet in a slot, so it is destroyed here. Slots filled by earlier passes
      // are emptied too, leaving no partial set.
      R7RenderResource::Destroy(texture);
      for (int32_t s = 0; s < ParticleProperties::kTextureSlots; ++s) properties.SetTexture(s, nullptr);
      error = "cannot make a " + std::to_string(width) + " x " + std::to_string(rows) + " property texture";
      return false;
    }
    for (int32_t r = 0; r < rows && r < lock.mRows; ++r) {
      // Rows are stepped by the pitch in bytes, which may be larger than the width times the texel
      // size.
      uint8_t* row = lock.mpData + static_cast<size_t>(r) * static_cast<size_t>(lock.mPitch);
      for (int32_t k = 0; k < width; ++k) {
        const float* texel = &values[(static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(k)) *
                                     ParticlePropertySamples::kValuesPerSample];
        // Slot 1 takes values 4 to 7 of the twelve, the matrix.
        std::memcpy(row + static_cast<size_t>(k) * sizeof(float) * kChannels, texel + slot * kChannels,
                    kChannels * sizeof(float));
      }
    }
    texture->UnlockSurface(lock);
    static const char* const kSuffixes[ParticleProperties::kTextureSlots] = {"_position", "_orientation", "_color"};
    texture->mName = properties.mName + kSuffixes[slot];
    texture->mType = eTxParticleProperties;
    texture->mSurfaceGamma = eSurfaceGamma_Linear;
    texture->mColorMode = eTxColorFull;
    texture->mAlphaMode = eTxNoAlpha;
    properties.SetTexture(slot, texture);
  }
  return true;
}

}  // namespace ParticleTextures
