// A chore's movie values on an agent with a movie player: "Movie name" and
// "Movie playing" hand the player the root of the track's controller chain;
// other values leave it alone, and an agent without a player is untouched.
#include <gtest/gtest.h>

#include "ChoreMeshAgentFixture.h"
#include "render/scene/MoviePlayer.h"

namespace {

using PC = PlaybackController;
using Value = AnimationValueInterfaceBase;

Value* Keyed(const char* name) {
  return choretest::Keyed(name, AnimationManager::eKindProperty, 1.0f);
}

class ChoreMoviePlayerTest : public choretest::ChoreMeshAgentFixture {
 protected:
  void SetUp() override {
    ChoreMeshAgentFixture::SetUp();
    Texture("film.d3dtx");
    for (const char* name : {"tv", "radio"}) mScene.AddAgent(String(name), mModules[eModule_Renderable]);
    mScene.InstantiateAgents();
    Set<Handle<D3DMesh>>("tv", "D3D Mesh", MakeMesh("tv.d3dmesh", {{0, "film.d3dtx"}}));
    ASSERT_TRUE(Find("tv") && Find("radio"));
    Agent* tv = Find("tv");
    mpPlayer = new MoviePlayer;
    mpPlayer->SetAgent(Ptr<Agent>(tv));
    ASSERT_TRUE(tv->GetNode()->AddObjData(mpPlayer, Symbol()));

    AddChore("film.chore", "chore film.chore\nlength 1\nagent tv\nagent radio\ntrack show agent\n");
  }

  MoviePlayer* mpPlayer = nullptr;
};

TEST_F(ChoreMoviePlayerTest, MovieValuesHandTheRootOfTheTrackControllerToThePlayer) {
  mController = Ptr<PC>(new PC());
  ChoreInst* inst = mpChore->CreateInstance(0, nullptr, mController.get());
  ASSERT_NE(inst, nullptr);
  ChoreAgentInst* tv = inst->FindAgentInstanceByAgent(Find("tv"));
  ChoreAgentInst* radio = inst->FindAgentInstanceByAgent(Find("radio"));
  ASSERT_TRUE(tv && radio);
  Ptr<PC> track(new PC());
  track->SetParent(mController);
  AddToChoreContext context;
  context.mpResource = mpChore->GetResource(0);
  context.mpController = track.get();

  struct Case {
    const char* name;
    bool handed;
  };
  for (const Case& c : {Case{"Glow", false}, Case{"Movie name", true}, Case{"Movie playing", true}}) {
    SCOPED_TRACE(c.name);
    mpPlayer->SetController(nullptr);
    context.mpAgentInst = tv;
    Value* value = Keyed(c.name);
    if (!tv->AddValue(context, value)) delete value;
    EXPECT_EQ(mpPlayer->mpController.get(), c.handed ? mController.get() : nullptr);
  }
  // The radio has no player: its movie values only go to its mixers.
  mpPlayer->SetController(nullptr);
  context.mpAgentInst = radio;
  Value* value = Keyed("Movie name");
  if (!radio->AddValue(context, value)) delete value;
  EXPECT_EQ(mpPlayer->mpController.get(), nullptr);
  track->SetParent(nullptr);
}

}  // namespace
