// The agent modules every subsystem registers when the program starts
// (meshes, skeletons, walk animators, rollovers ... and the hooks the scene's
// agents and scenes call), registered once for a whole test program: a
// program that includes this header anywhere runs every test with them, as
// the engine's scenes run. Tests that want a step without its module replace
// it with SetAgentModuleCreateFunction and put it back.
#pragma once

#include <gtest/gtest.h>

#include "platform/program/ProgramAgentModules.h"

namespace testsupport {

class EngineAgentModulesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineAgentModules(); }
};

// One environment per program, however many sources include this header.
inline ::testing::Environment* const gEngineAgentModules =
    ::testing::AddGlobalTestEnvironment(new EngineAgentModulesEnvironment);

}  // namespace testsupport
