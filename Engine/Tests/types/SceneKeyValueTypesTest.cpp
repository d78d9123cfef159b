// The scene key whose value the scene holds untyped: the snapshot suite's
// binding takes only the suite's own handle and belongs to its scene.
#include <gtest/gtest.h>

#include <memory>

#include "handles/FunctionBase.h"
#include "handles/HandleTestSupport.h"
#include "handles/HandleTable.h"
#include "navigation/WalkBoxes.h"
#include "scene/Scene.h"
#include "scene/SceneKeyValueTypes.h"
#include "sound/SoundBusSnapshot.h"

namespace {

class SceneKeyValueTypesTest : public hndtest::HandleFixture {};

TEST_F(SceneKeyValueTypesTest, TheSnapshotSuiteBindingTakesOnlyTheSuitesHandle) {
  Scene scene;
  std::unique_ptr<FunctionBase> binding(MakeSnapshotSuiteKeyBinding(&scene));
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->GetTarget(), &scene) << "the scene's unbinding removes it";
  EXPECT_EQ(binding->GetArgumentDescription(),
            FunctionDetail::DescriptionOf<Handle<SoundBusSnapshot::SnapshotSuite>>());

  const HandleBase other(HandleTable::Get()->CreateHandleForObject(new WalkBoxes, GetTypeDescription<WalkBoxes>(),
                                                                   true, Symbol("other.wbox")));
  binding->Call(&other, GetTypeDescription<Handle<WalkBoxes>>());
  EXPECT_EQ(scene.mhSnapshotSuite.GetHandleObjectInfo(), nullptr) << "a handle of another type changes nothing";
  const bool yes = true;
  binding->Call(&yes, GetTypeDescription<bool>());
  EXPECT_EQ(scene.mhSnapshotSuite.GetHandleObjectInfo(), nullptr);

  // A value of the binding's own type is held (the scene keeps the suite's
  // handle untyped).
  binding->Call(&other, binding->GetArgumentDescription());
  EXPECT_EQ(scene.mhSnapshotSuite.GetHandleObjectInfo(), other.GetHandleObjectInfo());
  scene.mhSnapshotSuite = HandleBase();
}

}  // namespace
