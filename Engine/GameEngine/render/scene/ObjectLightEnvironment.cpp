/*
 * Builds the float block that carries one object's lighting to the shaders.
 * BuildObjectLightEnvironment clears the block, writes each usable slot light into its own vector
 * component and gathers everything else in a local SH9Color, which is copied into the block only
 * after the slot remainders, extra lights, fill lights, probe and ambient colour have been added.
 * The primary rim light is chosen during the slot loop and written after it. The feature bits grow
 * along the way and are the return value. The other two functions give fixed blocks, one with a
 * flat colour and one shared default.
 */
#include "render/scene/ObjectLightEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/scene/LightGroupInstance.h"
#include "render/scene/LightingMath.h"
#include "scene/LightInstance.h"

using namespace ObjectLights;

namespace {

constexpr float kPositive = 1e-6f;       // intensities at or below this give nothing
constexpr float kMinDivisor = 1e-6f;     // divisors that may vanish are held at least this far from 0

// Alpha is scaled with the colour because it carries data of its own: a slot's diffuse alpha ends
// up in kColorCorrection.
Color Scaled(const Color& c, float s) { return Color(c.r * s, c.g * s, c.b * s, c.a * s); }

// How much of a light with falloff from mn to mx reaches a sphere of radius
// r whose centre is d away: 0 when no part of the sphere is in range.
float Overlap(const LightInstance& light, float d, float r) {
  // Averages the squared linear falloff at the sphere's nearest and farthest points. With mn 2, mx
  // 10, d 7 and r 1 the two sides are 0.5 and 0.25, so the result is (0.25 + 0.0625) / 2 =
  // 0.15625. The floor of 0.01 on the range keeps the division finite when both distances are
  // equal or reversed.
  const float mn = light.mMinDistance;
  const float range = light.mMaxDistance - mn <= 0.01f ? 0.01f : light.mMaxDistance - mn;
  const float nearSide = std::max(1.0f - std::max(d - r - mn, 0.0f) / range, 0.0f);
  const float farSide = std::max(1.0f - std::max(d + r - mn, 0.0f) / range, 0.0f);
  return (nearSide * nearSide + farSide * farSide) * 0.5f;
}

// Gates a light's diffuse, SH and ambient shares. The specular and rim colours of a slot light are
// written without asking it.
bool Allowed(const LightInstance& light, const ObjectLightParams& params) {
  return !params.mbOnlyDynamicOnLightmap || light.mbDynamicOnLightMap;
}

// The weights add up to 1, so a grey colour has itself as luminance and is left alone by the
// probe's saturation step.
float Luminance(const float c[4]) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

// Adds a light along v (from the object to the light, length d). A light
// at the object's centre has no direction to come from, so it adds nothing.
bool AddAlong(SH9Color& sh, const Vector3& v, float d, const Color& colour, float wrap) {
  // The caller raises eFeature_SH only on true, so the bit is not set for a light that was skipped
  // here.
  if (d < kMinDivisor) return false;
  SH9Color::AddDirectionalLight(sh, v * (1.0f / d), colour, wrap);
  return true;
}

}  // namespace

void ClearObjectLightEnvironment(float* block, const Color& colour) {
  std::memset(block, 0, sizeof(float) * kBlockFloats);
  block[kSHParam0 + 0] = colour.r;
  block[kSHParam0 + 1] = colour.g;
  block[kSHParam0 + 2] = colour.b;
  block[kSHParam0 + 3] = colour.a;
}

const float* GetDefaultObjectLightEnvironment() {
  struct Defaults {
    float mBlock[kBlockFloats] = {};
    Defaults() {
      // The last term, 8, puts its alpha at 20 + 32 + 3 = 55, the float just before kWrapAroundA
      // at 56.
      for (int32_t term = 0; term < 9; ++term) mBlock[kSHParam0 + 4 * term + 3] = 1.0f;  // SH terms are contiguous
      mBlock[kLight0Color + 3] = 1.0f;
      mBlock[kLight0SpecularColor + 3] = 1.0f;
    }
  };
  static const Defaults defaults;
  return defaults.mBlock;
}

uint32_t BuildObjectLightEnvironment(float* block, LightGroupInstance& lights, const ObjectLightParams& params) {
  // Slots skipped below write nothing, so their components rely on this clear to read as zero.
  std::memset(block, 0, sizeof(float) * kBlockFloats);
  SH9Color sh;
  uint32_t flags = 0;
  float bestRimScore = 0.0f;
  LightInstance* rimLight = nullptr;
  Color rimColour;
  const Vector3 centre = TransformPoint(params.mWorld, lights.mLocalCenter);
  const float radius = lights.mRadius * 0.5f;

  for (int32_t s = 0; s < LightGroupInstance::kSlotCount; ++s) {
    const LightGroupInstance::LightSlot& slot = lights.mSlots[s];
    if (!slot.mpLight || slot.mbBaked) continue;
    LightInstance& light = *slot.mpLight;
    // Slot 0 goes to component 3: its x position, for example, is block[8 + 3].
    const int32_t i = 3 - s;
    const Vector3 position = light.GetWorldPosition();
    const float w = slot.mWeight;
    const Color c = Scaled(light.mMixedColor, w);
    const bool allowed = Allowed(light, params);

    Color diffuse(0.0f, 0.0f, 0.0f, 0.0f);
    if (allowed && (light.mDiffuseIntensity > kPositive || light.mColorCorrection > kPositive)) {
      diffuse = Scaled(c, light.mDiffuseIntensity);
      flags |= eFeature_Diffuse;
    }
    Color specular(0.0f, 0.0f, 0.0f, 0.0f);
    if (light.mSpecularIntensity > kPositive) {
      specular = Scaled(c, light.mSpecularIntensity);
      flags |= eFeature_Specular;
    }
    Color rim(0.0f, 0.0f, 0.0f, 0.0f);
    if (light.mRimIntensity > kPositive) {
      rim = Scaled(c, light.mRimIntensity);
      flags |= eFeature_Rim;
      // The bonus puts a key light ahead of ordinary ones: a key light of intensity 0.2 scores
      // 1000.2 and beats a plain one of 5. The strict comparison keeps the lower slot on a tie.
      const float score = light.mRimIntensity + (light.mbKeyLight ? 1000.0f : 0.0f);
      if (score > bestRimScore) {
        bestRimScore = score;
        rimLight = &light;
        rimColour = rim;
      }
    }

    // Falloff: 1 at the minimum distance, 0 at the maximum.
    const float mn = light.mMinDistance;
    const float mx = light.mMaxDistance;
    const float range = std::max(mx - mn, 0.0f);
    // The pair describes a line, first value plus second times distance. For 2 to 10 it is 1.25
    // and -0.125, giving 1 at distance 2 and 0 at 10. A range too narrow to divide by becomes a
    // steep ramp that reaches 0 at mx, and a maximum of almost 0 gives 0 at every distance.
    if (mx <= 0.01f) {
      block[kMinDistance + i] = 0.0f;
      block[kInvDeltaDistance + i] = 0.0f;
    } else if (range <= 0.01f) {
      block[kMinDistance + i] = 256.0f;
      block[kInvDeltaDistance + i] = -256.0f / mx;
    } else {
      block[kMinDistance + i] = 1.0f + mn / range;
      block[kInvDeltaDistance + i] = -1.0f / range;
    }

    // Only a divisor next to 0 (a wrap of -1) is moved off it; a wrap below
    // -1 keeps its sign, as 1 / (wrap + 1) gives it.
    float wrapDivisor = light.mWrapAround + 1.0f;
    if (std::fabs(wrapDivisor) < kMinDivisor) wrapDivisor = wrapDivisor < 0.0f ? -kMinDivisor : kMinDivisor;
    // A and B add up to 1 wherever the divisor was not moved: a wrap of 0 gives 1 and 0, a wrap of
    // 0.5 gives 2/3 and 1/3.
    const float wrapA = 1.0f / wrapDivisor;
    block[kWrapAroundA + i] = wrapA;
    block[kWrapAroundB + i] = wrapA * light.mWrapAround;
    block[kRimWrapAround + i] = light.mRimWrapAround + 1.0f;
    block[kRimOcclusion + i] = std::clamp(light.mRimOcclusion + 1.0f, 1.0f, 2.0f);
    block[kPositionX + i] = position.x;
    block[kPositionY + i] = position.y;
    block[kPositionZ + i] = position.z;
    block[kAmbientOcclusion + i] = light.mAmbientOcclusion;
    block[kToonOpacity + i] = light.mToonOpacity;
    block[kColorR + i] = diffuse.r;
    block[kColorG + i] = diffuse.g;
    block[kColorB + i] = diffuse.b;
    block[kColorCorrection + i] = diffuse.a;
    block[kSpecularColorR + i] = specular.r;
    block[kSpecularColorG + i] = specular.g;
    block[kSpecularColorB + i] = specular.b;
    block[kRimColorR + i] = rim.r;
    block[kRimColorG + i] = rim.g;
    block[kRimColorB + i] = rim.b;
    // Slot 0 is stored a second time as whole colours, besides its share of the per-component
    // vectors.
    if (s == 0) {
      const float d0[4] = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
      const float s0[4] = {specular.r, specular.g, specular.b, specular.a};
      std::copy(d0, d0 + 4, block + kLight0Color);
      std::copy(s0, s0 + 4, block + kLight0SpecularColor);
    }

    // What the weight leaves of the light goes to SH; the overlap only
    // decides whether it does.
    if (w < 1.0f) {
      const Vector3 v = position - centre;
      const float d = v.Length();
      // AddAlong stands last in the condition so that short-circuiting keeps a light that fails an
      // earlier test out of the SH terms.
      if (Overlap(light, d, radius) > 0.0f && allowed && light.mDiffuseIntensity > kPositive &&
          AddAlong(sh, v, d, Scaled(light.mMixedColor, (1.0f - w) * w * light.mDiffuseIntensity), light.mWrapAround))
        flags |= eFeature_SH;
    }
  }

  if (rimLight) {
    Vector3 v = rimLight->GetWorldPosition() - centre;
    const float d = v.Length();
    // A rim light at the object's centre gives no direction of its own; its
    // facing does.
    v = d >= kMinDivisor ? v * (1.0f / d) : rimLight->GetWorldDirection();
    block[kPrimaryRimDirection + 0] = v.x;
    block[kPrimaryRimDirection + 1] = v.y;
    block[kPrimaryRimDirection + 2] = v.z;
    block[kPrimaryRimWrapAround] = rimLight->mRimWrapAround + 1.0f;
    block[kPrimaryRimColor + 0] = rimColour.r;
    block[kPrimaryRimColor + 1] = rimColour.g;
    block[kPrimaryRimColor + 2] = rimColour.b;
    block[kPrimaryRimOcclusion] = std::clamp(rimLight->mRimOcclusion + 1.0f, 1.0f, 2.0f);
  }

  // Extra lights: with their falloff over the object.
  for (const LightGroupInstance::SHLightEntry& entry : lights.mSHLights) {
    if (!entry.mpLight || entry.mbBaked) continue;
    LightInstance& light = *entry.mpLight;
    const Vector3 v = light.GetWorldPosition() - centre;
    const float d = v.Length();
    const float atten = Overlap(light, d, radius);
    if (atten <= 0.0f || light.mDiffuseIntensity <= kPositive || !Allowed(light, params)) continue;
    const Color k = Scaled(light.mMixedColor, atten * light.mDiffuseIntensity);
    const int32_t type = light.mLightType.mLightType;
    // Point lights are added from their direction. Other types go into the constant term alone,
    // which has no direction and, as with the ambient colour further down, does not raise
    // eFeature_SH.
    if (type == LightType::ePointLight || type == LightType::ePointLightSimple) {
      if (AddAlong(sh, v, d, k, light.mWrapAround)) flags |= eFeature_SH;
    } else {
      sh.mCoeffs[0][0] += k.r;
      sh.mCoeffs[0][1] += k.g;
      sh.mCoeffs[0][2] += k.b;
      sh.mCoeffs[0][3] += k.a;
    }
  }

  // Directional fill lights: no distance term.
  for (const LightGroupInstance::SHLightEntry& entry : lights.mDirectionalLights) {
    if (!entry.mpLight || entry.mbBaked) continue;
    LightInstance& light = *entry.mpLight;
    if (light.mDiffuseIntensity <= kPositive || !Allowed(light, params)) continue;
    SH9Color::AddDirectionalLight(sh, light.GetWorldDirection(), Scaled(light.mMixedColor, light.mDiffuseIntensity),
                                  light.mWrapAround);
    flags |= eFeature_SH;
  }

  if (params.mpProbe) {
    const float tint[3] = {params.mProbeTint.r, params.mProbeTint.g, params.mProbeTint.b};
    for (int32_t k = 0; k < 9; ++k) {
      const float* c = params.mpProbe[k];
      // Saturation moves each channel towards or away from the term's luminance. A red term (1, 0,
      // 0) has 0.3, so a saturation of 0.5 gives 0.65, 0.15, 0.15 before intensity and tint. Alpha
      // is added unscaled.
      const float lum = Luminance(c);
      for (int32_t ch = 0; ch < 3; ++ch)
        sh.mCoeffs[k][ch] += ((c[ch] - lum) * params.mProbeSaturation + lum) * params.mProbeIntensity * tint[ch];
      sh.mCoeffs[k][3] += c[3];
      if (k < 4) block[kReflectionSHParams + k] = lum * params.mProbeIntensity;
    }
    flags |= eFeature_SH;
  }

  if (LightInstance* light = lights.mpNearestLightmapSpecular) {
    const Vector3 p = light->GetWorldPosition();
    block[kLightmapSpecularPosition + 0] = p.x;
    block[kLightmapSpecularPosition + 1] = p.y;
    block[kLightmapSpecularPosition + 2] = p.z;
    block[kLightmapSpecularIntensity] = light->mSpecularIntensity * light->mIntensity;
    flags |= eFeature_LightmapSpecular;
  }

  Color ambient = params.mAmbient;
  if (LightInstance* light = lights.mpNearestAmbient; light && Allowed(*light, params)) {
    ambient.r += light->mMixedColor.r;
    ambient.g += light->mMixedColor.g;
    ambient.b += light->mMixedColor.b;
    ambient.a += light->mMixedColor.a;
  }
  sh.mCoeffs[0][0] += ambient.r;
  sh.mCoeffs[0][1] += ambient.g;
  sh.mCoeffs[0][2] += ambient.b;
  sh.mCoeffs[0][3] += ambient.a;
  // Anything meant for the SH terms has to be added before this copy; later changes to sh would
  // not reach the block.
  for (int32_t k = 0; k < 9; ++k) std::copy(sh.mCoeffs[k], sh.mCoeffs[k] + 4, block + kSHParam0 + 4 * k);

  // The product is held at 0 or above before the root, since a negative tint or intensity would
  // otherwise give NaN.
  const float tint[3] = {params.mReflectionTint.r, params.mReflectionTint.g, params.mReflectionTint.b};
  for (int32_t ch = 0; ch < 3; ++ch)
    block[kReflectionColor + ch] =
        std::sqrt(std::max(tint[ch] * params.mReflectionIntensity, 0.0f)) * params.mReflectionScale;
  // Counts the doublings needed to reach the map's edge: 256 gives 8, 300 gives 9, and sizes up to
  // 2 give 1. The 64-bit shift lets the test pass the largest int32_t size without overflow.
  int32_t mips = 1;
  if (params.mReflectionMapSize > 2) {
    mips = 0;
    while (mips < 31 && (int64_t(1) << mips) < params.mReflectionMapSize) ++mips;
  }
  block[kReflectionMipCount] = static_cast<float>(mips);
  return flags;
}
