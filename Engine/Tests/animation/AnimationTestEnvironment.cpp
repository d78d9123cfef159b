// The animation tests run after the engine's start-up type registration, as
// engine code does, and with the hooks through which animation reaches the
// chores and the event logs, as the program installs them at start-up.
#include <gtest/gtest.h>

#include "chore/ChoreInst.h"
#include "gamelogic/EventLogMgr.h"
#include "types/EngineTypeRegistration.h"

namespace {

class AnimationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterEngineTypes();
    EventLogMgr::Create();
    InstallAnimationChoreHooks();
  }
};

::testing::Environment* const gAnimationEnvironment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);

}  // namespace
