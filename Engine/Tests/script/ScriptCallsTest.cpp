// Calls into Lua: DoString's results, rich errors, references, calls by name
// that leave the caller's stack as it was, and the run-as-thread switch.
#include "ScriptTestSupport.h"
#include "platform/base/Console.h"

using namespace scripttest;

namespace {

// Do runs a chunk and returns its results as a list of strings, and Eval reads an expression back
// as text. The tests compare both with the height of L's stack, since a call that leaves a value
// behind would disturb the next one.
class ScriptCallsTest : public ScriptFixture {};

TEST_F(ScriptCallsTest, DoStringAnswersItsResultsAsText) {
  using Results = std::vector<std::string>;
  struct Case {
    const char* text;
    Results expected;
  };
  // A chunk that does not compile answers "FAILED", while a run-time error answers the same empty
  // list as a chunk without results, so a caller can tell only the first apart. A __tostring that
  // returns a table gives an empty text rather than an error.
  const Case cases[] = {
      {"return 1, 'a'", {"1", "a"}},
      {"x = 1", {}},
      {"return nil", {"nil"}},
      {"return true, false, 2.5", {"true", "false", "2.5"}},
      {"return (", {"FAILED"}},
      {"return setmetatable({}, {__tostring = function() return 'custom' end})", {"custom"}},
      {"return setmetatable({}, {__tostring = function() return {} end})", {""}},
      {"local t = nil; return t.field", {}},  // a run-time error ends the thread quietly
  };
  for (const Case& c : cases) EXPECT_EQ(Do(c.text), c.expected) << c.text;
  // Eight chunks ran, two of them failing, and none may leave a value on the stack.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCallsTest, DoStringThatSleepsKeepsRunningAsAThread) {
  // Do comes back at the first Sleep, so the result list is empty although the chunk has not
  // finished.
  EXPECT_TRUE(Do("Sleep(0.5); finished = true").empty());
  EXPECT_EQ(GetScriptThreadList().GetCount(), 1);
  ScriptManager::Update(0.25f);
  EXPECT_EQ(Eval("finished"), "nil");
  // The two steps of 0.25 add up to exactly 0.5, so a sleep ends when its time is reached, not
  // only once it is passed.
  ScriptManager::Update(0.25f);
  EXPECT_EQ(GetScriptThreadList().GetCount(), 0);  // ended and collected
  EXPECT_EQ(Eval("finished"), "true");

  // With the switch off the chunk is ended after its first run.
  ScriptManager::SetRunAsThread(false);
  EXPECT_TRUE(Do("Sleep(0.5); again = true").empty());
  // One second is twice the sleep, so a thread that was still alive would have set the variable by
  // now.
  ScriptManager::Update(1.0f);
  EXPECT_EQ(Eval("again"), "nil");
}

TEST_F(ScriptCallsTest, RichErrorsPrintFileLineAndMessage) {
  ScriptManager::PushRichError(L, String("oops"), String("@scene.lua"), 12);
  lua_setglobal(L, "rich");
  // The text comes from the error's metatable as file:line: message, with the file name kept as it
  // was given, "@" included.
  EXPECT_EQ(Eval("tostring(rich)"), "@scene.lua:12: oops");
  String message, file;
  int32_t line = 0;
  lua_getglobal(L, "rich");
  // ReadRichError fills the three outputs from the value at the index and leaves that value on the
  // stack, so the caller pops it.
  ASSERT_TRUE(ScriptManager::ReadRichError(L, -1, &message, &file, &line));
  EXPECT_STREQ(message.c_str(), "oops");
  EXPECT_STREQ(file.c_str(), "@scene.lua");
  EXPECT_EQ(line, 12);
  lua_pop(L, 1);

  // Without fields; and a table of the same shape without the metatable.
  EXPECT_EQ(Eval("tostring(setmetatable({}, getmetatable(rich)))"), ":0: ");
  lua_newtable(L);
  // The metatable decides what counts as a rich error: without it the read answers false.
  EXPECT_FALSE(ScriptManager::ReadRichError(L, -1, &message, &file, &line));
  lua_pop(L, 1);
}

TEST_F(ScriptCallsTest, FunctionLookupAndReferences) {
  Do("function f() called = (called or 0) + 1 end; t = {}; n = 3");
  EXPECT_TRUE(ScriptManager::FunctionExists(String("f")));
  EXPECT_FALSE(ScriptManager::FunctionExists(String("t")));
  EXPECT_FALSE(ScriptManager::FunctionExists(String("")));
  // A reference needs only a global that exists: the table t gets one although FunctionExists
  // denies it, and 0 means there was nothing to refer to.
  EXPECT_NE(ScriptManager::GetFunctionRef(String("t")), 0);
  EXPECT_EQ(ScriptManager::GetFunctionRef(String("missing")), 0);

  const int32_t reference = ScriptManager::GetFunctionRef(String("f"));
  ScriptManager::CallFunctionRef(reference, String("ignored"));
  // The reference still works after the first call, so calling does not use it up; the caller
  // releases it once. The extra argument is dropped by Lua, as f declares no parameters.
  ScriptManager::CallFunctionRefProtected(reference, String("ignored"));
  ScriptManager::ReleaseFunctionRef(reference);
  // Both kinds of call reached f: called went from nil to 1 and then to 2.
  EXPECT_EQ(Eval("called"), "2");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCallsTest, CallsByNameLeaveTheStackAsTheyFoundIt) {
  Do("function many() return 1, 2, 3 end; function fails() local x = nil; return x.y end; n = 3");
  // This value stands for the caller's own stack. A call that emptied the stack instead of
  // restoring it would show as height 0.
  lua_pushinteger(L, 42);
  for (bool asThread : {true, false}) {
    ScriptManager::SetRunAsThread(asThread);
    // In turn: a function with three results, one that raises an error, a global that is not a
    // function, and a name that does not exist.
    for (const char* name : {"many", "fails", "n", "missing"}) {
      ScriptManager::CallFunctionByName(String(name));
      ScriptManager::CallFunctionByNameProtected(String(name));
      EXPECT_EQ(lua_gettop(L), 1) << name << " as thread " << asThread;
    }
  }
  int index = 0;
  // A failed PushFunction pushes nothing, so there is nothing to pop afterwards.
  EXPECT_FALSE(ScriptManager::PushFunction(L, String("n"), &index));
  EXPECT_EQ(lua_gettop(L), 1);
  ASSERT_TRUE(ScriptManager::PushFunction(L, String("many"), &index));
  EXPECT_TRUE(ScriptManager::PCall(L, index));
  // The three results take the function's place above the 42: 1 + 3 = 4.
  EXPECT_EQ(lua_gettop(L), 4);  // PCall's callers read the results
  lua_settop(L, 0);
}

TEST_F(ScriptCallsTest, EngineCallsRunAsScriptThreadsThatMaySleep) {
  Do("function hook(a, b) first = a .. b; Sleep(1); second = true end");
  // The hook runs at once up to its Sleep, so first is set when the call returns and second only
  // after a later Update.
  ScriptManager::CallFunctionRef(ScriptManager::GetFunctionRef(String("hook")), String("x"), String("y"));
  EXPECT_EQ(Eval("first"), "xy");
  EXPECT_EQ(Eval("second"), "nil");
  ScriptManager::Update(1.0f);
  EXPECT_EQ(Eval("second"), "true");

  Do("function onInput(e) seen = e.code .. ',' .. e.type .. ',' .. e.x .. ',' .. e.controller .. ',' .. e.agentName end");
  // The handler gets one table whose fields carry the arguments.
  ScriptManager::CallInputEventFunction(L, ScriptManager::GetFunctionRef(String("onInput")), 13, 1, 0.5f, 2.0f, 0,
                                        nullptr, String(""));
  EXPECT_EQ(Eval("seen"), "13,1,0.5,0,");
  Do("handler = {} function handler:OnKey(e) self.got = e.code end");
  // The method is looked up by name in the referenced table, which is also passed as self; that is
  // why got appears in handler.
  ScriptManager::CallInputEventMethod(L, ScriptManager::GetFunctionRef(String("handler")), String("OnKey"), 65, 0,
                                      0, 0, 0, nullptr, String(""));
  EXPECT_EQ(Eval("handler.got"), "65");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCallsTest, ScriptErrorsSelectTheErrorChannelOnlyInsideScriptThreads) {
  ConsoleBase console;
  ConsoleBase::SetEngineConsole(&console);
  console.SetLevel(3);
  // Starting from level 3 and another channel makes each change, and each absence of one, visible.
  console.SetChannel("Render");
  ScriptManager::ReportScriptError();  // outside a script thread: nothing
  EXPECT_STREQ(console.GetChannel(), "Render");
  Do("ThreadStart(42)");               // a bad argument inside a thread
  EXPECT_STREQ(console.GetChannel(), "ScriptError");
  EXPECT_EQ(console.GetLevel(), 0);
  console.SetChannel("Render");
  // From here a call by name runs outside a script thread, so the missing function leaves the
  // channel alone.
  ScriptManager::SetRunAsThread(false);
  ScriptManager::CallFunctionByName(String("NoSuchFunction"));  // not in a thread: no report
  EXPECT_STREQ(console.GetChannel(), "Render");
  Do("error('text')");                 // error marks the channel, raises nothing
  EXPECT_STREQ(console.GetChannel(), "ScriptError");
  // The console is a local object, so the engine's pointer to it must be cleared before the test
  // returns. The checks above are EXPECTs, which never leave the test early.
  ConsoleBase::SetEngineConsole(nullptr);
}

TEST_F(ScriptCallsTest, ThreadFromTextAndWithoutAState) {
  // Text that does not compile gives an empty pointer instead of a thread.
  EXPECT_FALSE(ScriptManager::StartThreadFromText(String("return (")));
  Ptr<ScriptObject> thread = ScriptManager::StartThreadFromText(String("Sleep(1)"));
  ASSERT_TRUE(thread);
  // The thread has already run up to its Sleep when StartThreadFromText returns.
  EXPECT_TRUE(thread->IsSleeping());
  // The test gives up its own reference before Shutdown, so it holds no thread object past the end
  // of the Lua state.
  thread = nullptr;

  ScriptManager::Shutdown();
  // After Shutdown each call answers its empty value: no results, false or 0, even for print,
  // which Lua's base library defines.
  EXPECT_TRUE(ScriptManager::DoString(String("return 1")).GetSize() == 0);
  EXPECT_FALSE(ScriptManager::FunctionExists(String("print")));
  EXPECT_EQ(ScriptManager::GetFunctionRef(String("print")), 0);
}

}  // namespace
