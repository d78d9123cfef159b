// The reflected members of two run-time records, the lip-sync module and
// the look-at's per-controller data: their names in order, their types and
// that none is stored (the links they hold make sense only while running).
#include <gtest/gtest.h>

#include <vector>

#include "ChoreTestSupport.h"
#include "chore/LipSync.h"
#include "core/PhonemeKey.h"
#include "chore/Procedural_LookAt.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"

namespace {

class ModuleMemberDescriptionTest : public choretest::ChoreWorld {};

struct Member {
  const char* mpName;
  MetaClassDescription* mpType;
  bool mbStored;
};

void ExpectMembers(MetaClassDescription* d, const std::vector<Member>& expected) {
  ASSERT_NE(d, nullptr);
  const MetaMemberDescription* m = d->mpFirstMember;
  for (const Member& e : expected) {
    ASSERT_NE(m, nullptr) << e.mpName;
    EXPECT_STREQ(m->mpName, e.mpName);
    EXPECT_EQ(m->mpMemberDesc, e.mpType) << e.mpName;
    EXPECT_EQ((m->mFlags & eMetaMemberFlag_NotSerialized) == 0, e.mbStored) << e.mpName;
    m = m->mpNextMember;
  }
  EXPECT_EQ(m, nullptr);
}

TEST_F(ModuleMemberDescriptionTest, TheLipSyncModuleAndTheLookAtDataDescribeTheirLinks) {
  ExpectMembers(GetTypeDescription<LipSync>(), {{"mAgent", GetTypeDescription<Ptr<Agent>>(), false},
                                                {"mCurrentTable", GetTypeDescription<Ptr<PtrBase>>(), false},
                                                {"mCurrentKey", GetTypeDescription<PhonemeKey>(), true}});
  ExpectMembers(GetTypeDescription<Procedural_LookAt_InstanceData>(),
                {{"mpChoreInst", GetTypeDescription<Ptr<PtrBase>>(), false},
                 {"mpHostAgent", GetTypeDescription<WeakPtr<Agent>>(), false}});
}

}  // namespace
