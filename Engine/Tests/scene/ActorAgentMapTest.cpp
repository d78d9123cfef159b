// The actor maps: the agent map's case-insensitive lookups and walks, the
// actor questions that fall from the agent map to the actor-to-agent mapper
// to nobody, the preferences that name both maps, their descriptions and
// stored forms, and the actor and style-guide script functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "scene/ActorAgentMapper.h"
#include "scene/AgentMap.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Entry = AgentMap::AgentMapEntry;

// The entry carries the agent's name itself, apart from the key it is stored under, so callers
// write the name twice. Models and guides go into Sets, so the order of the lists passed in does
// not matter.
Entry MakeEntry(const char* name, const char* actor, std::initializer_list<const char*> models,
                std::initializer_list<const char*> guides) {
  Entry e;
  e.mzName = name;
  e.mzActor = actor;
  for (const char* m : models) e.mazModels.insert(String(m));
  for (const char* g : guides) e.mazGuides.insert(String(g));
  return e;
}

// Hero and Sidekick share a model and (ignoring case) an actor name.
void FillCast(AgentMap& map) {
  // The guides cover three cases: Hero has one named like itself (the base guide) and a variant,
  // Villain only a variant, Sidekick none. Hero sorts before Sidekick, which decides who answers
  // for the actor name they share.
  map.maAgents[String("Hero")] = MakeEntry("Hero", "HERO_ACTOR", {"hero_body", "hero_head"}, {"hero-angry", "hero"});
  map.maAgents[String("Sidekick")] = MakeEntry("Sidekick", "hero_actor", {"Hero_Body", "sk"}, {});
  map.maAgents[String("Villain")] = MakeEntry("Villain", "BAD", {}, {"villain-sad"});
}

std::string Text(const String& s) { return std::string(s.c_str(), s.size()); }

// Handle table, object cache and script manager, with preferences and maps
// registered as in-memory resources.
class ActorMapFixture : public scripttest::ScriptFixture {
 protected:
  // The Style settings are process-wide and outlive a test, so they are reset here and again in
  // TearDown. The style script test depends on it: its first row expects "01000", so the other
  // four slots must start off.
  void SetUp() override {
    ScriptFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
    Style::SetManualControl(false);
    Style::SetPersistentBehavior(false, -1);
  }
  // Order matters: the held handles go first, then the cache that owns the objects, then the
  // handle table. As a member, mHeld would otherwise live on until the fixture is destroyed, after
  // the table is gone.
  void TearDown() override {
    mHeld.clear();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    Style::SetManualControl(false);
    Style::SetPersistentBehavior(false, -1);
    ScriptFixture::TearDown();
  }

  // Registers an object of T under the name (the cache owns it).
  template <class T>
  T* Register(const char* name) {
    T* object = new T;
    mHeld.push_back(HandleTable::Get()->CreateHandleForObject(object, GetTypeDescription<T>(), true, Symbol(name)));
    return object;
  }
  // Creates the set on first use, so a test that never asks for preferences runs with none at all.
  // The pointer is kept so that later calls change the same set instead of registering
  // "prefs.prop" twice.
  PropertySet& Preferences() {
    if (!mpPreferences) mpPreferences = Register<PropertySet>("prefs.prop");
    return *mpPreferences;
  }
  void SetPreference(const char* key, const char* value) {
    const String text(value);
    Preferences().SetKeyValue<String>(Symbol(key), &text, true);
  }
  // The preference holds only a name, so it and the registered name must match for the lookup to
  // find this object. The map comes back empty; until the caller fills it, questions still go to
  // the mapper.
  AgentMap& ProjectAgentMap() {
    SetPreference("Agent Map", "cast.amap");
    return *Register<AgentMap>("cast.amap");
  }
  ActorAgentMapper& ProjectMapper() {
    SetPreference("Actor to Agent Map", "actors.aam");
    auto* mapper = static_cast<ActorAgentMapper*>(GetTypeDescription<ActorAgentMapper>()->New());
    mHeld.push_back(HandleTable::Get()->CreateHandleForObject(mapper, GetTypeDescription<ActorAgentMapper>(), true,
                                                              Symbol("actors.aam")));
    const String guy("guy_agent");
    mapper->mActorAgentMap.SetKeyValue<String>(Symbol("Guybrush"), &guy, true);
    // An int32_t under an actor's key makes the case of an actor that is mapped but has no agent
    // name to give.
    const int32_t notText = 3;
    mapper->mActorAgentMap.SetKeyValue<int32_t>(Symbol("Pirate"), &notText, true);
    // Narrator is put only in the action-actor set, so finding it there cannot come from the key
    // set.
    mapper->mActionActors.insert(String("Narrator"));
    return *mapper;
  }

  std::vector<HandleBase> mHeld;
  // Not owned: the cache owns the set. Null until Preferences() is first called, and googletest
  // builds a new fixture for each test, so no test sees the set of an earlier one.
  PropertySet* mpPreferences = nullptr;
};

// --- The agent map's own lookups --------------------------------------------------------------

TEST_F(ActorMapFixture, AgentMapLookupsIgnoreCaseAndWalkInOrder) {
  AgentMap map;
  FillCast(map);
  const String hero("HERO"), body("HERO_BODY"), head("hero_head"), nope("nope"), sidekick("sidekick"),
      stranger("Stranger");
  struct Case {
    const char* mpWhat;
    String mResult;
    const char* mpExpected;
  };
  // All results are computed while this table is built. "HERO_BODY" matches the stored
  // "hero_body", so the model after it is "hero_head". A previous model or agent that cannot be
  // found gives an empty name, not a fresh start from the first. The guide rows compare names as
  // Symbols and give "?" on a mismatch.
  const Case cases[] = {
      {"actor (first entry in key order)", map.ActorToAgent(String("Hero_Actor")), "Hero"},
      {"unknown actor", map.ActorToAgent(String("nobody")), ""},
      {"agent to actor", map.AgentToActor(String("hero")), "HERO_ACTOR"},
      {"first model", map.NextModel(String("hero"), nullptr), "hero_body"},
      {"model after one in other case", map.NextModel(String("hero"), &body), "hero_head"},
      {"after the last model", map.NextModel(String("hero"), &head), ""},
      {"after a model the agent lacks", map.NextModel(String("hero"), &nope), ""},
      {"agent without models", map.NextModel(String("Villain"), nullptr), ""},
      {"agent without entry", map.NextModel(String("nobody"), nullptr), ""},
      {"first agent with a model", map.NextAgentWithModel(body, nullptr), "Hero"},
      {"next agent with it", map.NextAgentWithModel(body, &hero), "Sidekick"},
      {"past the last agent with it", map.NextAgentWithModel(body, &sidekick), ""},
      {"after an agent not in the map", map.NextAgentWithModel(body, &stranger), ""},
      {"base guide", map.GetBaseStyleGuide(hero).GetObjectName() == Symbol("hero.style") ? "hero.style" : "?", "hero.style"},
      {"variant guide", map.GetVariantStyleGuide(hero).GetObjectName() == Symbol("hero-angry.style") ? "hero-angry.style" : "?",
       "hero-angry.style"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.mResult), c.mpExpected) << c.mpWhat;

  EXPECT_FALSE(map.GetBaseStyleGuide(String("Villain")).HasObjectName()) << "only a variant guide";
  EXPECT_FALSE(map.GetVariantStyleGuide(String("Sidekick")).HasObjectName()) << "no guides";
  EXPECT_FALSE(map.GetBaseStyleGuide(String("nobody")).HasObjectName());
  // The comparison is by address: FindEntry must return the entry stored in the map, not a copy.
  // Using operator[] here adds nothing, as the key exists, so the count of three below still
  // holds.
  EXPECT_EQ(map.FindEntry(String("VILLAIN")), &map.maAgents[String("Villain")]);
  EXPECT_EQ(map.FindEntry(String("vill")), nullptr);
  Set<String> names;
  map.GetAgentNames(names);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_TRUE(map.HasEntries());
  EXPECT_FALSE(AgentMap().HasEntries());
}

// --- Questions about actors through the project's maps ----------------------------------------

TEST_F(ActorMapFixture, WithoutPreferencesNoActorIsKnown) {
  const String guybrush("GUYBRUSH");
  EXPECT_TRUE(ActorAgentMapper::GetProjectMapper().IsNull());
  EXPECT_TRUE(AgentMap::GetProjectAgentMap().IsNull());
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "");
  EXPECT_FALSE(ActorAgentMapper::IsActorMapped(guybrush));
  EXPECT_FALSE(ActorAgentMapper::IsActionActor(guybrush));
  EXPECT_FALSE(AgentMap::GetActorStyleGuide(String("hero_actor")).HasObjectName());
}

// One long sequence: the blocks build on the preferences and maps left by those before them, so
// moving a block changes the answers expected after it.
TEST_F(ActorMapFixture, ActorQuestionsFallFromTheAgentMapToTheMapperToNobody) {
  const String guybrush("GUYBRUSH"), pirate("pirate"), narrator("narrator"), heroActor("hero_actor");
  // Preferences without either key.
  Preferences();
  EXPECT_TRUE(ActorAgentMapper::GetProjectMapper().IsNull());
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "");
  EXPECT_FALSE(ActorAgentMapper::IsActorMapped(guybrush));
  EXPECT_FALSE(AgentMap::GetActorStyleGuide(heroActor).HasObjectName()) << "no agent map";

  // Only the mapper: its own keys, compared as Symbols (case ignored).
  ActorAgentMapper& mapper = ProjectMapper();
  EXPECT_TRUE(mapper.mActorAgentMap.mPropertyFlags.Test(0x40));
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "guy_agent");
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(String("Guybrush"))), "guy_agent");
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(pirate)), "") << "a value that is no String maps to nothing";
  // The question is whether the key exists, not whether it gives a name. Pirate is mapped although
  // ActorToAgentName returned "" for it, so an empty name does not prove that an actor is
  // unmapped.
  EXPECT_TRUE(ActorAgentMapper::IsActorMapped(pirate));
  EXPECT_TRUE(ActorAgentMapper::IsActionActor(narrator));
  EXPECT_FALSE(ActorAgentMapper::IsActionActor(guybrush));

  // An agent map without entries leaves the questions to the mapper.
  AgentMap& cast = ProjectAgentMap();
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "guy_agent");
  EXPECT_TRUE(ActorAgentMapper::IsActionActor(narrator));

  // With entries it answers alone, even for actors only the mapper knows.
  FillCast(cast);
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(heroActor)), "Hero");
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "");
  EXPECT_FALSE(ActorAgentMapper::IsActorMapped(guybrush));
  EXPECT_TRUE(ActorAgentMapper::IsActorMapped(String("BAD")));
  EXPECT_FALSE(ActorAgentMapper::IsActionActor(narrator)) << "the agent map knows no action actors";
  // Two steps in one: the actor gives the agent Hero, and Hero gives its base guide, not the
  // variant "hero-angry".
  EXPECT_EQ(AgentMap::GetActorStyleGuide(heroActor).GetObjectName(), Symbol("hero.style"));
  EXPECT_FALSE(AgentMap::GetActorStyleGuide(String()).HasObjectName());

  // The preference is read on every question.
  SetPreference("Agent Map", "elsewhere.amap");
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "guy_agent");
  const int32_t notAName = 1;
  // Replaces the String under the mapper's key by a number. With both preferences now leading to
  // no map, even Guybrush, known a moment ago, gets an empty name.
  Preferences().SetKeyValue<int32_t>(Symbol("Actor to Agent Map"), &notAName, true);
  EXPECT_TRUE(ActorAgentMapper::GetProjectMapper().IsNull()) << "a key that is no String names nothing";
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(guybrush)), "");
}

// --- Descriptions and stored forms ------------------------------------------------------------

TEST_F(ActorMapFixture, DescriptionsAndStoredFormsOfBothMaps) {
  const DescriptionRow rows[] = {
      {GetTypeDescription<ActorAgentMapper>(), "ActorAgentMapper", "aam", 0,
       {{"mActorAgentMap", 0, "PropertySet"}, {"mActionActors", 0, "Set<String,less<String>>"}},
       {4, 16, 22}},
      {GetTypeDescription<AgentMap>(), "AgentMap", "amap", 0,
       {{"maAgents", 0, "Map<String,AgentMap::AgentMapEntry,less<String>>"}}, {}},
      {GetTypeDescription<Entry>(), "AgentMap::AgentMapEntry", nullptr, 0,
       {{"mzName", 0, "String"},
        {"mzActor", 0, "String"},
        {"mazModels", 0, "Set<String,less<String>>"},
        {"mazGuides", 0, "Set<String,less<String>>"}},
       {}},
  };
  for (const DescriptionRow& row : rows) ExpectDescriptionRow(row);
  ExpectContainerRow(GetTypeDescription<Map<String, Entry>>(), "Map<String,AgentMap::AgentMapEntry,less<String>>",
                     GetTypeDescription<Entry>(), GetTypeDescription<String>());

  // The mapper keeps no name; its other two registered ids do nothing.
  ActorAgentMapper& mapper = ProjectMapper();
  String name("renamed.aam");
  for (int32_t id : {4, 16, 22}) EXPECT_EQ(RunOp(mapper, id, &name), 1) << id;

  // An "amap" file is the map; an "aam" file the key set and the action actors.
  AgentMap map;
  map.maAgents[String("Al")] = MakeEntry("Al", "AL", {"m"}, {"g-1"});
  AgentMap back;
  // These are assertions, not expectations, because operator[] below would add a default entry for
  // a missing key; the size check rules out an empty map before that.
  ASSERT_EQ(ReadBinary(WriteBinary(map), back), 1);
  ASSERT_EQ(back.maAgents.size(), 1u);
  const Entry& al = back.maAgents[String("Al")];
  EXPECT_EQ(Text(al.mzActor), "AL");
  EXPECT_EQ(al.mazModels.count(String("m")), 1u);
  EXPECT_EQ(al.mazGuides.count(String("g-1")), 1u);

  // A mapper written and read keeps its keys and action actors.
  ActorAgentMapper copy;
  ASSERT_EQ(ReadBinary(WriteBinary(mapper), copy), 1);
  // The lookups use a different case from what was stored ("Guybrush", "Narrator"), so they also
  // show that names read back from a stream still match without regard to case.
  EXPECT_EQ(Text(copy.MapActor(String("guybrush"))), "guy_agent");
  EXPECT_TRUE(copy.HasActionActor(String("NARRATOR")));
}

TEST_F(ActorMapFixture, ProjectAgentMapIsLoadedFromItsFile) {
  AgentMap stored;
  FillCast(stored);
  Ptr<DataStream> data = WriteBinary(stored);
  std::vector<uint8_t> bytes(data->GetSize());
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  data->Read(op);
  WriteBytes("stored.amap", bytes);

  SetPreference("Agent Map", "stored.amap");
  // No map was registered under "stored.amap", so the handle can only be filled from the file
  // written above.
  const Handle<AgentMap> map = AgentMap::GetProjectAgentMap();
  ASSERT_TRUE(map.IsLoaded());
  EXPECT_EQ(map->maAgents.size(), 3u);
  EXPECT_EQ(Text(ActorAgentMapper::ActorToAgentName(String("bad"))), "Villain");
}

// --- Script functions -------------------------------------------------------------------------

TEST(ActorScriptFunctionNames, OneGroupOfNineGlobalsStartingWithActorToAgent) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gActorsAndStyleGuides.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  const std::vector<std::string> expected = {"ActorToAgent",
                                             "AgentToActor",
                                             "AgentToModels",
                                             "ModelToAgents",
                                             "GetAgents",
                                             "StyleIdleUsePersistentBehavior",
                                             "StyleIdleSetPersistentBehavior",
                                             "StyleIdleSetManualControl",
                                             "StyleGuideSetMoodGroupIdle"};
  EXPECT_EQ(names, expected);
  // No table name goes with functions that are globals; the next check puts the group second in
  // the registration order.
  EXPECT_EQ(ScriptFunctionGroups::gActorsAndStyleGuides.GetTableName(), nullptr);
  EXPECT_EQ(ScriptFunctionGroups::GetRegistrationOrder()[1], &ScriptFunctionGroups::gActorsAndStyleGuides);
}

TEST_F(ActorMapFixture, ActorScriptFunctionsAnswerThroughTheProjectMaps) {
  struct Case {
    const char* mpExpression;
    const char* mpExpected;
  };
  // No "Agent Map" preference: the table functions give nothing.
  Preferences();
  // select('#', ...) counts returned values, so "0" means the functions return nothing at all, not
  // even nil. With a map, an unknown name gives an empty table instead, which is why later rows
  // can use # on the result.
  const Case withoutMap[] = {
      {"ActorToAgent('Nobody')", "Nobody"},
      {"AgentToActor('Hero')", ""},
      {"select('#', AgentToModels('Hero'))", "0"},
      {"select('#', ModelToAgents('hero_body'))", "0"},
      {"select('#', GetAgents())", "0"},
  };
  for (const Case& c : withoutMap) EXPECT_EQ(Eval(c.mpExpression), c.mpExpected) << c.mpExpression;

  AgentMap& cast = ProjectAgentMap();
  FillCast(cast);
  // Twin's two models differ only in case: the Set keeps both, but the walk compares without case.
  // Asking what follows "hat" can match "Hat" first and give "hat" again, so the walk has to stop
  // there instead of going round forever.
  cast.maAgents[String("Twin")] = MakeEntry("Twin", "TWIN", {"Hat", "hat"}, {});
  // A Lua number is accepted as a name, 12 becoming "12", while a table counts as an empty one.
  // GetAgents lists in key order, so Twin comes before Villain although it was added last.
  const Case withMap[] = {
      {"ActorToAgent('HERO_actor')", "Hero"},
      {"ActorToAgent('Nobody')", "Nobody"},  // a name no map knows comes back
      {"ActorToAgent(12)", "12"},
      {"ActorToAgent({})", ""},
      {"AgentToActor('hero')", "HERO_ACTOR"},
      {"AgentToActor('Nobody')", ""},
      {"table.concat(AgentToModels('hero'), ',')", "hero_body,hero_head"},
      {"#AgentToModels('Nobody')", "0"},
      {"table.concat(AgentToModels('twin'), ',')", "Hat,hat"},  // names alike but for case end the walk
      {"table.concat(ModelToAgents('HERO_BODY'), ',')", "Hero,Sidekick"},
      {"#ModelToAgents('none')", "0"},
      {"table.concat(GetAgents(), ',')", "Hero,Sidekick,Twin,Villain"},
  };
  for (const Case& c : withMap) EXPECT_EQ(Eval(c.mpExpression), c.mpExpected) << c.mpExpression;
}

TEST_F(ActorMapFixture, StyleScriptFunctionsSetTheProcessWideSlotSettings) {
  // Writes one digit per slot, slot 0 first. Scripts count slots from 1, so
  // StyleIdleSetPersistentBehavior(2, true) shows as "01000".
  auto persistent = [] {
    std::string flags;
    for (int32_t slot = 0; slot < Style::kSlotCount; ++slot) flags += Style::IsPersistent(slot) ? '1' : '0';
    return flags;
  };
  struct Case {
    const char* mpScript;
    const char* mpPersistent;
    bool mbManual;
  };
  // The rows run in order on the same settings, so a row starts from what the one above left. 5.9
  // is cut to 5 and clears only the last slot: "11111" becomes "11110". In the row with two calls
  // all slots are cleared first, so its "11111" shows that turning manual control on sets them
  // all.
  const Case cases[] = {
      {"StyleIdleSetPersistentBehavior(2, true)", "01000", false},
      {"StyleIdleSetPersistentBehavior(6, true)", "01000", false},   // no such slot
      {"StyleIdleSetPersistentBehavior(0, true)", "11111", false},   // 0 or less: all five
      {"StyleIdleSetPersistentBehavior(5.9, false)", "11110", false},
      {"StyleIdleSetPersistentBehavior(-3, false)", "00000", false},
      {"StyleIdleUsePersistentBehavior()", "11111", false},
      {"StyleIdleSetPersistentBehavior(0, false) StyleIdleSetManualControl(true)", "11111", true},
      {"StyleIdleSetManualControl(false)", "11111", false},  // turning it off keeps the slots
  };
  for (const Case& c : cases) {
    Do(c.mpScript);
    EXPECT_EQ(persistent(), c.mpPersistent) << c.mpScript;
    EXPECT_EQ(Style::IsManualControl(), c.mbManual) << c.mpScript;
  }
  // The function returns a boolean; tostring turns it into text that can be compared. Nothing was
  // set up for 'bob', and the answer is false, not a script error.
  EXPECT_EQ(Eval("tostring(StyleGuideSetMoodGroupIdle('bob', 'Happy', '', 'wave.anm'))"), "false");
}

}  // namespace
