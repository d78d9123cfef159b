#include "chore/ActingCommandParser.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

#include "chore/ActingCommandSequence.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideMapper.h"
#include "scene/ActorAgentMapper.h"
#include "scene/Agent.h"
#include "scene/AgentMap.h"

namespace {

using Context = ActingCommandSequence::Context;

// --- Palette classes of an actor's style guides --------------------------------------------

// Whether the guide, or the guide the project's override map puts in its
// place (when that one loads), has a palette class of the name: by name,
// then by alternate name, in any case.
bool GuideHasClass(const Handle<StyleGuide>& guide, const String& className) {
  const Handle<StyleGuide> replacement = GetStyleGuideOverride(guide);
  const StyleGuide* g = replacement.Get();
  if (!g) g = guide.Get();
  return g && g->FindPaletteClass(className) != nullptr;
}

// The main guide (no '-' in its name) or the hyphenated one of the agent the
// project's agent map gives for the actor; empty without a map or agent.
Handle<StyleGuide> ActorGuide(const String& actor, bool hyphenated) {
  const AgentMap* map = AgentMap::GetProjectAgentMap().Get();
  if (!map) return Handle<StyleGuide>();
  const String agent = map->ActorToAgent(actor);
  return hyphenated ? map->GetVariantStyleGuide(agent) : map->GetBaseStyleGuide(agent);
}

// --- Entry actions ---------------------------------------------------------------------------

Context& ContextOf(void* pUserData) { return *static_cast<Context*>(pUserData); }

void SetParam(void* pUserData, const char* name, const String& value) {
  ContextOf(pUserData).mParams[String(name)] = value;
}

void EnterActor(const String& word, void* pUserData) {
  String actor = word;
  ContextOf(pUserData).mActor = actor.ToUpper();
}
void EnterLookKind(const String&, void* pUserData) { ContextOf(pUserData).mKind = Context::eKind_Look; }
void EnterActKind(const String&, void* pUserData) { ContextOf(pUserData).mKind = Context::eKind_Act; }
void EnterStop(const String&, void* pUserData) { ContextOf(pUserData).mCommand = Context::eCommand_Stop; }
void EnterPause(const String&, void* pUserData) { ContextOf(pUserData).mCommand = Context::eCommand_Pause; }
void EnterSilent(const String&, void* pUserData) { ContextOf(pUserData).mCommand = Context::eCommand_Silent; }
void EnterAlias(const String&, void* pUserData) { ContextOf(pUserData).mCommand = Context::eCommand_Alias; }
void EnterNothing(const String&, void*) {}

void EnterNatLangMod(const String& word, void* pUserData) {
  String mod = word;
  SetParam(pUserData, "natlangmod", mod.ToLower());
}

void EnterLookTarget(const String& word, void* pUserData) {
  String target = word;
  if (ActorAgentMapper::IsActorMapped(word)) target.ToUpper();
  SetParam(pUserData, "looktarget", target);
}

void EnterPauseTime(const String& word, void* pUserData) { SetParam(pUserData, "pausetime", word); }

void EnterImmediately(const String&, void* pUserData) {
  ContextOf(pUserData).mCommand = Context::eCommand_Pause;
  SetParam(pUserData, "pausetime", String("0"));
}

void EnterLineLength(const String& word, void* pUserData) { SetParam(pUserData, "linelength", word); }
void EnterAliasId(const String& word, void* pUserData) { SetParam(pUserData, "aliasid", word); }

// "body-happy" names the class "happy" of the actor's body guide (the
// actor's name plus "-body" in the agent map); any other word names a class
// of the actor's own main guide. The style name tells the users which.
void EnterPaletteClass(const String& word, void* pUserData) {
  Context& context = ContextOf(pUserData);
  context.mKind = Context::eKind_Act;
  String lower = word;
  lower.ToLower();
  const bool body = lower.StartsWith(String("body-"));
  const String className = body ? word.Substr(5) : word;
  String owner = context.mActor;
  if (body) owner += "-body";
  // Only an available guide of the owner's own is replaced by its override.
  const Handle<StyleGuide> guide = ActorGuide(owner, body);
  const bool found = guide.Get() && GuideHasClass(guide, className);
  SetParam(pUserData, "palclass", word);
  SetParam(pUserData, "stylename", found ? owner : String());
}

// --- The classifier --------------------------------------------------------------------------

bool IsOneOf(const String& word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word.EqualsIgnoreCase(String(w))) return true;
  }
  return false;
}

// strtod over the word's leading characters, narrowed to float: any value
// more than 1e-6 from 0 counts, and so do the three spellings of zero.
bool IsNumberWord(const String& word) {
  const float value = static_cast<float>(std::strtod(word.c_str(), nullptr));
  return std::fabs(value) > 1e-6f || word == "0" || word == ".0" || word == "0.0";
}

bool IsPaletteClassOfActor(const String& word, const Context* context) {
  if (!context || context->mActor.empty()) return false;
  const uint32_t dash = word.find('-');
  const bool hyphenated = dash != String::npos;
  const String className = hyphenated ? word.Substr(dash + 1) : word;
  return GuideHasClass(ActorGuide(context->mActor, hyphenated), className);
}

// --- Building the machine --------------------------------------------------------------------

void BuildMachine(ActingCommandParser& machine) {
  machine.SetClassifier(&ClassifyActingWord);

  const struct {
    const char* mpName;
    bool mbAccepting;
    ActingCommandParser::EntryAction mpAction;
  } states[] = {
      {"START", false, nullptr},
      {"ACTOR", false, &EnterActor},
      {"LOOK", false, &EnterLookKind},
      {"ACT", false, &EnterActKind},
      {"STOP", true, &EnterStop},
      {"PAUSE", true, &EnterPause},
      {"SILENT", true, &EnterSilent},
      {"STOPLOOK", true, &EnterLookKind},
      {"STOPACT", true, &EnterActKind},
      {"LOOKPREPOSITION", false, &EnterNothing},
      {"NATLANGMOD", false, &EnterNatLangMod},
      {"PALCLASS", true, &EnterPaletteClass},
      {"LOOKTARGET", true, &EnterLookTarget},
      {"MODPALCLASS", true, &EnterPaletteClass},
      {"PAUSETIME", true, &EnterPauseTime},
      {"IMMEDIATELY", true, &EnterImmediately},
      {"LINELENGTH", true, &EnterLineLength},
      {"ALIAS", false, &EnterAlias},
      {"ALIASID", true, &EnterAliasId},
  };
  for (const auto& s : states) machine.AddState(String(s.mpName), s.mbAccepting, s.mpAction);
  machine.SetInitialState(String("START"));

  const struct {
    const char* mpFrom;
    const char* mpCategory;
    const char* mpTo;
  } transitions[] = {
      {"START", "actor", "ACTOR"},
      {"START", "look", "LOOK"},
      {"START", "act", "ACT"},
      {"START", "palclass", "PALCLASS"},
      {"START", "stop", "STOP"},
      {"START", "natlangmod", "NATLANGMOD"},
      {"START", "pause", "PAUSE"},
      {"START", "immediately", "IMMEDIATELY"},
      {"START", "silent", "SILENT"},
      {"START", "alias", "ALIAS"},
      {"PAUSE", "float", "PAUSETIME"},
      {"SILENT", "float", "LINELENGTH"},
      {"ACTOR", "look", "LOOK"},
      {"ACTOR", "act", "ACT"},
      {"ACTOR", "palclass", "PALCLASS"},
      {"ACTOR", "stop", "STOP"},
      {"ACTOR", "natlangmod", "NATLANGMOD"},
      {"LOOK", "preposition", "LOOKPREPOSITION"},
      {"LOOK", "agent", "LOOKTARGET"},
      {"LOOK", "actor", "LOOKTARGET"},
      {"LOOK", "cam", "LOOKTARGET"},
      {"ACT", "natlangmod", "NATLANGMOD"},
      {"ACT", "palclass", "PALCLASS"},
      {"STOP", "look", "STOPLOOK"},
      {"STOP", "act", "STOPACT"},
      {"STOP", "palclass", "PALCLASS"},
      {"STOP", "natlangmod", "NATLANGMOD"},
      {"STOPLOOK", "preposition", "LOOKPREPOSITION"},
      {"STOPLOOK", "agent", "LOOKTARGET"},
      {"STOPLOOK", "actor", "LOOKTARGET"},
      {"STOPLOOK", "cam", "LOOKTARGET"},
      {"STOPACT", "natlangmod", "NATLANGMOD"},
      {"STOPACT", "palclass", "PALCLASS"},
      {"LOOKPREPOSITION", "agent", "LOOKTARGET"},
      {"LOOKPREPOSITION", "actor", "LOOKTARGET"},
      {"LOOKPREPOSITION", "cam", "LOOKTARGET"},
      {"NATLANGMOD", "palclass", "MODPALCLASS"},
      {"ALIAS", "float", "ALIASID"},
  };
  for (const auto& t : transitions) machine.AddTransition(String(t.mpFrom), String(t.mpCategory), String(t.mpTo));
}

}  // namespace

const ActingCommandParser& GetActingCommandParser() {
  // Loading threads parse language text too: the first caller builds the
  // machine, every other caller waits for it.
  static ActingCommandParser sMachine;
  static std::once_flag sBuilt;
  std::call_once(sBuilt, [] { BuildMachine(sMachine); });
  return sMachine;
}

void ClassifyActingWord(const String& word, String& category, void* pContext) {
  const char* result = nullptr;
  if (ActorAgentMapper::IsActorMapped(word)) {
    result = "actor";
  } else if (Agent::FindAgent(Symbol(word))) {
    result = "agent";
  } else if (IsOneOf(word, {"look", "looking"})) {
    result = "look";
  } else if (IsOneOf(word, {"act", "acting"})) {
    result = "act";
  } else if (IsOneOf(word, {"stop"})) {
    result = "stop";
  } else if (IsOneOf(word, {"s"})) {
    result = "silent";
  } else if (IsOneOf(word, {"slightly", "very"})) {
    result = "natlangmod";
  } else if (IsOneOf(word, {"at", "towards", "in", "on"})) {
    result = "preposition";
  } else if (IsNumberWord(word)) {
    result = "float";
  } else if (IsPaletteClassOfActor(word, static_cast<const Context*>(pContext))) {
    result = "palclass";
  }
  category = result ? String(result) : word;
}
