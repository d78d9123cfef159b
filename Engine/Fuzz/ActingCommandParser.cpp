// Feeds arbitrary text and an arbitrary speaking actor to the acting-command
// parser, with a small cast in the project's agent map (actors with style
// guides and palette classes, a body guide, actor names of several words)
// and an agent in the scene, so that every word category can occur. The
// first byte gives the actor's length, the actor's bytes follow, the rest is
// the direction (of any length). A parse must stay inside its input (run
// under the address sanitizer) and end; its parameters are then read back in
// every type, the context is copied and matched against a second parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chore/ActingCommandParser.h"
#include "chore/ActingCommandSequence.h"
#include "chore/StyleGuide.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentMap.h"
#include "FuzzSeeds.h"

namespace {

// The cast's resources live for the whole run: their handles are never
// released (the leak check at exit finds the objects through them).
struct Held {
  std::vector<HandleBase> mHandles;
};
Held& TheHeld() {
  static auto* sHeld = new Held;
  return *sHeld;
}

template <class T>
T* Register(const char* name) {
  T* object = new T;
  TheHeld().mHandles.push_back(
      HandleTable::Get()->CreateHandleForObject(object, GetTypeDescription<T>(), true, Symbol(name)));
  return object;
}

void AddEntry(AgentMap& map, const char* agent, const char* actor, std::initializer_list<const char*> guides) {
  AgentMap::AgentMapEntry& e = map.maAgents[String(agent)];
  e.mzName = agent;
  e.mzActor = actor;
  for (const char* g : guides) e.mazGuides.insert(String(g));
}

void AddGuide(const char* name, std::initializer_list<const char*> classes) {
  auto* guide = Register<StyleGuide>(name);
  for (const char* c : classes) guide->CreatePaletteClass(true)->mName = c;
}

bool StartCast() {
  FuzzStartServices();
  auto* preferences = Register<PropertySet>("prefs.prop");
  const String mapName("cast.amap");
  preferences->SetKeyValue<String>(Symbol("Agent Map"), &mapName, true);
  AgentMap* map = Register<AgentMap>("cast.amap");
  AddEntry(*map, "SamAgent", "Sam", {"sam", "sam-body"});
  AddEntry(*map, "SamBodyAgent", "Sam-body", {"sam-body"});
  AddEntry(*map, "BobAgent", "Bob", {"bob"});
  AddEntry(*map, "OldManAgent", "Old Man", {});
  AddGuide("sam.style", {"happy", "sad"});
  AddGuide("sam-body.style", {"happy"});
  AddGuide("bob.style", {"happy"});
  static Ptr<Agent> sDog = Agent::Create(String("Dog"), nullptr);
  return true;
}

std::vector<uint8_t> Input(const char* actor, const char* text) {
  const std::string a(actor), t(text);
  std::vector<uint8_t> input{static_cast<uint8_t>(a.size())};
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), t.begin(), t.end());
  return input;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  return {
      Input("Sam", "look at Bob"),
      Input("Sam", "act very happy"),
      Input("Sam", "Bob slightly happy"),
      Input("Sam", "stop acting body-happy"),
      Input("Sam", "pause 1.5, look towards Old Man now"),
      Input("", "s 3"),
      Input("Bob", "alias 2 immediately"),
      Input("Sam", "look Dog banana 0.0 3abc"),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sStarted = StartCast();
  (void)sStarted;
  if (size < 1 || size > 16384) return 0;
  const size_t actorSize = std::min<size_t>(data[0], size - 1);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const String actor(bytes, bytes + actorSize);
  const String text(bytes + actorSize, reinterpret_cast<const char*>(data + size));

  ActingCommandSequence::Context context(text, actor);
  for (const auto& [name, value] : context.mParams) {
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    String s;
    context.GetIntParam(name, i);
    context.GetUIntParam(name, u);
    context.GetFloatParam(name, f);
    context.GetStringParam(name, s);
  }
  const ActingCommandSequence::Context copy = context;
  ActingCommandSequence::Context stop(String("stop"), actor);
  stop.Parse(text, actor);  // a second parse adds to the first
  (void)copy.Matches(stop);
  (void)stop.Matches(copy);
  (void)context.ParamsContainedIn(stop);
  return 0;
}
