// Every reflection test runs after the start-up registration of the intrinsic
// operations, as engine code does.
#include <gtest/gtest.h>

#include "MetaTestSupport.h"

namespace {

class MetaEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterIntrinsicOperationsForTests(); }
};

::testing::Environment* const gMetaEnvironment = ::testing::AddGlobalTestEnvironment(new MetaEnvironment);

}  // namespace
