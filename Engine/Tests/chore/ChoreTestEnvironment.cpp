// The chore tests run with the hooks through which animation reaches the
// chores, the IK controllers and the IK solver, as the program installs them
// at start-up.
#include <gtest/gtest.h>

#include "chore/ChoreInst.h"
#include "chore/InverseKinematicsBase.h"
#include "simulation/ik/IKSkeleton.h"

namespace {

class ChoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallAnimationChoreHooks();
    InstallIKControllerHooks();
    InstallIKSkeletonHooks();
  }
};

::testing::Environment* const gChoreEnvironment = ::testing::AddGlobalTestEnvironment(new ChoreEnvironment);

}  // namespace
