// The animation tests run after the engine's start-up type registration, as
// engine code does.
#include <gtest/gtest.h>

#include "types/EngineTypeRegistration.h"

namespace {

class AnimationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineTypes(); }
};

::testing::Environment* const gAnimationEnvironment = ::testing::AddGlobalTestEnvironment(new AnimationEnvironment);

}  // namespace
