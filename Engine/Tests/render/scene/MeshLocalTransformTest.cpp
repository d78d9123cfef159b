// Local-transform palettes: a skinned set without bone palette draws with its
// mesh's local-transform palette, one per view. Camera-facing entries keep
// their place on the object (turned and scaled with it) while they turn to
// the view's camera; other entries take their own transform and follow the
// object like any vertex.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Matrix4.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/MeshAgentTestSupport.h"

namespace {

using namespace meshtest;

class MeshLocalTransformTest : public MeshAgentFixture {
 protected:
  void SetUp() override {
    MeshAgentFixture::SetUp();
    BuildEffectParameterCatalogue();
  }
};

// Bone i of a palette back as a matrix: each of its three rows is one column
// of the matrix, the translation in the fourth component.
Matrix4 BoneMatrix(const float* palette, int32_t i) {
  Matrix4 m;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t k = 0; k < 4; ++k) m.m[k][r] = palette[12 * i + 4 * r + k];
  return m;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST_F(MeshLocalTransformTest, CameraFacingEntriesTurnToTheCameraAndOthersFollowTheObject) {
  mScene.AddAgent(String("cam"), mModules[eModule_Camera]);
  Texture("leaf.d3dtx");
  Handle<D3DMesh> handle = MakeMesh("tree.d3dmesh", {{0, "leaf.d3dtx"}});
  D3DMesh* mesh = handle.Get();
  ASSERT_NE(mesh, nullptr);
  mesh->mFlags.Set(D3DMesh::eDeformable);
  mesh->mFlags.Set(0x20000000u);  // holds upright camera-facing entries
  DCArray<D3DMesh::LocalTransformEntry>* palette = mesh->mLocalTransformPalettes.AddDefault();
  D3DMesh::LocalTransformEntry* facing = palette->AddDefault();
  facing->mCameraFacingType = 1;
  facing->mTransform.mTrans = Vector3(2.0f, 0.0f, 0.0f);
  D3DMesh::LocalTransformEntry* fixed = palette->AddDefault();
  fixed->mCameraFacingType = 3;
  fixed->mTransform.mTrans = Vector3(0.0f, 5.0f, 0.0f);
  mesh->mTriangleSets[0].mLocalTransformPaletteIndex = 0;

  RenderObject_Mesh* tree = MeshAgent("tree", handle);
  ASSERT_NE(tree, nullptr);
  // The object turned a quarter about y, moved, scaled 1.5 and stretched
  // twice along x.
  const float half = std::sqrt(0.5f);
  const Quaternion turn(0.0f, half, 0.0f, half);
  const Vector3 place(0.5f, 0.0f, 0.25f);
  Find("tree")->GetNode()->SetLocalRotation(turn);
  Find("tree")->GetNode()->SetLocalPosition(place);
  Set<float>("tree", "Render Global Scale", 1.5f);
  Set<Vector3>("tree", "Render Axis Scale", Vector3(2.0f, 1.0f, 1.0f));
  Camera* camera = Find("cam")->GetNode()->GetObjData<Camera>(Symbol());
  ASSERT_NE(camera, nullptr);
  camera->SetNearClip(0.1f);
  camera->SetFarClip(100.0f);

  // The second frame: the object has taken its new transform by then.
  for (int32_t frameIndex = 0; frameIndex < 2; ++frameIndex) {
    OneViewFrame frame(mScene);
    frame.Record(camera);
    if (frameIndex == 0) continue;
    RenderInst* inst = frame.FirstDraw();
    ASSERT_NE(inst, nullptr);
    const float* bones = FindBlock(inst->mChain, BufferSkinning);
    ASSERT_NE(bones, nullptr);
    // The draw's world matrix: the render scale, then the object's turn and place.
    const Matrix4 world = MatrixScaling(3.0f, 1.5f, 1.5f) * MatrixRotationTranslation(turn, place);

    // The facing entry: its origin where the object carries its offset
    // (turned and scaled by the object's uniform scale) ...
    const Matrix4 facingWorld = BoneMatrix(bones, 0) * world;
    ExpectNear(TransformPoint(facingWorld, Vector3(0.0f, 0.0f, 0.0f)),
               place + Quaternion::RotateVector(Vector3(3.0f, 0.0f, 0.0f), turn), "facing entry's origin");
    // ... and its axes those of the camera turned upright (an identity
    // camera: x and z reversed), scaled by the render scale, whatever the
    // object's own turn.
    ExpectNear(TransformDirection(facingWorld, Vector3(1.0f, 0.0f, 0.0f)), Vector3(-3.0f, 0.0f, 0.0f), "facing x");
    ExpectNear(TransformDirection(facingWorld, Vector3(0.0f, 1.0f, 0.0f)), Vector3(0.0f, 1.5f, 0.0f), "facing y");
    ExpectNear(TransformDirection(facingWorld, Vector3(0.0f, 0.0f, 1.0f)), Vector3(0.0f, 0.0f, -1.5f), "facing z");

    // The other entry: its own transform in the object's space.
    const Matrix4 own = BoneMatrix(bones, 1);
    EXPECT_TRUE((own * MatrixTranslation(Vector3(0.0f, -5.0f, 0.0f))).IsIdentity(1e-6f));
    // Bones past the palette stay identity.
    EXPECT_TRUE(BoneMatrix(bones, 2).IsIdentity(1e-6f));
  }
}

}  // namespace
