// The default files of the viewport, after-effect, light-probe and
// renderable modules, written into a folder and read back as the engine
// reads any property file.
#include <gtest/gtest.h>

#include <string>

#include "handles/PropertySetTestSupport.h"
#include "platform/EngineTestSupport.h"
#include "render/scene/RenderModuleProps.h"
#include "render/scene/RenderObject_Mesh.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"

namespace {

// Fixture for the module writers. A test calls Open to get a location over the scratch folder,
// hands mLocation to a writer, then loads the file with Read from the folder's own path, so the
// values it checks have been through a real file on disk.
class RenderModulePropsTest : public proptest::PropertySetFixture {
 protected:
  // The fixture lets go of its location before DeleteAll clears the directories, and the base
  // fixture goes last. mFolder is a member, so it outlives all three steps and is destroyed with
  // the fixture object.
  void TearDown() override {
    mLocation = nullptr;
    ResourceDirectory::DeleteAll();
    PropertySetFixture::TearDown();
  }
  // Must run before a writer, since mLocation is null until then. The ASSERT_TRUE in here ends
  // only this helper and not the test body, so the tests assert on the writers' results as well.
  void Open() {
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Modules>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
  }
  // A failed read is reported with EXPECT because ASSERT macros need a function returning void.
  // The set is returned either way, so the checks that follow still run on whatever it holds.
  PropertySet& Read(const char* name) {
    PropertySet& set = Make();
    EXPECT_TRUE(enginetest::ReadPropFile(mFolder.Path() + name, set)) << name;
    return set;
  }
  // Compares the type stored with the key, which a value check alone does not pin down. T has to
  // be exactly the stored type.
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
  // The count complements the lookups: four keys are named below, so a fifth one in the file would
  // fail here although nothing asks for it by name.
  EXPECT_EQ(viewport.GetNumKeys(false), 4);
  // An origin of zero could pass for a value nobody stored, so the fallback is (9, 9) and a
  // missing key shows up as a mismatch.
  EXPECT_EQ(Get<Vector2>(viewport, "Viewport Origin", Vector2(9, 9)), Vector2(0, 0));
  EXPECT_EQ(Get<Vector2>(viewport, "Viewport Size"), Vector2(0.2f, 0.2f));
  EXPECT_EQ(Get<Symbol>(viewport, "Viewport Camera"), Symbol("cam_default"));
  EXPECT_EQ(Get<bool>(viewport, "Viewport Relative"), true);
  EXPECT_TRUE(IsOfType<Vector2>(viewport, "Viewport Origin"));
  EXPECT_TRUE(IsOfType<Symbol>(viewport, "Viewport Camera"));

  PropertySet& afterEffect = Read("module_after_effect.prop");
  EXPECT_EQ(afterEffect.GetNumKeys(false), 1);
  EXPECT_TRUE(IsOfType<bool>(afterEffect, "Selectable"));
  // The expected value is false, so the fallback is true; the two probe switches below follow the
  // same pattern.
  EXPECT_EQ(Get<bool>(afterEffect, "Selectable", true), false);

  PropertySet& probe = Read("module_lightprobe.prop");
  EXPECT_EQ(probe.GetNumKeys(false), 4);
  EXPECT_EQ(Get<Vector3>(probe, "LightProbe - Extents Min"), Vector3(-1, -1, -1));
  EXPECT_EQ(Get<Vector3>(probe, "LightProbe - Extents Max"), Vector3(1, 1, 1));
  EXPECT_TRUE(IsOfType<bool>(probe, "LightProbe - Enable Probes"));
  EXPECT_EQ(Get<bool>(probe, "LightProbe - Enable Probes", true), false);
  EXPECT_EQ(Get<bool>(probe, "LightProbe - Extents Reflection", true), false);
}

// Every key of the renderable module with its type and the default the
// mesh object starts from; a fallback unlike the default shows a missing key.
TEST_F(RenderModulePropsTest, TheRenderableModuleFileHoldsEveryMeshKeyWithItsDefault) {
  Open();
  ASSERT_TRUE(WriteRenderableModuleProps(mLocation));
  PropertySet& set = Read("module_renderable.prop");

  struct BoolKey {
    const char* mKey;
    bool mDefault;
  };
  // A key added to the module needs a row in one of these tables or a check of its own further
  // down, and the total at the end of the test has to rise with it.
  const BoolKey bools[] = {
      {"Camera Facing", false}, {"Render Depth Test", true}, {"Render Depth Write", true},
      {"Render Depth Write Alpha", false}, {"Render 3D Alpha", false}, {"Render Color Write", true},
      {"Render Force As Alpha", false}, {"Render Receive Shadows Intensity", false}, {"Render Cull", true},
      {"Cast Shadow", false}, {"Receive Shadows", true}, {"High Quality Shadow", false},
      {"Receive Shadows Decal", false}, {"Receive Shadows Doublesided", false}, {"Fog Override settings", false},
      {"Fog Mesh Enabled", false}, {"Motion Blur Enabled", true}, {"Render FX Color Enabled", true},
      {"Render Static", false}, {"Render Disable Light Bake", false}, {"Render Brush Scale By Vertex", false},
      {"Render Brush Force Enable", false}, {"Render LightEnv Reflection Enable", false},
      {"Render LightEnv Enable", false}, {"Render Auto Focus Enable", false},
  };
  for (const BoolKey& k : bools) {
    EXPECT_TRUE(IsOfType<bool>(set, k.mKey)) << k.mKey;
    // The fallback is the opposite of the default. For "Render Cull" the default is true, so a
    // missing key would give false and fail, with the key's name in the message.
    EXPECT_EQ(Get<bool>(set, k.mKey, !k.mDefault), k.mDefault) << k.mKey;
  }

  struct FloatKey {
    const char* mKey;
    float mDefault;
  };
  const FloatKey floats[] = {
      {"Render Global Scale", 1.0f}, {"Render Constant Alpha", -1.0f}, {"Receive Shadow Intensity", 1.0f},
      {"Fog Mesh Near Plane", 1.0f}, {"Fog Mesh Far Plane", 20.0f}, {"Render Sorted Alpha Ref", 0.5f},
      {"Render Color Correction", 0.0f}, {"Render Constant Alpha Multiply", 1.0f},
      {"Render Ambient Occlusion", 1.0f}, {"Render Ambient Occlusion Falloff", 1.0f},
      {"Render Ambient Occlusion Lightmap", 0.5f}, {"Render Specular Intensity", 1.0f},
      {"Render Rim Bump Scale", 1.0f}, {"Render Brush Scale", 1.0f}, {"Render Brush Near Detail Bias", 0.0f},
      {"Render Brush Far Detail Bias", 0.0f}, {"Render LightEnv Intensity", 1.0f},
      {"Render LightEnv Reflection Intensity", 1.0f},
  };
  for (const FloatKey& k : floats) {
    EXPECT_TRUE(IsOfType<float>(set, k.mKey)) << k.mKey;
    // 99 lies outside the defaults in the table, which run from -1 to 20, so it can only come from
    // a missing key. The defaults are exact in binary, which lets EXPECT_EQ compare them without a
    // tolerance.
    EXPECT_EQ(Get<float>(set, k.mKey, 99.0f), k.mDefault) << k.mKey;
  }

  struct ColorKey {
    const char* mKey;
    Color mDefault;
  };
  const ColorKey colours[] = {
      {"Fog Mesh Color", Color(1, 1, 1, 1)},
      {"Render Emission Color", Color(0, 0, 0, 0)},
      {"Render Diffuse Color", Color(1, 1, 1, 1)},
      {"Render Specular Color", Color(1, 1, 1, 1)},
  };
  for (const ColorKey& k : colours) {
    EXPECT_TRUE(IsOfType<Color>(set, k.mKey)) << k.mKey;
    // No default colour has a component of 9, so this fallback works for the white entries and for
    // the all-zero emission colour alike.
    EXPECT_EQ(Get<Color>(set, k.mKey, Color(9, 9, 9, 9)), k.mDefault) << k.mKey;
  }

  for (const char* key : {"Render Shadow Cast Group", "Render Shadow Receive Group"}) {
    EXPECT_TRUE(IsOfType<Symbol>(set, key)) << key;
    // The default is a default-built Symbol, so the fallback is a named one to keep the two apart.
    EXPECT_EQ(Get<Symbol>(set, key, Symbol("none")), Symbol()) << key;
  }
  EXPECT_EQ(Get<Symbol>(set, "Render LightEnv Node"), Symbol("Head"));
  for (const char* key : {"Render Vertex Shader", "Render Pixel Shader", "Render Share Skeleton With Agent"}) {
    EXPECT_TRUE(IsOfType<String>(set, key)) << key;
    EXPECT_EQ(Get<String>(set, key, String("none")), String()) << key;
  }
  EXPECT_EQ(Get<Vector3>(set, "Render Axis Scale"), Vector3(1, 1, 1));
  EXPECT_TRUE(IsOfType<int32_t>(set, "Render Layer"));
  EXPECT_EQ(Get<int32_t>(set, "Render Layer", 9), 0);
  EXPECT_EQ(Get<CameraFacingTypes>(set, "Camera Facing Type").mCameraFacingType, 0);
  // 4 is the less-or-equal test. The render state block keeps the function minus one, which is why
  // the mesh tests find 3 in eZFunc for the same default.
  EXPECT_EQ(Get<ZTestFunction>(set, "Render Depth Test Function").mZTestType, 4);
  EXPECT_EQ(Get<EnumRenderMaskWrite>(set, "Render Mask Write").mVal, EnumRenderMaskWrite::eRenderMaskWrite_None);
  EXPECT_EQ(Get<EnumRenderMaskTest>(set, "Render Mask Test").mVal, EnumRenderMaskTest::eRenderMaskTest_None);
  // For the single mesh handle only the type is checked; the list is also checked to be empty.
  EXPECT_TRUE(IsOfType<Handle<D3DMesh>>(set, "D3D Mesh"));
  EXPECT_TRUE(IsOfType<DCArray<Handle<D3DMesh>>>(set, "D3D Mesh List"));
  EXPECT_TRUE(Get<DCArray<Handle<D3DMesh>>>(set, "D3D Mesh List").GetSize() == 0);
  using StringMap = Map<String, String>;
  using SymbolMap = Map<Symbol, Symbol>;
  // The two map aliases are needed because the preprocessor splits macro arguments at commas
  // inside angle brackets, so Map<String, String> cannot be written directly within EXPECT_TRUE.
  EXPECT_TRUE(IsOfType<StringMap>(set, "Render Texture Overrides"));
  EXPECT_TRUE(IsOfType<StringMap>(set, "Render LightMap Overrides"));
  EXPECT_TRUE(IsOfType<SymbolMap>(set, "Render Lighting Groups"));
  EXPECT_TRUE(Get<SymbolMap>(set, "Render Lighting Groups").empty());
  // The visibility key belongs to the runtime set: the file leaves it out.
  EXPECT_FALSE(set.ExistKey(Symbol("Runtime: Visible"), false));
  // The total matches the keys checked above: 25 bools, 18 floats, 4 colours, 3 symbols, 3
  // strings, the axis scale, the layer, 4 enums, 2 mesh keys and 3 maps make 64. An extra key
  // therefore fails here even if no line names it.
  EXPECT_EQ(set.GetNumKeys(false), 64);
}

// Open is left out on purpose: the pointer is null, and each of these writers must report that by
// returning false.
TEST_F(RenderModulePropsTest, WithoutALocationNothingIsWritten) {
  const Ptr<ResourceConcreteLocation> none;
  EXPECT_FALSE(WriteViewportModuleProps(none));
  EXPECT_FALSE(WriteAfterEffectModuleProps(none));
  EXPECT_FALSE(WriteLightProbeModuleProps(none));
}

}  // namespace
