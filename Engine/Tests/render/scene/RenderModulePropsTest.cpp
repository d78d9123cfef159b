// The default files of the viewport, after-effect and light-probe modules,
// written into a folder and read back as the engine reads any property file.
#include <gtest/gtest.h>

#include <string>

#include "handles/PropertySetTestSupport.h"
#include "platform/EngineTestSupport.h"
#include "render/scene/RenderModuleProps.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"

namespace {

class RenderModulePropsTest : public proptest::PropertySetFixture {
 protected:
  void TearDown() override {
    mLocation = nullptr;
    ResourceDirectory::DeleteAll();
    PropertySetFixture::TearDown();
  }
  void Open() {
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Modules>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
  }
  PropertySet& Read(const char* name) {
    PropertySet& set = Make();
    EXPECT_TRUE(enginetest::ReadPropFile(mFolder.Path() + name, set)) << name;
    return set;
  }
  template <class T>
  static bool IsOfType(PropertySet& set, const char* key) {
    return set.GetKeyMetaClassDescription(Symbol(key)) == GetTypeDescription<T>();
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_F(RenderModulePropsTest, EachModuleFileHoldsItsKeysWithTheirDefaults) {
  Open();
  ASSERT_TRUE(WriteViewportModuleProps(mLocation));
  ASSERT_TRUE(WriteAfterEffectModuleProps(mLocation));
  ASSERT_TRUE(WriteLightProbeModuleProps(mLocation));

  PropertySet& viewport = Read("module_viewport.prop");
  EXPECT_EQ(viewport.GetNumKeys(false), 4);
  EXPECT_EQ(Get<Vector2>(viewport, "Viewport Origin", Vector2(9, 9)), Vector2(0, 0));
  EXPECT_EQ(Get<Vector2>(viewport, "Viewport Size"), Vector2(0.2f, 0.2f));
  EXPECT_EQ(Get<Symbol>(viewport, "Viewport Camera"), Symbol("cam_default"));
  EXPECT_EQ(Get<bool>(viewport, "Viewport Relative"), true);
  EXPECT_TRUE(IsOfType<Vector2>(viewport, "Viewport Origin"));
  EXPECT_TRUE(IsOfType<Symbol>(viewport, "Viewport Camera"));

  PropertySet& afterEffect = Read("module_after_effect.prop");
  EXPECT_EQ(afterEffect.GetNumKeys(false), 1);
  EXPECT_TRUE(IsOfType<bool>(afterEffect, "Selectable"));
  EXPECT_EQ(Get<bool>(afterEffect, "Selectable", true), false);

  PropertySet& probe = Read("module_lightprobe.prop");
  EXPECT_EQ(probe.GetNumKeys(false), 4);
  EXPECT_EQ(Get<Vector3>(probe, "LightProbe - Extents Min"), Vector3(-1, -1, -1));
  EXPECT_EQ(Get<Vector3>(probe, "LightProbe - Extents Max"), Vector3(1, 1, 1));
  EXPECT_TRUE(IsOfType<bool>(probe, "LightProbe - Enable Probes"));
  EXPECT_EQ(Get<bool>(probe, "LightProbe - Enable Probes", true), false);
  EXPECT_EQ(Get<bool>(probe, "LightProbe - Extents Reflection", true), false);
}

TEST_F(RenderModulePropsTest, WithoutALocationNothingIsWritten) {
  const Ptr<ResourceConcreteLocation> none;
  EXPECT_FALSE(WriteViewportModuleProps(none));
  EXPECT_FALSE(WriteAfterEffectModuleProps(none));
  EXPECT_FALSE(WriteLightProbeModuleProps(none));
}

}  // namespace
