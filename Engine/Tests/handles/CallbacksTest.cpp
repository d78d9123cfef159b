// Function objects and callback lists.
#include <gtest/gtest.h>

#include <string>

#include "PropertySetTestSupport.h"
#include "handles/Callbacks.h"

namespace {

// Exercises lists that hold function objects and call them with one argument passed by address.
// The list tests bind callbacks to free functions or to small receiver objects, run the list, and
// compare what ran with the returned count. The trace functions and Target::OnBool append one
// letter per call to this shared string, so it shows the order too, and each block that checks it
// clears it first. The last two tests write the argument to a property set or read it from one.
std::string gTrace;

void TraceA(bool) { gTrace += "A"; }
void TraceB(bool) { gTrace += "B"; }
void TraceC(bool) { gTrace += "C"; }

struct Target {
  void OnBool(bool) { gTrace += mName; }
  void OnInt(int32_t v) { mLast = v; }
  char mName = 'T';
  int32_t mLast = 0;
};

using BoolFn = FunctionImpl<void (*)(bool)>;
using BoolMethod = MethodOptimizedImpl<Target, void (*)(bool)>;

TEST(CallbacksTest, CallsInOrderAndRemovesByEquality) {
  gTrace.clear();
  Callbacks list;
  list.AddCallback(new BoolFn(&TraceA));
  list.AddCallback(new BoolFn(&TraceB));
  list.AddCallback(new BoolFn(&TraceC));
  const bool v = true;
  EXPECT_EQ(list.Call(&v, GetTypeDescription<bool>()), 3);
  EXPECT_EQ(gTrace, "ABC");
  // A separate object on the stack finds the list's own entry, because Contains and RemoveCallback
  // compare by Equals and not by address. Only one entry equals it, so the second removal returns
  // false.
  BoolFn probe(&TraceB);
  EXPECT_TRUE(list.Contains(probe));
  EXPECT_TRUE(list.RemoveCallback(probe));
  EXPECT_FALSE(list.RemoveCallback(probe));
  gTrace.clear();
  EXPECT_EQ(list.Call(&v, GetTypeDescription<bool>()), 2);
  EXPECT_EQ(gTrace, "AC");
  EXPECT_EQ(list.Count(), 2);
  // Removing the last, then the only function keeps the ring intact.
  EXPECT_TRUE(list.RemoveCallback(BoolFn(&TraceC)));
  EXPECT_TRUE(list.RemoveCallback(BoolFn(&TraceA)));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetLast(), nullptr);
  EXPECT_EQ(list.Call(&v, nullptr), 0);
}

TEST(CallbacksTest, EqualityNeedsTheSameKindAndBinding) {
  Target t1;
  Target t2;
  const BoolFn a(&TraceA);
  struct Case {
    const char* name;
    const FunctionBase* other;
    bool equal;
  };
  const BoolFn sameFunction(&TraceA);
  const BoolFn otherFunction(&TraceB);
  // The same address under another signature is another function.
  const FunctionImpl<void (*)(float)> otherSignature(reinterpret_cast<void (*)(float)>(reinterpret_cast<void*>(&TraceA)));
  const BoolMethod m1(&t1, &Target::OnBool);
  const Case cases[] = {
      {"same free function", &sameFunction, true},
      {"other free function", &otherFunction, false},
      {"same address, other signature", &otherSignature, false},
      {"a method", &m1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a.Equals(*c.other), c.equal);
  }
  // For a method the bound object is part of the identity: the same method on t2 is a different
  // function.
  EXPECT_TRUE(m1.Equals(BoolMethod(&t1, &Target::OnBool)));
  EXPECT_FALSE(m1.Equals(BoolMethod(&t2, &Target::OnBool)));
  EXPECT_EQ(m1.GetTarget(), &t1);
  EXPECT_EQ(a.GetTarget(), nullptr);
  EXPECT_EQ(a.GetArgumentDescription(), GetTypeDescription<bool>());
  // The description comes from the signature alone, so a null function will do; const and the
  // reference are dropped, which leaves String.
  EXPECT_EQ(FunctionImpl<void (*)(const String&)>(nullptr).GetArgumentDescription(), GetTypeDescription<String>());
}

TEST(CallbacksTest, RemoveForTargetKeepsFreeFunctions) {
  gTrace.clear();
  Target scene;
  Target other;
  other.mName = 'O';
  Callbacks list;
  list.AddCallback(new BoolMethod(&scene, &Target::OnBool));
  list.AddCallback(new BoolFn(&TraceA));
  list.AddCallback(new BoolMethod(&other, &Target::OnBool));
  list.AddCallback(new BoolMethod(&scene, &Target::OnBool));
  // Entries are matched by their bound object, so both of scene's go, first and last in the list,
  // while the free function and the one bound to other keep their order.
  EXPECT_EQ(list.RemoveCallbacksForTarget(&scene), 2);
  const bool v = false;
  list.Call(&v, nullptr);
  EXPECT_EQ(gTrace, "AO");
}

// Functions that edit their own list while it is calling.
struct Editor {
  // Must stay the first member: the tests set it through Editor e{&list}.
  Callbacks* mpList = nullptr;
  // Only compared with the list's entries, so it points to an equal function outside the list and
  // stays valid after the removal.
  FunctionBase* mpVictim = nullptr;
  int32_t mCalls = 0;
  void RemoveVictim(bool) {
    ++mCalls;
    if (mpVictim) mpList->RemoveCallback(*mpVictim);
  }
  void RemoveSelf(bool) {
    ++mCalls;
    // Removes the very function that is running, so the list has to cope with losing its current
    // entry.
    mpList->RemoveCallbacksForTarget(this);
  }
  void Append(bool) {
    ++mCalls;
    mpList->AddCallback(new BoolFn(&TraceC));
  }
  void ClearAll(bool) {
    ++mCalls;
    mpList->Clear();
  }
};
using EditorMethod = MethodOptimizedImpl<Editor, void (*)(bool)>;

TEST(CallbacksTest, ListsMayBeEditedWhileCalling) {
  const bool v = true;
  {
    gTrace.clear();
    Callbacks list;
    Editor e{&list};
    BoolFn victim(&TraceB);
    e.mpVictim = &victim;
    list.AddCallback(new EditorMethod(&e, &Editor::RemoveVictim));
    list.AddCallback(new BoolFn(&TraceB));  // removed by the first before its turn
    list.AddCallback(new BoolFn(&TraceA));
    // The count covers functions that really ran: RemoveVictim and TraceA, but not the removed
    // TraceB.
    EXPECT_EQ(list.Call(&v, nullptr), 2);
    EXPECT_EQ(gTrace, "A");
    EXPECT_EQ(list.Count(), 2);
  }
  {
    gTrace.clear();
    Callbacks list;
    Editor e{&list};
    list.AddCallback(new EditorMethod(&e, &Editor::RemoveSelf));
    list.AddCallback(new BoolFn(&TraceA));
    list.Call(&v, nullptr);
    list.Call(&v, nullptr);
    // The first call goes on to TraceA after RemoveSelf has left the list, and the second finds
    // only TraceA, hence one call here and two letters.
    EXPECT_EQ(e.mCalls, 1);
    EXPECT_EQ(gTrace, "AA");
  }
  {
    gTrace.clear();
    Callbacks list;
    Editor e{&list};
    list.AddCallback(new EditorMethod(&e, &Editor::Append));
    EXPECT_EQ(list.Call(&v, nullptr), 1);  // the appended one waits for the next call
    EXPECT_EQ(gTrace, "");
    EXPECT_EQ(list.Count(), 2);
  }
  {
    gTrace.clear();
    Callbacks list;
    Editor e{&list};
    list.AddCallback(new EditorMethod(&e, &Editor::ClearAll));
    list.AddCallback(new BoolFn(&TraceA));
    // Clearing ends the call early: ClearAll itself is counted, and TraceA is never reached.
    EXPECT_EQ(list.Call(&v, nullptr), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetLast(), nullptr);
  }
}

class KeyFunctionTest : public proptest::PropertySetFixture {};

TEST_F(KeyFunctionTest, PropertyKeyFunctionWritesItsKey) {
  PropertySet& s = Make();
  PropertySet& target = Make();
  s.SetRedirectTarget(HandleOf(target));
  FunctionBase* f = s.MakeKeyFunction(Symbol("written"));
  Callbacks list;
  list.AddCallback(f);
  const int32_t v = 12;
  list.CallInt32(&v);
  // Missing: created on the last set of the redirect chain.
  EXPECT_FALSE(s.ExistKey(Symbol("written"), false));
  EXPECT_EQ(Get<int32_t>(target, "written"), 12);
  // f is still used after being added, so it must not outlive the list. Equality covers the key as
  // well as the set.
  EXPECT_TRUE(f->Equals(PropertyKeyFunction(&s, Symbol("written"))));
  EXPECT_FALSE(f->Equals(PropertyKeyFunction(&s, Symbol("other"))));
  s.SetRedirectTarget(HandleBase());
}

TEST_F(KeyFunctionTest, TargetedCallsReadTheVisibleValueOnce) {
  PropertySet& s = Make();
  PropertySet& p = Make();
  Put<int32_t>(p, "k", 42);
  s.AddParent(HandleOf(p), false, true, false, false);
  Target t;
  Target other;
  Callbacks list;
  list.AddCallback(new MethodOptimizedImpl<Target, void (*)(int32_t)>(&other, &Target::OnInt));
  list.AddCallback(new MethodOptimizedImpl<Target, void (*)(int32_t)>(&t, &Target::OnInt));
  bool skipped = false;
  // The value 42 lives on the parent p and is found through s. Only t's function runs; the one
  // bound to other is passed over, which sets skipped.
  EXPECT_EQ(list.CallForTarget(&t, &s, Symbol("k"), &skipped), 1);
  EXPECT_TRUE(skipped);
  EXPECT_EQ(t.mLast, 42);
  EXPECT_EQ(other.mLast, 0);
  const void* targets[] = {&t, &other};
  EXPECT_EQ(list.CallForTargets(targets, 2, &s, Symbol("k"), nullptr), 2);
  // With no value to pass, nothing is called, although t has a function in the list.
  EXPECT_EQ(list.CallForTarget(&t, &s, Symbol("missing"), nullptr), 0);
}

}  // namespace
