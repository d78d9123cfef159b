// ChoreDescription (ChoreDescription.h): the description reader.
#include "ChoreDescription.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "handles/HandleTable.h"
#include "chore/Procedural_LookAt.h"
#include "core/Color.h"
#include "core/PhonemeKey.h"
#include "meta/Meta.h"
#include "text/language/LanguageRes.h"

namespace ChoreDescription {
namespace {

using Value = AnimationValueInterfaceBase;
using Words = std::vector<std::string>;

bool Number(const std::string& text, float& out) {
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(n)) return false;
  out = static_cast<float>(n);
  return true;
}

bool Integer(const std::string& text, int32_t& out) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || n < INT32_MIN || n > 0xFFFFFFFFll) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(n));
  return true;
}

bool Boolean(const std::string& text, bool& out) {
  if (text != "true" && text != "false") return false;
  out = text == "true";
  return true;
}

template <class T>
bool Parse(const std::string& text, T& out) {
  if constexpr (std::is_same_v<T, float>) {
    return Number(text, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return Boolean(text, out);
  } else if constexpr (std::is_same_v<T, PhonemeKey>) {
    return out.FromString(text.c_str());
  } else {
    return Meta::FromString(out, String(text.c_str())) == eMetaOpResult_Succeeded;
  }
}

// A keyframed value of T from "<time>=<value>" words; null when one is bad.
template <class T>
Value* Keys(const Words& words, size_t first, const char* name, int32_t kind, std::string& why) {
  auto* v = new KeyframedValue<T>();
  Value* value = static_cast<AnimatedValueInterface<T>*>(v);
  value->mName = Symbol(name);
  value->mFlags = Value::eAnimValue_Behaviour1;
  value->SetKind(static_cast<uint32_t>(kind));
  float last = -INFINITY;
  for (size_t i = first; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    float time = 0.0f;
    T key{};
    if (eq == std::string::npos || !Number(words[i].substr(0, eq), time) || !Parse(words[i].substr(eq + 1), key)) {
      why = "bad key " + words[i];
      delete v;
      return nullptr;
    }
    if (time < last) {
      why = "keys out of time order at " + words[i];
      delete v;
      return nullptr;
    }
    last = time;
    v->AddKey(time, key, eTangentKnot);
  }
  if (v->mSamples.GetSize() == 0) {
    why = "no keys";
    delete v;
    return nullptr;
  }
  return value;
}

// The words of a line: runs of non-blanks, or a name with blanks in double
// quotes (the quotes dropped). False for a quote left open.
bool SplitWords(const std::string& line, Words& words, std::string& why) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return why = "a quote is not closed", false;
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

struct Reader {
  Chore& mChore;
  std::string mFileName;
  std::vector<std::string>* mpLookFiles = nullptr;
  ChoreAgent* mpAgent = nullptr;
  ChoreResource* mpTrack = nullptr;
  bool mbLengthGiven = false;

  bool Statement(const Words& w, std::string& why);
  bool Track(const Words& w, std::string& why);
  bool Attach(const Words& w, std::string& why);
  bool AddValue(Value* value, std::string& why) {
    if (!value) return false;
    if (!mpTrack) {
      delete value;
      return why = "no track above", false;
    }
    mpTrack->mControlAnimation.AddValue(value);
    return true;
  }
};

bool Reader::Track(const Words& w, std::string& why) {
  if (!mpAgent) return why = "a track needs an agent above", false;
  if (w.size() < 3) return why = "track <name> <anm|chore|look|ik|agent|ikattach|lang> ...", false;
  MetaClassDescription* type = nullptr;
  int32_t flags = 0;
  if (w[2] == "anm") {
    type = GetTypeDescription<Animation>();
  } else if (w[2] == "chore") {
    type = GetTypeDescription<Chore>();
  } else if (w[2] == "look") {
    type = GetTypeDescription<Procedural_LookAt>();
    if (mpLookFiles) mpLookFiles->push_back(w[1]);
  } else if (w[2] == "ik") {
    type = GetTypeDescription<InverseKinematics>();
  } else if (w[2] == "lang") {
    type = GetTypeDescription<LanguageRes>();
  } else if (w[2] == "ikattach") {
    // Not a file: the track holds its own object.
  } else if (w[2] == "agent") {
    flags = Chore::eAdd_AgentResource;
  } else {
    return why = "unknown track type " + w[2], false;
  }
  const int32_t index = mChore.AddResource(Symbol(w[1].c_str()), type, flags);
  mpTrack = mChore.GetResource(index);
  if (!mpTrack) return why = "the track cannot be added", false;
  if (w[2] == "ikattach") {
    auto* ik = new InverseKinematicsAttach();
    HandleTable* table = HandleTable::Get();
    if (table) mpTrack->mhObject = table->CreateHandleForObject(ik, GetTypeDescription<InverseKinematicsAttach>(), true, Symbol());
    if (!mpTrack->mhObject.GetHandleObjectInfo()) {
      delete ik;
      return why = "the attach-IK object cannot be registered", false;
    }
    mpTrack->mhObject.GetHandleObjectInfo()->ModifyLockCount(1);
    mpTrack->mbEmbedded = true;
    mpTrack->mResLength = 1.0f;
  }
  mpAgent->AddResource(index);
  for (size_t i = 3; i < w.size(); ++i) {
    const bool hasValue = i + 1 < w.size();
    if (w[i] == "nopose") {
      mpTrack->mbNoPose = true;
    } else if (w[i] == "disabled") {
      mpTrack->mbEnabled = false;
    } else if (w[i] == "priority" && hasValue) {
      if (!Integer(w[++i], mpTrack->mPriority)) return why = "bad priority " + w[i], false;
    } else if (w[i] == "length" && hasValue) {
      if (!Number(w[++i], mpTrack->mResLength) || mpTrack->mResLength < 0.0f) return why = "bad length " + w[i], false;
    } else if (w[i] == "flags" && hasValue) {
      int32_t f = 0;
      if (!Integer(w[++i], f)) return why = "bad flags " + w[i], false;
      mpTrack->mFlags.mFlags = static_cast<uint32_t>(f);
    } else {
      return why = "unknown track option " + w[i], false;
    }
  }
  return true;
}

bool Reader::Attach(const Words& w, std::string& why) {
  if (!mpAgent) return why = "attach needs an agent above", false;
  if (w.size() < 2) return why = "attach <agent> ...", false;
  ChoreAgent::Attachment& a = mpAgent->mAttachment;
  a.mbDoAttach = true;
  a.mAttachTo = w[1].c_str();
  for (size_t i = 2; i + 1 < w.size() || i < w.size(); i += 2) {
    if (i + 1 >= w.size()) return why = "option " + w[i] + " needs a value", false;
    const std::string& v = w[i + 1];
    bool ok = false;
    if (w[i] == "node") {
      a.mAttachToNode = v.c_str();
      ok = true;
    } else if (w[i] == "pos") {
      ok = Parse(v, a.mAttachPos);
    } else if (w[i] == "quat") {
      ok = Parse(v, a.mAttachQuat);
    } else if (w[i] == "keepworld") {
      ok = Boolean(v, a.mbAttachPreserveWorldPos);
    } else if (w[i] == "leave") {
      ok = Boolean(v, a.mbLeaveAttachedWhenComplete);
    }
    if (!ok) return why = "bad attach option " + w[i] + " " + v, false;
  }
  return true;
}

bool Reader::Statement(const Words& w, std::string& why) {
  const std::string& op = w[0];
  float f = 0.0f;
  int32_t n = 0;
  if (op == "chore") {
    if (w.size() != 2) return why = "chore <file name>", false;
    mFileName = w[1];
    mChore.mName = w[1].c_str();
    return true;
  }
  if (mFileName.empty()) return why = "the description must start with chore <file name>", false;
  if (op == "length") {
    if (w.size() != 2 || !Number(w[1], f) || f <= 0.0f) return why = "length <seconds above 0>", false;
    mChore.mLength = f;
    mbLengthGiven = true;
    return true;
  }
  if (op == "flags" || op == "renderdelay") {
    if (w.size() != 2 || !Integer(w[1], n)) return why = op + " <number>", false;
    if (op == "flags") mChore.mFlags.mFlags = static_cast<uint32_t>(n);
    else mChore.mRenderDelay = n;
    return true;
  }
  if (op == "agent") {
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "flags")) return why = "agent <name> [flags <n>]", false;
    if (mChore.FindAgent(w[1].c_str()) >= 0) return why = "agent " + w[1] + " is already described", false;
    mpAgent = mChore.GetAgent(mChore.AddAgent(w[1].c_str()));
    mpTrack = nullptr;
    if (w.size() == 4) {
      if (!Integer(w[3], n)) return why = "bad flags " + w[3], false;
      mpAgent->mFlags.mFlags = static_cast<uint32_t>(n);
    }
    return true;
  }
  if (op == "attach") return Attach(w, why);
  if (op == "track") return Track(w, why);
  static const char* const kTrackStatements[] = {"block", "group", "remap", "curve", "property", "mover",
                                                  "relative", "bone", "look", "phoneme", "ikchain"};
  bool known = false;
  for (const char* statement : kTrackStatements) known = known || op == statement;
  if (!known) return why = "unknown statement " + op, false;
  if (!mpTrack) return why = op + " needs a track above", false;
  if (op == "block") {
    ChoreResource::Block b;
    if (w.size() < 3 || !Number(w[1], b.mStartTime) || !Number(w[2], b.mEndTime) || b.mEndTime < b.mStartTime) {
      return why = "block <start> <end> [loop] [scale <s>]", false;
    }
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i] == "loop") {
        b.mbLoopingBlock = true;
      } else if (w[i] == "scale" && i + 1 < w.size() && Number(w[i + 1], b.mScale)) {
        ++i;
      } else {
        return why = "bad block option " + w[i], false;
      }
    }
    mpTrack->mBlocks.Add(b);
    return true;
  }
  if (op == "group") {
    if (w.size() != 3 || !Number(w[2], f)) return why = "group <name> <weight>", false;
    mpTrack->mResourceGroupInclude[String(w[1].c_str())] = f;
    return true;
  }
  if (op == "remap") {
    if (w.size() != 3) return why = "remap <from> <to>", false;
    const Symbol key("Chore- Agent Name Remap");
    Map<String, String> remap;
    if (auto* existing = mpTrack->mResourceProperties.GetKeyValuePtr<Map<String, String>>(key, false)) remap = *existing;
    remap[String(w[1].c_str())] = String(w[2].c_str());
    mpTrack->mResourceProperties.SetKeyValue(key, &remap, true);
    return true;
  }
  if (op == "look") {
    if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "private")) {
      return why = "look <target agent> <host node> [private]", false;
    }
    PropertySet& keys = mpTrack->mResourceProperties;
    const String target(w[1].c_str()), host(w[2].c_str());
    const bool privateNode = w.size() == 4;
    DCArray<Procedural_LookAt::Constraint> constraints;
    constraints.Add(Procedural_LookAt::Constraint{});
    keys.SetKeyValue<String>(Symbol(Procedural_LookAt::kTargetAgentKey), &target, true);
    keys.SetKeyValue<String>(Symbol(Procedural_LookAt::kHostAgentNodeKey), &host, true);
    keys.SetKeyValue<bool>(Symbol(Procedural_LookAt::kUsePrivateNodeKey), &privateNode, true);
    keys.SetKeyValue<DCArray<Procedural_LookAt::Constraint>>(Symbol(Procedural_LookAt::kConstraintsKey), &constraints,
                                                              true);
    return true;
  }
  if (op == "ikchain") {
    // ikchain <end bone> <length> [<attach agent> <attach node>] [match]
    const bool match = w.back() == "match";
    const size_t words = w.size() - (match ? 1 : 0);
    int32_t length = 0;
    if ((words != 3 && words != 5) || !Integer(w[2], length)) {
      return why = "ikchain <end bone> <length> [<attach agent> <attach node>] [match]", false;
    }
    PropertySet& keys = mpTrack->mResourceProperties;
    const Symbol end(w[1].c_str());
    keys.SetKeyValue<Symbol>(Symbol(InverseKinematics::kTargetNodeKey), &end, true);
    keys.SetKeyValue<int32_t>(Symbol(InverseKinematics::kChainLengthKey), &length, true);
    if (words == 5) {
      const Symbol agent(w[3].c_str()), node(w[4].c_str());
      keys.SetKeyValue<Symbol>(Symbol(InverseKinematicsAttach::kAttachAgentKey), &agent, true);
      keys.SetKeyValue<Symbol>(Symbol(InverseKinematicsAttach::kAttachNodeKey), &node, true);
    }
    if (match) keys.SetKeyValue<bool>(Symbol(InverseKinematics::kMatchRotationKey), &match, true);
    return true;
  }
  if (op == "curve") {
    if (w.size() < 3) return why = "curve <name> <time>=<value> ...", false;
    const int32_t kind = w[1] == "time" ? 1 : w[1] == "contribution" ? 2 : 0;
    if (Value* old = mpTrack->FindControlValue(Symbol(w[1].c_str()))) {
      Ptr<Value> entry(old);
      mpTrack->mControlAnimation.RemoveValue(entry);
    }
    return AddValue(Keys<float>(w, 2, w[1].c_str(), kind, why), why);
  }
  if (op == "property") {
    if (w.size() < 4) return why = "property <key> <type> <time>=<value> ...", false;
    const char* key = w[1].c_str();
    Value* value = nullptr;
    if (w[2] == "float") value = Keys<float>(w, 3, key, 5, why);
    else if (w[2] == "bool") value = Keys<bool>(w, 3, key, 5, why);
    else if (w[2] == "Vector3") value = Keys<Vector3>(w, 3, key, 5, why);
    else if (w[2] == "Color") value = Keys<Color>(w, 3, key, 5, why);
    else if (w[2] == "String") value = Keys<String>(w, 3, key, 5, why);
    else return why = "unknown property type " + w[2], false;
    return AddValue(value, why);
  }
  if (op == "mover") {
    if (w.size() < 2) return why = "mover <time>=<Transform> ...", false;
    return AddValue(Keys<Transform>(w, 1, "absoluteNode", 4, why), why);
  }
  if (op == "relative") {
    if (w.size() < 2) return why = "relative <time>=<Transform> ...", false;
    return AddValue(Keys<Transform>(w, 1, "relativeNode", 4, why), why);
  }
  if (op == "phoneme") {
    if (w.size() < 2) return why = "phoneme <time>=<name>,<fade in>,<hold>,<fade out>,<contribution> ...", false;
    Words keys(w.begin(), w.end());
    for (size_t i = 1; i < keys.size(); ++i) std::replace(keys[i].begin(), keys[i].end(), ',', ' ');
    return AddValue(Keys<PhonemeKey>(keys, 1, "Phoneme", 5, why), why);
  }
  if (op == "bone") {
    if (w.size() < 3) return why = "bone <name> <time>=<Transform> ...", false;
    Value* value = Keys<Transform>(w, 2, w[1].c_str(), 3, why);
    if (value) value->mFlags |= Value::eAnimValue_NameHidden;
    return AddValue(value, why);
  }
  return why = "unknown statement " + op, false;
}

}  // namespace

bool Parse(const std::string& text, Chore& chore, std::string& fileName, std::string& error,
           std::vector<std::string>* lookFiles) {
  if (lookFiles) lookFiles->clear();
  Reader reader{chore, std::string(), lookFiles, nullptr, nullptr, false};
  std::istringstream lines(text);
  std::string line;
  int32_t number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    Words words;
    std::string why;
    if (!SplitWords(line, words, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (words.empty()) continue;
    if (!reader.Statement(words, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (reader.mFileName.empty()) {
    error = "no chore statement";
    return false;
  }
  // The default curves an object track gets have no keys; a track the
  // description gives no curve of its own plays in step with the chore.
  for (int32_t i = 0; i < chore.GetNumResources(); ++i) {
    Animation& control = chore.GetResource(i)->mControlAnimation;
    for (const char* name : {"time", "contribution"}) {
      Value* curve = control.FindValue(Symbol(name));
      if (!curve || !curve->IsEmpty()) continue;
      Ptr<Value> entry(curve);
      control.RemoveValue(entry);
    }
  }
  if (!reader.mbLengthGiven) chore.SetLength(0.0f);
  fileName = reader.mFileName;
  return true;
}

}  // namespace ChoreDescription
