/*
 * Turns a request for an effect (type, feature bits, quality) into a handle on the binary that
 * holds its variants. The bits are first resolved, dropping or forcing those that exclude or need
 * each other, then spelled as suffixes in a fixed order to give the resource name the handle is
 * set to. Resolving must come before naming, or two requests for the same effect would name
 * different files. The quality level, its capability flag, the effect-table hash and the manager
 * pointer are statics shared by the free functions; naming and resolving read none of them.
 */
#include "render/device/R7EffectManager.h"

#include <cstddef>

#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/PostEffects.h"

namespace {

constexpr uint32_t kFnvPrime = 16777619u;
// Start value of the effect-table hash. Changing it changes the hash for an unchanged table, so it
// would no longer match the mStateCrc in binaries already written.
constexpr uint32_t kTableHashSeed = 0x4B95F516u;
constexpr int32_t kDefaultQualitySetting = 9;

// These are plain statics with no lock: a call that changes the quality or makes or destroys the
// manager must not run beside calls that read them.
int32_t sCurrentQuality = eEffectQuality_High;
int32_t sLastQualitySetting = kDefaultQualitySetting;
bool sbHighQualityCapable = false;
uint32_t sEffectTableHash = 0;
R7EffectManagerImpl* spManager = nullptr;

// Folds four bytes from the highest down by shifting, so the result doesn't depend on the
// machine's byte order. Zero bytes still multiply the hash: folding 1 multiplies four times and
// only the last step changes a bit through the xor.
uint32_t FoldWordMsbFirst(uint32_t hash, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    hash = (hash * kFnvPrime) ^ ((word >> shift) & 0xFFu);
  }
  return hash;
}

// Appends each bit's suffix of `order` that is set in `mask`.
void AppendText(Symbol& symbol, const char* text) { symbol.Concat(text); }
void AppendText(String& name, const char* text) { name += text; }

// A Sink continues a name: a Symbol (hash only) or a String (the text, for tools).
template <class Sink, size_t N>
void AppendInOrder(Sink& symbol, int32_t type, uint32_t mask, const uint32_t (&order)[N]) {
  // The suffixes follow the array, not the bit values, so reordering an array renames the effects
  // that use it.
  for (uint32_t bit : order) {
    if (mask & bit) AppendText(symbol, R7EffectTypes::GetFeatureSuffix(type, bit));
  }
}

// Appends the suffix of the first bit of `priority` set in `mask`, if any.
template <class Sink, size_t N>
void AppendFirstOf(Sink& symbol, int32_t type, uint32_t mask, const uint32_t (&priority)[N]) {
  for (uint32_t bit : priority) {
    if (mask & bit) {
      AppendText(symbol, R7EffectTypes::GetFeatureSuffix(type, bit));
      return;
    }
  }
}

}  // namespace

R7Effect* R7EffectManagerImpl::FindEffect(int32_t, int32_t, uint32_t, uint32_t) { return nullptr; }

// Names exactly the features it is given, so they must already be resolved, as
// R7EffectManager::GetEffect does. It uses no member, which lets it also run on a temporary
// manager.
void R7EffectManagerFXBImpl::GetEffect(Handle<R7EffectBinary>& out, int32_t type, uint32_t features,
                                       int32_t quality) {
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  if (!info) {
    out.Clear();
    return;
  }
  // The name depends on the three inputs alone (the type table is fixed),
  // and a scene asks for the same few effects for each of its objects: the
  // last names made are kept, each thread its own.
  struct Made {
    // Keeps an unused slot from matching a request for type 0, features 0, quality 0, whose name
    // has not been made.
    int32_t mType = -1;
    uint32_t mFeatures = 0;
    int32_t mQuality = 0;
    Symbol mName;
  };
  thread_local Made made[64];
  const uint64_t inputs = (uint64_t(features) << 32) ^ (uint64_t(uint32_t(type)) << 8) ^ uint64_t(uint32_t(quality));
  // The top six bits of the product give a slot from 0 to 63. Different inputs can share a slot,
  // hence the full comparison below; the newer name then replaces the older.
  Made& m = made[(inputs * 0x9E3779B97F4A7C15ull) >> 58];
  if (m.mType != type || m.mFeatures != features || m.mQuality != quality) {
    R7EffectManager::BuildEffectName(m.mName, Symbol(info->mpName), type, features, quality);
    m.mType = type;
    m.mFeatures = features;
    m.mQuality = quality;
  }
  R7EffectManager::MakeEffectBinaryHandle(out, m.mName);
}

namespace R7EffectManager {

// Rewrites both words in place to a combination the type allows, and returns the variance. The
// rules run in sequence and later ones rely on bits cleared by earlier ones, so their order
// matters. For example, High quality with features 0x854 and variance bit 0x1 on a type other than
// Mesh whose masks allow them: 0x40 removes 0x10, then 0x800 goes for want of 0x10, leaving 0x44.
// An unknown type gives zero for all.
uint32_t ResolveEffectFeatures(int32_t type, int32_t quality, uint32_t& features, uint32_t& variance) {
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  if (!info) {
    features = 0;
    variance = 0;
    return 0;
  }
  const bool isMesh = type == eEffect_Mesh;
  const uint32_t skin = features & 0x3u;  // the skinning bits survive the resets below
  uint32_t f = features & info->mFeatureMask;
  uint32_t v = variance & info->mVarianceMask;

  // Replaces the other features except skinning. As it also removes 0x8000, it wins when both are
  // asked for.
  if (f & 0x4000u) {
    f = skin | 0x4000u;
    v &= ~0x13u;
  }
  // Forces variance bits that later rules may take back. From variance 0, 0x13 becomes 0x3 below
  // because 0x80000 is gone; the lower quality also removes 0x2 for want of 0x4, leaving 0x1.
  if (f & 0x8000u) {
    f = skin | 0x8000u;
    v |= 0x13u;
  }
  // Tests variance bit 0x1 as requested, before a later rule can force it: a request for 0x2000
  // with variance 0x2 loses 0x2000 although 0x1 is set afterwards.
  if (!(v & 0x1u)) f &= ~0x2000u;
  if (!(f & (0x2000u | 0x4000u))) f &= ~0x200u;
  if (f & (0x2000u | 0x200u)) {
    f &= ~(0x40u | 0x40000u | 0x80000u);
    if (isMesh) f &= ~(0x100000u | 0x400000u);
    // 0x200 gets this far only together with 0x2000, so this adds no bit; it strips the rest down
    // to skinning and that pair.
    if (f & 0x200u) f = skin | 0x2200u;
    v &= ~0x10u;
  }
  if (!(f & 0x4u)) f &= ~(0x40u | 0x80000u);
  if (!(f & 0x80000u)) v &= ~0x10u;
  // Must follow the removal of 0x10 above, so that a dropped 0x10 doesn't force 0x1.
  if ((v & (0x2u | 0x10u)) || ((f & 0x4u) && !(f & 0x10u))) v |= 0x1u;
  if (!(v & (0x2u | 0x10u))) f &= ~0x8u;
  if ((f & (0x80u | 0x4u)) != (0x80u | 0x4u) || (f & 0x20000u)) f &= ~0x100u;
  if (quality == eEffectQuality_High) {
    if (!(v & (0x1u | 0x4u))) f &= ~0x40u;
  } else {
    if ((f & 0x100u) && (f & 0x20u)) f &= ~0x20u;
    if (!(v & 0x1u)) f &= ~0x40u;
    if ((f & 0x800u) && (f & 0x20u)) f &= ~0x20u;
    if (f & 0x2000u) v &= ~0x2u;
    if (!(f & 0x4u)) v &= ~(0x2u | 0x10u);
    v &= ~0x8u;
  }
  if (f & 0x40u) {
    f &= ~(0x10u | 0x20u | 0x100u | 0x40000u);
    if (isMesh) f &= ~(0x100000u | 0x400000u);
  }
  // Runs after the 0x40 rule, which may just have removed 0x10.
  if (!(f & 0x10u)) f &= ~0x800u;
  if ((f & (0x4u | 0x10u | 0x80000u)) != (0x4u | 0x10u | 0x80000u)) v &= ~0x20u;
  if (!(f & 0x80u) || (!(f & 0x800u) && !(v & 0x8u))) f &= ~0x1000u;
  if (!(f & 0x80u)) f &= ~0x20000u;
  if (!(f & 0x1u)) f &= ~0x2u;
  if (isMesh) {
    f |= 0x400u;
    v |= 0x40u;
    // 0x200000 stays only below High quality and without variance bit 0x80. The callers here that
    // pass 127 never set that bit.
    if (!(quality != eEffectQuality_High && !(v & 0x80u))) f &= ~0x200000u;
    if (f & 0x80000u) {
      f &= ~0x20u;
    } else {
      f &= ~(0x100000u | 0x400000u);
    }
  } else if (type == eEffect_FX_PostColor) {
    if (!(f & 0x400000u)) f &= ~(0x800000u | 0x1000000u | 0x2000000u);
    // Keeps one of three exclusive levels: 0x8000000 before 0x10000000 before 0x20000000.
    if (f & 0x8000000u) {
      f &= ~(0x10000000u | 0x20000000u);
    } else if (f & 0x10000000u) {
      f &= ~0x20000000u;
    }
  }
  // Masked a second time because the rules above can force bits, such as 0x400 or variance 0x40,
  // that the type's masks may not contain.
  features = f & info->mFeatureMask;
  variance = v & info->mVarianceMask;
  return variance;
}

// Asks with variance bits 0 to 6 all set, so that no feature is lost merely because one of those
// bits is absent. True means the features come through unchanged; for an unknown type that holds
// only for 0.
bool AreFeaturesResolved(int32_t type, int32_t quality, uint32_t features) {
  uint32_t f = features;
  uint32_t v = 127;
  ResolveEffectFeatures(type, quality, f, v);
  return f == features;
}

// Works on copies, so a refusal leaves the caller's words untouched. A Mesh variance without 0x40
// is refused when the type's mask allows that bit, because resolving adds it.
bool ResolveIfVarianceKept(int32_t type, int32_t quality, uint32_t& features, uint32_t& variance) {
  uint32_t f = features;
  uint32_t v = variance;
  ResolveEffectFeatures(type, quality, f, v);
  if (v != variance) return false;
  features = f;
  variance = v;
  return true;
}

template <class Sink>
void AppendFeatureSuffixesTo(Sink& symbol, int32_t type, uint32_t features) {
  // 0x2 stands in for 0x1 in the name, so at most one skinning suffix appears.
  if (features & 0x2u) {
    AppendText(symbol, "_1SKN");
  } else if (features & 0x1u) {
    AppendText(symbol, "_SKN");
  }
  static constexpr uint32_t kCommonOrder[] = {0x4,    0x20,    0x8,     0x10,    0x800,   0x40,   0x80,
                                              0x1000, 0x2000,  0x4000,  0x100,   0x200,   0x400,  0x8000,
                                              0x10000, 0x20000, 0x40000, 0x80000};
  AppendInOrder(symbol, type, features, kCommonOrder);
  // Bits from 0x100000 up mean different things per type, so each group has its own order. For
  // types not listed they add nothing to the name.
  switch (type) {
    case eEffect_Mesh:
    case eEffect_SceneGlowAlphaBlend:
    case eEffect_SceneGlowAlphaTest:
    case eEffect_SceneGlow:
    case eEffect_SceneGBuffer:
    case eEffect_SceneGBufferAlphaTest: {
      static constexpr uint32_t kOrder[] = {0x200000, 0x800000, 0x100000, 0x400000};  // BRUSH GLOW AO CUBE
      AppendInOrder(symbol, type, features, kOrder);
      break;
    }
    case eEffect_Particle: {
      static constexpr uint32_t kOrder[] = {0x100000, 0x200000, 0x400000, 0x800000};  // FACE SMOOTH SOFTZ VTEX
      AppendInOrder(symbol, type, features, kOrder);
      break;
    }
    case eEffect_FX_PostColor: {
      // One colour step at most (film over tint over tone), one depth-of-field level at most.
      static constexpr uint32_t kColour[] = {0x1000000, 0x800000, 0x400000};       // FILM TINT TONE
      static constexpr uint32_t kMiddle[] = {0x2000000, 0x100000, 0x200000, 0x4000000};  // TDOF LVL RAD VIGN
      static constexpr uint32_t kDof[] = {0x8000000, 0x10000000, 0x20000000};     // DOF1 DOF2 DOF3
      // With 0x1C00000 set, only the suffix of 0x1000000 is written; the two lower colour bits
      // don't show in the name.
      AppendFirstOf(symbol, type, features, kColour);
      AppendInOrder(symbol, type, features, kMiddle);
      AppendFirstOf(symbol, type, features, kDof);
      break;
    }
    case eEffect_FX_BrushOutline:
    case eEffect_FX_BrushOutline_Simple: {
      static constexpr uint32_t kOrder[] = {0x200000, 0x400000, 0x100000};  // OUTLINE DOF VIGN
      AppendInOrder(symbol, type, features, kOrder);
      break;
    }
    case eEffect_FX_BrushOffsetApply: {
      static constexpr uint32_t kOrder[] = {0x100000, 0x200000};  // AA0 AA1
      AppendInOrder(symbol, type, features, kOrder);
      break;
    }
    default:
      break;
  }
}

void AppendFeatureSuffixes(Symbol& symbol, int32_t type, uint32_t features) {
  AppendFeatureSuffixesTo(symbol, type, features);
}

// Text twin of BuildEffectName: the feature order is shared through the template, but the quality
// suffix and extension are added separately, so a change there must be made in both.
void BuildEffectFileName(String& out, int32_t type, uint32_t features, int32_t quality) {
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  out = info ? info->mpName : "";
  AppendFeatureSuffixesTo(out, type, features);
  if (const char* suffix = R7EffectTypes::GetQualitySuffix(quality)) out += suffix;
  out += ".r7fxb";
}

void AppendVarianceSuffixes(Symbol& symbol, uint32_t variance) {
  for (uint32_t bit = 1; bit != 0 && bit <= 0x2000u; bit <<= 1) {
    if (variance & bit) symbol.Concat(R7EffectTypes::GetVarianceSuffix(bit));
  }
}

void AppendQualitySuffix(Symbol& symbol, int32_t quality) {
  if (const char* suffix = R7EffectTypes::GetQualitySuffix(quality)) symbol.Concat(suffix);
}

void BuildEffectName(Symbol& out, const Symbol& typeName, int32_t type, uint32_t features, int32_t quality) {
  out = typeName;
  AppendFeatureSuffixes(out, type, features);
  AppendQualitySuffix(out, quality);
  out.Concat(".r7fxb");
}

// Gives the name GetEffect would ask for, without recording a use or touching a handle. On a
// refusal the name is left empty.
bool GetEffectName(Symbol& out, int32_t type, uint32_t features, int32_t quality) {
  out = Symbol();
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  if (!info || info->mHighestQuality < quality) return false;
  uint32_t variance = 127;
  ResolveEffectFeatures(type, quality, features, variance);
  BuildEffectName(out, Symbol(info->mpName), type, features, quality);
  return true;
}

void GetEffect(Handle<R7EffectBinary>& out, int32_t type, uint32_t features, int32_t quality) {
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  if (!info || info->mHighestQuality < quality) {
    out.Clear();
    return;
  }
  // A recording keeps the request as asked, so that a later run resolves it
  // for its own quality and features.
  if (R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get()) preloader->RecordEffectUse(type, features);
  // The variance serves only to settle the features; a binary's name doesn't carry it, since one
  // file holds many variants.
  uint32_t variance = 127;
  ResolveEffectFeatures(type, quality, features, variance);
  if (spManager) {
    spManager->GetEffect(out, type, features, quality);
  } else {
    // Before the manager exists, or after it is destroyed, a temporary does the naming, so
    // requests still yield a handle.
    R7EffectManagerFXBImpl().GetEffect(out, type, features, quality);
  }
}

R7Effect* FindEffect(int32_t type, int32_t quality, uint32_t features, uint32_t variance) {
  return spManager ? spManager->FindEffect(type, quality, features, variance) : nullptr;
}

void Update() {
  if (spManager) spManager->Update();
}

bool IsEffectTypeDefined(int32_t, uint32_t, int32_t) { return true; }

R7EffectManagerImpl* GetManager() { return spManager; }

bool CreateManager() {
  if (spManager) return true;
  auto* manager = new R7EffectManagerFXBImpl;
  // The pointer is published only after Initialize succeeds; a failure leaves no manager and the
  // call can be repeated.
  if (!manager->Initialize()) {
    delete manager;
    return false;
  }
  spManager = manager;
  return true;
}

void DestroyManager() {
  delete spManager;
  spManager = nullptr;
}

void GetEffectAtCurrentQuality(Handle<R7EffectBinary>& out, int32_t type, uint32_t features) {
  GetEffect(out, type, features, sCurrentQuality);
}

void MakeEffectBinaryHandle(Handle<R7EffectBinary>& out, const Symbol& name) { out.SetObject(name); }

void TouchEffectHandle(const Handle<R7EffectBinary>& handle) {
  if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->StampLastUsed();
}

const char* GetTechniqueName(int32_t quality) {
  switch (quality) {
    case eEffectQuality_High:
      return "DefaultTechnique";
    case eEffectQuality_Low:
      return "DefaultTechnique_Medium2";
    default:
      return "Unknown";
  }
}

// Covers each type's source file, masks and highest quality in type order, then the render state
// field widths, so reordering types changes it too. Every type below eEffect_Count must have a
// table entry, as it is read unchecked. The result is only returned; SetEffectTableHash stores it.
uint32_t ComputeEffectTableHash() {
  uint32_t hash = kTableHashSeed;
  for (int32_t type = 0; type < eEffect_Count; ++type) {
    const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
    for (const char* c = info->mpSourceFile; *c; ++c) {
      // Each byte as a signed char, widened: bytes above 0x7F fold as their sign extension.
      hash = (hash * kFnvPrime) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    }
    hash = FoldWordMsbFirst(hash, info->mFeatureMask);
    hash = FoldWordMsbFirst(hash, info->mVarianceMask);
    hash = FoldWordMsbFirst(hash, static_cast<uint32_t>(info->mHighestQuality));
  }
  return R7RenderStateBlock::HashFieldWidths(hash);
}

uint32_t GetEffectTableHash() { return sEffectTableHash; }
void SetEffectTableHash(uint32_t hash) { sEffectTableHash = hash; }

void SetHighQualityCapability(bool capable) { sbHighQualityCapable = capable; }

bool IsQualitySupported(int32_t quality) { return quality != eEffectQuality_High || sbHighQualityCapable; }

int32_t GetCurrentQuality() { return sCurrentQuality; }

// A value above eEffectQuality_Low leaves the level alone, and High falls to Low without the
// capability. The post table is rebuilt in either case, and the return value is the level actually
// in force.
int32_t SetQuality(int32_t quality) {
  if (quality <= eEffectQuality_Low) {
    sCurrentQuality = (quality == eEffectQuality_High && !sbHighQualityCapable) ? eEffectQuality_Low : quality;
  }
  // The post chain's scene colour target depends on the level.
  BuildPostEffectTable(sCurrentQuality);
  return sCurrentQuality;
}

// Settings 7 to 9 ask for High and any other value gives Low. Setting 8 without the capability
// gives Low, yet 8 is what is remembered, so repeating it does nothing.
void SetQualityFromSetting(int32_t setting) {
  if (setting == sLastQualitySetting) return;
  const bool wantsHigh = setting >= 7 && setting <= 9;
  sCurrentQuality = (wantsHigh && sbHighQualityCapable) ? eEffectQuality_High : eEffectQuality_Low;
  BuildPostEffectTable(sCurrentQuality);
  sLastQualitySetting = setting;
}

int32_t GetLastQualitySetting() { return sLastQualitySetting; }

// Leaves the manager and the post table as they are. The kept names need no reset, because they
// don't depend on these values.
void ResetState() {
  sCurrentQuality = eEffectQuality_High;
  sLastQualitySetting = kDefaultQualitySetting;
  sbHighQualityCapable = false;
  sEffectTableHash = 0;
}

}  // namespace R7EffectManager
