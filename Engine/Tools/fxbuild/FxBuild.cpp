// fxbuild: writes effect binaries ("r7fxb") with the engine's own serialiser
// from a small text description and GLSL sources, checking every program in
// a headless GL context first, so that a game's effects are made by the
// engine's code and a shader that does not compile never reaches a file.
//
// Usage: fxbuild <description> <output folder>
//
// The description holds one statement per line ('#' starts a comment). The
// header names what is built; one binary is written per feature set and
// quality, under the name the engine asks for (SceneSimple_VCOL_QHi.r7fxb):
//   type <name>                       an effect type of the engine's table (SceneSimple)
//   features <set> ...                feature sets: 0, suffix names joined by '+' (VCOL, SKN+VCOL) or hex
//   quality <level> ...               0 (high) and/or 1 (low)
// Then the variants, each group sharing the passes that follow it:
//   variance <set> ...                variances: 0, suffix names joined by '+' (A+CLP) or hex; a name
//                                     ending in '?' is optional (FOG+SHDW?+DIFF?): every combination
//                                     of the optional bits is built that the engine asks for as such
//                                     for the feature set and quality being written, the rest skipped
//   pass                              starts a pass of the group
//   vertex <file> ...                 the vertex program: GLSL files joined in order
//   pixel <file> ...                  the pixel program
//   slots <slot> ...                  vertex component slots the pass reads: position, texcoord,
//                                     normal, blendweight, blendindices, colour, tangent,
//                                     smoothnormal, texcoord2..texcoord4, or 0..12
//   state <field> <value>             a render-state field the pass owns (ZEnable, CullMode, ...),
//                                     as the engine's state block holds it: enumerated fields
//                                     (blend ops and factors, compare functions, stencil ops,
//                                     cull modes) are Direct3D's values less one
//   param vertex|pixel <name> <register> [<count>]
//                                     a parameter a program reads, by catalogue name: its first
//                                     constant register and register count, or for a sampler its
//                                     sampler number
//   sampler <name> <field> <value>    a sampler-state field the effect owns for that sampler
//                                     (AddressU, AddressV, Filter, BorderColor, Keep)
//   targets <count>                   render targets the pass writes (default 1)
//
// File names are relative to the description. Each program is compiled with
// these lines in front of its text, so one source serves every variant:
//   #define FX_QUALITY <level>
//   #define FX_<suffix> 1            per feature and variance bit set (FX_VCOL, FX_A, FX_CLP)
//   #define FX_REG_<name> <register> per parameter of that program (FX_REG_BufferSimple)
//   #define <define> 1               the type's define, for types that share a source
//                                     (DIFFUSE_TEXTURE for SceneSimple_Texture)
// Programs of quality 0 carry the shader-model-3 version token, of quality 1
// the shader-model-2 one, as the device checks them against its caps.
//
// Exit status 0 on success, 1 with a message on standard error otherwise (a
// program that does not compile or link prints the GLSL compiler's log).
// Without a GL context the programs are written unchecked, with a warning.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "handles/HandleTable.h"
#include "meta/MetaResource.h"
#include "platform/program/KVPlatform.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "resources/ResourceDirectory.h"
#include "types/EngineTypeRegistration.h"

namespace {

using Cg = R7EffectBinaryDataCg;

// Register files of the device: constants and samplers per stage.
constexpr int32_t kVertexRegisters = 256, kPixelRegisters = 224;
constexpr int32_t kVertexSamplers = 4, kPixelSamplers = 16;

const char* const kStateFields[R7RenderStateBlock::kFieldCount] = {
    "SlopeScaleDepthBias", "ZEnable", "ZWriteEnable", "ZFunc", "CullMode", "CullFlip", "AlphaTestEnable",
    "AlphaFunc", "AlphaRef", "AlphaBlendEnable", "BlendOp", "SrcBlend", "DestBlend", "ColorWriteEnable",
    "SeparateAlphaBlendEnable", "BlendOpAlpha", "SrcBlendAlpha", "DestBlendAlpha", "StencilEnable",
    "StencilFail", "StencilZFail", "StencilPass", "StencilFunc", "StencilRef", "StencilMask",
    "StencilWriteMask", "FillMode", "DepthBounds", "SmallDepthBias"};
const char* const kSamplerFields[R7SamplerStateBlock::kFieldCount] = {"AddressU", "AddressV", "Filter",
                                                                      "BorderColor", "Keep"};
const char* const kSlots[13] = {"position", "texcoord",  "normal",    "blendweight", "blendindices",
                                "colour",   nullptr,     "tangent",   "smoothnormal", "texcoord2",
                                "texcoord3", "texcoord4", nullptr};

struct Parameter {
  bool mPixel = false;
  int32_t mId = 0;
  int32_t mRegister = 0;
  int32_t mCount = 1;
};

struct PassDesc {
  int mLine = 0;
  std::vector<std::string> mVertexFiles, mPixelFiles;
  uint32_t mSlots = 0;
  R7RenderStateBlock mState;
  R7RenderStateBlock mMask = R7RenderStateBlock::Zero();
  std::vector<Parameter> mParameters;
  int32_t mTargets = 1;
};

struct Group {
  int mLine = 0;
  std::vector<uint32_t> mVariances;
  std::vector<uint32_t> mOptional;  // per variance: the bits that may be left out
  std::vector<PassDesc> mPasses;
};

struct Description {
  std::string mFolder;  // of the description, for the GLSL files
  int32_t mType = -1;
  std::vector<uint32_t> mFeatures;
  std::vector<int32_t> mQualities;
  std::map<int32_t, std::pair<R7SamplerStateBlock, R7SamplerStateBlock>> mSamplers;  // id -> state, mask
  std::vector<Group> mGroups;
};

class Failure {
 public:
  explicit Failure(std::string path) : mPath(std::move(path)) {}
  int operator()(int line, const std::string& message) const {
    if (line > 0) std::fprintf(stderr, "fxbuild: %s:%d: %s\n", mPath.c_str(), line, message.c_str());
    else std::fprintf(stderr, "fxbuild: %s: %s\n", mPath.c_str(), message.c_str());
    return 1;
  }

 private:
  std::string mPath;
};

bool ParseNumber(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0';
}

// A mask of suffix names joined by '+' ("VCOL", "A+CLP"), 0, or a number.
// With `optional`, names ending in '?' go there instead ("FOG+SHDW?").
bool ParseMask(const std::string& text, int32_t type, bool variance, uint32_t& out, uint32_t* optional = nullptr) {
  if (optional) *optional = 0;
  int64_t number = 0;
  if (ParseNumber(text, number)) {
    if (number < 0 || number > 0xFFFFFFFFll) return false;
    out = static_cast<uint32_t>(number);
    return true;
  }
  out = 0;
  std::stringstream names(text);
  std::string name;
  while (std::getline(names, name, '+')) {
    const bool maybe = optional && name.size() > 1 && name.back() == '?';
    if (maybe) name.pop_back();
    uint32_t found = 0;
    for (uint32_t bit = 1; bit != 0 && !found; bit <<= 1) {
      const char* suffix = variance ? R7EffectTypes::GetVarianceSuffix(bit) : R7EffectTypes::GetFeatureSuffix(type, bit);
      if (suffix && name == suffix + 1) found = bit;
    }
    if (!found) return false;
    (maybe ? *optional : out) |= found;
  }
  return true;
}

int FieldIndex(const char* const* names, int count, const std::string& name) {
  for (int i = 0; i < count; ++i) {
    if (names[i] && name == names[i]) return i;
  }
  return -1;
}

// The largest value a field holds: its mask sits at the field's place in
// the word, while SetField takes values from bit 0. Setting the placed mask
// shifted it twice, so a pass's override covered the wrong bits and its own
// field was left to the draw's state.
uint32_t FieldOnes(const RenderStateField& info) { return info.mMask >> info.mShift; }

int Parse(const std::string& path, Description& desc) {
  const Failure fail(path);
  std::ifstream in(path);
  if (!in) return fail(0, "cannot read the description");
  const size_t slash = path.find_last_of('/');
  desc.mFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  Group* group = nullptr;
  PassDesc* pass = nullptr;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    auto need = [&](size_t low, size_t high) { return args.size() >= low && args.size() <= high; };

    if (verb == "type") {
      if (!need(1, 1)) return fail(number, "type needs one name");
      for (int32_t t = 0; t < eEffect_Count; ++t) {
        if (args[0] == R7EffectTypes::GetTypeInfo(t)->mpName) desc.mType = t;
      }
      if (desc.mType < 0) return fail(number, "no effect type " + args[0]);
    } else if (verb == "features" || verb == "variance") {
      const bool variance = verb == "variance";
      if (desc.mType < 0) return fail(number, verb + " before type");
      if (args.empty()) return fail(number, verb + " needs at least one set");
      if (variance) {
        desc.mGroups.emplace_back();
        group = &desc.mGroups.back();
        group->mLine = number;
        pass = nullptr;
      }
      for (const std::string& arg : args) {
        uint32_t mask = 0, optional = 0;
        if (!ParseMask(arg, desc.mType, variance, mask, variance ? &optional : nullptr))
          return fail(number, "cannot read " + arg + " as a " + verb);
        (variance ? group->mVariances : desc.mFeatures).push_back(mask);
        if (variance) group->mOptional.push_back(optional);
      }
    } else if (verb == "quality") {
      if (args.empty()) return fail(number, "quality needs at least one level");
      for (const std::string& arg : args) {
        if (arg != "0" && arg != "1") return fail(number, "quality is 0 or 1, not " + arg);
        desc.mQualities.push_back(arg == "0" ? 0 : 1);
      }
    } else if (verb == "pass") {
      if (!group) return fail(number, "pass before variance");
      group->mPasses.emplace_back();
      pass = &group->mPasses.back();
      pass->mLine = number;
    } else if (verb == "sampler") {
      int64_t value = 0;
      const int32_t id = need(3, 3) ? FindEffectParameterIdByName(args[0]) : -1;
      const int field = need(3, 3) ? FieldIndex(kSamplerFields, R7SamplerStateBlock::kFieldCount, args[1]) : -1;
      if (!IsEffectSamplerParameter(id) || field < 0 || !ParseNumber(args[2], value))
        return fail(number, "sampler needs a sampler parameter, a sampler field and a value");
      const uint32_t ones = FieldOnes(R7SamplerStateBlock::GetFieldInfo(field));
      if (value < 0 || static_cast<uint64_t>(value) > ones) return fail(number, args[2] + " does not fit " + args[1]);
      auto& entry = desc.mSamplers.try_emplace(id, R7SamplerStateBlock(), R7SamplerStateBlock(0)).first->second;
      entry.first.SetField(field, static_cast<uint32_t>(value));
      entry.second.SetField(field, ones);
    } else {
      if (!pass) return fail(number, verb + " outside a pass");
      if (verb == "vertex" || verb == "pixel") {
        if (args.empty()) return fail(number, verb + " needs at least one GLSL file");
        (verb == "vertex" ? pass->mVertexFiles : pass->mPixelFiles) = args;
      } else if (verb == "slots") {
        for (const std::string& arg : args) {
          int64_t slot = FieldIndex(kSlots, 13, arg);
          if (slot < 0 && (!ParseNumber(arg, slot) || slot < 0 || slot > 12)) return fail(number, "no vertex slot " + arg);
          pass->mSlots |= 1u << slot;
        }
      } else if (verb == "state") {
        int64_t value = 0;
        const int field = need(2, 2) ? FieldIndex(kStateFields, R7RenderStateBlock::kFieldCount, args[0]) : -1;
        if (field < 0 || !ParseNumber(args[1], value)) return fail(number, "state needs a render-state field and a value");
        const uint32_t ones = FieldOnes(R7RenderStateBlock::GetFieldInfo(field));
        if (value < 0 || static_cast<uint64_t>(value) > ones) return fail(number, args[1] + " does not fit " + args[0]);
        pass->mState.SetField(field, static_cast<uint32_t>(value));
        pass->mMask.SetField(field, ones);
      } else if (verb == "param") {
        Parameter p;
        int64_t reg = 0, count = 1;
        if (!need(3, 4) || (args[0] != "vertex" && args[0] != "pixel") || !ParseNumber(args[2], reg) ||
            (args.size() == 4 && !ParseNumber(args[3], count)))
          return fail(number, "param needs vertex or pixel, a parameter name, a register and a count");
        p.mPixel = args[0] == "pixel";
        p.mId = FindEffectParameterIdByName(args[1]);
        if (p.mId < 0) return fail(number, "no parameter " + args[1]);
        const bool sampler = IsEffectSamplerParameter(p.mId);
        const int64_t limit = sampler ? (p.mPixel ? kPixelSamplers : kVertexSamplers)
                                      : (p.mPixel ? kPixelRegisters : kVertexRegisters);
        if (sampler) count = 1;
        if (reg < 0 || count < 1 || reg + count > limit)
          return fail(number, args[1] + " does not fit the " + args[0] + " program's " +
                                  (sampler ? "samplers" : "registers"));
        p.mRegister = static_cast<int32_t>(reg);
        p.mCount = static_cast<int32_t>(count);
        pass->mParameters.push_back(p);
      } else if (verb == "targets") {
        int64_t targets = 0;
        if (!need(1, 1) || !ParseNumber(args[0], targets) || targets < 0 || targets > 4)
          return fail(number, "targets needs a count of 0 to 4");
        pass->mTargets = static_cast<int32_t>(targets);
      } else {
        return fail(number, "unknown statement " + verb);
      }
    }
  }
  if (desc.mType < 0) return fail(0, "the description names no effect type");
  if (desc.mFeatures.empty()) desc.mFeatures.push_back(0);
  if (desc.mQualities.empty()) return fail(0, "the description names no quality");
  if (desc.mGroups.empty()) return fail(0, "the description has no variance");
  for (const Group& g : desc.mGroups) {
    if (g.mPasses.empty()) return fail(g.mLine, "a variance without passes");
  }
  return 0;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool ContainsWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !IsWordChar(text[at - 1])) && (end == text.size() || !IsWordChar(text[end]))) return true;
  }
  return false;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// The program text of one variant: its defines, then the files in order.
bool ProgramText(const Description& desc, const PassDesc& pass, bool pixel, uint32_t features, uint32_t variance,
                 int32_t quality, std::string& text, std::string& error) {
  text = "#define FX_QUALITY " + std::to_string(quality) + "\n";
  // Types that share a source tell it apart by the type's own define.
  if (const char* define = R7EffectTypes::GetTypeInfo(desc.mType)->mpDefine) text += "#define " + std::string(define) + " 1\n";
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (features & bit) {
      if (const char* suffix = R7EffectTypes::GetFeatureSuffix(desc.mType, bit)) text += "#define FX" + std::string(suffix) + " 1\n";
    }
    if (variance & bit) {
      if (const char* suffix = R7EffectTypes::GetVarianceSuffix(bit)) text += "#define FX" + std::string(suffix) + " 1\n";
    }
  }
  for (const Parameter& p : pass.mParameters) {
    if (p.mPixel != pixel) continue;
    text += "#define FX_REG_" + std::string(GetEffectParameterName(p.mId)) + " " + std::to_string(p.mRegister) + "\n";
  }
  // Each file counts its own lines in the compiler's messages.
  for (const std::string& file : pixel ? pass.mPixelFiles : pass.mVertexFiles) {
    text += "#line 1\n";
    std::string body;
    if (!ReadFile(desc.mFolder + file, body)) {
      error = "cannot read " + desc.mFolder + file;
      return false;
    }
    text += body;
    if (!body.empty() && body.back() != '\n') text += '\n';
  }
  // A sampler is bound by its register's name: the program must use that name.
  for (const Parameter& p : pass.mParameters) {
    if (p.mPixel != pixel || !IsEffectSamplerParameter(p.mId)) continue;
    const std::string name = (pixel ? "s" : "vs") + std::to_string(p.mRegister);
    if (!ContainsWord(text, name)) {
      error = std::string(GetEffectParameterName(p.mId)) + " is sampler " + std::to_string(p.mRegister) +
              ", but the program never names " + name;
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// Checks programs once per distinct text (variants often share them).
class ProgramChecker {
 public:
  explicit ProgramChecker(std::unique_ptr<D3D9Shim::GLSLChecker> checker) : mChecker(std::move(checker)) {}
  bool Available() const { return mChecker != nullptr; }

  // False with the compiler's log when the pair does not compile or link.
  bool Check(const std::string& vertex, const std::string& pixel, std::string& log) {
    if (!mChecker) return true;
    const std::string key = vertex + '\0' + pixel;
    if (mPassed.count(key)) return true;
    bool ok = true;
    if (!vertex.empty() && !pixel.empty()) {
      ok = mChecker->Link(vertex, pixel, &log);
    } else if (!vertex.empty() || !pixel.empty()) {
      ok = mChecker->Compile(!pixel.empty(), vertex.empty() ? pixel : vertex, &log);
    }
    if (ok) mPassed.insert(key);
    return ok;
  }

 private:
  std::unique_ptr<D3D9Shim::GLSLChecker> mChecker;
  std::set<std::string> mPassed;
};

std::string FileList(const std::vector<std::string>& files) {
  std::string list;
  for (size_t i = 0; i < files.size(); ++i) list += (i ? ", " : "") + files[i];
  return list;
}

std::string MaskText(uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", mask);
  return text;
}

// One variant's data: every pass of the group, programs checked.
int BuildData(const Description& desc, const Group& group, uint32_t features, uint32_t variance, int32_t quality,
              ProgramChecker& checker, const Failure& fail, R7EffectBinaryDataHlsl_D3D& data) {
  data.mPlatform = ePlatform_PC;
  data.mVariance = variance;
  const DWORD vsVersion = quality == 0 ? D3DVS_VERSION(3, 0) : D3DVS_VERSION(2, 0);
  const DWORD psVersion = quality == 0 ? D3DPS_VERSION(3, 0) : D3DPS_VERSION(2, 0);
  const std::string variant = "features " + MaskText(features) + ", variance " + MaskText(variance) +
                              ", quality " + std::to_string(quality);
  for (const PassDesc& source : group.mPasses) {
    std::string vertex, pixel, error;
    if ((!source.mVertexFiles.empty() &&
         !ProgramText(desc, source, false, features, variance, quality, vertex, error)) ||
        (!source.mPixelFiles.empty() && !ProgramText(desc, source, true, features, variance, quality, pixel, error)))
      return fail(source.mLine, error);
    std::string log;
    if (!checker.Check(vertex, pixel, log)) {
      return fail(source.mLine, "the pass does not compile for " + variant + " (vertex: " +
                                    FileList(source.mVertexFiles) + "; pixel: " + FileList(source.mPixelFiles) +
                                    "; lines count within each file):\n" + log);
    }
    Cg::Pass pass;
    if (!vertex.empty()) {
      const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(vsVersion, vertex);
      pass.mVertexProgram.SetData(static_cast<int32_t>(blob.size()), blob.data());
    }
    if (!pixel.empty()) {
      const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(psVersion, pixel);
      pass.mFragmentProgram.SetData(static_cast<int32_t>(blob.size()), blob.data());
    }
    pass.mVertexDecl.mStreamFlags = source.mSlots;
    pass.mStateBlock = source.mState;
    pass.mStateMask = source.mMask;
    for (const Parameter& p : source.mParameters) {
      if ((p.mPixel ? pixel : vertex).empty()) return fail(source.mLine, "a parameter of a program the pass lacks");
      Cg::ParameterLocation location;
      location.mParameter = static_cast<int16_t>(p.mId);
      location.mLocation = static_cast<int16_t>(p.mRegister);
      location.mSize = static_cast<int16_t>(p.mCount);
      (p.mPixel ? pass.mFragmentParameters : pass.mVertexParameters).Add(location);
      pass.mNeededParameters.Set(p.mId);
      data.mNeededParameters.Set(p.mId);
    }
    pass.mRenderTargetCount = source.mTargets;
    data.mPasses.Add(pass);
  }
  for (const auto& [id, states] : desc.mSamplers) {
    data.mSamplerState.Add(Cg::SamplerState{id, states.first, states.second});
  }
  return 0;
}

// The variances a group builds for one feature set and quality: each listed
// set as written, and for a set with optional bits every combination of them
// that the engine asks for as such (the others resolve to another variance).
std::vector<uint32_t> ExpandVariances(int32_t type, int32_t quality, uint32_t features, const Group& group) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < group.mVariances.size(); ++i) {
    const uint32_t optional = group.mOptional[i];
    if (optional == 0) {
      out.push_back(group.mVariances[i]);
      continue;
    }
    uint32_t subset = 0;
    do {
      const uint32_t variance = group.mVariances[i] | subset;
      uint32_t f = features, v = variance;
      R7EffectManager::ResolveEffectFeatures(type, quality, f, v);
      if (v == variance) out.push_back(variance);
      subset = (subset - optional) & optional;  // the next subset of the optional bits
    } while (subset != 0);
  }
  return out;
}

bool Save(const Ptr<ResourceConcreteLocation>& location, const String& name, R7EffectBinary* binary) {
  location->CreateResource(name, eResourceAccess_Write);
  SaveRequest request;
  request.mName = Symbol(name);
  request.mpLocation = location;
  return Meta::SaveToResource(binary, GetTypeDescription<R7EffectBinary>(), nullptr, &request) == 1;
}

int Build(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "fxbuild: usage: fxbuild <description> <output folder>\n");
    return 1;
  }
  const Failure fail(argv[1]);
  Description desc;
  if (Parse(argv[1], desc) != 0) return 1;

  std::string error;
  ProgramChecker checker(D3D9Shim::GLSLChecker::Create(&error));
  if (!checker.Available()) {
    std::fprintf(stderr, "fxbuild: warning: no GL context (%s); programs are written unchecked\n", error.c_str());
  }

  std::string folder = argv[2];
  if (folder.empty() || folder.back() != '/') folder += '/';
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<FxBuild>/"), String(folder.c_str()), false);
  if (!location) return fail(0, "cannot open the folder " + folder);

  int status = 0;
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(desc.mType);
  for (uint32_t features : desc.mFeatures) {
    for (int32_t quality : desc.mQualities) {
      if (status != 0) break;
      // Only a resolved request names a binary the engine will ask for.
      if (quality > info->mHighestQuality) {
        status = fail(0, std::string(info->mpName) + " is not built for quality " + std::to_string(quality));
        break;
      }
      if (!R7EffectManager::AreFeaturesResolved(desc.mType, quality, features)) {
        status = fail(0, "features " + MaskText(features) + " are never asked for at quality " +
                             std::to_string(quality) + " (they resolve to others)");
        break;
      }
      auto* binary = new R7EffectBinary(desc.mType, features, quality);
      std::set<uint32_t> seen;
      for (const Group& group : desc.mGroups) {
        for (uint32_t variance : ExpandVariances(desc.mType, quality, features, group)) {
          uint32_t f = features, v = variance;
          R7EffectManager::ResolveEffectFeatures(desc.mType, quality, f, v);
          if (v != variance) {
            status = fail(group.mLine, "variance " + MaskText(variance) + " resolves to " + MaskText(v) +
                                           ": a variant for it is never used");
          } else if (!seen.insert(variance).second) {
            status = fail(group.mLine, "variance " + MaskText(variance) + " is built twice");
          }
          auto* data = new R7EffectBinaryDataHlsl_D3D;
          binary->AddData(data);
          if (status == 0) status = BuildData(desc, group, features, variance, quality, checker, fail, *data);
          if (status != 0) break;
        }
        if (status != 0) break;
      }
      String name;
      R7EffectManager::BuildEffectFileName(name, desc.mType, features, quality);
      if (status == 0 && !Save(location, name, binary)) status = fail(0, "cannot write " + folder + name.c_str());
      delete binary;
    }
  }
  location = nullptr;
  ResourceDirectory::DeleteAll();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The tool compiles and never draws: the software rasteriser needs no
  // threads of its own (which would also race inside the driver under the
  // thread sanitizer).
  setenv("LP_NUM_THREADS", "0", 0);
  // The descriptions as the engine registers them, so the stored type
  // versions are those the engine expects when it reads the file, and the
  // effect-table hash of this engine in every binary.
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
  const int status = Build(argc, argv);
  HandleTable::DestroyHandleTable();
  return status;
}
