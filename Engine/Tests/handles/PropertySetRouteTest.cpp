// Change notification of a key written again and again: the sets below the
// written set are found once and remembered, so every change to what they
// see must be noticed between two writes. Each case writes the key once, so
// that the way down is known, changes the sets, writes again and checks what
// the second write reached.
#include <gtest/gtest.h>

#include <functional>

#include "PropertySetTestSupport.h"

namespace {

class PropertySetRouteTest : public proptest::PropertySetFixture {};

struct Listener {
  void OnInt(int32_t v) { mValues.push_back(v); }
  std::vector<int32_t> mValues;
};
using IntMethod = MethodOptimizedImpl<Listener, void (*)(int32_t)>;

bool Unsaved(const PropertySet& s) { return (s.mChangeFlags & PropertySet::eChange_Unsaved) != 0; }

TEST_F(PropertySetRouteTest, ChangesBetweenTwoWritesReachTheSecondWrite) {
  // S holds k; M is S's child, L is M's child (a leaf). X is made by the
  // fixture and joined in by the cases that need it.
  struct Sets {
    PropertySet* s;
    PropertySet* m;
    PropertySet* l;
    PropertySet* x;
    Listener* heard;
    std::function<void()> dropM;
  };
  struct Case {
    const char* name;
    std::function<void(Sets&)> before;  // before the first write
    std::function<void(Sets&)> change;  // between the writes
    bool mUnsaved, lUnsaved, xUnsaved;  // after the second write
    std::vector<int32_t> heard;         // after the second write's callbacks
  };
  const int32_t kRunTime = PropertySet::eFlag_RunTime;
  auto listenOn = [](PropertySet* s, Listener* l) { s->AddKeyCallback(Symbol("k"), new IntMethod(l, &Listener::OnInt)); };
  const Case cases[] = {
      {"nothing changed", nullptr, nullptr, false, false, false, {}},
      {"the middle set turns run-time",
       nullptr, [&](Sets& t) { t.m->mPropertyFlags.Set(kRunTime); }, true, false, false, {}},
      {"the leaf turns run-time",
       nullptr, [&](Sets& t) { t.l->mPropertyFlags.Set(kRunTime); }, false, true, false, {}},
      {"a leaf with its own key turns run-time: it does not see the change",
       [](Sets& t) { Put<int32_t>(*t.l, "k", 9); },
       [&](Sets& t) { t.l->mPropertyFlags.Set(kRunTime); }, false, false, false, {}},
      {"a listener added on the leaf",
       nullptr, [&](Sets& t) { listenOn(t.l, t.heard); }, false, false, false, {2}},
      {"the leaf's listener removed",
       [&](Sets& t) { listenOn(t.l, t.heard); },
       [](Sets& t) { t.l->RemoveAllCallbacks(t.heard); }, false, false, false, {}},
      {"the middle set takes its own key: the run-time leaf below no longer sees the change",
       [&](Sets& t) { t.l->mPropertyFlags.Set(kRunTime); },
       [](Sets& t) { Put<int32_t>(*t.m, "k", 5); }, false, false, false, {}},
      {"the middle set's own key removed: the leaf sees the change again",
       [&](Sets& t) {
         t.l->mPropertyFlags.Set(kRunTime);
         Put<int32_t>(*t.m, "k", 5);
       },
       [](Sets& t) { t.m->RemoveKey(Symbol("k")); }, false, true, false, {}},
      {"a parent with the key put before the middle set's",
       [&](Sets& t) {
         t.m->mPropertyFlags.Set(kRunTime);
         Put<int32_t>(*t.x, "k", 7);
       },
       [](Sets& t) { t.m->AddParent(HandleOf(*t.x), false, true, true, false); }, false, false, false, {}},
      {"a listening child added below the leaf",
       nullptr,
       [&](Sets& t) {
         t.x->mPropertyFlags.Set(kRunTime);
         listenOn(t.x, t.heard);
         t.x->AddParent(HandleOf(*t.l), false, true, false, false);
       },
       false, false, true, {2}},
      {"the middle set deleted: the leaf is cut off", [&](Sets& t) { t.l->mPropertyFlags.Set(kRunTime); },
       [](Sets& t) { t.dropM(); }, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listener heard;
    Sets t{&Make(), &Make(), &Make(), &Make(), &heard, nullptr};
    const size_t mIndex = mSets.size() - 3;
    t.dropM = [&] {
      mSets[mIndex].reset();
      t.m = nullptr;
    };
    Put<int32_t>(*t.s, "k", 0);
    ASSERT_TRUE(t.m->AddParent(HandleOf(*t.s), false, true, false, false));
    ASSERT_TRUE(t.l->AddParent(HandleOf(*t.m), false, true, false, false));
    if (c.before) c.before(t);
    Put<int32_t>(*t.s, "k", 1);
    PropertySet::ProcessDeferredCallbacks();
    heard.mValues.clear();
    for (PropertySet* s : {t.m, t.l, t.x}) s->mChangeFlags = 0;

    if (c.change) c.change(t);
    for (PropertySet* s : {t.m, t.l, t.x}) {
      if (s) s->mChangeFlags = 0;
    }
    Put<int32_t>(*t.s, "k", 2);
    if (t.m) {
      EXPECT_EQ(Unsaved(*t.m), c.mUnsaved);
    }
    EXPECT_EQ(Unsaved(*t.l), c.lUnsaved);
    EXPECT_EQ(Unsaved(*t.x), c.xUnsaved);
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ(heard.mValues, c.heard);
    mSets.clear();
  }
}

}  // namespace
