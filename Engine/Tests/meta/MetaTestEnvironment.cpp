// Every reflection test runs after the engine's start-up type registration,
// as engine code does.
#include <gtest/gtest.h>

#include "MetaTestSupport.h"

namespace {

class MetaEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineTypes(); }
};

::testing::Environment* const gMetaEnvironment = ::testing::AddGlobalTestEnvironment(new MetaEnvironment);

}  // namespace
