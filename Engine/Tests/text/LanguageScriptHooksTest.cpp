// The script layer's way to a localised line's text: by id, in the game
// language, through the hook the text layer installs.
#include <gtest/gtest.h>

#include "handles/PropertySetTestSupport.h"
#include "script/ScriptHooks.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageScriptHooks.h"

namespace langhookstest {

class LanguageScriptHooksTest : public proptest::PropertySetFixture {};

TEST_F(LanguageScriptHooksTest, ALinesTextIsFoundByIdInTheGameLanguage) {
  const uint32_t id = LanguageDB::ComposeLineID(1, 3, 7);
  LanguageDB database;
  database.miUniqueID = 3;
  database.mProjectID = 1;
  LanguageRes& line = database.mLanguageResources[id];
  line.mID = id;
  LanguageResLocal* english = line.mLocalData.AddDefault();
  LocalizeInfo language;
  language.SetValue(0x0001);
  english->mLocalInfo = language;
  english->mText = "Halt!";
  database.Link();

  InstallLanguageScriptHooks();
  String (*getLineText)(int32_t) = ScriptHooks::GetLocalization().mGetLineText;
  ASSERT_NE(getLineText, nullptr);
  EXPECT_EQ(getLineText(static_cast<int32_t>(id)), String("Halt!"));
  EXPECT_EQ(getLineText(static_cast<int32_t>(id + 1)), String());
  ClearLanguageScriptHooks();
  EXPECT_EQ(ScriptHooks::GetLocalization().mGetLineText, nullptr);
}

}  // namespace langhookstest
