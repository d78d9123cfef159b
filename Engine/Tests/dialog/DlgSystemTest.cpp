// The node-dialog system's process-wide operations: the kind names scripts
// use, the callback lists and maps of the runtime and the debugging flag.
#include <gtest/gtest.h>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgCallbacks.h"

namespace {

TEST(DlgKindNames, NamesGiveTheirKindCodesWithoutRegardToCase) {
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"choices", 1},      {"Conditional", 2},         {"CHORE", 3},          {"exchange", 4},
      {"exit", 5},         {"idle", 6},                {"jump", 7},           {"logic", 8},
      {"script", 9},       {"sequence", 10},           {"start", 11},         {"text", 12},
      {"wait", 13},        {"notes", 14},              {"cancel choices", 15}, {"Cancel CHOICES", 15},
      {"parallel", 16},    {"marker", 17},             {"StoryBoard", 18},    {"all", 21},
      {"ALL", 21},         {"choices child", 22},      {"Conditional Child", 23},
      // Anything else, near misses included.
      {"cancel_choices", 20}, {"", 20},                {"choice", 20},        {"choices ", 20},
      {"story board", 20},    {"choiceschild", 20},    {"alls", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(Dlg::NodeClassIDFromName(String(c.name)), c.id) << '"' << c.name << '"';
}

TEST(DlgCallbackStatics, AreEmptyBeforeAnyScriptAddsOne) {
  for (const Callbacks* list : {&gDlgChoicesAvailableCallbacks, &gDlgChoicesChangedCallbacks,
                                &gDlgDialogBeginCallbacks, &gDlgDialogEndCallbacks}) {
    EXPECT_TRUE(list->IsEmpty());
  }
  EXPECT_TRUE(gDlgNodeBeginCallbacks.empty());
  EXPECT_TRUE(gDlgNodeEndCallbacks.empty());
}

TEST(DlgDebuggingMode, StoresTheFlag) {
  EXPECT_FALSE(Dlg::GetDebuggingMode()) << "off at program start";
  Dlg::SetDebuggingMode(true);
  EXPECT_TRUE(Dlg::GetDebuggingMode());
  Dlg::SetDebuggingMode(false);
  EXPECT_FALSE(Dlg::GetDebuggingMode());
}

}  // namespace
