// The lip-sync binding records: the descriptions of LipSync2, its line
// record and the phoneme table handle, a copied module's records, the table
// map's order and the attach operations of object data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "chore/LipSync2.h"
#include "chore/PhonemeTable.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "text/subtitles/Subtitle.h"

namespace lipbindtest {

using PC = PlaybackController;

// Looks at the lip-sync records through their type descriptions, through a module copied by its
// description's functions, and through the map and object lists that hold them. Controllers are
// the shared, reference-counted state: several tests compare counts before and after a step to
// show who holds one. MemberNames follows the description's linked member list in order, so a
// comparison with its result also fixes the order of the members.
std::vector<std::string> MemberNames(const MetaClassDescription* d) {
  std::vector<std::string> names;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.emplace_back(m->mpName);
  return names;
}

class LipSyncBindingsTest : public scenetest::SceneFixture {
 protected:
  // DeleteReleased comes last so that controllers let go while the scene is taken down are freed
  // as well.
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }
  // The animation is handed to the cache and is not deleted by the tests; its length of 2 matches
  // the one Controller sets.
  Handle<Animation> MakeAnimation(const char* name) {
    auto* animation = new Animation;
    animation->mLength = 2.0f;
    return Handle<Animation>(
        Cache().AddObject(ResourceAddress(Symbol(name)), animation, GetTypeDescription<Animation>()));
  }
  static Ptr<PC> Controller() {
    Ptr<PC> c(new PC());
    c->SetLength(2.0f);
    return c;
  }
};

TEST_F(LipSyncBindingsTest, TheRecordsAndTheTableHandleAreDescribed) {
  const MetaClassDescription* module = GetTypeDescription<LipSync2>();
  EXPECT_EQ(MemberNames(module), (std::vector<std::string>{"mpAgent", "mhPhonemeTable"}));
  const MetaClassDescription* record = GetTypeDescription<LipSync2::PhonemeAnimationData>();
  EXPECT_EQ(record->GetTypeName(), "LipSync2::PhonemeAnimationData");
  // The record has a description but lists no members, yet it must still carry all five object
  // functions, which the loop below checks for both types.
  EXPECT_TRUE(MemberNames(record).empty());
  for (const MetaClassDescription* d : {module, record}) {
    const MetaObjectOperations* ops = d->mpObjectOperations;
    ASSERT_NE(ops, nullptr);
    EXPECT_TRUE(ops->mpNew && ops->mpConstruct && ops->mpCopyConstruct && ops->mpDestroy && ops->mpDelete)
        << d->GetTypeName().c_str();
  }
  const MetaClassDescription* table = GetTypeDescription<Handle<PhonemeTable>>();
  EXPECT_EQ(table->GetTypeName(), "Handle<PhonemeTable>");
  for (int32_t id : {eMetaOp_Serialize, eMetaOp_ConvertFrom, eMetaOp_CreateComputedValue})
    EXPECT_NE(table->GetOperationSpecialization(id), nullptr) << id;
  Handle<PhonemeTable> byName;
  byName.SetObject(Symbol("mouth.ptable"));
  EXPECT_EQ(byName.GetObjectName(), Symbol("mouth.ptable"));
}

TEST_F(LipSyncBindingsTest, ACopiedModuleHoldsItsOwnLineRecords) {
  LipSync2 module;
  Ptr<PC> line = Controller();
  module.PlayLine(MakeAnimation("hello.anm"), line);
  ASSERT_EQ(module.GetLineCount(), 1);
  // Taken after PlayLine, so the reference held by the original record is already included and any
  // rise further down comes from the copy.
  const int32_t counts = line->GetRefCount();

  // The copy function builds into memory it is given, so the block needs the size and alignment of
  // LipSync2. For the same reason mpDestroy ends the object without freeing the block, which needs
  // the separate Free.
  auto* copy = static_cast<LipSync2*>(MainHeap::Alloc(sizeof(LipSync2), alignof(LipSync2)));
  GetTypeDescription<LipSync2>()->mpObjectOperations->mpCopyConstruct(copy, &module);
  ASSERT_EQ(copy->GetLineCount(), 1);
  LipSync2::PhonemeAnimationData* original = module.FindLine(line.get());
  LipSync2::PhonemeAnimationData* copied = copy->FindLine(line.get());
  ASSERT_TRUE(original && copied);
  EXPECT_NE(original, copied);
  EXPECT_EQ(copied->mhLineAnimation.GetObjectName(), Symbol("hello.anm"));
  EXPECT_GT(line->GetRefCount(), counts) << "the copy counts the line itself";

  // Ending the line empties the controller pointer in both records but leaves the records in
  // place, so they can still be read. The copy must not be destroyed before these checks, since
  // copied points into it.
  line->Kill();  // both records end with the line
  EXPECT_FALSE(original->mpLineController);
  EXPECT_FALSE(copied->mpLineController);
  GetTypeDescription<LipSync2>()->mpObjectOperations->mpDestroy(copy);
  MainHeap::Free(copy);
}

TEST_F(LipSyncBindingsTest, TablesSortByNameWithTheEmptyHandleFirst) {
  Map<Handle<PhonemeTable>, Ptr<PC>, LipSync2::TableLess> tables;
  Handle<PhonemeTable> a;
  Handle<PhonemeTable> b;
  a.SetObject(Symbol("a.ptable"));
  b.SetObject(Symbol("b.ptable"));
  Ptr<PC> c = Controller();
  // Inserted as b, a, empty, so the order read back comes from TableLess and not from insertion.
  // The keys are compared as name hashes: the empty name has 0 and comes first, and the others
  // follow by hash, not by alphabet.
  tables[b] = c;
  tables[a] = nullptr;
  tables[Handle<PhonemeTable>()] = nullptr;
  std::vector<uint64_t> keys;
  for (const auto& [table, controller] : tables) keys.push_back(table.GetObjectName().GetCRC());
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], 0u);
  EXPECT_LT(keys[1], keys[2]);

  const int32_t before = c->GetRefCount();
  tables[b] = nullptr;  // the key stays, the controller is let go
  EXPECT_EQ(tables.size(), 3u);
  EXPECT_EQ(c->GetRefCount(), before - 1);
}

TEST_F(LipSyncBindingsTest, AttachedObjectsAreCountedAndTheFirstOfANameIsFound) {
  Ptr<Agent> agent = MakeAgent("speaker");
  Node* node = agent->GetNode();
  // The node may already carry objects of its own, so the check is made relative to this count.
  const int32_t count = node->GetObjDataCount();
  auto* module = new LipSync2;
  ASSERT_TRUE(node->AddObjData<LipSync2>(module, Symbol()));
  EXPECT_EQ(node->GetObjDataCount(), count + 1);
  EXPECT_EQ(LipSync2::FindForAgent(agent.get()), module);

  Ptr<PC> line = Controller();
  auto* first = new Subtitle();
  auto* second = new Subtitle();
  ASSERT_TRUE(line->AddObjData<Subtitle>(first, Symbol("line")));
  // A second object of the same type and name is accepted and counted; looking the name up still
  // gives the one added first.
  ASSERT_TRUE(line->AddObjData<Subtitle>(second, Symbol("line")));
  EXPECT_EQ(line->GetObjDataCount(), 2);
  EXPECT_EQ(line->GetObjData<Subtitle>(Symbol("line")), first);
}

}  // namespace lipbindtest
