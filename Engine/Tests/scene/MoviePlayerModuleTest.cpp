// The movie-player module on the agents of a scene: who gets a player, the
// keys it takes at once, how it attaches to and detaches from the texture
// instances of the agent's mesh, the controller it keeps, and its module file.
#include <gtest/gtest.h>

#include <initializer_list>

#include "animation/playback/PlaybackController.h"
#include "handles/HandleTable.h"
#include "platform/EngineTestSupport.h"
#include "platform/program/GameEngine.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "resources/LocationTestSupport.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;
using TextureInstance = RenderObject_Mesh::TextureInstance;

// Builds real agents in a scene and reads the link between player and texture from both ends.
// Property sets carry the data: an agent's own set has the screen's set as parent, which in turn
// has the module sets, and instantiating the agents turns those keys into mesh and player objects
// on the agent's node. Later changes go through a helper that writes a key and runs the deferred
// callbacks at once, so a check may follow directly. Agents must be instantiated before they are
// looked up, and the scene must be emptied before the handles its agents use are cleared.
class MoviePlayerModuleTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    // Two slots are filled here; the rest stay empty handles, which TearDown clears all the same.
    for (AgentModule m : {eModule_Renderable, eModule_MoviePlayer}) mModules[m] = LoadedModuleProps(m);
    mScreen = MakeSet("screen.prop");
    // With both modules as parents, a set that inherits the screen yields a mesh object and a
    // player without naming either module.
    mScreen.Get()->AddParent(mModules[eModule_Renderable], false, true, false, false);
    mScreen.Get()->AddParent(mModules[eModule_MoviePlayer], false, true, false, false);
    mMesh = MakeMesh();
    mScene.mName = "room";
    mScene.mbActive = false;
  }
  // Tears down from the users to the things used: agents first, then released controllers, then
  // the handles to the sets and the mesh, and the module sets last before the base fixture.
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    PlaybackController::DeleteReleased();
    for (Handle<PropertySet>& m : mModules) m.Clear();
    mScreen.Clear();
    mMesh.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }
  // A mesh in the cache with diffuse textures, by default "a.d3dtx" and "b.d3dtx".
  static Handle<D3DMesh> MakeMesh(const char* meshName = "screen.d3dmesh",
                                  std::initializer_list<const char*> textures = {"a.d3dtx", "b.d3dtx"}) {
    auto* mesh = new D3DMesh;
    mesh->mName = meshName;
    mesh->mBoundingBox = BoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    mesh->mBoundingSphere = Sphere(Vector3(0, 0, 0), 1.7f);
    for (const char* name : textures) {
      D3DMesh::TriangleSet* set = mesh->mTriangleSets.AddDefault();
      set->mBoundingSphere = mesh->mBoundingSphere;
      set->mNumPrimitives = 2;
      // The size is read before AddDefault grows the array, so it is the index of the texture
      // about to be added: 0 for the first set, 1 for the second. With the steps swapped, the last
      // set would point one past the end.
      set->mTxIndex[0] = mesh->mTextures[0].GetSize();
      D3DMesh::Texture* texture = mesh->mTextures[0].AddDefault();
      texture->mName = Handle<R7Texture>(ResourceAddress(name));
      texture->mNameSymbol = Symbol(name);
    }
    return Handle<D3DMesh>(HandleTable::Get()->CreateHandleForObject(mesh, GetTypeDescription<D3DMesh>(), true,
                                                                     Symbol(meshName)));
  }
  static Agent* Find(const char* name) { return Agent::FindAgent(Symbol(name)); }
  // Null can mean no such agent, an agent without a node, or a node without a player.
  static MoviePlayer* PlayerOf(const char* name) {
    Agent* agent = Find(name);
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<MoviePlayer>(Symbol()) : nullptr;
  }
  // The agent must exist and have a node, as neither is checked; a node without a mesh object
  // gives null.
  static TextureInstance* Texture(const char* agent, const char* name) {
    RenderObject_Mesh* mesh = Find(agent)->GetNode()->GetObjData<RenderObject_Mesh>(Symbol());
    return mesh ? mesh->FindTextureInstance(Symbol(name)) : nullptr;
  }
  // Writes to the agent's own properties, not to a parent set, so other agents keep their values.
  // Key callbacks are deferred; running them here lets the caller see the player's reaction on its
  // next line.
  template <class T>
  static void Set(const char* agent, const char* key, const T& value) {
    SetKey<T>(Find(agent)->GetAgentPropertiesHandle(), key, value);
    PropertySet::ProcessDeferredCallbacks();
  }
  // An agent inheriting the screen's set, with its own keys set before it is made.
  Handle<PropertySet> AgentSet(const char* name, bool withMesh, const char* textureName) {
    Handle<PropertySet> set = MakeSet((std::string(name) + ".prop").c_str());
    set.Get()->AddParent(mScreen, false, true, false, false);
    if (withMesh) SetKey<Handle<D3DMesh>>(set, "D3D Mesh", mMesh);
    // A null name leaves the key unset, so the value inherited from the module applies.
    if (textureName) SetKey<String>(set, "Movie texture name", String(textureName));
    // The module's default is false, so a player that loops must have read the agent's own set.
    SetKey<bool>(set, "Movie looping", true);
    return set;
  }

  Handle<PropertySet> mModules[eModuleCount];
  Handle<PropertySet> mScreen;
  Handle<D3DMesh> mMesh;
};

TEST_F(MoviePlayerModuleTest, OnlyAgentsWithTheModuleGetAPlayerWhichTakesTheirKeysAtOnce) {
  mScene.AddAgent(String("tv"), AgentSet("tv", true, "b.d3dtx"));
  // This agent uses the renderable module's set directly and so never inherits the movie-player
  // module.
  mScene.AddAgent(String("plain"), mModules[eModule_Renderable]);
  mScene.InstantiateAgents();
  EXPECT_EQ(PlayerOf("plain"), nullptr);
  MoviePlayer* player = PlayerOf("tv");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->mpAgent.get(), Find("tv"));
  EXPECT_TRUE(player->mbLooping);
  // No set in this test has given a volume yet, so this is the module's default coming through the
  // parents.
  EXPECT_EQ(player->mVolumeScale, 2.0f);
  EXPECT_STREQ(player->mTextureName.c_str(), "b.d3dtx");
  TextureInstance* b = Texture("tv", "b.d3dtx");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(player->mpTextureInstance, b);
  EXPECT_EQ(b->GetMoviePlayer(), player);
  EXPECT_FALSE(b->HasMovieFrame()) << "no frames are decoded: the texture draws with the Mesh effect";
  Set<float>("tv", "Movie volume scale", 0.5f);
  Set<String>("tv", "Movie name", String("intro"));
  // Neither a movie name nor the playing key may disturb the attachment; the pointer is compared
  // again below.
  Set<bool>("tv", "Movie playing", true);
  EXPECT_EQ(player->mVolumeScale, 0.5f);
  EXPECT_EQ(player->mpTextureInstance, b);

  MetaClassDescription* d = GetTypeDescription<MoviePlayer>();
  // The member list holds mpAgent and then ends, so the player's other fields are not described.
  ASSERT_NE(d->mpFirstMember, nullptr);
  EXPECT_STREQ(d->mpFirstMember->mpName, "mpAgent");
  EXPECT_EQ(d->mpFirstMember->mpNextMember, nullptr);
}

TEST_F(MoviePlayerModuleTest, ANewTextureNameDetachesTheOldBeforeAttachingTheNew) {
  mScene.AddAgent(String("tv"), AgentSet("tv", true, "a.d3dtx"));
  mScene.InstantiateAgents();
  MoviePlayer* player = PlayerOf("tv");
  ASSERT_NE(player, nullptr);
  TextureInstance* a = Texture("tv", "a.d3dtx");
  TextureInstance* b = Texture("tv", "b.d3dtx");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->GetMoviePlayer(), player);
  RenderObject_Mesh* mesh = Find("tv")->GetNode()->GetObjData<RenderObject_Mesh>(Symbol());
  ASSERT_NE(mesh, nullptr);
  // Each change of a texture's player marks the mesh's textures and effects.
  struct Step {
    const char* mName;
    TextureInstance* mAttached;
    // Compared for equality, so a stray extra flag fails too; 0 means the step must leave the mesh
    // unmarked.
    uint32_t mBits;
  };
  // Each row starts from the state the row before left: a to b, b again with no change, b to no
  // texture at all, then back to a from the detached state.
  const Step steps[] = {{"b.d3dtx", b, 0x24}, {"b.d3dtx", b, 0}, {"none.d3dtx", nullptr, 0x24}, {"a.d3dtx", a, 0x24}};
  for (const Step& step : steps) {
    // Without this, the second row would still see the 0x24 raised by the first and could not show
    // that repeating a name does nothing.
    mesh->ClearDirty(0xFFFFFFFFu);
    Set<String>("tv", "Movie texture name", String(step.mName));
    EXPECT_EQ(mesh->GetDirtyFlags(), step.mBits) << step.mName;
    EXPECT_EQ(player->mpTextureInstance, step.mAttached) << step.mName;
    EXPECT_EQ(a->GetMoviePlayer(), step.mAttached == a ? player : nullptr) << step.mName;
    EXPECT_EQ(b->GetMoviePlayer(), step.mAttached == b ? player : nullptr) << step.mName;
    // The name is kept even when no texture matches it, as with "none.d3dtx".
    EXPECT_STREQ(player->mTextureName.c_str(), step.mName);
  }
}

TEST_F(MoviePlayerModuleTest, ANameSetBeforeTheMeshAttachesNothingEvenWhenSetAgain) {
  mScene.AddAgent(String("tv"), AgentSet("tv", false, "a.d3dtx"));
  mScene.InstantiateAgents();
  MoviePlayer* player = PlayerOf("tv");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->mpTextureInstance, nullptr);
  EXPECT_STREQ(player->mTextureName.c_str(), "a.d3dtx");
  Set<Handle<D3DMesh>>("tv", "D3D Mesh", mMesh);
  // The player already holds this name from instantiation, so writing it again is no change and
  // the mesh that has since arrived is not searched. A different name would attach.
  Set<String>("tv", "Movie texture name", String("a.d3dtx"));
  EXPECT_EQ(player->mpTextureInstance, nullptr);
  // Shows that the texture instance does exist by now, so the missing link is not due to a missing
  // texture.
  ASSERT_NE(Texture("tv", "a.d3dtx"), nullptr);
  EXPECT_EQ(Texture("tv", "a.d3dtx")->GetMoviePlayer(), nullptr);
}

TEST_F(MoviePlayerModuleTest, OnlyTheLastControllerIsKeptAndTheFirstLosesOneReference) {
  mScene.AddAgent(String("tv"), AgentSet("tv", true, nullptr));
  mScene.InstantiateAgents();
  MoviePlayer* player = PlayerOf("tv");
  ASSERT_NE(player, nullptr);
  Ptr<PlaybackController> first(new PlaybackController), second(new PlaybackController);
  // Starting counts are measured rather than assumed, so the checks below see just what the player
  // adds or gives back.
  const int32_t firstCount = first->GetRefCount(), secondCount = second->GetRefCount();
  player->SetController(first);
  EXPECT_EQ(first->GetRefCount(), firstCount + 1);
  player->SetController(second);
  EXPECT_EQ(player->mpController.get(), second.get());
  EXPECT_EQ(first->GetRefCount(), firstCount);
  EXPECT_EQ(second->GetRefCount(), secondCount + 1);
  {
    // The copy takes a reference of its own, making two above the start: the player's and the
    // copy's. Leaving the block returns one.
    const MoviePlayer copy(*player);
    EXPECT_EQ(second->GetRefCount(), secondCount + 2);
  }
  EXPECT_EQ(second->GetRefCount(), secondCount + 1);
}

// The player and its texture instance forget each other when either goes.
TEST_F(MoviePlayerModuleTest, ThePlayerAndItsTextureForgetEachOtherWhenEitherGoes) {
  mScene.AddAgent(String("tv"), AgentSet("tv", true, "a.d3dtx"));
  // Both agents use the same mesh and texture name, yet each has its own texture instance, so
  // replacing the mesh of one leaves the other attached.
  mScene.AddAgent(String("radio"), AgentSet("radio", true, "a.d3dtx"));
  mScene.InstantiateAgents();
  MoviePlayer* tv = PlayerOf("tv");
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(tv->mpTextureInstance, nullptr);
  // The mesh is replaced: its texture instances go and clear the player's pointer.
  Handle<D3DMesh> other = MakeMesh("other.d3dmesh", {"c.d3dtx"});
  Set<Handle<D3DMesh>>("tv", "D3D Mesh", other);
  EXPECT_EQ(Texture("tv", "a.d3dtx"), nullptr);
  ASSERT_NE(Texture("tv", "c.d3dtx"), nullptr);
  EXPECT_EQ(tv->mpTextureInstance, nullptr);
  Set<String>("tv", "Movie texture name", String("c.d3dtx"));  // nothing left to detach from
  EXPECT_EQ(tv->mpTextureInstance, Texture("tv", "c.d3dtx"));

  // A second player on the radio takes its texture from the first; when it
  // goes, the texture no longer names it and its callbacks go with it.
  MoviePlayer* radio = PlayerOf("radio");
  TextureInstance* a = Texture("radio", "a.d3dtx");
  ASSERT_TRUE(radio && a);
  ASSERT_EQ(a->GetMoviePlayer(), radio);
  {
    MoviePlayer second;
    // Taking the agent is enough to attach: the name "a.d3dtx" comes from the agent's properties.
    // The displaced player's pointer is cleared as well, so two players never claim one texture.
    second.SetAgent(Ptr<Agent>(Find("radio")));
    EXPECT_EQ(a->GetMoviePlayer(), &second);
    EXPECT_EQ(second.mpTextureInstance, a);
    EXPECT_EQ(radio->mpTextureInstance, nullptr);
  }
  // The texture is left without a player; it does not fall back to the one displaced earlier.
  EXPECT_EQ(a->GetMoviePlayer(), nullptr);
  EXPECT_FALSE(a->HasMovieFrame());
  // The second player lived on the stack, so a callback left behind would run here on a dead
  // object.
  Set<String>("radio", "Movie texture name", String("b.d3dtx"));  // reaches the first player only
  EXPECT_EQ(radio->mpTextureInstance, Texture("radio", "b.d3dtx"));
  // The whole agent goes, mesh and player together.
  Ptr<Agent> doomed(Find("radio"));
  // The local pointer still holds a reference, so the agent must vanish from the lookup by being
  // destroyed, not by its count reaching zero.
  Agent::Destroy(doomed);
  EXPECT_EQ(Find("radio"), nullptr);
  // Takes the second mesh off the agent before the test drops its own handle to it.
  Set<Handle<D3DMesh>>("tv", "D3D Mesh", Handle<D3DMesh>());
  other.Clear();
}

TEST_F(MoviePlayerModuleTest, TheModuleFileHoldsTheFiveKeysWithTheirDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<MovieModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteMoviePlayerModuleProps(location));
  PropertySet set;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_movieplayer.prop", set));
  EXPECT_EQ(set.GetNumKeys(false), 5);
  // The variables start out different from the expected defaults, so a read that reports success
  // without writing its output is caught.
  String name("x"), texture("x");
  bool looping = true, playing = true;
  float volume = 0.0f;
  ASSERT_TRUE(set.GetKeyValue<String>(Symbol("Movie name"), &name, 0));
  ASSERT_TRUE(set.GetKeyValue<String>(Symbol("Movie texture name"), &texture, 0));
  ASSERT_TRUE(set.GetKeyValue<bool>(Symbol("Movie looping"), &looping, 0));
  ASSERT_TRUE(set.GetKeyValue<bool>(Symbol("Movie playing"), &playing, 0));
  ASSERT_TRUE(set.GetKeyValue<float>(Symbol("Movie volume scale"), &volume, 0));
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(texture.empty());
  EXPECT_FALSE(looping);
  EXPECT_FALSE(playing);
  EXPECT_EQ(volume, 2.0f);
}

}  // namespace
