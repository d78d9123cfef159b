// The chore tests run with the hooks through which animation reaches the
// chores, the event logs, the IK controllers and the IK solver, as the
// program's start-up installs them.
#include <gtest/gtest.h>

#include "chore/ChoreInst.h"
#include "chore/InverseKinematicsBase.h"
#include "gamelogic/EventLogMgr.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

class ChoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    EventLogMgr::Create();
    InstallAnimationChoreHooks();
    InstallIKControllerHooks();
    InstallIKSkeletonHooks();
  }
};

::testing::Environment* const gChoreEnvironment = ::testing::AddGlobalTestEnvironment(new ChoreEnvironment);

}  // namespace
