// Scenes: the stored form of a scene and its records (binary and JSON), the
// scene step's order, the property chain of instantiated agents, closing and
// reopening, references and reference cycles, and closes during which Lua
// destroys agents and scenes.
//
// Scene files are written by the engine's own serialiser into a scratch
// folder from scenes built in code, then opened through handles.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "animation/skeleton/SkeletonInstance.h"
#include "chore/AnimOrChore.h"
#include "chore/Footsteps2.h"
#include "chore/PhonemeTable.h"
#include "core/LinearHeap.h"
#include "handles/FunctionBase.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/ProgramServices.h"
#include "meta/MetaResource.h"
#include "navigation/WalkBoxes.h"
#include "platform/base/EventLogHooks.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/RenderObject_Viewport.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "resources/DataStreamBuffer.h"
#include "resources/PreloadPackage.h"
#include "resources/ResourceDirectory.h"
#include "scene/SceneInstData.h"
#include "scene/SceneSoundHooks.h"
#include "scene/SceneTestSupport.h"
#include "resources/LocationTestSupport.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "support/ConsoleCapture.h"
#include "scene/LuaScenes.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptValueConversion.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"
#include "types/SoundTypeDescriptions.h"

// A value that cannot be written: a scene holding one fails its save part way.
struct UnwritableValue {
  int32_t mValue = 0;
};
template <> struct MetaTypeName<UnwritableValue> { static constexpr MetaName kName{"SceneTestUnwritableValue"}; };
template <> struct MetaBuilder<UnwritableValue> {
  // Touches neither the value nor the stream and reports failure, so the save stops with an error
  // at whichever record holds such a value.
  static int32_t Serialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOpResult_Failed; }
  static void BuildTypeDescription(MetaClassDescription& d) {
    // One slot for the one operation added below; being static, it is still there after this
    // function returns.
    static MetaOperationDescription sOps[1];
    MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &Serialize);
  }
};

namespace scenefiletest {

namespace {

using namespace scenetest;

// A null stream and an empty one both give an empty vector, so a test that compares two results
// has to check separately that something was written. The read length is cast to 32 bits, which is
// ample for the small streams made here.
std::vector<uint8_t> Contents(const Ptr<DataStream>& stream) {
  std::vector<uint8_t> bytes(stream ? static_cast<size_t>(stream->GetSize()) : 0);
  if (!bytes.empty()) DataStreamCursor(stream).ReadExact(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Base of the scene tests. It puts a scratch folder into the engine's resource lookup under the
// name SceneData, so that scenes saved there open by plain file name, and gives Lua a few
// functions that raise scene requests from inside running scripts. The tests drive the requests
// themselves by calling Scene::UpdateScenes.
class SceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    // The types are registered before this point because saving and loading scenes go through
    // their descriptions. The location becomes a child of the master location below; without that
    // step, a name such as village.scene would not lead to the scratch folder.
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SceneData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("SceneData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
    lua_register(L, "TestRequestOpen", &RequestOpenFromLua);
    lua_register(L, "TestRequestAdd", &RequestAddFromLua);
    lua_register(L, "TestRemoveAllScenes", &RemoveAllFromLua);
    // The two hooks write to the same log as the set-up texts of the requests, so one string shows
    // how they interleave: "setup,open" means the set-up text ran before the open was reported
    // finished.
    Run("log = {}\n"
        "function EngineOnSceneOpenFinished(scene) log[#log + 1] = 'open' end\n"
        "function EngineOnSceneAddFinished(scene) log[#log + 1] = 'add' end");
  }
  // Requests and open scenes are shared by the whole process, so both go first, while Lua and the
  // folder still exist; a request left over would be carried out by the next test's first step.
  // The handles and the location are let go before the base tears down, and the resource
  // directories are deleted last.
  void TearDown() override {
    Scene::DiscardRequests();
    Scene::RemoveAllScenes();
    mHandles.clear();
    mLocation = nullptr;
    SceneFixture::TearDown();
    ResourceDirectory::DeleteAll();
  }

  // Writes a scene file named name + ".scene" with one record per agent
  // name; the scene's own record carries its name.
  void WriteScene(const char* name, std::initializer_list<const char*> agents,
                  std::initializer_list<const char*> references = {}) {
    // A stored scene's name carries its extension; so does its own agent's.
    const std::string file = std::string(name) + ".scene";
    // A scene built in memory only to be written. Its agents are never instantiated, so it does
    // not appear among the open scenes.
    Scene scene;
    scene.mName = file.c_str();
    for (const char* agent : agents) {
      // The scene's own agent is told by its name being equal to the scene's.
      // WriteScene("village", {"village", "door"}) therefore stores the records "village.scene"
      // and "door", while a list without the scene's name gives a scene that has no agent of its
      // own.
      scene.AddAgent(std::string(agent) == name ? String(file.c_str()) : String(agent), Handle<PropertySet>());
    }
    for (const char* reference : references) {
      scene.mReferencedScenes.Add(HandleLock<Scene>(Handle<Scene>(ResourceAddress((std::string(reference) + ".scene").c_str()))));
    }
    Save(scene, file.c_str());
  }
  // Creates the file in the scratch folder first, then has the serialiser write into it by name; 1
  // is the result for success. A failed ASSERT leaves only this helper: the calling test is marked
  // as failed but runs on.
  void Save(Scene& scene, const char* file) {
    mLocation->CreateResource(String(file), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol(file);
    request.mpLocation = mLocation;
    ASSERT_EQ(Meta::SaveToResource(&scene, GetTypeDescription<Scene>(), nullptr, &request), 1) << file;
  }
  // Opens a stored scene through a new handle and returns what the handle yields. Tests index
  // mHandles by the order of their Load calls, so the first scene loaded is mHandles[0]; changing
  // that order changes which scene they mean.
  Scene* Load(const char* name) {
    mHandles.emplace_back(ResourceAddress((std::string(name) + ".scene").c_str()));
    return mHandles.back().Get();
  }
  // Joins the Lua log with commas. It does not empty the log, so a second call shows everything
  // since SetUp, as in "open,open" after the same scene was opened twice.
  static std::string Log() {
    std::string text;
    for (const String& s : ScriptManager::DoString(String("return table.concat(log, ',')"))) text += s.c_str();
    return text;
  }

  // Lua form: address, then an optional set-up text; anything that is not a string counts as no
  // text. The strings are read before the stack is cleared, since Lua may free them once they are
  // off it.
  static int RequestOpenFromLua(lua_State* L) {
    Scene::RequestOpen(ResourceAddress(lua_tostring(L, 1)), String(lua_isstring(L, 2) ? lua_tostring(L, 2) : ""));
    lua_settop(L, 0);
    return 0;
  }
  static int RequestAddFromLua(lua_State* L) {
    Scene::RequestAdd(ResourceAddress(lua_tostring(L, 1)), String(lua_isstring(L, 2) ? lua_tostring(L, 2) : ""));
    lua_settop(L, 0);
    return 0;
  }
  // Lets a destroy callback remove all scenes while a removal of all scenes is already running.
  static int RemoveAllFromLua(lua_State* L) {
    Scene::RemoveAllScenes();
    lua_settop(L, 0);
    return 0;
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
  // Handles to the scenes opened through Load. A handle alone does not keep its scene in memory:
  // the preload package test sees such a scene unloaded while its handle is still here. Only a
  // lock does that.
  std::vector<Handle<Scene>> mHandles;
};

// --- The stored form ---------------------------------------------------------------------------

TEST_F(SceneTest, RecordsRoundTripByteForByteAndTransientRecordsAreDropped) {
  Scene scene;
  scene.mName = "village";
  // Position and rotation go into the record's property set, not into plain members; the position
  // is read back below under kStartPositionKey. The last argument marks a record as transient,
  // which is true only for the ghost.
  Scene::AgentInfo* door = scene.AddAgentInfo(String("door"), Handle<PropertySet>(), Vector3(1, 2, 3),
                                              Quaternion(0, 1, 0, 0), false);
  const int32_t code = 7;
  door->mAgentSceneProps.SetKeyValue<int32_t>(Symbol("Lock Code"), &code, true);
  scene.AddAgentInfo(String("ghost"), Handle<PropertySet>(), Vector3(), Quaternion(), true);
  scene.AddAgent(String("well"), Handle<PropertySet>());

  const Ptr<DataStream> written = typetest::WriteBinary(scene);
  Scene back;
  ASSERT_EQ(typetest::ReadBinary(written, back), 1);
  ASSERT_EQ(back.mAgentList.GetCount(), 2) << "the transient ghost is not kept";
  EXPECT_EQ(back.mAgentList.GetHead()->mAgentName, String("door"));
  // The record was stored as "door" and is looked up as "DOOR": symbols ignore case, so names that
  // differ only in case mean the same agent.
  Scene::AgentInfo* readDoor = back.FindAgent(Symbol("DOOR"));
  ASSERT_NE(readDoor, nullptr);
  Vector3 position;
  EXPECT_TRUE(readDoor->mAgentSceneProps.GetKeyValue<Vector3>(Scene::kStartPositionKey, &position, 0));
  EXPECT_EQ(position, Vector3(1, 2, 3));
  EXPECT_EQ(back.FindAgent(Symbol("ghost")), nullptr);
  // The package handle is not set by the test. Its name is derived from the scene's: "village"
  // gives "village.preloadpackagerts".
  EXPECT_EQ(back.mhPreloadPackage.GetObjectName(), Symbol("village.preloadpackagerts"));

  // Without the ghost both scenes store the same bytes.
  scene.DeleteAgentInfo(scene.FindAgent(Symbol("ghost")));
  const Ptr<DataStream> again = typetest::WriteBinary(back);
  // Two failed writes would give two empty buffers, and those compare equal. This check makes the
  // comparison below mean something.
  EXPECT_EQ(Contents(written).size() > 0, true);
  EXPECT_EQ(Contents(typetest::WriteBinary(scene)), Contents(again));

  // The same through the JSON stream.
  const std::string json = typetest::WriteJson(scene);
  ASSERT_FALSE(json.empty());
  Scene fromJson;
  ASSERT_EQ(typetest::ReadJson(json, fromJson), 1);
  // Compares text with text: what was read is written once more and must give the same JSON, so a
  // field lost on reading shows up even though no check names it.
  EXPECT_EQ(typetest::WriteJson(fromJson), json);
  EXPECT_NE(fromJson.FindAgent(Symbol("well")), nullptr);
}

TEST_F(SceneTest, AStoredListWithADuplicateNameKeepsTheFirstRecord) {
  Scene scene;
  scene.mName = "twice";
  scene.AddAgentInfo(String("cat"), Handle<PropertySet>(), Vector3(1, 0, 0), Quaternion(), false);
  // The duplicate gets no start position. The (1, 0, 0) found at the end can therefore come only
  // from the first record.
  auto* second = new Scene::AgentInfo;
  second->mAgentName = "cat";
  second->mAgentNameSymbol = Symbol("cat");
  // Inserting before null appends at the end. The record is linked by hand, past the Add
  // functions, so that the list really holds the name twice.
  scene.mAgentList.InsertBefore(nullptr, second);  // only a damaged file holds this
  Scene back;
  {
    ConsoleCapture console;
    // A duplicate is not an error: the read still answers 1, and the dropped record shows only as
    // a warning on the console.
    ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(scene), back), 1);
    EXPECT_TRUE(console.Contains("Errors/Warnings while reading"));
    EXPECT_TRUE(console.Contains("WARNING: scene \"twice\" names the agent \"cat\" more than once"));
  }
  ASSERT_EQ(back.mAgentList.GetCount(), 1);
  Vector3 position;
  back.mAgentList.GetHead()->mAgentSceneProps.GetKeyValue<Vector3>(Scene::kStartPositionKey, &position, 0);
  EXPECT_EQ(position, Vector3(1, 0, 0));
}

TEST_F(SceneTest, ARecordCountBeyondTheStoredDataIsRefusedWithoutReading) {
  Scene scene;
  scene.mName = "short";
  // The scene has no agents, so its stream ends with the record count itself. That is what lets
  // the loop below change the count by overwriting the last four bytes.
  std::vector<uint8_t> bytes = Contents(typetest::WriteBinary(scene));
  ASSERT_GE(bytes.size(), 4u);
  const uint8_t zero[4] = {0, 0, 0, 0};
  ASSERT_TRUE(std::equal(zero, zero + 4, bytes.end() - 4)) << "the record count closes the stream";
  // Counts no stored record backs: a count this size once ran the reader for
  // billions of empty records.
  const uint8_t counts[][4] = {{2, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF}};
  for (const auto& count : counts) {
    std::copy(count, count + 4, bytes.end() - 4);
    Scene back;
    // The count is still the end of the stream, so there is not one byte behind it for even a
    // single record. The reader must notice that before it makes records, which is why the list
    // has to be empty as well as the result a failure.
    EXPECT_NE(typetest::ReadBinary(CreateBufferStream(Symbol("short.scene"), bytes.data(), bytes.size()), back), 1);
    EXPECT_EQ(back.mAgentList.GetCount(), 0);
  }
}

// --- The scene step ----------------------------------------------------------------------------

TEST_F(SceneTest, OpenThenAddsThenRemovalsInOneStep) {
  WriteScene("village", {"village", "door"});
  WriteScene("yard", {"well"});
  WriteScene("attic", {"box"});
  Scene::RequestOpen(ResourceAddress("attic.scene"), String());
  Scene::RequestOpen(ResourceAddress("village.scene"), String("log[#log + 1] = 'setup'"));  // replaces attic
  Scene::RequestAdd(ResourceAddress("yard.scene"), String("log[#log + 1] = 'yard'"));
  // A second add of a scene already waiting is dropped together with its set-up text: the log
  // further down has "yard" but no "twice".
  Scene::RequestAdd(ResourceAddress("yard.scene"), String("log[#log + 1] = 'twice'"));
  // The removal is requested before the step but carried out after the adds. The yard's set-up
  // text and its finished hook therefore still run, and only then is the scene taken away again.
  Scene::RequestRemove(Symbol("yard.scene"));

  // The count runs for the whole process: only this step's opens are this test's.
  const int32_t openedBefore = Scene::GetScenesOpenedCount();
  // The hook is a plain function pointer, so the lambda cannot capture a local; a static is within
  // its reach. Being static, the vector would keep its entries if the test ran twice, hence the
  // clear.
  static std::vector<Symbol> sOpened;
  sOpened.clear();
  const EventLogHooks savedHooks = GetEventLogHooks();
  GetEventLogHooks().mpAddEventDatumSymbol = [](const char* name, const Symbol& value, int32_t, uint32_t) {
    if (std::string(name) == "Scene Open") sOpened.push_back(value);
  };
  Scene::UpdateScenes();
  // The hooks belong to the process. They are put back straight after the step so that later
  // events no longer reach this test's vector.
  GetEventLogHooks() = savedHooks;
  EXPECT_EQ(sOpened, std::vector<Symbol>{Symbol("village.scene")}) << "the open records its scene; adds record nothing";
  EXPECT_EQ(Log(), "setup,open,yard,add");
  EXPECT_TRUE(Scene::IsSceneOpen(String("VILLAGE.SCENE")));
  EXPECT_FALSE(Scene::IsSceneOpen(String("attic.scene")));
  EXPECT_FALSE(Scene::IsSceneOpen(String("yard.scene"))) << "removed after it was added";
  EXPECT_EQ(Scene::GetScenesOpenedCount() - openedBefore, 1) << "only village was opened";
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  // The scene's agent is the one named like the scene, extension included.
  EXPECT_EQ(village->GetSceneAgent(), Agent::FindAgent(Symbol("village.scene")));
  ASSERT_NE(Agent::FindAgent(Symbol("door")), nullptr);
  EXPECT_FALSE(Agent::FindAgent(Symbol("door"))->IsPending()) << "set up before any script sees it";
  EXPECT_EQ(Agent::FindAgent(Symbol("well")), nullptr);
}

// A folder serving one resource whose first read takes a while, as a slow
// disc would.
class SlowStream : public DataStream {
 public:
  explicit SlowStream(std::vector<uint8_t> bytes)
      : DataStream(ResourceAddress(Symbol("slow"), kMemoryStreamScheme)), mBytes(std::move(bytes)) {}
  bool Read(DataStreamOp& op) override {
    // Only the first read of a stream sleeps; a stream opened anew sleeps again. The 400
    // milliseconds have to be longer than the interval after which the cache considers a service
    // due.
    if (!mbWaited) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    mbWaited = true;
    op.mProcessed = 0;
    // Reading at or past the end succeeds with nothing processed. A read that crosses the end is
    // cut short: with 10 bytes, offset 8 and size 4, it delivers min(4, 2) = 2.
    if (op.mOffset >= mBytes.size()) return true;
    const uint64_t n = std::min<uint64_t>(op.mSize, mBytes.size() - op.mOffset);
    std::memcpy(op.mpBuffer, mBytes.data() + op.mOffset, n);
    op.mProcessed = static_cast<uint32_t>(n);
    return true;
  }
  bool Write(DataStreamOp&) override { return false; }
  // Reports the real size, which readers such as Contents use to size their buffer.
  void GetInfo(DataStreamInfo& info) override {
    info.mSize = mBytes.size();
    info.mDeviceClass = eDataStreamDevice_Memory;
  }

 private:
  std::vector<uint8_t> mBytes;
  bool mbWaited = false;
};

// Serves a single name. Each open gets a new stream with its own copy of the bytes, so streams
// share neither their data nor the flag that says the wait is over; an unknown name gives null.
class SlowFolder : public loctest::FakeLocation {
 public:
  SlowFolder(const char* name, std::vector<uint8_t> bytes) : FakeLocation("slow", {name}), mBytes(std::move(bytes)) {}
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t, uint32_t) override {
    return HasResource(name) ? Ptr<DataStream>(new SlowStream(mBytes)) : nullptr;
  }

 private:
  std::vector<uint8_t> mBytes;
};

struct ServiceCounts {
  int32_t mIdleFrames = 0, mPumps = 0, mCallbacks = 0;
};
// Global because the hooks that count are plain function pointers without any state of their own.
// The test sets it back to zero before it installs them.
ServiceCounts gServices;
void CountService(int32_t) { ++gServices.mCallbacks; }
// SetRenderHooks is given this table's address, so the table must outlive the calls made through
// it. Only the last entry counts; the others do nothing or answer 0.
constexpr ObjectCacheManager::RenderHooks kCountingRender = {
    [] { return 0u; }, [](uint32_t) { return 0u; }, [] {}, [] { ++gServices.mIdleFrames; }};

// Opening a large scene from a slow source keeps the window serviced: the
// open asks for full rate, so the callbacks run on every call, and the slow
// read is followed by pumped messages and an idle frame.
TEST_F(SceneTest, OpeningALargeSceneFromASlowSourceKeepsTheWindowServiced) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("agent" + std::to_string(i));
  {
    // The scene that is written goes out of scope before anything is opened, so what the open
    // finds can only have come from the stored bytes.
    Scene scene;
    scene.mName = "big.scene";
    for (const std::string& name : names) scene.AddAgent(String(name.c_str()), Handle<PropertySet>());
    Save(scene, "big.scene");
  }
  std::vector<uint8_t> bytes = Contents(mLocation->OpenStream(Symbol("big.scene"), eResourceAccess_Read, 0));
  ASSERT_FALSE(bytes.empty());
  // The quick copy has to go. With it still in the scratch folder, the lookup by name could be
  // answered from there, and the slow folder would not be read at all.
  ASSERT_TRUE(mLocation->DeleteResource(Symbol("big.scene")));
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  master->AddChild(Symbol("slow"), 0, Ptr<ResourceLogicalLocation>(new SlowFolder("big.scene", std::move(bytes))));

  gServices = ServiceCounts();
  ObjectCacheManager::SetRenderHooks(&kCountingRender);
  ProgramServices::PlatformQueries queries;
  queries.mPumpMessages = [] { ++gServices.mPumps; };
  ProgramServices::SetPlatformQueries(queries);
  // Three separate things are counted: this callback, the message pump and the idle frame. The
  // checks at the end relate them to one another.
  ObjectCacheManager::Get()->GetKeepResponsiveCallbacks().AddCallback(new FunctionImpl<void (*)(int32_t)>(&CountService));
  ObjectCacheManager::SetKeepResponsiveEnabled(true);
  // The timers restart here, after the time spent on writing and registering. The services counted
  // below are then due to the open itself and not to the preparation.
  ObjectCacheManager::ResetResponsivenessTimers();  // no service is due before the read
  Scene::RequestOpen(ResourceAddress("big.scene"), String());
  Scene::UpdateScenes();
  // The switch, the render hooks and the platform queries are shared by the whole process and are
  // reset before the first check, so a failing ASSERT cannot leave them installed.
  ObjectCacheManager::SetKeepResponsiveEnabled(false);
  ObjectCacheManager::SetRenderHooks(nullptr);
  ProgramServices::SetPlatformQueries({});

  EXPECT_TRUE(Scene::IsSceneOpen(String("big.scene")));
  // The agents are numbered 0 to 199, so finding the last one shows that the whole list was
  // instantiated.
  ASSERT_NE(Agent::FindAgent(Symbol("agent199")), nullptr);
  EXPECT_GE(gServices.mCallbacks, 2) << "the open and the scene's load, at full rate";
  EXPECT_GE(gServices.mPumps, 1);
  EXPECT_GE(gServices.mIdleFrames, 1);
  EXPECT_EQ(gServices.mPumps, gServices.mIdleFrames) << "at full rate every service pumps and presents";
}

TEST_F(SceneTest, AnOpenRequestedWhileAnOpenRunsIsKept) {
  WriteScene("village", {"door"});
  WriteScene("yard", {"well"});
  // The set-up text runs in the middle of the step that opens the village. Its request must not be
  // wiped out when the step finishes with the request it is working on, nor be carried out at
  // once: it waits for the next step.
  Scene::RequestOpen(ResourceAddress("village.scene"), String("TestRequestOpen('yard.scene')"));
  Scene::UpdateScenes();
  EXPECT_TRUE(Scene::IsSceneOpen(String("village.scene")));
  EXPECT_TRUE(Scene::HasPendingOpen());
  Scene::UpdateScenes();
  // Opening replaces what is open, so the village and its door are gone once the second step has
  // opened the yard.
  EXPECT_FALSE(Scene::IsSceneOpen(String("village.scene")));
  EXPECT_TRUE(Scene::IsSceneOpen(String("yard.scene")));
  EXPECT_EQ(Agent::FindAgent(Symbol("door")), nullptr);
}

TEST_F(SceneTest, AnAddRequestedWhileTheAddsRunIsCarriedOutInTheSameStep) {
  WriteScene("yard", {"well"});
  WriteScene("attic", {"box"});
  // The inner set-up text is quoted with double quotes because it contains single quotes itself.
  // When the yard's text runs, it queues the attic while the list of adds is being worked through,
  // so the step must cope with that list growing under it.
  Scene::RequestAdd(ResourceAddress("yard.scene"),
                    String("log[#log + 1] = 'yard' TestRequestAdd('attic.scene', \"log[#log + 1] = 'attic'\")"));
  Scene::UpdateScenes();
  // The attic is added after the yard is finished, not inside it; nested, the log would read
  // "yard,attic,add,add".
  EXPECT_EQ(Log(), "yard,add,attic,add");
  EXPECT_TRUE(Scene::IsSceneOpen(String("yard.scene")));
  EXPECT_TRUE(Scene::IsSceneOpen(String("attic.scene")));
  ASSERT_NE(Agent::FindAgent(Symbol("box")), nullptr);
  EXPECT_FALSE(Agent::FindAgent(Symbol("box"))->IsPending());
  Scene::UpdateScenes();
  EXPECT_EQ(Log(), "yard,add,attic,add") << "nothing is left over for the next step";
}

// An open whose scene has a preload package unloads what the open did not
// touch; without one nothing is unloaded.
TEST_F(SceneTest, AnOpenWithAPreloadPackageUnloadsWhatItDidNotTouch) {
  WriteScene("attic", {"box"});
  WriteScene("village", {"door"});
  WriteScene("yard", {"well"});
  // The yard's package (named after the stored scene's name) is in memory.
  const HandleBase package =
      Cache().AddObject(ResourceAddress("yard.scene.preloadpackagerts"), new PreloadPackage::RuntimeDataScene,
                        GetTypeDescription<PreloadPackage::RuntimeDataScene>());
  const struct {
    const char* mScene;
    const char* mAgent;
    bool mbUnloads;
  } opens[] = {{"village.scene", "door", false}, {"yard.scene", "well", true}};
  for (const auto& open : opens) {
    // The attic is loaded again in each round, because the open before it may have unloaded it.
    // The new handle goes to the end of mHandles, which is where the check below reads the loaded
    // flag.
    ASSERT_NE(Load("attic"), nullptr);  // loaded before the open, not used by it
    Scene::RequestOpen(ResourceAddress(open.mScene), String());
    Scene::UpdateScenes();
    ASSERT_TRUE(Scene::IsSceneOpen(String(open.mScene)));
    EXPECT_EQ(mHandles.back().IsLoadedFlag(), !open.mbUnloads) << open.mScene;
    EXPECT_NE(Agent::FindAgent(Symbol(open.mAgent)), nullptr) << "what the open made stays";
  }
}

// Placement 2 goes to the front, 0 to the end, and any other ahead of the
// first object placed with 0; that boundary moves on when its object goes.
TEST_F(SceneTest, RenderObjectsKeepTheirPlacementAndAddingOneDirtiesTheLights) {
  // Two parallel lists: names[i] belongs to objects[i], so both have to be changed together. The
  // objects are held by pointer because the scene links them by address, and growing a vector of
  // plain objects would move them.
  std::vector<std::unique_ptr<RenderObjectInterface>> objects;
  std::vector<std::string> names;
  auto add = [&](const char* name, int32_t placement) {
    // Cleared before each object is made, so the check afterwards speaks of this object and not of
    // an earlier one.
    mScene.mbLightsDirty = false;
    objects.push_back(std::make_unique<RenderObjectInterface>(&mScene, 0, placement));
    names.emplace_back(name);
    EXPECT_TRUE(mScene.mbLightsDirty) << name;
  };
  auto remove = [&](const char* name) {
    auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end());
    // Destroying the object is what unlinks it from the scene; there is no separate call. The
    // index is taken from names, so names may only be erased afterwards.
    objects.erase(objects.begin() + (at - names.begin()));
    names.erase(at);
  };
  // Walks the scene's own list and translates each pointer back to its name. Every name is
  // followed by a blank, which is why the expected texts end in one.
  auto order = [&] {
    std::string text;
    for (RenderObjectInterface* object : mScene.GetRenderObjects()) {
      for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object) text += names[i] + " ";
    }
    return text;
  };
  add("middle1", 1);                                        // no object placed with 0 yet: the end
  add("back1", 0);
  add("middle2", 1);
  add("front1", 2);
  add("back2", 0);
  add("front2", 2);
  // Traced: middle1 goes into the empty list and back1 behind it; middle2 goes ahead of back1;
  // front1 takes the front and back2 the end; front2 goes ahead of front1. The newest object
  // placed with 2 is thus first, while the others keep the order in which they were added.
  EXPECT_EQ(order(), "front2 front1 middle1 middle2 back1 back2 ");
  remove("back1");                                          // the boundary moves to back2
  add("middle3", 1);
  EXPECT_EQ(order(), "front2 front1 middle1 middle2 middle3 back2 ");
  remove("back2");                                          // no boundary: the end again
  add("middle4", 1);
  add("back3", 0);
  add("middle5", 1);
  // With back2 gone, middle4 goes to the end. back3 then becomes the new boundary behind it, and
  // middle5 goes ahead of back3, right behind middle4.
  EXPECT_EQ(order(), "front2 front1 middle1 middle2 middle3 middle4 middle5 back3 ");
  objects.clear();
  EXPECT_TRUE(mScene.GetRenderObjects().empty());
  // The boundary pointer must not outlive its object. Left behind, it would be taken for the place
  // to insert the next object placed with 1.
  EXPECT_EQ(mScene.mpRenderObjectsBack, nullptr);
}

TEST_F(SceneTest, RenderPriorityOrdersTheListAndEqualPrioritiesKeepActivationOrder) {
  WriteScene("a", {});
  WriteScene("b", {});
  WriteScene("c", {});
  Scene* a = Load("a");
  Scene* b = Load("b");
  Scene* c = Load("c");
  // The scene is not in the list of active scenes yet, so there is nothing to reorder. The stored
  // -1 takes effect on activation: b is activated second but comes first.
  b->SetRenderPriority(-1);  // inactive: only stored
  a->InstantiateAgents();
  b->InstantiateAgents();
  c->InstantiateAgents();
  EXPECT_EQ(Scene::GetSceneList().GetHead(), b);
  EXPECT_EQ(Scene::GetFirstSceneName(), String("b.scene"));
  // Changing the priority of an active scene moves it. All three now have 0, and b goes behind its
  // equals as if it had just been activated, so the order is a, c, b and not a, b, c.
  b->SetRenderPriority(0);
  std::vector<Scene*> order;
  for (Scene* s = Scene::GetSceneList().GetHead(); s; s = LinkedList<Scene, 0>::Next(s)) order.push_back(s);
  EXPECT_EQ(order, (std::vector<Scene*>{a, c, b}));
  a->SetHidden(true);
  // The bottom scene is the first in the list that is not hidden; with a hidden, that is c.
  EXPECT_EQ(Scene::GetBottomScene(), c);
}

// --- Agents of a scene -------------------------------------------------------------------------

TEST_F(SceneTest, InstantiationBuildsThePropertyChain) {
  WriteScene("village", {"door"});
  Scene* village = Load("village");
  ASSERT_NE(village, nullptr);
  village->InstantiateAgents();
  Agent* door = Agent::FindAgent(Symbol("door"));
  ASSERT_NE(door, nullptr);
  Scene::AgentInfo* record = village->FindAgent(Symbol("door"));

  PropertySet* agentProps = door->GetAgentProperties();
  // A lookup that misses in the agent's own set goes on to the transient set and from there to the
  // runtime set. Each link is checked as the first and only parent, since a second parent or a
  // swapped link would change which value wins.
  ASSERT_EQ(agentProps->mParentList.size(), 1u);
  EXPECT_EQ(agentProps->mParentList.front(), door->GetTransientPropertiesHandle());
  PropertySet* transient = door->GetTransientPropertiesHandle().Get();
  ASSERT_EQ(transient->mParentList.size(), 1u);
  EXPECT_EQ(transient->mParentList.front(), door->GetRuntimePropertiesHandle());
  // The name holds both the agent and its scene, quotes included, so agents of the same name in
  // two scenes do not share a runtime set.
  EXPECT_EQ(door->GetRuntimePropertiesHandle().GetObjectName(), Symbol("\"door:village.scene\" Runtime Properties"));
  // The addresses are compared: the agent uses the record's set itself, not a copy, so a change to
  // the record is seen by the live agent.
  EXPECT_EQ(door->GetSceneProperties().Get(), &record->mAgentSceneProps);
  EXPECT_TRUE(record->mAgentSceneProps.mPropertyFlags.Test(0x1));
}

TEST_F(SceneTest, ClosingAndReopeningKeepsPlacementsAndDropsTransients) {
  WriteScene("village", {"village", "door"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  // The reference held here does not keep the ghost in play: once the scene closes, it can no
  // longer be found by name.
  Ptr<Agent> ghost = village->CreateAgent(String("ghost"), Handle<PropertySet>(), Vector3(5, 0, 0), Quaternion(), true);
  ASSERT_TRUE(ghost);
  EXPECT_EQ(ghost->GetWorldPosition(), Vector3(5, 0, 0));
  EXPECT_FALSE(ghost->IsPending());

  // The game moves the door: the place goes to its runtime set.
  Agent* door = Agent::FindAgent(Symbol("door"));
  const Vector3 moved(4, 0, 2);
  SetKey<Vector3>(door->GetAgentPropertiesHandle(), "Scene: Start Position", moved);

  // The step closes the scene and opens it again. The village pointer is used afterwards, so this
  // relies on the scene object staying in memory between the two.
  Scene::RequestOpen(ResourceAddress("village.scene"), String());  // the same scene: closed, then opened again
  Scene::UpdateScenes();
  EXPECT_EQ(Agent::FindAgent(Symbol("ghost")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("ghost")), nullptr) << "transient records go with their agents";
  door = Agent::FindAgent(Symbol("door"));
  ASSERT_NE(door, nullptr);
  // The agent is a new one and takes its place from the runtime set, which its record kept through
  // the close. The stored file still holds the old place.
  EXPECT_EQ(door->GetWorldPosition(), moved);
  EXPECT_EQ(Log(), "open,open");
}

// An agent renamed directly renames its scene's record (and the record's
// run-time set); the scene agent renames its scene.
TEST_F(SceneTest, RenamingAnAgentRenamesItsRecordAndTheSceneAgentItsScene) {
  WriteScene("village", {"village", "door"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  Agent* door = Agent::FindAgent(Symbol("door"));
  ASSERT_NE(door, nullptr);

  // A rename has to reach three things at once: the lookup by name, the scene's record and the
  // name of the record's runtime set. If one of them were missed, closing and reopening would no
  // longer bring the agent and its state together.
  ASSERT_TRUE(door->SetName(String("gate")));
  EXPECT_EQ(Agent::FindAgent(Symbol("gate")), door);
  EXPECT_EQ(village->FindAgent(Symbol("door")), nullptr);
  Scene::AgentInfo* record = village->FindAgent(Symbol("gate"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mpAgent.get(), door);
  EXPECT_EQ(record->mhRuntimeProps.GetObjectName(), village->MakeRuntimePropertiesName(String("gate")));

  Agent* sceneAgent = village->GetSceneAgent();
  ASSERT_NE(sceneAgent, nullptr);
  // The scene finds its own agent by the shared name. Were only the agent renamed, GetSceneAgent
  // would come up empty, so the scene's name and the record have to follow.
  ASSERT_TRUE(sceneAgent->SetName(String("hamlet.scene")));
  EXPECT_EQ(village->mName, String("hamlet.scene"));
  EXPECT_EQ(village->GetSceneAgent(), sceneAgent);
  EXPECT_NE(village->FindAgent(Symbol("hamlet.scene")), nullptr);

  // A name another agent holds is refused, and the scene keeps its own.
  EXPECT_FALSE(sceneAgent->SetName(String("gate")));
  EXPECT_EQ(village->mName, String("hamlet.scene"));
  EXPECT_EQ(village->GetSceneAgent(), sceneAgent);
  EXPECT_EQ(sceneAgent->GetName(), String("hamlet.scene"));
}

// What a closing keeps of an agent's runtime set: changed state stays;
// a set holding nothing but a visibility equal to the start visibility goes.
TEST_F(SceneTest, ReleasingRuntimePropertiesKeepsEveryChangedKey) {
  struct Case {
    const char* mName;
    int mVisible;       // -1: not written
    bool mbOtherKey;    // writes "Door Open"
    bool mbKept;
  };
  // No start visibility is set, so the default, visible, applies. "same" writes just that value
  // and its set is dropped; "differs" writes the opposite; "other" and "both" hold a second key,
  // which is reason enough to keep the set.
  const Case cases[] = {
      {"same", 1, false, false},
      {"differs", 0, false, true},
      {"other", -1, true, true},
      {"both", 0, true, true},
  };
  std::vector<const char*> names;
  for (const Case& c : cases) names.push_back(c.mName);
  Scene scene;
  scene.mName = "house";
  for (const Case& c : cases) scene.AddAgent(String(c.mName), Handle<PropertySet>());
  scene.InstantiateAgents();
  for (const Case& c : cases) {
    Agent* agent = Agent::FindAgent(Symbol(c.mName));
    ASSERT_NE(agent, nullptr);
    PropertySet* runtime = agent->GetRuntimeProperties();
    // Instantiating may already have written the key. It is removed first, so that -1 really means
    // a set without it.
    runtime->RemoveKey(Agent::kRuntimeVisibleKey);
    if (c.mVisible >= 0) {
      const bool visible = c.mVisible == 1;
      runtime->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
    }
    if (c.mbOtherKey) SetKey<bool>(agent->GetRuntimePropertiesHandle(), "Door Open", true);
  }
  scene.Close();
  for (const Case& c : cases) {
    // After the close the agents are gone, so the scene is asked by name. A null handle means that
    // the set was dropped.
    EXPECT_EQ(!scene.GetAgentRuntimeProperties(String(c.mName)).IsNull(), c.mbKept) << c.mName;
  }
}

TEST_F(SceneTest, CaptureAndRestorePlacementAndVisibility) {
  Scene scene;
  scene.mName = "porch";
  scene.AddAgent(String("lamp"), Handle<PropertySet>());
  scene.AddAgent(String("post"), Handle<PropertySet>());
  scene.InstantiateAgents();
  Agent* lamp = Agent::FindAgent(Symbol("lamp"));
  Agent* post = Agent::FindAgent(Symbol("post"));
  // The lamp is placed first and then hung on the post with false, which leaves the local position
  // as it is. The record therefore has to bring back both the parent and the local (0, 3, 0).
  lamp->GetNode()->SetLocalPosition(Vector3(0, 3, 0));
  lamp->GetNode()->SetParent(post->GetNode(), false);
  lamp->SetVisible(false);
  scene.CaptureAgentInfo(lamp, Scene::eCapture_All);
  PropertySet& record = scene.FindAgent(Symbol("lamp"))->mAgentSceneProps;
  String attachAgent;
  bool visible = true;
  EXPECT_TRUE(record.GetKeyValue<String>(Agent::kAttachAgentKey, &attachAgent, 0));
  EXPECT_EQ(attachAgent, String("post"));
  EXPECT_TRUE(record.GetKeyValue<bool>(Agent::kStartVisibilityKey, &visible, 0));
  EXPECT_FALSE(visible);

  // Undoes both parts before restoring. Otherwise the checks below would hold even if RestoreAgent
  // did nothing.
  lamp->GetNode()->Detach(false);
  lamp->GetNode()->SetLocalPosition(Vector3(9, 9, 9));
  scene.RestoreAgent(lamp, Scene::eCapture_All);
  EXPECT_EQ(lamp->GetNode()->GetParent(), post->GetNode());
  EXPECT_EQ(lamp->GetNode()->mLocalXform.mTrans, Vector3(0, 3, 0));
  scene.Close();
}

TEST_F(SceneTest, QueuedDeletionsHappenOnceAndTheRecordGoes) {
  WriteScene("village", {"door", "cat"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  Agent* cat = Agent::FindAgent(Symbol("cat"));
  village->QueueAgentDelete(cat);
  village->QueueAgentDelete(cat);
  // The second request for the same agent adds no entry. The step thus deals with the cat once,
  // and deletes its record along with it.
  EXPECT_EQ(village->mAgentsToDelete.size(), 1u);
  Scene::UpdateScenes();
  EXPECT_EQ(Agent::FindAgent(Symbol("cat")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("cat")), nullptr);
  EXPECT_NE(village->FindAgent(Symbol("door")), nullptr);
}

// A queued agent destroyed before the step leaves the queue: the step skips
// it, keeps its record, and the agents queued after it still go.
TEST_F(SceneTest, AQueuedAgentDestroyedBeforeTheStepIsSkipped) {
  WriteScene("village", {"door", "cat", "dog"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  Ptr<Agent> door(Agent::FindAgent(Symbol("door")));
  village->QueueAgentDelete(door.get());
  village->QueueAgentDelete(Agent::FindAgent(Symbol("cat")));
  // Destroying an agent directly is not the same as a queued deletion: the record stays in the
  // scene, and only its pointer to the agent becomes null.
  Agent::Destroy(door);
  village->QueueAgentDelete(Agent::FindAgent(Symbol("dog")));
  village->QueueAgentDelete(Agent::FindAgent(Symbol("cat")));
  // The three entries are the one emptied when the door was destroyed, the cat and the dog. The
  // second request for the cat finds it behind the emptied entry and adds nothing, so the search
  // must not stop at an empty one.
  EXPECT_EQ(village->mAgentsToDelete.size(), 3u);
  Scene::UpdateScenes();
  EXPECT_EQ(Agent::FindAgent(Symbol("cat")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("dog")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("cat")), nullptr);
  ASSERT_NE(village->FindAgent(Symbol("door")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("door"))->mpAgent, nullptr);
}

TEST_F(SceneTest, DestroyCallbacksThatDestroyAgentsAndScenesDuringACloseAreSafe) {
  WriteScene("village", {"door", "chest", "key"});
  WriteScene("yard", {"well"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::RequestAdd(ResourceAddress("yard.scene"), String());
  Scene::UpdateScenes();
  // While the door is being destroyed, its callback destroys an agent further on in the same scene
  // and one in another scene, then starts removing all scenes from within the removal. The key's
  // callback goes for the door, which comes earlier in the list and has already been through its
  // own destruction.
  Run("function DoorGone(agent) TestDestroyAgent('chest'); TestDestroyAgent('well'); TestRemoveAllScenes() end\n"
      "function KeyGone(agent) TestDestroyAgent('door') end");
  // Each text is an agent's name and a function's name split at the colon. luaL_ref takes the
  // function off the stack and returns the registry reference that the callback then holds.
  for (const char* pair : {"door:DoorGone", "key:KeyGone"}) {
    const std::string text(pair);
    const std::string agent = text.substr(0, text.find(':'));
    lua_getglobal(L, text.substr(text.find(':') + 1).c_str());
    Agent::FindAgent(Symbol(agent.c_str()))->mOnDestroyCallbacks.AddLuaCallback(luaL_ref(L, LUA_REGISTRYINDEX));
  }

  // The nested removal started by the door's callback has to return without upsetting this one.
  // Both lists must be empty afterwards, the yard's included.
  Scene::RemoveAllScenes();
  EXPECT_EQ(Agent::GetAllAgents().GetCount(), 0);
  EXPECT_EQ(Scene::GetSceneList().GetCount(), 0);
  Scene* village = Load("village");
  EXPECT_EQ(village->mAgentList.GetCount(), 3) << "records of non-transient agents stay";
  EXPECT_FALSE(village->mbActive);
}

TEST_F(SceneTest, DestroyCallbacksThatDeleteRecordsDuringACloseAreSafe) {
  // A record deleted by a callback while the close walks the records: one
  // further on (chest), one behind (door, deleting its own record), and the
  // record of the agent being destroyed (key).
  WriteScene("village", {"door", "chest", "key", "well"});
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  Run("AgentAddOnDestroyCallback('door', function() SceneDeleteAgent('village.scene', 'chest') end)\n"
      "AgentAddOnDestroyCallback('key', function() SceneDeleteAgent('village.scene', 'key'); "
      "SceneDeleteAgent('village.scene', 'door') end)");
  Run("SceneRemove('village.scene')");
  // SceneRemove only queues the request, so the close runs here. Destroying the door deletes the
  // chest's record, the next one the walk would visit; destroying the key deletes its own record
  // and the one behind it. The walk must still arrive at the well.
  Scene::UpdateScenes();
  EXPECT_EQ(Scene::GetSceneList().GetCount(), 0);
  EXPECT_EQ(Agent::GetAllAgents().GetCount(), 0);
  EXPECT_FALSE(village->mbActive);
  EXPECT_EQ(village->FindAgent(Symbol("chest")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("key")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("door")), nullptr);
  ASSERT_NE(village->FindAgent(Symbol("well")), nullptr) << "the other records stay";
  // The scene object itself stays in memory after its removal, as the pointer is still read here,
  // and the deleted records do not come back.
  EXPECT_EQ(village->mAgentList.GetCount(), 1);

  // The scene opens again with the record that is left.
  Scene::RequestOpen(ResourceAddress("village.scene"), String());
  Scene::UpdateScenes();
  EXPECT_NE(Agent::FindAgent(Symbol("well")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("chest")), nullptr);
}

// --- References --------------------------------------------------------------------------------

TEST_F(SceneTest, ReferencesLendAgentsAndInheritKeysAlongTheChain) {
  WriteScene("c", {"door"});
  WriteScene("b", {"door"}, {"c"});
  WriteScene("a", {}, {"b"});
  Scene* c = Load("c");
  // The key is written to c's record only, two references away from a, so a can see it only if the
  // link from a to b and the one from b to c both work.
  SetKey<int32_t>(c->GetAgentSceneProperties(String("door")), "Hinges", 3);
  Scene* a = Load("a");
  // The file of a names no agents at all. Instantiating makes a record in a for the door that b
  // lends, and the new agent belongs to a, not to b.
  a->InstantiateAgents();
  Agent* door = Agent::FindAgent(Symbol("door"));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->GetScene(), a);
  EXPECT_TRUE(door->mbReferenced);
  int32_t hinges = 0;
  // With 1 as the last argument the lookup goes on into the parents; with 0, as in the record
  // checks, it looks only at the set's own keys.
  EXPECT_TRUE(door->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Hinges"), &hinges, 1));
  EXPECT_EQ(hinges, 3) << "a key defined only in c shows through a's door";

  // A stored record holds only its own parents, never the inherited ones.
  Scene::AgentInfo* record = a->FindAgent(Symbol("door"));
  const size_t linked = record->mAgentSceneProps.mParentList.size();
  // The one parent is the link made for the reference. It exists while the scene is active and
  // must not reach the file, so writing takes it out and puts it back.
  EXPECT_EQ(linked, 1u);
  Scene copy;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(*a), copy), 1);
  EXPECT_EQ(copy.FindAgent(Symbol("door"))->mAgentSceneProps.mParentList.size(), 0u);
  EXPECT_EQ(record->mAgentSceneProps.mParentList.size(), linked) << "linked again after the write";

  // A save that fails part way links them again all the same.
  record->mAgentSceneProps.SetKeyValue<UnwritableValue>(Symbol("Broken"), nullptr, true);
  int32_t result = 1;
  // The second argument receives the result. It starts as 1, the value for success, so the check
  // also notices if it were not set.
  typetest::WriteBinary(*a, &result);
  EXPECT_NE(result, 1);
  EXPECT_EQ(record->mAgentSceneProps.mParentList.size(), linked) << "linked again after the failed write";
  hinges = 0;
  EXPECT_TRUE(door->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Hinges"), &hinges, 1));
  EXPECT_EQ(hinges, 3);

  EXPECT_FALSE(a->AddReferencedScene(a->mReferencedScenes[0])) << "the same reference is kept once";
  a->Close();
  // Closing takes the link out for good, so the record holds nothing of b or c while its scene is
  // inactive.
  EXPECT_EQ(record->mAgentSceneProps.mParentList.size(), 0u);
}

// Writing a record whose reference scene is not in memory neither loads
// that scene nor links the record to it.
TEST_F(SceneTest, WritingARecordNeverLoadsItsReferenceScene) {
  WriteScene("b", {"door"});
  Scene a;
  a.mName = "a.scene";
  Scene::AgentInfo* record = a.AddAgent(String("door"), Handle<PropertySet>());
  // The record is given its reference by hand and a is never activated, so nothing but the write
  // could cause the scene to load. The handle knows its name while its object is still null.
  record->mhReferencedScene = Handle<Scene>(ResourceAddress("b.scene"));
  HandleObjectInfo* reference = record->mhReferencedScene.GetHandleObjectInfo();
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(reference->mpObject, nullptr);

  int32_t result = 0;
  typetest::WriteBinary(a, &result);
  // Success is checked as well: a write that gave up early would also leave the reference scene
  // unloaded.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(reference->mpObject, nullptr) << "the reference scene stays out of memory";
  EXPECT_EQ(record->mAgentSceneProps.mParentList.size(), 0u) << "nothing linked through it";
}

// A reference added to an active scene locks the branch it adds as deep as
// closing unlocks it: the scenes behind the added one keep their locks.
TEST_F(SceneTest, AReferenceAddedToAnActiveSceneLocksAsDeepAsClosingUnlocks) {
  WriteScene("c", {"door"});
  WriteScene("b", {}, {"c"});
  WriteScene("a", {});
  ASSERT_NE(Load("c"), nullptr);
  ASSERT_NE(Load("b"), nullptr);
  Scene* a = Load("a");
  ASSERT_NE(a, nullptr);
  // The scenes were loaded in the order c, b, a, so index 1 is b and index 0 is c.
  HandleObjectInfo* b = mHandles[1].GetHandleObjectInfo();
  HandleObjectInfo* c = mHandles[0].GetHandleObjectInfo();
  a->InstantiateAgents();
  // The counts are taken with a already active and still without references, so whatever is added
  // from here on comes from AddReferencedScene.
  const int32_t bLocks = b->GetLockCount();
  const int32_t cLocks = c->GetLockCount();

  ASSERT_TRUE(a->AddReferencedScene(mHandles[1]));
  EXPECT_GT(b->GetLockCount(), bLocks);
  EXPECT_EQ(c->GetLockCount(), cLocks + 1) << "the scene behind the added one is locked too";
  a->Close();
  // The lock on c has to come and go as a pair. If the add did not reach c while closing did, the
  // count would end one lower than it began, and somebody else's lock would be gone.
  EXPECT_EQ(c->GetLockCount(), cLocks) << "closing takes back exactly what the add gave";
  // Closing does not clear the reference list, whose entries are locks themselves. b is back at
  // its first count only when the list is emptied.
  a->mReferencedScenes.ClearElements();
  EXPECT_EQ(b->GetLockCount(), bLocks);
}

TEST_F(SceneTest, AReferenceCycleEndsInsteadOfWalkingForever) {
  WriteScene("a", {"door"});
  WriteScene("b", {"door"});
  Scene* a = Load("a");
  Scene* b = Load("b");
  EXPECT_TRUE(a->AddReferencedScene(mHandles[1]));
  // Before adding, the scenes behind the new reference are searched for the scene itself: a
  // already references b, so b may not reference a. A refused reference leaves the list as it was.
  EXPECT_FALSE(b->AddReferencedScene(mHandles[0])) << "b referencing a would close a cycle";
  EXPECT_FALSE(a->AddReferencedScene(mHandles[0])) << "a scene never references itself";
  EXPECT_EQ(b->mReferencedScenes.GetSize(), 0);

  // A cycle that reached the scenes some other way (a damaged file) still
  // ends every walk: each is bounded by depth.
  b->mReferencedScenes.Add(HandleLock<Scene>(mHandles[0]));
  // Past AddReferencedScene, a and b now reference each other. Both instantiating and closing
  // follow the references, and each must come to an end and still handle the door.
  a->InstantiateAgents();
  ASSERT_NE(Agent::FindAgent(Symbol("door")), nullptr);
  a->Close();
  EXPECT_EQ(Agent::FindAgent(Symbol("door")), nullptr);
  b->mReferencedScenes.ClearElements();  // the two locks would keep both scenes forever
}

}  // namespace

// --- Scene keys --------------------------------------------------------------------------------

namespace {

// A scene "room" with an agent of the same name, which makes that agent the scene's own, and a
// second agent "lamp". The room's agent inherits the scene module's property set, so keys written
// to it drive members of mScene and the global audio levels. The tests write keys with Set and
// look at the result at once.
class SceneKeysTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    LoadAgentModuleProps();
    mModule = GetAgentModuleProps(eModule_Scene);
    // The set is made in code and marked as loaded, so that the handle yields it without looking
    // for a file.
    mModule.GetHandleObjectInfo()->SetObject(new PropertySet);
    mModule.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    SetKey<float>(mModule, "Scene Audio: Music", 0.5f);  // an audio key is bound only when present
    // Present but empty, which is enough for the key to be bound; the listener is named later by a
    // test. Both audio keys must be in the set before InstantiateAgents runs, since that is when
    // the binding happens.
    SetKey<String>(mModule, "Scene Audio: Listener", String());
    // The levels are global and would otherwise still hold what an earlier test set.
    GetSceneAudioLevels() = SceneAudioLevels();
    mScene.mName = "room";
    // Set to inactive so that InstantiateAgents below carries out the activation of the scene as
    // well.
    mScene.mbActive = false;
    mScene.AddAgent(String("room"), mModule);
    mScene.AddAgent(String("lamp"), Handle<PropertySet>());
    mScene.InstantiateAgents();
    mRoom = Agent::FindAgent(Symbol("room"));
  }
  void TearDown() override {
    // The scene closes first, which unbinds its callbacks while the module's set still exists.
    // Then this fixture's handle goes, and after it the module sets themselves.
    mScene.Close();
    mModule.Clear();
    ReleaseAgentModuleProps();
    SceneTest::TearDown();
  }
  template <class T>
  void Set(const char* key, const T& value) {
    SetKey<T>(mRoom->GetAgentPropertiesHandle(), key, value);
    // Key callbacks are queued when a value is written and run later. Without this call the scene
    // would still hold its old values when the test looks at them.
    PropertySet::ProcessDeferredCallbacks();
  }

  Handle<PropertySet> mModule;
  Agent* mRoom = nullptr;
};

TEST_F(SceneKeysTest, TheSceneAgentsKeysDriveTheScene) {
  ASSERT_NE(mRoom, nullptr);
  ASSERT_NE(mRoom->GetNode()->GetObjData<SceneInstData>(Symbol()), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("lamp"))->GetNode()->GetObjData<SceneInstData>(Symbol()), nullptr)
      << "only the scene's own agent binds the keys";
  EXPECT_EQ(GetSceneAudioLevels().mMusic, 0.5f) << "the present value was pushed at binding";

  Set<float>("FX Tonemap White Point", 0.0f);
  // Zero is raised to a tiny positive number, while the intensity below is cut off at exactly 0:
  // the white point may not become zero, the intensity may.
  EXPECT_EQ(mScene.mFXTonemapWhitePoint, 0.000001f);
  Set<float>("FX Tonemap Intensity", -2.0f);
  EXPECT_EQ(mScene.mFXTonemapIntensity, 0.0f);
  Set<float>("Scene Audio: Music", -1.0f);
  EXPECT_EQ(GetSceneAudioLevels().mMusic, 0.5f) << "a negative level is ignored";
  // Zero is a valid level and silences the bus, unlike the negative value before it, which leaves
  // 0.5 standing.
  Set<float>("Scene Audio: Music", 0.0f);
  EXPECT_EQ(GetSceneAudioLevels().mMusic, 0.0f);
  Set<float>("Scene Audio: Voice", 0.25f);
  // Written after binding, the key reaches no callback, and the voice level stays at its default
  // of 1.
  EXPECT_EQ(GetSceneAudioLevels().mVoice, 1.0f) << "absent at binding: not bound";
  Set<bool>("Exclude From Save Games", true);
  EXPECT_EQ(mScene.mFlags, 1u);
  Set<int32_t>("Scene Render Priority", 4);
  EXPECT_EQ(mScene.mRenderPriority, 4);
  Set<String>("Scene Audio: Listener", String("lamp"));
  // The key holds a name; the scene looks the agent up and stores the agent itself.
  EXPECT_EQ(mScene.mpAudioListener.get(), Agent::FindAgent(Symbol("lamp")));
  Set<String>("Scene Audio: Player Origin", String("lamp"));
  EXPECT_EQ(mScene.mpAudioPlayerOrigin.get(), nullptr) << "absent at binding: not bound";
}

TEST_F(SceneKeysTest, WalkBoxKeysHoldOneLockOnTheSetTheyName) {
  auto make = [](const char* name) {
    return Handle<WalkBoxes>(
        HandleTable::Get()->CreateHandleForObject(new WalkBoxes, GetTypeDescription<WalkBoxes>(), true, Symbol(name)));
  };
  const Handle<WalkBoxes> floor = make("floor.wbox");
  const Handle<WalkBoxes> stairs = make("stairs.wbox");
  HandleObjectInfo* floorInfo = floor.GetHandleObjectInfo();
  HandleObjectInfo* stairsInfo = stairs.GetHandleObjectInfo();
  const int32_t floorLocks = floorInfo->GetLockCount();
  const int32_t stairsLocks = stairsInfo->GetLockCount();
  // Handles are counted apart from locks, so that a handle left over somewhere shows even when the
  // locks come out right.
  const int32_t floorHandles = floorInfo->GetHandleCount();

  Set<Handle<WalkBoxes>>("Walk Boxes", floor);
  EXPECT_EQ(mScene.mhWalkBoxes.GetHandleObjectInfo(), floorInfo);
  EXPECT_EQ(floorInfo->GetLockCount(), floorLocks + 1);
  EXPECT_EQ(floorInfo->GetHandleCount(), floorHandles + 2) << "the key's value and the scene's lock; no more";
  Set<Handle<WalkBoxes>>("Walk Boxes", stairs);
  EXPECT_EQ(mScene.mhWalkBoxes.GetHandleObjectInfo(), stairsInfo);
  // Assigning the new set must give back the lock on the old one. A lock left behind would keep
  // the floor in memory after nobody uses it.
  EXPECT_EQ(floorInfo->GetLockCount(), floorLocks) << "the lock moves to the new set";
  EXPECT_EQ(stairsInfo->GetLockCount(), stairsLocks + 1);
  Set<Handle<WalkBoxes>>("Footstep Walk Boxes", floor);
  EXPECT_EQ(mScene.mhFootstepWalkBoxes.GetHandleObjectInfo(), floorInfo);
  // The footstep key has a lock of its own. The floor is locked through it, while the stairs stay
  // locked through the other key.
  EXPECT_EQ(floorInfo->GetLockCount(), floorLocks + 1);

  // A script that redefines the key with a number changes nothing.
  Set<float>("Walk Boxes", 1.0f);
  EXPECT_EQ(mScene.mhWalkBoxes.GetHandleObjectInfo(), stairsInfo);

  // The scene lets go of both sets, and the counts are back where they began: the key changes, the
  // refused number among them, left no lock over.
  mScene.mhWalkBoxes = Handle<WalkBoxes>();
  mScene.mhFootstepWalkBoxes = Handle<WalkBoxes>();
  EXPECT_EQ(floorInfo->GetLockCount(), floorLocks);
  EXPECT_EQ(stairsInfo->GetLockCount(), stairsLocks);
}

TEST_F(SceneKeysTest, AValueOfAnotherTypeThanTheKeysChangesNothing) {
  // The scene's settings as bytes: members the keys write, from the first
  // render setting to the last handle, and the few outside that range.
  auto settings = [this] {
    // Takes everything between two members as raw bytes, which rests on the order in which Scene
    // declares them. A bound member declared inside the range is covered by itself; one declared
    // outside it has to be added by hand below. Padding does no harm, as the same object is
    // compared with itself.
    const auto* first = reinterpret_cast<const uint8_t*>(&mScene.mbAfterEffectsEnabled);
    const auto* last = reinterpret_cast<const uint8_t*>(&mScene.mhReverbDefinition + 1);
    std::vector<uint8_t> bytes(first, last);
    auto add = [&bytes](const auto& member) {
      const auto* p = reinterpret_cast<const uint8_t*>(&member);
      bytes.insert(bytes.end(), p, p + sizeof member);
    };
    add(mScene.mAmbientColor);
    add(mScene.mShadowColor);
    add(mScene.mTimeScale);
    add(mScene.mbInputEnabled);
    add(mScene.mbPreloadable);
    add(mScene.mFlags);
    add(mScene.mRenderPriority);
    add(mScene.mRenderDirtyFlags);
    add(mScene.mpAudioListener);
    add(mScene.mpLightProbes);
    // The audio keys write here and not into the scene, so the global levels belong to the
    // comparison too.
    add(GetSceneAudioLevels());
    return bytes;
  };

  // Every key bound to the scene gets a value of another type than its
  // binding takes: a bool, or for bool keys an int32 of 1.
  PropertySet* props = mRoom->GetAgentProperties();
  std::vector<std::pair<Symbol, MetaClassDescription*>> bound;
  for (const PropertySet::KeyCallbacks& entry : props->mKeyCallbacks) {
    // The callbacks form a ring in which the last one points to the first. The walk begins behind
    // the last and ends after visiting it; a list with a single callback is its own successor and
    // is visited once.
    FunctionBase* last = entry.mCallbacks.GetLast();
    for (FunctionBase* f = last ? last->mpNext : nullptr; f; f = f == last ? nullptr : f->mpNext) {
      // Other parties may listen to the same set. Only callbacks whose target is this scene count,
      // and each brings the type it expects.
      if (f->GetTarget() == &mScene) bound.emplace_back(entry.mKey, f->GetArgumentDescription());
    }
  }
  ASSERT_EQ(static_cast<int32_t>(bound.size()), SceneInstData::CountBoundKeys() - 8)
      << "all keys but the eight audio keys absent at binding";
  mScene.mRenderDirtyFlags = 0;
  for (const auto& [key, type] : bound) {
    const std::vector<uint8_t> before = settings();
    // A bool would be the right type for these keys and really change the setting, so they are
    // given an integer. The other keys get the bool.
    if (type == GetTypeDescription<bool>()) {
      const int32_t one = 1;
      props->SetKeyValue<int32_t>(key, &one, true);
    } else {
      const bool yes = true;
      props->SetKeyValue<bool>(key, &yes, true);
    }
    PropertySet::ProcessDeferredCallbacks();
    // The comparison is made inside EXPECT_TRUE, so a failure prints the key and its type instead
    // of two long lists of bytes.
    EXPECT_TRUE(settings() == before) << "key " << key.GetCRC() << " of type " << type->GetTypeName().c_str();
  }

  // The same from a script: a handle and a colour key given true.
  const std::vector<uint8_t> before = settings();
  Run("AgentSetProperty('room', 'LightEnv Reflection Texture', true)\n"
      "AgentSetProperty('room', 'Ambient Color', true)");
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_TRUE(settings() == before);
}

TEST_F(SceneKeysTest, EventBanksAreRegisteredUnderTheSceneUntilItCloses) {
  auto banks = [](std::initializer_list<const char*> names) {
    DCArray<FileName<SoundEventBankDummy>> list;
    for (const char* name : names) list.Add(FileName<SoundEventBankDummy>(Symbol(name)));
    return list;
  };
  // The banks the sound system holds for the scene after its next frame.
  auto registered = [] {
    // The sound system takes over changes in its Update, so that runs before the banks are read.
    // They are filed under the scene's name; with no system or no entry the answer is an empty
    // set.
    std::set<Symbol> out;
    if (!SoundSystem::Get()) return out;
    SoundSystem::Update();
    const auto& held = SoundSystem::Get()->GetImplementation().mBankSetsByOwner;
    auto it = held.find(Symbol("room"));
    if (it != held.end()) out = it->second;
    return out;
  };
  // Before the sound system starts, the scene has nowhere to register banks.
  const SceneSoundHooks started = GetSceneSoundHooks();
  // Default hooks stand for the time before the sound system starts. Writing the key must then do
  // nothing at all, and the real hooks are put back before the next part.
  GetSceneSoundHooks() = SceneSoundHooks();
  Set<DCArray<FileName<SoundEventBankDummy>>>("Scene Audio Event Banks", banks({"birds.bank"}));
  EXPECT_TRUE(registered().empty());
  GetSceneSoundHooks() = started;

  soundtest::DetachedSoundSystem sound;
  Set<DCArray<FileName<SoundEventBankDummy>>>("Scene Audio Event Banks", banks({"birds.bank", "rain.bank"}));
  EXPECT_EQ(registered(), (std::set<Symbol>{Symbol("birds.bank"), Symbol("rain.bank")}));
  Set<DCArray<FileName<SoundEventBankDummy>>>("Scene Audio Event Banks", banks({"wind.bank"}));
  // A new list replaces the old one and does not add to it: birds and rain are gone, and only wind
  // is left.
  EXPECT_EQ(registered(), std::set<Symbol>{Symbol("wind.bank")}) << "the earlier banks are released first";
  mScene.Close();
  EXPECT_TRUE(registered().empty());
}

TEST_F(SceneKeysTest, RenderDirtyBitsAreRaisedOnlyByRealChanges) {
  struct Case {
    const char* mKey;
    Color mValue;
    uint32_t mDirty;
  };
  // The rows build on one another: the second repeats the colour the first one set, and so finds
  // nothing to change. The last row raises nothing because the shadow colour already has that
  // value from the start.
  const Case cases[] = {
      {"Ambient Color", Color(0.5f, 0, 0, 1), 0x08},
      {"Ambient Color", Color(0.5f, 0, 0, 1), 0x00},  // the same value raises nothing
      {"FX Color Tint", Color(0, 0, 0, 0.5f), 0x02},  // an alpha-only change counts
      {"Shadow Color", Color(0, 0, 0, 1), 0x00},
  };
  for (const Case& c : cases) {
    mScene.mRenderDirtyFlags = 0;
    Set<Color>(c.mKey, c.mValue);
    EXPECT_EQ(mScene.mRenderDirtyFlags, c.mDirty) << c.mKey;
  }
  EXPECT_EQ(mScene.mAmbientColor, Color(0.5f, 0, 0, 1));
}

// A render setting reaches every render object when it changes, each bit
// once between two submits however often it changes.
TEST_F(SceneKeysTest, RenderDirtyBitsReachTheObjectsOncePerSubmit) {
  RenderObjectInterface object(&mScene, 0, 0);
  // A new object starts with dirty bits of its own, which have to go before the first check.
  object.ClearAllDirty();
  Set<Color>("Ambient Color", Color(0.25f, 0, 0, 1));
  EXPECT_EQ(object.GetDirtyFlags(), 0x08u) << "told at once";
  object.ClearAllDirty();
  Set<Color>("Ambient Color", Color(0.5f, 0, 0, 1));
  // The scene's own bit 0x08 is still set from the first change, so the second one tells the
  // objects nothing. Clearing the object's flags does not clear the scene's; only the submit below
  // does.
  EXPECT_EQ(object.GetDirtyFlags(), 0u) << "the bit was already told this frame";
  RenderObjectSubmitContext submit;
  mScene.SubmitRenderObjects(submit);
  EXPECT_EQ(mScene.mRenderDirtyFlags, 0u);
  Set<Color>("Ambient Color", Color(0.75f, 0, 0, 1));
  EXPECT_EQ(object.GetDirtyFlags(), 0x08u) << "a new frame tells it again";
  object.ClearAllDirty();
  // 0x48 is 0x40 plus 0x08. The scene still has 0x08 from the last colour change, so 0x40 is the
  // new bit, yet the object receives the full 0x48. Asked for 0x40 alone afterwards, the scene
  // already has it and passes nothing on.
  mScene.SetRenderDirty(0x48);                              // one bit new: the objects get all of them
  EXPECT_EQ(object.GetDirtyFlags(), 0x48u);
  object.ClearAllDirty();
  mScene.SetRenderDirty(0x40);
  EXPECT_EQ(object.GetDirtyFlags(), 0u);
}

// The mixer's scene levels are the bottom scene's: a scene opened over the
// room that silences its music leaves the room's music level, during and
// after its life.
TEST_F(SceneKeysTest, TheSceneAudioLevelsAreTheBottomScenes) {
  ASSERT_EQ(Scene::GetBottomScene(), &mScene);
  EXPECT_EQ(ReadBottomSceneAudioLevel(SceneAudioBus::eMusic), 0.5f);
  Scene menu;
  menu.mName = "menu";
  menu.mbActive = false;
  menu.mRenderPriority = 10;  // drawn over the room
  // The menu's agent inherits the same module set, so the music key is present at binding and the
  // menu really is bound to it.
  menu.AddAgent(String("menu"), mModule);
  menu.InstantiateAgents();
  Agent* menuAgent = Agent::FindAgent(Symbol("menu"));
  ASSERT_NE(menuAgent, nullptr);
  ASSERT_NE(menuAgent->GetNode()->GetObjData<SceneInstData>(Symbol()), nullptr);
  // Written to the menu's own agent; the Set helper would write to the room's. The key hides the
  // module's value for the menu only.
  SetKey<float>(menuAgent->GetAgentPropertiesHandle(), "Scene Audio: Music", 0.0f);
  PropertySet::ProcessDeferredCallbacks();
  ASSERT_EQ(Scene::GetBottomScene(), &mScene);
  EXPECT_EQ(ReadBottomSceneAudioLevel(SceneAudioBus::eMusic), 0.5f) << "the menu does not silence the room";
  menu.Close();
  // Closing the menu must not bring its level in afterwards either; the room's 0.5 was valid the
  // whole time.
  EXPECT_EQ(ReadBottomSceneAudioLevel(SceneAudioBus::eMusic), 0.5f) << "nor after it closed";
  Set<float>("Scene Audio: Music", 0.25f);
  EXPECT_EQ(ReadBottomSceneAudioLevel(SceneAudioBus::eMusic), 0.25f);
  EXPECT_EQ(ReadBottomSceneAudioLevel(SceneAudioBus::eVoice), 1.0f) << "no key: the level as it was";
}

TEST_F(SceneKeysTest, ClosingUnbindsTheKeys) {
  PropertySet* module = mModule.Get();
  mScene.Close();
  const float level = GetSceneAudioLevels().mMusic;
  const float music = 0.75f;
  // The write goes to the module's set, which the room's agent inherited while the scene was open.
  // After the close no callback may pass it on to the global level.
  module->SetKeyValue<float>(Symbol("Scene Audio: Music"), &music, true);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(GetSceneAudioLevels().mMusic, level);
}

}  // namespace

// --- Scene script functions --------------------------------------------------------------------

namespace {

// Adds two stored scenes and a Lua table named calls that records which functions ran. The
// function village() carries the name of a scene, because an open without a set-up text calls the
// function of that name; Evil must not be called by any test.
class SceneScriptTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    WriteScene("village", {"village", "door", "cat"});
    WriteScene("yard", {"well"});
    Run("calls = {}\n"
        "function village() calls[#calls + 1] = 'village()' end\n"
        "function Setup(x) calls[#calls + 1] = 'Setup:' .. tostring(x) end\n"
        "function Evil() calls[#calls + 1] = 'EVIL' end");
  }
  // Returns the recorded calls joined by a bar and empties the table, so each use shows what
  // happened since the one before.
  static std::string Calls() {
    std::string text;
    for (const String& s : ScriptManager::DoString(String("local t = table.concat(calls, '|'); calls = {}; return t")))
      text += s.c_str();
    return text;
  }
  // Evaluates a Lua expression and joins all its results with commas: two results read "1,2", no
  // result gives an empty text, and nil reads "nil".
  static std::string Eval(const char* expression) {
    std::string text;
    for (const String& s : ScriptManager::DoString(String((std::string("return ") + expression).c_str()))) {
      if (!text.empty()) text += ",";
      text += s.c_str();
    }
    return text;
  }
};

TEST_F(SceneScriptTest, SetUpCallTextsAndQuotedArguments) {
  struct Case {
    const char* mCall;
    const char* mExpected;
  };
  // A missing second argument means the default call village(), while an explicit nil means no
  // call at all. A bare function name is called, with the third argument if there is one; a text
  // with brackets runs as it stands. The last two rows show that the third argument arrives as one
  // string, whatever quotes, brackets or line breaks it holds.
  const Case cases[] = {
      {"SceneOpen('village')", "village()"},
      {"SceneOpen('village.scene')", "village()"},
      {"SceneOpen('village', 'Setup')", "Setup:nil"},
      {"SceneOpen('village', 'Setup', 'night')", "Setup:night"},
      {"SceneOpen('village', 'Setup(1)')", "Setup:1"},
      {"SceneOpen('village', nil)", ""},
      {"SceneOpen('village', 'Setup', 'a\") Evil() x=(\"')", "Setup:a\") Evil() x=(\""},
      {"SceneOpen('village', 'Setup', 'line\\nbreak\\\\')", "Setup:line\nbreak\\"},
  };
  for (const Case& c : cases) {
    // The village is still open from the row before, so from the second row on this closes and
    // reopens it.
    Run(c.mCall);
    Scene::UpdateScenes();
    EXPECT_EQ(Calls(), c.mExpected) << c.mCall;
    EXPECT_TRUE(Scene::IsSceneOpen(String("village.scene"))) << c.mCall;
  }
  Run("SceneAdd('yard')");
  Scene::UpdateScenes();
  EXPECT_EQ(Calls(), "") << "an add makes no default call";
  EXPECT_TRUE(Scene::IsSceneOpen(String("yard.scene")));
  // A quote and a backslash each get a backslash in front, a carriage return becomes a backslash
  // and the letter r, and a line feed stays a real line break behind a backslash, which Lua reads
  // as a newline inside a string.
  EXPECT_EQ(QuoteLuaString(String("a\"b\\c\r\n")), String("\"a\\\"b\\\\c\\r\\\n\""));
}

// SceneOpen works off the queued key callbacks only after a pre-open hook
// ran (it may have changed keys the scene reads); without one they wait for
// the frame's own processing point.
TEST_F(SceneScriptTest, QueuedKeyCallbacksRunAtSceneOpenOnlyAfterAPreOpenHook) {
  struct Case {
    const char* mHook;  // Lua run before the open
    bool mCalledAtOpen;
    const char* mCalls;
  };
  // The second row sets the hook to a number: something that cannot be called counts as no hook.
  // The third also shows that the hook is given the full name, with the extension that the script
  // left out.
  const Case cases[] = {
      {"EngineOnScenePreOpen = nil", false, ""},
      {"EngineOnScenePreOpen = 5", false, ""},
      {"function EngineOnScenePreOpen(name) calls[#calls + 1] = 'pre:' .. name end", true, "pre:village.scene"},
  };
  // A static, since the lambda has to convert to a plain function pointer and so may not capture.
  static int sCallbacks;
  Handle<PropertySet> watched = scenetest::MakeSet("watched.prop");
  watched.Get()->AddKeyCallback(Symbol("k"), new FunctionImpl<void (*)(int32_t)>([](int32_t) { ++sCallbacks; }));
  int32_t value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mHook);
    Run(c.mHook);
    // Works off whatever the last round left in the queue, so that the count starting below
    // belongs to this round only.
    PropertySet::ProcessDeferredCallbacks();
    sCallbacks = 0;
    // The value rises with each round, so each write is a real change to the key.
    scenetest::SetKey<int32_t>(watched, "k", ++value);
    ASSERT_TRUE(PropertySet::IsQueued(watched.Get()));
    Run("SceneOpen('village', nil)");
    EXPECT_EQ(sCallbacks, c.mCalledAtOpen ? 1 : 0);
    EXPECT_EQ(PropertySet::IsQueued(watched.Get()), !c.mCalledAtOpen);
    EXPECT_EQ(Calls(), c.mCalls);
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ(sCallbacks, 1) << "the callback runs once either way";
    // Carries out the open, so that no request is left for the next round.
    Scene::UpdateScenes();
  }
  Run("EngineOnScenePreOpen = nil");
}

// A script priority is truncated and clamped to the integer range (a number
// outside it cannot be converted) before it reaches the scene agent's key.
TEST_F(SceneScriptTest, AScriptRenderPriorityIsClampedToTheIntegerRange) {
  Run("SceneOpen('village', nil)");
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  PropertySet* props = village->GetSceneAgent()->GetAgentProperties();
  const struct {
    const char* mNumber;
    int32_t mExpected;
  } cases[] = {{"1e10", INT32_MAX}, {"-1e10", INT32_MIN}, {"0/0", 0}, {"7.9", 7}, {"-7.9", -7}, {"1/0", INT32_MAX}};
  // 1e10 is beyond 2147483647 and ends at that limit, as does infinity from 1/0; 0/0 is not a
  // number and becomes 0; 7.9 and -7.9 lose their fraction towards zero.
  for (const auto& c : cases) {
    Run((std::string("SceneSetRenderPriority('village', ") + c.mNumber + ")").c_str());
    // Starts at a value that no row expects, so a read that wrote nothing cannot pass.
    int32_t priority = -1;
    EXPECT_TRUE(props->GetKeyValue<int32_t>(Symbol("Scene Render Priority"), &priority, 1)) << c.mNumber;
    EXPECT_EQ(priority, c.mExpected) << c.mNumber;
  }
}

TEST_F(SceneScriptTest, QueriesAndRecordEditing) {
  Run("SceneOpen('village', nil); SceneAdd('yard')");
  Scene::UpdateScenes();
  EXPECT_EQ(Eval("SceneIsActiveByName('VILLAGE')"), "false") << "no extension is added";
  EXPECT_EQ(Eval("SceneIsActiveByName('VILLAGE.SCENE')"), "true");
  EXPECT_EQ(Eval("SceneIsActive('yard')"), "true");
  EXPECT_EQ(Eval("table.concat(SceneGetActiveSceneNames(), ' ')"), "village.scene yard.scene") << "each entry names its scene";
  // The names come sorted: the file lists village, door, cat. The list of agents queried below is
  // not in that order, as its first entry is the scene's own agent.
  EXPECT_EQ(Eval("table.concat(SceneGetAgentNames('village'), ' ')"), "cat door village.scene");
  EXPECT_EQ(Eval("#SceneGetAgents('village')"), "3");
  EXPECT_EQ(Eval("SceneGetSceneAgent('village') == SceneGetAgents('village')[1]"), "true");
  // An unknown scene gives nil and not false, so a script can tell "not hidden" from "no such
  // scene".
  EXPECT_EQ(Eval("SceneIsHidden('nowhere')"), "nil");
  Run("SceneHide('yard', true)");
  EXPECT_EQ(Eval("SceneIsHidden('yard')"), "true");

  Run("SceneSetAgentStartPosition('village', 'cat', 1, 2, 3)");
  Vector3 position;
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  village->FindAgent(Symbol("cat"))->mAgentSceneProps.GetKeyValue<Vector3>(Scene::kStartPositionKey, &position, 0);
  EXPECT_EQ(position, Vector3(1, 2, 3));
  Run("SceneDeleteAgent('village', 'cat')");
  // No step runs in between: SceneDeleteAgent removes the agent and its record at once, unlike
  // AgentDestroy, which waits for the scene step.
  EXPECT_EQ(Agent::FindAgent(Symbol("cat")), nullptr);
  EXPECT_EQ(village->FindAgent(Symbol("cat")), nullptr);

  // The wrong extension is replaced by the scene extension, so this removes yard.scene.
  Run("SceneRemove('yard.bak')");
  Scene::UpdateScenes();
  EXPECT_EQ(Eval("SceneIsActiveByName('yard.scene')"), "false");
  // The function hands its arguments back as results. It also removes the scenes at once, so the
  // list is already empty on the next line.
  EXPECT_EQ(Eval("SceneRemoveAll(1, 2)"), "1,2");
  EXPECT_EQ(Scene::GetSceneList().GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(SceneScriptTest, TheSceneFunctionsAreRegisteredInTheirOrder) {
  // The full list in order: a function added, removed or moved in the group has to be changed here
  // too.
  const std::vector<std::string> expected = {
      "SceneOpen", "SceneAdd", "SceneRemove", "SceneRemoveAll", "ScenePrepareToRender", "SceneCaptureAgentInfo",
      "SceneAddReference", "SceneAddAgent", "SceneSetAgentStartPosition", "SceneSetAgentStartQuaternion",
      "SceneDeleteAgent", "SceneSetWalkBoxes", "SceneHide", "SceneIsHidden", "SceneGetCamera",
      "SceneGetReferencedScene", "SceneGetSceneAgent", "SceneFind", "SceneIsActive", "SceneIsActiveByName",
      "SceneGetAgentSceneProps", "SceneGetAgentScenePropNames", "SceneGetBottomScene", "SceneGetActiveSceneNames",
      "SceneSetRenderPriority", "SceneRestoreAllAgents", "SceneGetAgentNames", "SceneGetAgents",
      "SceneGetSelectableAgents", "SceneGetSelectableAgentsInCamera", "SceneAddOnCameraChangeCallback",
      "ScenePreload"};
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gScenes.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  // No table name means that the functions are plain globals, which is how the scripts in these
  // tests call them.
  EXPECT_EQ(ScriptFunctionGroups::gScenes.GetTableName(), nullptr);
}

// The table of a referenced scene keeps that scene in memory while a script
// holds it: flushing the cache frees the referencing scene (loaded by name,
// never opened), and with it the only other lock on the referenced one. Once
// Lua collects the table the scene may go.
TEST_F(SceneScriptTest, AReferencedScenesTableKeepsItsSceneWhileHeld) {
  // Looks the scene up in the cache without loading it. A loading lookup would bring back the very
  // scene whose absence is being tested.
  const auto inMemory = [](const char* name) {
    const HandleBase found = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(name));
    return found.GetHandleObjectInfo() && found.GetHandleObjectInfo()->mpObject;
  };
  Run("SceneAddReference('village', 'yard') ref = SceneGetReferencedScene('village', 0) SceneHide(ref, true)");
  ASSERT_EQ(Eval("SceneIsHidden(ref)"), "true");
  // The first pass frees the village and with it the lock on the yard. The second pass would then
  // free the yard as well, if the table in ref did not hold it.
  Run("UnloadAll() UnloadAll()");
  EXPECT_FALSE(inMemory("village.scene"));
  EXPECT_TRUE(inMemory("yard.scene"));
  EXPECT_EQ(Eval("SceneIsHidden(ref)"), "true");
  EXPECT_EQ(Eval("#SceneGetAgentNames(ref)"), "1");
  EXPECT_EQ(Eval("SceneGetReferencedScene('village', 1)"), "nil");
  // Setting ref to nil releases nothing by itself: the scene is let go when Lua collects the
  // table, so the collection has to come before the unload.
  Run("ref = nil collectgarbage() collectgarbage() UnloadAll()");
  EXPECT_FALSE(inMemory("yard.scene"));
}

TEST_F(SceneScriptTest, ScenePropNamesAreTheRecordsParentNames) {
  Run("SceneOpen('village', nil)");
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  const Handle<PropertySet> one = MakeSet("one.prop");
  const Handle<PropertySet> two = MakeSet("two.prop");
  PropertySet& props = village->FindAgent(Symbol("cat"))->mAgentSceneProps;
  props.AddParent(two, false, false, false, false);
  props.AddParent(one, false, false, false, false);
  Set<Handle<PropertySet>> parents;
  // The expected text follows the order in which the set delivers the parents, not the order in
  // which they were added, so the test makes no assumption about how handles sort. Lua shows each
  // name as the number of its symbol.
  props.GetParents(parents, false);
  std::string expected;
  for (const Handle<PropertySet>& parent : parents) {
    if (!expected.empty()) expected += ',';
    expected += std::to_string(parent.GetObjectName().GetCRC());
  }
  ASSERT_EQ(parents.size(), 2u);
  EXPECT_EQ(Eval("SceneGetAgentScenePropNames('village', 'cat')"), expected);
  EXPECT_EQ(Eval("SceneGetAgentScenePropNames('village', AgentFind('cat'))"), expected) << "an agent names its record";
  // Counting the results is needed here: a record without parents gives no value at all, whereas
  // an unknown agent or scene gives a nil.
  EXPECT_EQ(Eval("select('#', SceneGetAgentScenePropNames('village', 'door'))"), "0") << "a record without parents";
  EXPECT_EQ(Eval("SceneGetAgentScenePropNames('village', 'nobody')"), "nil");
  EXPECT_EQ(Eval("SceneGetAgentScenePropNames(nil, 'cat')"), "nil");
}

TEST_F(SceneScriptTest, SetWalkBoxesNamesOnlyALoadableSet) {
  const Handle<WalkBoxes> floor(
      HandleTable::Get()->CreateHandleForObject(new WalkBoxes, GetTypeDescription<WalkBoxes>(), true, Symbol("floor.wbox")));
  Run("SceneOpen('village', nil)");
  Scene::UpdateScenes();
  Scene* village = Scene::FindSceneByName(Symbol("village.scene"));
  ASSERT_NE(village, nullptr);
  PropertySet* props = village->GetSceneAgent()->GetAgentProperties();
  const Symbol key("Walk Boxes");

  Run("SceneSetWalkBoxes('village', 'nowhere.wbox'); SceneSetWalkBoxes(nil, 'floor.wbox')");
  // A refused call must leave the key missing altogether. An empty value stored under it would
  // hide whatever a parent set offers.
  EXPECT_FALSE(props->ExistKey(key, true)) << "nothing for a set that does not load, or without a scene";
  Run("SceneSetWalkBoxes('village', SceneFind('yard'))");
  EXPECT_FALSE(props->ExistKey(key, true)) << "a scene is no walk-box set";
  Run("SceneSetWalkBoxes('village', 'floor.wbox')");
  Handle<WalkBoxes> held;
  // The key ends up on the same entry that the local handle refers to, so the name led to the
  // existing object and not to a second one.
  ASSERT_TRUE(props->GetKeyValue<Handle<WalkBoxes>>(key, &held, 1));
  EXPECT_EQ(held.GetHandleObjectInfo(), floor.GetHandleObjectInfo());
  Scene::RemoveAllScenes();
}

}  // namespace

// --- Agent script functions --------------------------------------------------------------------

namespace {

// Runs the agent functions in an open village. The Lua globals guyClass, here and quarterTurn give
// the scripts a property set to inherit, a position, and a rotation in degrees about the y axis.
// The member mClass keeps a handle to the set for as long as the scripts use it.
class AgentScriptTest : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    mClass = MakeSet("guy class");
    SetKey<int32_t>(mClass, "Mood", 2);
    ScriptManager::PushHandle(L, mClass);
    lua_setglobal(L, "guyClass");
    PushVector3ToScript(L, Vector3(1, 2, 3));
    lua_setglobal(L, "here");
    PushVector3ToScript(L, Vector3(0, 90, 0));
    lua_setglobal(L, "quarterTurn");
    // The nil suppresses the default call, so the recorded calls start empty. A scene has to be
    // open before the tests create agents, since those agents become records in it.
    Run("SceneOpen('village', nil)");
    Scene::UpdateScenes();
  }
  Handle<PropertySet> mClass;
};

TEST_F(AgentScriptTest, CreateFindMoveAndDestroy) {
  EXPECT_EQ(Eval("AgentGetName(AgentCreate('guy', guyClass, here, quarterTurn))"), "guy");
  Agent* guy = Agent::FindAgent(Symbol("guy"));
  ASSERT_NE(guy, nullptr);
  EXPECT_EQ(guy->GetWorldPosition(), Vector3(1, 2, 3));
  EXPECT_FALSE(guy->IsPending());
  EXPECT_EQ(Eval("AgentExists('guy')"), "true");
  // A number names no agent, and the answer is false instead of an error.
  EXPECT_EQ(Eval("AgentExists(7)"), "false");
  EXPECT_EQ(Eval("AgentFind('GUY') == AgentFind('guy')"), "true");
  EXPECT_EQ(Eval("AgentCreate('guy', guyClass) == AgentFind('guy')"), "true") << "an existing agent is answered";
  EXPECT_EQ(Eval("AgentCreate('nobody', 'missing.prop')"), "nil");

  // Forward (0,0,1) after a quarter turn about y points along +x.
  Run("fwd = AgentGetForwardVec('guy')");
  lua_getglobal(L, "fwd");
  Vector3 forward;
  ASSERT_TRUE(GetVector3FromScriptArg(L, -1, forward));
  lua_settop(L, 0);
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  // Turning back by 90 degrees cancels the quarter turn given at creation. The rotation is then
  // the identity, whose w is 1.
  Run("AgentIncYRot('guy', -90)");
  EXPECT_NEAR(guy->GetWorldRotation().w, 1.0f, 1e-5f);

  // The second call finds the agent already queued and must do no harm.
  Run("AgentDestroy('guy'); AgentDestroy('guy')");
  EXPECT_NE(Agent::FindAgent(Symbol("guy")), nullptr) << "destruction waits for the scene step";
  Scene::UpdateScenes();
  EXPECT_EQ(Eval("AgentFind('guy')"), "nil");
}

TEST_F(AgentScriptTest, AttachingRefusesCyclesAndTheHierarchyReadsBack) {
  Run("AgentCreate('cart', guyClass); AgentCreate('horse', guyClass); AgentCreate('rider', guyClass)");
  // The chain is now rider on horse on cart, which makes the cart an ancestor of the rider two
  // levels up.
  Run("AgentAttach('horse', 'cart'); AgentAttach('rider', 'horse')");
  EXPECT_EQ(Eval("AgentIsAncestor('rider', 'cart')"), "true");
  EXPECT_EQ(Eval("AgentIsAncestor('rider', 'rider')"), "false");
  EXPECT_EQ(Eval("AgentGetName(AgentGetParent('rider'))"), "horse");
  Run("AgentAttach('cart', 'rider')");  // would close a loop
  EXPECT_EQ(Eval("AgentGetParent('cart')"), "nil");
  // Only direct attachments count: the horse is one, the rider hanging on the horse is not.
  EXPECT_EQ(Eval("#AgentGetAttachments('cart')"), "1");
  EXPECT_EQ(Eval("AgentHasChild('rider')"), "false");
  Run("AgentDetach('rider')");
  EXPECT_EQ(Eval("AgentGetParent('rider')"), "nil");

  Run("AgentSetName('horse', 'pony')");
  // The renamed horse still hangs on the cart, so attachments follow the agent and not its name.
  EXPECT_EQ(Eval("AgentGetName(AgentGetChild('cart'))"), "pony");
  EXPECT_NE(Scene::FindSceneByName(Symbol("village.scene"))->FindAgent(Symbol("pony")), nullptr);
}

TEST_F(AgentScriptTest, RecursiveCopiesHangOnTheNewCopy) {
  Run("AgentCreate('cart', guyClass); AgentCreate('wheel', guyClass); AgentAttach('wheel', 'cart')");
  // Given nil as the name, the copy is named after its source with a number added: cart becomes
  // cart1, and the wheel copied along with it wheel1.
  EXPECT_EQ(Eval("AgentGetName(AgentDuplicate(nil, 'cart', true))"), "cart1");
  Agent* copy = Agent::FindAgent(Symbol("cart1"));
  Agent* wheelCopy = Agent::FindAgent(Symbol("wheel1"));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(wheelCopy, nullptr);
  // The copied wheel must hang on the copied cart. Hung on the original, it would give the source
  // two wheels, which the count below rules out.
  EXPECT_EQ(wheelCopy->GetNode()->GetParent(), copy->GetNode());
  EXPECT_EQ(Eval("#AgentGetAttachments('cart')"), "1") << "the source keeps only its own wheel";
  int32_t mood = 0;
  EXPECT_TRUE(copy->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("Mood"), &mood, 1));
  EXPECT_EQ(mood, 2);
  // With a name given, the copy takes it as it stands.
  EXPECT_EQ(Eval("AgentGetName(AgentDuplicate('plain', 'cart'))"), "plain");
}

}  // namespace

// --- The demo's scene --------------------------------------------------------------------------

namespace {

// The packed demo's scene, written by scenebuild from its description when
// the demo is packed (the tests run in the build folder).
TEST_F(SceneTest, TheDemoSceneWrittenBySceneBuildOpens) {
  // The scene and the property files written beside it.
  for (const char* name : {"courtyard.scene", "courtyard_fx.prop", "module_camera.prop", "module_viewport.prop",
                           "module_light.prop", "module_skeleton.prop", "walker.skl"}) {
    // The path is relative, so the test finds the files only when it runs from the build folder.
    std::ifstream in(std::string("Demo/") + name, std::ios::binary);
    ASSERT_TRUE(in) << name << ": run from the build folder after the demo is packed";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The copies go into the scratch folder, where the lookup by name finds them. All of them must
    // be in place before LoadAgentModuleProps runs, as it is the module files that it looks for.
    Ptr<DataStream> file = mLocation->CreateResource(String(name), eResourceAccess_Write);
    ASSERT_TRUE(file);
    ASSERT_TRUE(DataStreamCursor(file).WriteExact(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  LoadAgentModuleProps();
  Scene::RequestOpen(ResourceAddress("courtyard.scene"), String());
  Scene::UpdateScenes();
  Scene* courtyard = Scene::FindSceneByName(Symbol("courtyard.scene"));
  ASSERT_NE(courtyard, nullptr);
  // With the title, the subtitle panel, the particle agents, the pebble, the
  // navigation camera, and the music and wind agents.
  EXPECT_EQ(courtyard->mAgentList.GetCount(), 26);
  // The lamp, the fill, the daylight and the two shadow lights light (or
  // shade) the default group.
  LightGroup* lit = courtyard->GetLightGroup(Symbol("default"), false);
  ASSERT_NE(lit, nullptr);
  const std::pair<const char*, int32_t> lights[] = {{"lamp", LightType::ePointLight},
                                                     {"fill", LightType::eLocalAmbientLight},
                                                     {"daylight", LightType::eDirectional},
                                                     {"sun", LightType::eDirectionalSceneShadows},
                                                     {"lantern", LightType::ePointShadows}};
  for (const auto& [agent, type] : lights) {
    LightInstance* light = Agent::FindAgent(Symbol(agent))->GetNode()->GetObjData<LightInstance>(Symbol());
    ASSERT_NE(light, nullptr) << agent;
    EXPECT_EQ(light->mLightType.mLightType, type) << agent;
    // A light must both be turned on and belong to the group; one without the other would leave
    // the group unlit by it.
    EXPECT_TRUE(light->mbTurnedOn && lit->ContainsLight(light)) << agent;
  }
  // The sun faces where its "facing" line points: down, towards the camera
  // and the world's -X side, with three cascades.
  LightInstance* sun = Agent::FindAgent(Symbol("sun"))->GetNode()->GetObjData<LightInstance>(Symbol());
  ASSERT_NE(sun, nullptr);
  const Vector3 down = sun->GetWorldDirection();
  // The direction is stored at unit length, so the written one is scaled first: its length is
  // about 0.986, which gives roughly (-0.355, -0.710, -0.608).
  const Vector3 expected = Vector3(-0.35f, -0.7f, -0.6f) * (1.0f / Vector3(-0.35f, -0.7f, -0.6f).Length());
  EXPECT_NEAR(down.x, expected.x, 1e-4f);
  EXPECT_NEAR(down.y, expected.y, 1e-4f);
  EXPECT_NEAR(down.z, expected.z, 1e-4f);
  EXPECT_EQ(sun->mShadowCascades, 3);
  // The walker names its skeleton file: it got an instance with a node per joint.
  SkeletonInstance* walker = SkeletonInstance::FindOn(Agent::FindAgent(Symbol("walker")));
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->GetJointCount(), 21);  // the last, the jaw, for the guard who shares the skeleton
  EXPECT_NE(Agent::FindAgent(Symbol("walker"))->FindNode(Symbol("l_foot")), nullptr);
  EXPECT_EQ(courtyard->GetSceneAgent(), Agent::FindAgent(Symbol("courtyard.scene")));
  ASSERT_NE(Agent::FindAgent(Symbol("fountain")), nullptr);
  EXPECT_EQ(Agent::FindAgent(Symbol("fountain"))->GetWorldPosition(), Vector3(0, 0, 5));
  EXPECT_TRUE(Agent::FindAgent(Symbol("cat"))->IsHidden());
  // The monitor's own keys name the second camera and place its rectangle.
  Agent* monitor = Agent::FindAgent(Symbol("monitor"));
  ASSERT_NE(monitor, nullptr);
  Symbol shown;
  Vector2 origin;
  EXPECT_TRUE(monitor->GetAgentProperties()->GetKeyValue<Symbol>(Symbol("Viewport Camera"), &shown, 1));
  EXPECT_TRUE(monitor->GetAgentProperties()->GetKeyValue<Vector2>(Symbol("Viewport Origin"), &origin, 1));
  EXPECT_EQ(shown, Symbol("side_camera"));
  EXPECT_EQ(origin, Vector2(0.75f, 0.05f));
  Agent* side = Agent::FindAgent(Symbol("side_camera"));
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->GetWorldPosition(), Vector3(4, 1, -5));
  // The far wall's screen: its texture's keys name the side camera and a
  // smaller picture.
  Agent* screen = Agent::FindAgent(Symbol("screen"));
  ASSERT_NE(screen, nullptr);
  int32_t pixels = 0;
  // shown still holds the side camera's name from the monitor, so the comparison alone would pass
  // without this key. The result of the read is what shows that the screen has it.
  EXPECT_TRUE(screen->GetAgentProperties()->GetKeyValue<Symbol>(Symbol("screen.d3dtx - Render Camera"), &shown, 1));
  EXPECT_TRUE(screen->GetAgentProperties()->GetKeyValue<int32_t>(Symbol("screen.d3dtx - Render Size"), &pixels, 1));
  EXPECT_EQ(shown, Symbol("side_camera"));
  EXPECT_EQ(pixels, 256);

  // Its viewport draws the side camera over the top right corner, a fifth
  // of the screen each way (the module file's default size).
  auto* viewport = monitor->GetNode()->GetObjData<RenderObject_Viewport>(Symbol());
  ASSERT_NE(viewport, nullptr);
  Camera* sideCamera = side->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(sideCamera, nullptr);
  EXPECT_NE(sideCamera, Agent::FindAgent(Symbol("camera"))->GetNode()->GetObjData<Camera>(Symbol()));
  {
    // The heap is declared first and so destroyed last, after the frame and the context that were
    // given its address.
    LinearHeap heap(0x10000);
    RenderFrame frame(&heap, nullptr);
    frame.CreateFrameParameters();
    RenderContext context(&heap);
    RenderView* view = viewport->CreateView(frame.AddScene(courtyard, true), context);
    ASSERT_NE(view, nullptr);
    const RenderViewDesc& d = view->GetParams();
    EXPECT_EQ(d.mpCamera, sideCamera);
    // Size first, then origin: the rectangle runs from 0.75 to 0.95 across and from 0.05 to 0.25
    // down.
    EXPECT_EQ(std::vector<float>(d.mViewport, d.mViewport + 4), (std::vector<float>{0.2f, 0.2f, 0.75f, 0.05f}));
  }
  // The scenes go before the module sets, since the agents inherit from those sets.
  Scene::RemoveAllScenes();
  ReleaseAgentModuleProps();
}

// scenebuild run on a description where one file is the parent of two
// agents, one of which also takes a module's file and keys of its own: the
// tool ends cleanly (a leak fails it under the sanitizers) and the scene it
// writes opens with every agent inheriting what it was given.
TEST_F(SceneTest, SceneBuildGivesAgentsSharedFilesModuleFilesAndTheirOwnKeys) {
  // In the lines that set a key, the value comes before the key's name, and the name takes the
  // rest of the line because it may contain blanks: "symbol right left Viewport Camera" gives the
  // agent right the value "left" under "Viewport Camera".
  mFolder.Write("shared.scenedesc",
                "scene shared.scene\n"
                "agent shared.scene 0 0 0\n"
                "agent left -1 0 0\n"
                "agent right 1 0 0\n"
                "float family.prop 3 Weight\n"
                "parent left family.prop\n"
                "parent right family.prop\n"
                "module module_viewport.prop\n"
                "parent right module_viewport.prop\n"
                "symbol right left Viewport Camera\n"
                "module module_walk_animator.prop\n"
                "parent left module_walk_animator.prop\n"
                "anim left walk.chore Walk Animation - Forward\n"
                "anim left idle.anm Walk Animation - Idle\n"
                "nodes left l_foot,r_foot Footsteps2 - Foot Nodes\n"
                "footbank left event:/sfx/step Footsteps2 - Default Footstep Bank\n"
                "phonemes left mouth.ptable Phoneme Table\n"
                "module module_path_to.prop\n"
                "parent left module_path_to.prop\n"
                "module module_nav_cam.prop\n"
                "parent right module_nav_cam.prop\n");
  const std::string built = mFolder.MakeFolder("built");
  const std::string command = "./scenebuild " + mFolder.Path() + "shared.scenedesc " + built + " 2>" +
                              mFolder.Path() + "errors.txt";
  // The tool is started by a relative path and its error output goes to a file in the scratch
  // folder. A nonzero result stops the test here, since nothing after it could be found.
  ASSERT_EQ(std::system(command.c_str()), 0) << "run from the build folder";
  // What the tool wrote, found by name like the demo's packed data.
  Ptr<ResourceConcreteLocation> folder =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Built>/"), String(built.c_str()), false);
  ASSERT_TRUE(folder);
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  master->AddChild(Symbol("Built"), 0, Ptr<ResourceLogicalLocation>(folder));

  Scene::RequestOpen(ResourceAddress("shared.scene"), String());
  Scene::UpdateScenes();
  ASSERT_NE(Scene::FindSceneByName(Symbol("shared.scene")), nullptr);
  Agent* left = Agent::FindAgent(Symbol("left"));
  Agent* right = Agent::FindAgent(Symbol("right"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  for (Agent* agent : {left, right}) {
    float weight = 0.0f;
    EXPECT_TRUE(agent->GetAgentProperties()->GetKeyValue<float>(Symbol("Weight"), &weight, 1));
    // Both agents name the same parent file, and each must inherit the weight from it; the second
    // use must not lose or replace the first.
    EXPECT_EQ(weight, 3.0f);
  }
  PropertySet* props = right->GetAgentProperties();
  Symbol camera;
  Vector2 size;
  EXPECT_TRUE(props->GetKeyValue<Symbol>(Symbol("Viewport Camera"), &camera, 1));
  EXPECT_EQ(camera, Symbol("left"));              // its own key over the module's default
  EXPECT_TRUE(props->GetKeyValue<Vector2>(Symbol("Viewport Size"), &size, 1));
  EXPECT_EQ(size, Vector2(0.2f, 0.2f));           // the module's default

  // The walk, footstep and lip-sync keys name their files by handle; the
  // walk animator's module file holds the engine's defaults.
  PropertySet* walker = left->GetAgentProperties();
  const AnimOrChore* forward = walker->GetKeyValuePtr<AnimOrChore>(Symbol("Walk Animation - Forward"), true);
  const AnimOrChore* idle = walker->GetKeyValuePtr<AnimOrChore>(Symbol("Walk Animation - Idle"), true);
  ASSERT_TRUE(forward && idle);
  // The extension decides which handle is filled: a .chore file goes to mhChore and leaves mhAnim
  // null, and an .anm file goes to mhAnim.
  EXPECT_EQ(forward->mhChore.GetObjectName(), Symbol("walk.chore"));
  EXPECT_TRUE(forward->mhAnim.IsNull());
  EXPECT_EQ(idle->mhAnim.GetObjectName(), Symbol("idle.anm"));
  const auto* feet = walker->GetKeyValuePtr<DCArray<Symbol>>(Symbol("Footsteps2 - Foot Nodes"), true);
  ASSERT_NE(feet, nullptr);
  // The comma in the description separates the two node names.
  ASSERT_EQ(feet->GetSize(), 2);
  EXPECT_EQ((*feet)[1], Symbol("r_foot"));
  const auto* bank = walker->GetKeyValuePtr<Footsteps2::FootstepBank>(Symbol("Footsteps2 - Default Footstep Bank"), true);
  ASSERT_NE(bank, nullptr);
  // The event's id: the GUID the sound banks give that path.
  EXPECT_EQ(bank->mEventName.mEventGuid, Symbol("{ed18de96-fc9b-e182-8230-712fea16a260}"));
  const auto* table = walker->GetKeyValuePtr<Handle<PhonemeTable>>(Symbol("Phoneme Table"), true);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetObjectName(), Symbol("mouth.ptable"));
  float dampen = 0.0f;
  EXPECT_TRUE(walker->GetKeyValue<float>(Symbol("Turn Dampen"), &dampen, 1));
  // The description does not mention this key, so the value can only come from the module file
  // that the tool wrote.
  EXPECT_EQ(dampen, 12.5f);
  // The path-to and navigation-camera module files hold their modules' defaults.
  float radius = 0.0f;
  EXPECT_TRUE(walker->GetKeyValue<float>(Symbol("Walk Radius"), &radius, 1));
  EXPECT_EQ(radius, 0.5f);
  String lookAt;
  float trigger = 0.0f;
  EXPECT_TRUE(props->GetKeyValue<String>(Symbol("NavCam - Target Agent Node"), &lookAt, 1));
  EXPECT_EQ(lookAt, String("LookHere"));
  EXPECT_TRUE(props->GetKeyValue<float>(Symbol("NavCam - Trigger Horizontal Percentage"), &trigger, 1));
  EXPECT_EQ(trigger, 0.4f);

  // A module file cannot also be given keys by the description.
  mFolder.Write("bad.scenedesc",
                "scene bad.scene\n"
                "module module_viewport.prop\n"
                "symbol module_viewport.prop left Viewport Camera\n");
  const std::string bad = "./scenebuild " + mFolder.Path() + "bad.scenedesc " + built + " 2>" +
                          mFolder.Path() + "errors.txt";
  // The tool has to report the refusal through its exit code; a message alone would let a packing
  // step carry on.
  EXPECT_NE(std::system(bad.c_str()), 0);
}

// The module files of the look-at, the dialog module, the choice
// presentation, the notes, the transition map and the animation groups are
// written by their engine writers when a description asks for them.
TEST_F(SceneTest, SceneBuildWritesTheActingDialogAndAnimationModuleFiles) {
  const char* const files[] = {
      "module_procedual_look_at.prop",    "module_dlg_choice_presentation.prop", "tool_note.prop",
      "module_dlgProps_ScriptOutput.prop", "module_transition_map.prop",          "anim_group_properties.prop",
  };
  std::string description = "scene modules.scene\n";
  // The description holds nothing but the scene's name and the module lines, so the files appear
  // because they were asked for and not because an agent uses them.
  for (const char* file : files) description += std::string("module ") + file + "\n";
  mFolder.Write("modules.scenedesc", description.c_str());
  const std::string built = mFolder.MakeFolder("modules");
  const std::string command = "./scenebuild " + mFolder.Path() + "modules.scenedesc " + built + " 2>" +
                              mFolder.Path() + "errors.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << "run from the build folder";
  for (const char* file : files) {
    // Opening for reading shows that the file exists; its contents are not looked at here.
    std::FILE* written = std::fopen((built + "/" + file).c_str(), "rb");
    EXPECT_NE(written, nullptr) << file;
    if (written) std::fclose(written);
  }
  // The dialog module's writer makes its other files too.
  std::FILE* outputIndex = std::fopen((built + "/module_dlgProps_OutputIndex.prop").c_str(), "rb");
  EXPECT_NE(outputIndex, nullptr);
  if (outputIndex) std::fclose(outputIndex);
}

}  // namespace

}  // namespace scenefiletest
