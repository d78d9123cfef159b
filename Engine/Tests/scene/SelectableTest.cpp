// Selectables: the module attaches them; the list keeps blockers first, new
// entries newest first and non-game-selectable ones at the tail; the box keys
// and the set-up widening; the type description; the screen hull (cached per
// frame, corners behind the camera, out of view) and the polygon helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/SelectableTestSupport.h"

namespace selectabletest {

namespace {

using namespace scenetest;
using Names = std::vector<std::string>;

// Sets up agents that carry a selectable and checks what follows from their properties: the place
// in one list shared by all selectables, the bounding box, and the outline on the screen. Creation
// and property changes both reorder that list, so an expected order depends on all the steps
// before it in the test. Outlines come from the camera and the agent's node and are kept by frame
// number, so a test that needs a new one calls NextFrame. The polygon functions are tested at the
// end on plain points, without the fixture.
class SelectableTest : public SelectableFixture {};

TEST_F(SelectableTest, OnlyAgentsWithTheModuleGetOne) {
  Agent* with = MakeSelectableAgent("with");
  Ptr<Agent> without = MakeAgent("without");
  // MakeAgent does not set the agent up. Without this call a missing selectable would prove
  // nothing about the module.
  without->Setup();
  ASSERT_NE(Sel(with), nullptr);
  EXPECT_EQ(Sel(with)->GetAgent(), with);
  EXPECT_EQ(Sel(without.get()), nullptr);
  EXPECT_EQ(Selectable::GetList().GetCount(), 1);
}

TEST_F(SelectableTest, ListKeepsBlockersFirstAndNewestNonBlockersNext) {
  struct Step {
    const char* mName;
    Names mExpected;
  };
  // Each new entry lands ahead of the first non-blocker, whichever kind it is, so the step after
  // it tells the kind. "blocker" goes in front of "theblocker", which shows that "theblocker" was
  // not counted as a blocker: having the word inside the name is not enough.
  const Step steps[] = {
      {"blocker1", {"blocker1"}},                                      // empty list: appended
      {"blocker_door", {"blocker1", "blocker_door"}},                  // all blockers: after them
      {"a", {"blocker1", "blocker_door", "a"}},
      {"b", {"blocker1", "blocker_door", "b", "a"}},                   // newest first
      {"Blocker2", {"blocker1", "blocker_door", "Blocker2", "b", "a"}},  // case matters
      {"theblocker", {"blocker1", "blocker_door", "theblocker", "Blocker2", "b", "a"}},
      {"blocker", {"blocker1", "blocker_door", "blocker", "theblocker", "Blocker2", "b", "a"}},
  };
  // The agents stay alive from step to step, so each expectation is the whole list so far.
  for (const Step& step : steps) {
    MakeSelectableAgent(step.mName);
    EXPECT_EQ(ListNames(), step.mExpected) << step.mName;
  }
}

TEST_F(SelectableTest, GameSelectableMovesTheEntry) {
  Agent* blocker = MakeSelectableAgent("blocker1");
  Agent* a = MakeSelectableAgent("a");
  Agent* b = MakeSelectableAgent("b");
  Agent* c = MakeSelectableAgent("c");
  ASSERT_EQ(ListNames(), (Names{"blocker1", "c", "b", "a"}));
  const Handle<PropertySet>& props = b->GetAgentPropertiesHandle();

  Change(props, "Game Selectable", false);
  EXPECT_EQ(ListNames(), (Names{"blocker1", "c", "a", "b"}));
  EXPECT_FALSE(Sel(b)->IsGameSelectable());
  Change(c->GetAgentPropertiesHandle(), "Game Selectable", false);
  EXPECT_EQ(ListNames(), (Names{"blocker1", "a", "b", "c"})) << "to the tail in the order of change";
  // b is already non-game-selectable. If this were handled as a change, b would be taken out and
  // put back behind c.
  Change(props, "Game Selectable", false);
  EXPECT_EQ(ListNames(), (Names{"blocker1", "a", "b", "c"})) << "the same value changes nothing";
  // b does not return to its old place between c and a; it is inserted as a new entry would be.
  Change(props, "Game Selectable", true);
  EXPECT_EQ(ListNames(), (Names{"blocker1", "b", "a", "c"})) << "right after the blockers";
  // A blocker that stops being game-selectable is no blocker entry any more.
  Change(blocker->GetAgentPropertiesHandle(), "Game Selectable", false);
  // With blocker1 at the tail no blockers are left in front, so b now heads the list.
  EXPECT_EQ(ListNames(), (Names{"b", "a", "c", "blocker1"}));
  EXPECT_FALSE(Sel(blocker)->IsBlockerEntry());
  // Set up with the key false: straight to the tail.
  const bool no = false;
  // The key is there before set-up. With the flag true, d would have become the head, as no
  // blocker entry is left.
  MakeSelectableAgent("d", nullptr, nullptr, nullptr, &no);
  EXPECT_EQ(ListNames(), (Names{"b", "a", "c", "blocker1", "d"}));
  (void)a;
}

TEST_F(SelectableTest, ExtentsAreWidenedAtSetUpOnly) {
  const Vector3 one(1, 1, 1), zero(0, 0, 0), lo(-1, 2, 3), hi(1, 2, 5);
  struct Case {
    const char* mName;
    const Vector3* mMin;
    const Vector3* mMax;
    Vector3 mExpectedMin, mExpectedMax;
  };
  // Each axis is treated by itself: where max is not above min, max becomes min + 0.001. In "flat
  // y" only y changes, from 2 to 2.001, while x and z keep 1 and 5. Min is never moved.
  const Case cases[] = {
      {"inverted", &one, &zero, one, Vector3(1.001f, 1.001f, 1.001f)},
      {"flat y", &lo, &hi, lo, Vector3(1, 2.001f, 5)},
      {"no keys", nullptr, nullptr, zero, Vector3(0.001f, 0.001f, 0.001f)},
  };
  for (const Case& c : cases) {
    Selectable* s = Sel(MakeSelectableAgent(c.mName, c.mMin, c.mMax));
    ASSERT_NE(s, nullptr) << c.mName;
    EXPECT_EQ(s->GetBoundingBox().mMin, c.mExpectedMin) << c.mName;
    EXPECT_EQ(s->GetBoundingBox().mMax, c.mExpectedMax) << c.mName;
  }
  // Later changes are stored as they come, inverted or not.
  Agent* agent = Agent::FindAgent(Symbol("inverted"));
  // Below the min of 1 on each axis; the set-up rule would have turned it into 1.001.
  const Vector3 half(0.5f, 0.5f, 0.5f);
  Change(agent->GetAgentPropertiesHandle(), "Extents Max", half);
  EXPECT_EQ(Sel(agent)->GetBoundingBox().mMax, half);
  // A key of the wrong type leaves the member alone.
  Change(agent->GetAgentPropertiesHandle(), "Extents Min", true);
  EXPECT_EQ(Sel(agent)->GetBoundingBox().mMin, one);
}

TEST_F(SelectableTest, DestroyingTheAgentUnlinksAndUnbinds) {
  Agent* a = MakeSelectableAgent("a");
  MakeSelectableAgent("b");
  // A copy of the handle, not a reference into the agent, because it is used after the agent is
  // destroyed.
  Handle<PropertySet> props = a->GetAgentPropertiesHandle();
  Ptr<Agent> doomed(a);
  Agent::Destroy(doomed);
  EXPECT_EQ(ListNames(), (Names{"b"}));
  Change(props, "Game Selectable", false);  // no callback of the gone selectable runs
  EXPECT_EQ(ListNames(), (Names{"b"}));
}

TEST_F(SelectableTest, TypeDescriptionAndCopies) {
  MetaClassDescription* d = GetTypeDescription<Selectable>();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->mpTypeInfoName, "Selectable");
  std::vector<std::string> members;
  // Walks the linked member list, so the comparison fixes the order of the members as well as
  // their names.
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) members.emplace_back(m->mpName);
  EXPECT_EQ(members, (Names{"mbGameSelectable", "mSelectionOrder", "mBoundingBox"}));

  Agent* a = MakeSelectableAgent("a");
  // Gives the source of the later copy a false flag, which the copy takes over; that is why the
  // copy appears at the tail and not at the head.
  Change(a->GetAgentPropertiesHandle(), "Game Selectable", false);
  MakeSelectableAgent("b");
  // A made or copied selectable has no agent: never a blocker, placed by its flag.
  void* made = d->New();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ListNames(), (Names{"-", "b", "a"}));
  void* copy = d->New();
  // Ends the object but keeps its memory for CopyConstruct. Building over a live selectable would
  // leave its first entry linked in the list.
  d->Destroy(copy);
  d->CopyConstruct(copy, Sel(a));
  EXPECT_EQ(ListNames(), (Names{"-", "b", "a", "-"}));
  EXPECT_EQ(static_cast<Selectable*>(copy)->GetAgent(), nullptr);
  EXPECT_EQ(static_cast<Selectable*>(copy)->GetBoundingBox().mMax, Sel(a)->GetBoundingBox().mMax);
  // No agent owns these two, so the test has to delete them itself; that also unlinks them.
  d->Delete(copy);
  d->Delete(made);
  EXPECT_EQ(ListNames(), (Names{"b", "a"}));
}

// --- Screen hull ---------------------------------------------------------------------------------

TEST_F(SelectableTest, HullIsClosedConvexAndCachedPerFrame) {
  CameraFor(&mScene);
  Agent* agent = MakeBoxAt("box", Vector3(0, 0, 10));
  Selectable* s = Sel(agent);
  // GetScreenHull is not told the size of the buffer, so the caller must provide kMaxHullPoints.
  Vector3 hull[Selectable::kMaxHullPoints];
  const int32_t count = s->GetScreenHull(hull);
  ASSERT_GE(count, 4);
  // A box has 8 corners, so the outline has at most 8 points plus the repeated first one. The
  // lower bound of 4 is a closed triangle.
  EXPECT_LE(count, 9);
  EXPECT_EQ(hull[0], hull[count - 1]) << "closed";
  EXPECT_TRUE(PointInPolygon(count, hull, 0.5f, 0.5f)) << "the box is straight ahead";
  EXPECT_FALSE(PointInPolygon(count, hull, 0.9f, 0.5f));

  // Asked again in the same frame: the cached outline, even after a move.
  agent->GetNode()->SetLocalPosition(Vector3(3, 0, 10));
  Vector3 again[Selectable::kMaxHullPoints];
  ASSERT_EQ(s->GetScreenHull(again), count);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(again[i], hull[i]);
  NextFrame();
  s->GetScreenHull(again);
  EXPECT_FALSE(PointInPolygon(s->mScreenHullCount, again, 0.5f, 0.5f)) << "recomputed in a new frame";
}

TEST_F(SelectableTest, HullOutOfViewIsEmptyAndAskedAgain) {
  CameraFor(&mScene);
  Agent* agent = MakeBoxAt("behind", Vector3(0, 0, -10));
  Selectable* s = Sel(agent);
  Vector3 hull[Selectable::kMaxHullPoints];
  const int32_t frameBefore = s->mScreenHullFrame;
  EXPECT_EQ(s->GetScreenHull(hull), 0);
  // An empty result does not stamp the frame, so an agent that comes into view within the same
  // frame is not held back by it.
  EXPECT_EQ(s->mScreenHullFrame, frameBefore) << "tested again at the next request";
  agent->GetNode()->SetLocalPosition(Vector3(0, 0, 10));
  EXPECT_GT(s->GetScreenHull(hull), 0) << "same frame, but nothing was cached";

  // No camera, no agent: empty, no crash.
  sCameras.clear();
  // The call before has cached an outline for this frame; without a new frame it would be returned
  // and the missing camera never noticed.
  NextFrame();
  EXPECT_EQ(s->GetScreenHull(hull), 0);
  Selectable bare;
  EXPECT_EQ(bare.GetScreenHull(hull), 0);
}

TEST_F(SelectableTest, CornersBehindTheCameraAreMovedInFrontOfIt) {
  CameraFor(&mScene);
  // The agent stays at the origin with the camera, so four corners lie at z = -5. Projected as
  // they are, points behind the camera would come out mirrored.
  const Vector3 min(-1, -1, -5), max(1, 1, 5);  // reaches from behind the camera to in front of it
  Selectable* s = Sel(MakeSelectableAgent("long", &min, &max));
  Vector3 hull[Selectable::kMaxHullPoints];
  const int32_t count = s->GetScreenHull(hull);
  ASSERT_GT(count, 0);
  float nearest = 1e9f;
  for (int32_t i = 0; i < count; ++i) nearest = std::min(nearest, hull[i].z);
  // Hull points carry their depth in z. The corners from z = -5 must end up at 0.01, not at a
  // negative depth.
  EXPECT_NEAR(nearest, 0.01f, 1e-5f);
}

TEST(SelectablePolygons, ConvexHullTable) {
  struct Case {
    const char* mName;
    std::vector<Vector3> mSorted;
    std::vector<Vector3> mExpected;
  };
  // The input has to be sorted by x, then y. The result starts at the first point, runs along the
  // low-y side first and repeats the start at the end. Points on a straight edge are dropped: of
  // (0, 0), (1, 0), (2, 0) the middle one goes. One column of points shrinks to its two ends and
  // the way back, three points in all.
  const Case cases[] = {
      {"square with centre",
       {{0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}, {1, 1, 0}},
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"edge point dropped", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}},
      {"one column", {{3, 1, 0}, {3, 2, 0}, {3, 5, 0}}, {{3, 1, 0}, {3, 5, 0}, {3, 1, 0}}},
      {"one point twice", {{3, 1, 0}, {3, 1, 0}}, {{3, 1, 0}, {3, 1, 0}}},
  };
  for (const Case& c : cases) {
    Vector3 out[32];
    const int32_t n = ConvexHull2D(c.mSorted.data(), static_cast<int32_t>(c.mSorted.size()), out);
    EXPECT_EQ(std::vector<Vector3>(out, out + n), c.mExpected) << c.mName;
  }
}

TEST(SelectablePolygons, PointInPolygonTable) {
  const Vector3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  struct Case {
    float x, y;
    bool inside;
  };
  // Edges are half open: x = 0 counts as inside and x = 1 as outside, so a point on an edge shared
  // by two squares side by side belongs to one of them.
  const Case cases[] = {{0.5f, 0.5f, true}, {1.5f, 0.5f, false}, {0.5f, -0.1f, false}, {0.0f, 0.5f, true},
                        {1.0f, 0.5f, false}};
  // The count of 5 includes the closing point, the form in which the hull functions return their
  // outlines.
  for (const Case& c : cases) EXPECT_EQ(PointInPolygon(5, square, c.x, c.y), c.inside) << c.x << ", " << c.y;
}

}  // namespace

}  // namespace selectabletest
