// The style description of the chorebuild tool: the guard's guide and the
// lines it refuses.
#include <gtest/gtest.h>

#include "ActingTestSupport.h"
#include "StyleDescription.h"
#include "chore/StyleGuide.h"

using namespace actingtest;

namespace {

class StyleDescriptionTest : public ActingWorld {};

// An idle goes to the class or group opened last: guard_breath.chore to Calm's default group,
// guard_tense.anm to Tense inside Alert. The # line is skipped as a comment.
const char* const kGuard =
    "# the guard's moods\n"
    "style guard.style\n"
    "class Calm\n"
    "idle guard_breath.chore\n"
    "class Alert\n"
    "idle guard_alert.chore\n"
    "group Tense weight 2\n"
    "idle guard_tense.anm\n";

TEST_F(StyleDescriptionTest, TheGuardsGuideHasCalmAndAlertWithTheirIdles) {
  ASSERT_TRUE(StyleDescription::IsStyle(kGuard));
  StyleGuide guide;
  std::string fileName, error;
  ASSERT_TRUE(StyleDescription::Parse(kGuard, guide, fileName, error)) << error;
  EXPECT_EQ(fileName, "guard.style");
  ASSERT_EQ(guide.mPaletteClassPtrs.GetSize(), 2);
  // The lower-case "calm" finds Calm, as class lookup ignores case.
  const ActingPaletteClass* calm = guide.FindPaletteClass(String("calm"));
  const ActingPaletteClass* alert = guide.FindPaletteClass(String("Alert"));
  ASSERT_TRUE(calm && alert);
  // The text names no default class; the first one takes that place.
  EXPECT_EQ(guide.GetDefaultPaletteClass(), calm);
  EXPECT_EQ(calm->GetDefaultGroup()->mIdle.mhChore.GetObjectName(), Symbol("guard_breath.chore"));
  EXPECT_EQ(alert->GetDefaultGroup()->mIdle.mhChore.GetObjectName(), Symbol("guard_alert.chore"));
  const ActingPaletteGroup* tense = alert->FindGroupByName(String("Tense"));
  ASSERT_NE(tense, nullptr);
  EXPECT_EQ(tense->mWeight, 2.0f);
  // The extension decides which handle is filled: an .anm idle lands in mhAnim, a .chore idle in
  // mhChore.
  EXPECT_EQ(tense->mIdle.mhAnim.GetObjectName(), Symbol("guard_tense.anm"));

  // The guide reads back without a repair.
  const Written w = WriteObject(guide, "guard.style");
  ASSERT_EQ(w.mAnswer, 1);
  StyleGuide back;
  const choretest::ReadResult r = ReadObject(w.mpData, back);
  EXPECT_EQ(r.mAnswer, 1);
  EXPECT_EQ(r.mErrors, 0);
  // Two groups come back for Alert: the Default group a new class starts with, and Tense.
  EXPECT_EQ(back.FindPaletteClass(String("Alert"))->mPaletteGroupPtrs.GetSize(), 2);
}

TEST_F(StyleDescriptionTest, BadLinesAreRefusedWithTheirNumber) {
  // Lines count from 1. Class names clash without regard to case, so "calm" after "Calm" is a
  // second class. A guide without classes shows only once the text has ended, and is reported at
  // its last line.
  struct Case {
    const char* mpText;
    const char* mpError;
  };
  const Case cases[] = {
      {"class Calm\n", "line 1: the first statement names the guide: style <file>"},
      {"style guard.prop\n", "line 1: a guide file ends in .style"},
      {"style a.style\nidle x.chore\n", "line 2: an idle belongs to a class"},
      {"style a.style\nclass Calm\nidle x.txt\n", "line 3: an idle is an .anm or .chore file"},
      {"style a.style\nclass Calm\ngroup Big weight -1\n", "line 3: a weight is a number, 0 or more"},
      {"style a.style\nclass Calm\nclass calm\n", "line 3: a second class calm"},
      {"style a.style\nmood Calm\n", "line 2: unknown statement mood"},
      {"style a.style\n", "line 1: a guide has at least one class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpText);
    // A new guide for each text keeps what a refused one may have left behind out of the next
    // case.
    StyleGuide guide;
    std::string fileName, error;
    EXPECT_FALSE(StyleDescription::Parse(c.mpText, guide, fileName, error));
    EXPECT_EQ(error, c.mpError);
  }
  EXPECT_FALSE(StyleDescription::IsStyle("chore walk.chore\n"));
}

}  // namespace
