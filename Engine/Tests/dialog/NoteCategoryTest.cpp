// The process-wide registry of note categories: names are unique ignoring
// letter case, found whatever the case asked for, numbered by the registry's
// own generator, and at most fifty are held.
#include <gtest/gtest.h>

#include <string>

#include "dialog/dlg/NoteCategory.h"

namespace {

// These tests drive the static NoteCategory registry through Add, Find, FindByID, GetCount and
// ClearRegistry. The registry is shared by the whole process, so the fixture empties it before and
// after each test; otherwise the exact counts would depend on what ran earlier. Clearing does not
// rewind the id counter, so the tests compare ids with one another and never with fixed numbers.
class NoteCategoryTest : public testing::Test {
 protected:
  void SetUp() override { NoteCategory::ClearRegistry(); }
  void TearDown() override { NoteCategory::ClearRegistry(); }
};

TEST_F(NoteCategoryTest, ANameIsRegisteredOnceWhateverItsCase) {
  NoteCategory::Add(String("Todo"), Color(1.0f, 0.0f, 0.0f, 1.0f));
  NoteCategory::Add(String("TODO"), Color(0.0f, 1.0f, 0.0f, 1.0f));
  NoteCategory::Add(String("todo "), Color(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(NoteCategory::GetCount(), 2) << "a trailing blank makes another name";

  for (const char* asked : {"Todo", "todo", "TODO", "tOdO"}) {
    SCOPED_TRACE(asked);
    const NoteCategory* found = NoteCategory::Find(String(asked));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mName, String("Todo")) << "stored as first given";
    // The second colour offered has red 0, so a red of 1 shows that the repeated Add left the
    // existing category alone.
    EXPECT_EQ(found->mColor.r, 1.0f) << "the later colour is not taken";
  }
  EXPECT_EQ(NoteCategory::Find(String("Tod")), nullptr);
  EXPECT_EQ(NoteCategory::Find(String()), nullptr);
}

TEST_F(NoteCategoryTest, CategoriesAreNumberedAndFoundById) {
  NoteCategory::Add(String("Bug"), Color());
  NoteCategory::Add(String("Art"), Color());
  NoteCategory::Add(String("bug"), Color());  // nothing added, no id used
  NoteCategory::Add(String("Audio"), Color());
  const NoteCategory* bug = NoteCategory::Find(String("Bug"));
  const NoteCategory* art = NoteCategory::Find(String("Art"));
  const NoteCategory* audio = NoteCategory::Find(String("Audio"));
  ASSERT_TRUE(bug && art && audio);
  EXPECT_EQ(art->miUniqueID, bug->miUniqueID + 1);
  // The repeated "bug" was offered between these two, so an id spent on it would make the
  // difference 2.
  EXPECT_EQ(audio->miUniqueID, art->miUniqueID + 1);
  EXPECT_EQ(NoteCategory::FindByID(art->miUniqueID), art);
  EXPECT_EQ(NoteCategory::FindByID(audio->miUniqueID + 1), nullptr);
  EXPECT_EQ(NoteCategory::FindByID(UID::Owner::kNoID), nullptr);

  // Emptied at shutdown; ids handed out before are not given again.
  const int32_t last = audio->miUniqueID;
  NoteCategory::ClearRegistry();
  EXPECT_EQ(NoteCategory::Find(String("Bug")), nullptr);
  NoteCategory::Add(String("Bug"), Color());
  ASSERT_NE(NoteCategory::Find(String("Bug")), nullptr);
  EXPECT_GT(NoteCategory::Find(String("Bug"))->miUniqueID, last);
}

TEST_F(NoteCategoryTest, TheFiftyFirstCategoryIsNotAdded) {
  // The names run from "Category 0" to "Category 49", which fills the registry exactly.
  for (int i = 0; i < NoteCategory::kMaxCategories; ++i) {
    NoteCategory::Add(String(("Category " + std::to_string(i)).c_str()), Color());
  }
  ASSERT_EQ(NoteCategory::GetCount(), 50);
  NoteCategory::Add(String("One Too Many"), Color());
  EXPECT_EQ(NoteCategory::GetCount(), 50);
  EXPECT_EQ(NoteCategory::Find(String("One Too Many")), nullptr);
  // The last one to fit is still there, and the lower-case spelling finds it.
  EXPECT_NE(NoteCategory::Find(String("category 49")), nullptr);
}

}  // namespace
