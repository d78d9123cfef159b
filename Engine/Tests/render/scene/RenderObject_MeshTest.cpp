// The mesh render object off the scene: its setters, the parameter masks
// and draw ranges of triangle sets, the blend and render-state rules, the
// culling tests, camera facing, velocity after a camera cut and the
// small combinations (average alpha, default light group, texture keys).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/LinearHeap.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

using TS = D3DMesh::TriangleSet;
using Field = R7RenderStateBlock::Field;

// A negative constant alpha means off and is stored as -1 whatever its size, so -0.5 and -7 end up
// alike. Zero is a real value, fully transparent, and must stay on.
TEST(RenderObjectMeshSetterTest, ConstantAlphaNegativeIsOffAndZeroIsOn) {
  struct Case {
    float value, stored;
    bool on;
  };
  for (const Case& c : {Case{-0.5f, -1.0f, false}, Case{0.0f, 0.0f, true}, Case{0.25f, 0.25f, true},
                        Case{-7.0f, -1.0f, false}}) {
    RenderObject_Mesh mesh;
    // Starting from 0.5 makes every case a real change, and clearing the bits afterwards leaves
    // only those the second call sets.
    mesh.SetConstantAlpha(0.5f);
    mesh.ClearAllDirty();
    mesh.SetConstantAlpha(c.value);
    EXPECT_EQ(mesh.mAlphaStreamValue, c.stored) << c.value;
    EXPECT_EQ(mesh.mbConstantAlpha, c.on) << c.value;
    EXPECT_EQ(mesh.GetDirtyFlags(), 0x12u) << c.value;
  }
}

// The render scale is the axis scale times the global scale per component: (1, -3, 0.5) times 2
// gives (2, -6, 1). The maximum goes by absolute size, so it is 6, taken from the negative
// component.
TEST(RenderObjectMeshSetterTest, ScalesCombineIntoTheRenderScale) {
  RenderObject_Mesh mesh;
  mesh.SetAxisScale(Vector3(1.0f, -3.0f, 0.5f));
  mesh.SetGlobalScale(2.0f);
  EXPECT_EQ(mesh.mRenderScale, Vector3(2.0f, -6.0f, 1.0f));
  EXPECT_EQ(mesh.mMaxRenderScale, 6.0f);
  EXPECT_TRUE(mesh.mbScaledUp);
  EXPECT_EQ(mesh.GetDirtyFlags() & 0x13u, 0x13u);

  // A change whose squared size is below 1e-8 is no change.
  mesh.SetAxisScale(Vector3(1.0f, 1.0f, 1.0f));
  mesh.ClearAllDirty();
  // Only z differs, by about 1e-5, and its square of about 1e-10 is under the limit. The old scale
  // stays and no dirty bit is set.
  mesh.SetAxisScale(Vector3(1.0f, 1.0f, 1.00001f));
  EXPECT_EQ(mesh.mAxisScale, Vector3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(mesh.GetDirtyFlags(), 0u);
}

TEST(RenderObjectMeshSetterTest, EqualValuesMarkNothingAndColoursKeepTheirFourthComponent) {
  RenderObject_Mesh mesh;
  mesh.ClearAllDirty();
  // Depth testing is on from the start, so this call brings nothing new. Switching it off below is
  // a change and marks 0x10 alone.
  mesh.SetZTest(true);
  mesh.SetFogFarPlane(mesh.mFogFarPlane);
  EXPECT_EQ(mesh.GetDirtyFlags(), 0u);
  mesh.SetZTest(false);
  EXPECT_EQ(mesh.GetDirtyFlags(), 0x10u);

  // The colour correction lives in the fourth component of the emission colour. Setting an
  // emission colour with alpha 0.9 must therefore leave 0.25 there and replace only red, green and
  // blue.
  mesh.SetColorCorrection(0.25f);
  mesh.SetEmissionColor(Color(0.1f, 0.2f, 0.3f, 0.9f));
  EXPECT_EQ(mesh.mConstantEmission.a, 0.25f);
  EXPECT_EQ(mesh.mConstantEmission.g, 0.2f);
  // The diffuse colour likewise ignores the alpha passed in: 0 is given and 1 stays.
  mesh.SetDiffuseColor(Color(0.5f, 0.5f, 0.5f, 0.0f));
  EXPECT_EQ(mesh.mDiffuseColor.a, 1.0f);

  mesh.SetShadowReceiveGroup(Symbol("shade"));
  EXPECT_FALSE(mesh.mbPreparedToDraw);
}

// Joining a scene and switching "Receive Shadows" both make the scene build
// its light sets again; setting the switch to its own value does not.
TEST(RenderObjectMeshSetterTest, ReceiveShadowsAndJoiningMarkTheSceneLightSets) {
  Scene scene;
  // PrepareShadowLayers leaves mbLightsDirty false. It runs before each half of the test so that a
  // true flag can only come from the step being tested.
  scene.PrepareShadowLayers();
  ASSERT_FALSE(scene.mbLightsDirty);
  // The mesh is declared after the scene it joins, so it is destroyed first.
  RenderObject_Mesh mesh(&scene);
  EXPECT_TRUE(scene.mbLightsDirty);

  scene.PrepareShadowLayers();
  mesh.SetReceiveShadows(mesh.mbReceiveShadowsNew);
  EXPECT_FALSE(scene.mbLightsDirty);
  mesh.SetReceiveShadows(!mesh.mbReceiveShadowsNew);
  EXPECT_TRUE(scene.mbLightsDirty);
  EXPECT_NE(mesh.GetDirtyFlags() & RenderObject_Mesh::eDirty_Lights, 0u);
}

// In this table 0x38 is present whatever the set holds. A filled slot adds the bit of its sampler,
// so slot 0 adds bit 14, slot 2 bit 16, slot 13 bit 27 and slot 1 bit 21. The outline flag adds
// 0x100.
TEST(RenderObjectMeshSetupTest, ParameterMasksFollowTheSlotsAndTheOutline) {
  struct Case {
    std::vector<int32_t> slots;
    uint32_t flags;
    uint64_t mask;
  };
  const Case cases[] = {
      {{}, 0, 0x38},
      {{0}, 0, 0x38 | 0x4000},
      {{0, 2}, TS::eFlagHasToonOutline, 0x138 | 0x4000 | 0x10000},
      {{1, 7, 9, 12}, 0, 0x38 | 0x200000},  // slots 7, 9 and 12 feed no sampler
      {{13}, TS::eFlagToonRendering, 0x38 | 0x8000000 | 0x800000},
  };
  RenderObject_Mesh mesh;
  for (const Case& c : cases) {
    TS set;
    // Index 0 is a valid texture index, so writing it marks the slot as filled.
    for (int32_t slot : c.slots) set.mTxIndex[slot] = 0;
    set.mFlags.mFlags = c.flags;
    RenderObject_Mesh::TriangleSetInstance instance;
    mesh.SetupTriangleSetParameters(set, instance);
    EXPECT_EQ(instance.mParameterMask, c.mask) << c.slots.size();
    // The parameter table has one entry per mask bit. The outline case has four bits in 0x138 plus
    // two for its slots, which makes six entries.
    EXPECT_EQ(instance.mParameters.GetCount(), __builtin_popcountll(c.mask));
  }
}

TEST(RenderObjectMeshSetupTest, StripsBecomeRangesAfterTheTriangleList) {
  LinearHeap heap(4096);
  RenderObject_Mesh mesh;
  D3DMesh data;
  TS set;
  set.mMinVertIndex = 3;
  set.mMaxVertIndex = 40;
  set.mStartIndex = 6;
  set.mNumPrimitives = 5;
  // The entries are index offsets, and each neighbouring pair bounds one strip, so three offsets
  // give two strips. A strip of n indices draws n - 2 triangles: 0 to 10 gives 8, and 10 to 25
  // gives 13.
  for (unsigned short i : {0, 10, 25}) set.mTriStrips.Add(i);
  RenderObject_Mesh::MeshInstance instance;
  RenderInst inst;
  mesh.SetupTriangleSetDraw(inst, &heap, instance, data, set);
  EXPECT_EQ(inst.mMinVertexIndex, 3u);
  EXPECT_EQ(inst.mMaxVertexIndex, 40u);
  struct Range {
    uint8_t type;
    uint32_t start, count;
  };
  std::vector<Range> ranges;  // the list is newest first
  // Inserting at the front turns the list round, so ranges[0] is the range that was added first.
  for (RenderDrawRange* r = inst.mpDrawRanges; r; r = r->mpNext) ranges.insert(ranges.begin(), {r->mPrimitiveType, r->mStart, r->mPrimitiveCount});
  ASSERT_EQ(ranges.size(), 3u);
  // Type 4 is the plain triangle list with the set's own start and primitive count; type 5 is a
  // strip.
  EXPECT_EQ(ranges[0].type, 4);
  EXPECT_EQ(ranges[0].start, 6u);
  EXPECT_EQ(ranges[0].count, 5u);
  EXPECT_EQ(ranges[1].type, 5);
  EXPECT_EQ(ranges[1].start, 0u);
  EXPECT_EQ(ranges[1].count, 8u);
  EXPECT_EQ(ranges[2].start, 10u);
  EXPECT_EQ(ranges[2].count, 13u);
}

// Alpha test (3) survives only with a source of alpha, here the texture or the vertex alpha flag.
// A constant alpha from 0 up to but not including 1 moves an opaque or additive mode to its alpha
// variant.
TEST(RenderObjectMeshDrawTest, BlendModesResolveByConstantAndTextureAlpha) {
  struct Case {
    int32_t setMode;
    float constantAlpha;    // negative: off
    bool textureAlpha;
    uint32_t setFlags;
    int32_t expected;
  };
  const Case cases[] = {
      {3, -1.0f, false, 0, 0},                      // alpha test without any alpha is opaque
      {3, -1.0f, true, 0, 3},
      {3, -1.0f, false, TS::eFlagVertexAlpha, 3},
      {0, 0.5f, false, 0, 1},                       // constant alpha turns Normal into Alpha
      {5, 0.5f, false, 0, 8},                       // and Add into Alpha Add
      {0, 1.0f, false, 0, 0},                       // 1 is not below 1: no constant alpha
      {6, -1.0f, false, 0, 6},
  };
  for (const Case& c : cases) {
    RenderObject_Mesh mesh;
    // Going through the setter matters: it also sets the on switch, and it turns -1 into off.
    mesh.SetConstantAlpha(c.constantAlpha);
    TS set;
    set.mAlphaMode = c.setMode;
    set.mFlags.mFlags = c.setFlags;
    RenderObject_Mesh::TextureInstance diffuse;
    EXPECT_EQ(mesh.ResolveBlendMode(set, diffuse, c.textureAlpha), c.expected) << c.setMode << " " << c.constantAlpha;
  }
}

// One mesh, set and texture instance serve the whole test, so each change stays in force for the
// checks after it. Inserting a step in the middle can change the cull mode expected further down.
TEST(RenderObjectMeshDrawTest, RenderStateTakesDepthCullColourAndStencil) {
  RenderObject_Mesh mesh;
  TS set;
  RenderObject_Mesh::TextureInstance diffuse;

  R7RenderStateBlock opaque = mesh.BuildRenderState(set, diffuse, 0, 0.5f);
  EXPECT_EQ(opaque.GetField(R7RenderStateBlock::eZFunc), 3u);   // less-or-equal, stored minus 1
  EXPECT_EQ(opaque.GetField(R7RenderStateBlock::eCullMode), 1u);
  EXPECT_EQ(opaque.GetField(R7RenderStateBlock::eColorWriteEnable), 15u);
  EXPECT_EQ(opaque.GetField(R7RenderStateBlock::eStencilFunc), 7u);

  // An odd number of negative scale components mirrors the object.
  mesh.SetAxisScale(Vector3(-1.0f, 1.0f, 1.0f));
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eCullMode), 2u);
  // The mesh is still mirrored in x. The texture scale's negative y makes two negative components
  // in all, an even number, so the cull mode returns to 1.
  diffuse.mTextureScale = Vector3(1.0f, -1.0f, 1.0f);
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eCullMode), 1u);

  // Double-sided draws without culling, unless the set is toon-shaded.
  set.mFlags.mFlags = TS::eFlagDoubleSided;
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eCullMode), 0u);
  // The toon flag overrides double-sided drawing, and with the two mirrors cancelling out the cull
  // mode is 1 again.
  set.mFlags.mFlags = TS::eFlagDoubleSided | TS::eFlagToonRendering;
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eCullMode), 1u);

  R7RenderStateBlock tested = mesh.BuildRenderState(set, diffuse, 3, 0.75f);
  // The alpha reference is scaled to 0..255 and cut to a whole number: 0.75 * 255 = 191.25 gives
  // 191. In this mode the colour write mask also drops from 15 to 7.
  EXPECT_EQ(tested.GetField(R7RenderStateBlock::eAlphaRef), 191u);
  EXPECT_EQ(tested.GetField(R7RenderStateBlock::eColorWriteEnable), 7u);

  ZTestFunction outOfRange;
  // 12 is no valid depth function, and the state falls back to less-or-equal, stored as 3.
  outOfRange.mZTestType = 12;
  mesh.SetZFunc(outOfRange);
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eZFunc), 3u);

  EnumRenderMaskTest maskTest;
  // The mask test uses stencil bit 0x40. Set compares for equality with 0x40, so it passes where
  // the bit is on; Clear uses the same test with a reference of 0 and passes where it is off.
  maskTest.mVal = EnumRenderMaskTest::eRenderMaskTest_Set;
  mesh.SetMaskTest(maskTest);
  R7RenderStateBlock masked = mesh.BuildRenderState(set, diffuse, 0, 0.5f);
  EXPECT_EQ(masked.GetField(R7RenderStateBlock::eStencilEnable), 1u);
  EXPECT_EQ(masked.GetField(R7RenderStateBlock::eStencilFunc), 2u);
  EXPECT_EQ(masked.GetField(R7RenderStateBlock::eStencilMask), 0x40u);
  EXPECT_EQ(masked.GetField(R7RenderStateBlock::eStencilRef), 0x40u);
  maskTest.mVal = EnumRenderMaskTest::eRenderMaskTest_Clear;
  mesh.SetMaskTest(maskTest);
  EXPECT_EQ(mesh.BuildRenderState(set, diffuse, 0, 0.5f).GetField(R7RenderStateBlock::eStencilRef), 0u);
}

TEST(RenderObjectMeshDrawTest, CullingTestsTheSphereThenTheBox) {
  // Six planes of the box -10..10 on every axis, normals inward.
  Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
  const BoundingBox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
  // A point's distance to a plane is the dot product with the normal plus the fourth number, and
  // negative means outside. The next sphere's centre at x = -12 has distance -12 + 10 = -2, which
  // is beyond its radius of 1.
  EXPECT_FALSE(RenderObject_Mesh::IsOutside(planes, Sphere(Vector3(0, 0, 0), 1.0f), box, 1.0f));
  // The sphere lies past the plane x = -10 by more than its radius.
  EXPECT_TRUE(RenderObject_Mesh::IsOutside(planes, Sphere(Vector3(-12, 0, 0), 1.0f), box, 1.0f));
  // Scaled up, the same sphere reaches back in...
  const BoundingBox farBox(Vector3(-13, -1, -1), Vector3(-11, 1, 1));
  // With scale 3 the radius is 3, more than the distance of 2, so the sphere no longer rules the
  // object out. The box's nearest face at x = -11 is still at distance -1, so the box does.
  EXPECT_TRUE(RenderObject_Mesh::IsOutside(planes, Sphere(Vector3(-12, 0, 0), 1.0f), farBox, 3.0f));
  // ...and only the box then decides.
  const BoundingBox reaching(Vector3(-13, -1, -1), Vector3(-9, 1, 1));
  // This box reaches x = -9, at distance 1 inside the plane, so the object is kept.
  EXPECT_FALSE(RenderObject_Mesh::IsOutside(planes, Sphere(Vector3(-12, 0, 0), 1.0f), reaching, 3.0f));
}

TEST(RenderObjectMeshDrawTest, CameraFacingTypesAndTheirMatrices) {
  Matrix4 m;
  // With identity rotations, type 1 gives a half turn about y: x and z change sign and y stays.
  ASSERT_TRUE(RenderObject_Mesh::GetCameraFacingMatrix(1, Quaternion(), Quaternion(), m));
  const float rows[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6f) << r << c;
  EXPECT_TRUE(RenderObject_Mesh::GetCameraFacingMatrix(0, Quaternion(), Quaternion(), m));
  EXPECT_NEAR(m.m[2][2], -1.0f, 1e-6f);  // +z points back at a camera looking along +z
  EXPECT_TRUE(RenderObject_Mesh::GetCameraFacingMatrix(2, Quaternion(), Quaternion(), m));
  // Valid types are 0, 1 and 2; any other value returns false.
  for (int32_t type : {-1, 3, 100}) EXPECT_FALSE(RenderObject_Mesh::GetCameraFacingMatrix(type, Quaternion(), Quaternion(), m));
}

TEST(RenderObjectMeshDrawTest, VelocityStaysOffFortyFramesAfterACameraSwitch) {
  Camera first;
  Camera second;
  first.mFXMotionBlurActive = true;
  second.mFXMotionBlurActive = true;
  RenderObject_Mesh mesh;
  // Stands in for one drawn frame. The camera is stored after UpdateVelocity, which compares it
  // with the one stored before; without that line every call would look like a camera switch.
  auto frame = [&](Camera* camera) {
    const bool on = mesh.UpdateVelocity(camera);
    mesh.mpMotionBlurCamera = camera;
    return on;
  };
  EXPECT_FALSE(frame(&first));  // a first camera is a switch too
  // The call above was the first frame without velocity and these are the other 39, so the call
  // after the loop is the first one with it.
  for (int32_t i = 1; i < 40; ++i) ASSERT_FALSE(frame(&first)) << i;
  EXPECT_TRUE(frame(&first));
  EXPECT_FALSE(frame(&second));
  // Starts at 1 because the frame that switched to the second camera was already off; 39 more
  // bring it to 40.
  int32_t off = 1;
  while (!frame(&second)) ++off;
  EXPECT_EQ(off, 40);
  // Switching motion blur off on the mesh wins even though the 40 frames have passed and the
  // camera has it active.
  mesh.SetMotionBlurEnabled(false);
  EXPECT_FALSE(frame(&second));
}

// A move or a turn of the camera past its thresholds since its previous
// frame is a cut too: velocity is off for 40 frames from it.
TEST(RenderObjectMeshDrawTest, AJumpOrTurnPastTheCamerasThresholdsHoldsVelocityOff) {
  // Marks the cases where velocity never comes on. It is negative so that it cannot clash with a
  // real frame count.
  constexpr int32_t kEveryFrame = -1;
  // The rotation threshold does not act as a plain angle limit: with 10 set, a turn of 30 or 180
  // degrees is no cut, while one of 90 is.
  struct Case {
    const char* mpName;
    bool mbMove;
    float mMoveThreshold, mMoved;
    bool mbTurn;
    float mTurnThreshold, mTurned;   // degrees; the turn is about y
    int32_t mOffFrames;              // frames without velocity from the move or turn
  } cases[] = {
      {"a move within the distance", true, 1.0f, 0.5f, false, 0.0f, 0.0f, 0},
      {"a move past the distance", true, 1.0f, 2.0f, false, 0.0f, 0.0f, 40},
      {"a far move with the distance off", false, 1.0f, 50.0f, false, 0.0f, 0.0f, 0},
      {"a small turn", false, 0.0f, 0.0f, true, 10.0f, 30.0f, 0},
      {"a quarter turn", false, 0.0f, 0.0f, true, 10.0f, 90.0f, 40},
      {"a negative threshold acts as its size", false, 0.0f, 0.0f, true, -10.0f, 90.0f, 40},
      {"a half turn, either way round", false, 0.0f, 0.0f, true, 10.0f, 180.0f, 0},
      {"a quarter turn with the angle off", false, 0.0f, 0.0f, false, 10.0f, 90.0f, 0},
      {"a threshold of a radian or more", false, 0.0f, 0.0f, true, 60.0f, 0.0f, kEveryFrame},
      {"a threshold above 180 degrees", false, 0.0f, 0.0f, true, 400.0f, 0.0f, kEveryFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    Camera camera;
    camera.mFXMotionBlurActive = true;
    camera.mFXMotionBlurMovementThresholdActive = c.mbMove;
    camera.mFXMotionBlurMovementThreshold = c.mMoveThreshold;
    camera.mFXMotionBlurRotationThresholdActive = c.mbTurn;
    camera.mFXMotionBlurRotationThreshold = c.mTurnThreshold;
    RenderObject_Mesh mesh;
    // Without this the first frame would count as a camera switch and hide the effect of the move
    // or turn.
    mesh.mpMotionBlurCamera = &camera;   // the camera of the frame before
    // As a scene does after drawing: the pose drawn becomes the previous one.
    auto frame = [&]() {
      const bool on = mesh.UpdateVelocity(&camera);
      // From the next frame on, the pose equals the previous one, so a single move causes a single
      // cut. Otherwise the same jump would be seen again every frame and the count would never run
      // out.
      camera.StorePreviousTransform();
      return on;
    };
    // Half the turn in radians, as a quaternion needs it: 90 degrees gives about 0.785.
    const float half = c.mTurned * 3.14159265f / 360.0f;
    camera.mTransform.mTrans = Vector3(c.mMoved, 0.0f, 0.0f);
    camera.mTransform.mRot = Quaternion(0.0f, std::sin(half), 0.0f, std::cos(half));
    int32_t off = 0;
    while (off < 100 && !frame()) ++off;
    // The loop stops at 100 frames, so 100 stands for velocity that never came on, well clear of
    // the normal 40.
    EXPECT_EQ(off, c.mOffFrames == kEveryFrame ? 100 : c.mOffFrames);
  }
}

TEST(RenderObjectMeshQueryTest, SmallCombinations) {
  const float means[2] = {1.0f, 0.5f};
  const int32_t counts[2] = {100, 100};
  // The mean is weighted by the counts: (1.0 * 100 + 0.5 * 100) / 200 = 0.75. With no entries the
  // result is 0, not a division by zero.
  EXPECT_FLOAT_EQ(RenderObject_Mesh::CombineAverageAlpha(means, counts, 2), 0.75f);
  EXPECT_EQ(RenderObject_Mesh::CombineAverageAlpha(means, counts, 0), 0.0f);

  Map<Symbol, Symbol> groups;
  EXPECT_EQ(RenderObject_Mesh::ChooseDefaultLightGroup(groups), Symbol("default"));
  groups[Symbol("a")] = Symbol("warm");
  groups[Symbol("b")] = Symbol("cold");
  groups[Symbol("c")] = Symbol("cold");
  // The group used most often wins: cold appears twice and warm once. Without any entries the
  // answer above was "default".
  EXPECT_EQ(RenderObject_Mesh::ChooseDefaultLightGroup(groups), Symbol("cold"));
  groups.erase(Symbol("c"));
  // One each: the first in name order (by Symbol value).
  const Symbol first = Symbol("warm") < Symbol("cold") ? Symbol("warm") : Symbol("cold");
  // Removing c leaves a tie. The expected name is worked out with Symbol's own ordering, which
  // need not be alphabetical.
  EXPECT_EQ(RenderObject_Mesh::ChooseDefaultLightGroup(groups), first);

  EXPECT_EQ(TextureSlotToSamplerId(0), 14);
  EXPECT_EQ(TextureSlotToSamplerId(13), 27);
  // Slot 7 feeds no sampler, and 14 is past the last slot tested, 13; both give -1.
  EXPECT_EQ(TextureSlotToSamplerId(7), -1);
  EXPECT_EQ(TextureSlotToSamplerId(14), -1);
}

TEST(RenderObjectMeshQueryTest, TextureKeysPerSlot) {
  RenderObject_Mesh::TextureInstance texture;
  texture.mNameSymbol = Symbol("brick");
  struct Case {
    int32_t slot;
    size_t keys;
  };
  for (const Case& c : {Case{0, 30}, Case{1, 0}, Case{2, 2}, Case{4, 15}, Case{11, 2}, Case{6, 1}}) {
    // A fresh set per slot keeps the counts apart, as GetPropertyKeys adds to the set it is given.
    // Slot 1 adds none.
    Set<Symbol> keys;
    texture.GetPropertyKeys(c.slot, keys);
    EXPECT_EQ(keys.size(), c.keys) << c.slot;
  }
  Set<Symbol> keys;
  texture.GetPropertyKeys(0, keys);
  // The keys are built from the texture's name symbol and a property name, so this looks for the
  // rim light switch of "brick".
  EXPECT_EQ(keys.count(D3DMesh::MakePropertyKey(Symbol("brick"), "Light Enable Rim")), 1u);
}

}  // namespace
