// The camera module: which agents get a camera, the camera keys driving the
// camera's members (clamps, compare-before-store, dirty flags), "Camera
// Push", the colour effect handed to the scene by the active camera, the
// exclude set, the audio overrides and the key callbacks' lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/CameraLayer.h"
#include "scene/CameraSceneSupport.h"
#include "sound/SoundEventName.h"

namespace {

using namespace scenetest;

// Checks a camera from the outside, by writing properties on its agent and then reading what
// arrived. Apart from the first test, which only creates agents, the tests write a key with
// SetAgentKey, the key's callback stores the value in the Camera, and the test reads that member
// or getter back. While the camera is active, some changes travel one step further into mScene, so
// those tests read the scene's fields, its default layer or the change log. Order matters inside a
// test, because one camera usually carries its state from step to step, and the log or dirty flags
// are emptied just before the step being measured.
class CameraModuleTest : public CameraSceneFixture {};

TEST_F(CameraModuleTest, OnlyAgentsInheritingTheModuleGetACamera) {
  // Through the record's class set, whose parent is the module: a parent of a parent.
  Handle<PropertySet> cameraClass = MakeSet("camera class");
  cameraClass.Get()->AddParent(mModule, false, false, false, false);
  Agent* inherited = mScene.CreateAgent(String("deep"), cameraClass, Vector3(), Quaternion(), false).get();
  // The counterpart case: an empty class handle leaves the module out of this agent's parents, so
  // CameraOf must find nothing on it.
  Agent* plain = mScene.CreateAgent(String("plain"), Handle<PropertySet>(), Vector3(), Quaternion(), false).get();
  ASSERT_NE(inherited, nullptr);
  ASSERT_NE(plain, nullptr);
  Camera* camera = CameraOf(inherited);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetAgent().get(), inherited);
  EXPECT_EQ(camera->mpScene.get(), &mScene);
  EXPECT_EQ(CameraOf(plain), nullptr);
  EXPECT_EQ(GetTypeDescription<Camera>()->mpTypeInfoName, std::string_view("Camera"));
}

TEST_F(CameraModuleTest, KeysDriveTheMembersWithTheirClamps) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  ASSERT_NE(camera, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* mKey;
    float mValue;
    // A pointer to member lets one loop read a different field for every row through
    // camera->*c.mMember.
    float Camera::*mMember;
    float mExpected;
  };
  // The rows run in order on one camera, so a row starts from what the row before it left.
  // Intensity and tint intensity are held to 0..2 (5 becomes 2, -1 becomes 0), while the blur
  // scale has only the lower bound checked: -3 becomes 0 but 4 stays 4. Exposure may be negative.
  // The NaN row expects 0, which also proves that NaN was not stored, since NaN never compares
  // equal to anything.
  const Case cases[] = {
      {"Field of View", 60.0f, &Camera::mHFOV, 60.0f},
      {"Field of View Scale", 0.5f, &Camera::mHFOVScale, 0.5f},
      {"Aspect Ratio", 1.5f, &Camera::mAspectRatio, 1.5f},
      {"Clip Plane - Near", 0.25f, &Camera::mNearClip, 0.25f},
      {"Clip Plane - Far", 500.0f, &Camera::mFarClip, 500.0f},
      {"Depth Of Field - Near", 3.0f, &Camera::mDOFNear, 3.0f},
      {"Depth Of Field - Far", 9.0f, &Camera::mDOFFar, 9.0f},
      {"Depth Of Field Fall Off - Near", 0.5f, &Camera::mDOFNearRamp, 0.5f},
      {"Depth Of Field Fall Off - Far", 6.0f, &Camera::mDOFFarRamp, 6.0f},
      {"Exposure", -1.5f, &Camera::mExposure, -1.5f},
      {"FX Levels Black Point", 0.1f, &Camera::mFXLevelsBlack, 0.1f},
      {"FX Levels White Point", 0.9f, &Camera::mFXLevelsWhite, 0.9f},
      {"FX Levels Intensity", 0.75f, &Camera::mFXLevelsIntensity, 0.75f},
      {"FX Radial Blur Intensity", 5.0f, &Camera::mFXRadialBlurIntensity, 2.0f},
      {"FX Radial Blur Intensity", 2.0f, &Camera::mFXRadialBlurIntensity, 2.0f},
      {"FX Radial Blur Intensity", -1.0f, &Camera::mFXRadialBlurIntensity, 0.0f},
      {"FX Radial Blur Intensity", nan, &Camera::mFXRadialBlurIntensity, 0.0f},
      {"FX Radial Blur Intensity", 1.25f, &Camera::mFXRadialBlurIntensity, 1.25f},
      {"FX Radial Blur Tint Intensity", 3.0f, &Camera::mFXRadialBlurTintIntensity, 2.0f},
      {"FX Radial Blur Tint Intensity", -3.0f, &Camera::mFXRadialBlurTintIntensity, 0.0f},
      {"FX Radial Blur Scale", -3.0f, &Camera::mFXRadialBlurScale, 0.0f},
      {"FX Radial Blur Scale", 4.0f, &Camera::mFXRadialBlurScale, 4.0f},
      {"FX Motion Blur Intensity", 0.3f, &Camera::mFXMotionBlurIntensity, 0.3f},
      {"FX Motion Blur Movement Threshold", 0.01f, &Camera::mFXMotionBlurMovementThreshold, 0.01f},
      {"FX Motion Blur Rotation Threshold", 0.02f, &Camera::mFXMotionBlurRotationThreshold, 0.02f},
  };
  for (const Case& c : cases) {
    SetAgentKey<float>(agent, c.mKey, c.mValue);
    EXPECT_EQ(camera->*c.mMember, c.mExpected) << c.mKey << " = " << c.mValue;
  }
  // The getter fills four floats in the order far, near, far ramp, near ramp, so a swapped
  // argument would still compile. The table left four different values (9, 3, 6 and 0.5), which
  // makes any swap show up here.
  float farDepth = 0.0f, nearDepth = 0.0f, farRamp = 0.0f, nearRamp = 0.0f;
  camera->GetDepthOfField(farDepth, nearDepth, farRamp, nearRamp);
  EXPECT_EQ(farDepth, 9.0f);
  EXPECT_EQ(nearDepth, 3.0f);
  EXPECT_EQ(farRamp, 6.0f);
  EXPECT_EQ(nearRamp, 0.5f);

  struct Flag {
    const char* mKey;
    bool Camera::*mMember;
  };
  const Flag flags[] = {
      {"Depth Of Field Enabled", &Camera::mbDOFEnabled},
      {"FX Levels Enabled", &Camera::mFXLevelsActive},
      {"FX Radial Blur Enabled", &Camera::mFXRadialBlurActive},
      {"FX Motion Blur Enabled", &Camera::mFXMotionBlurActive},
      {"FX Motion Blur Movement Threshold Enabled", &Camera::mFXMotionBlurMovementThresholdActive},
      {"FX Motion Blur Rotation Threshold Enabled", &Camera::mFXMotionBlurRotationThresholdActive},
      {"FX Delay Motion Blur", &Camera::mFXDelayMotionBlur},
  };
  for (const Flag& f : flags) {
    SetAgentKey<bool>(agent, f.mKey, true);
    EXPECT_TRUE(camera->*f.mMember) << f.mKey;
  }
  // Driven to false, unlike the flags in the loop above, so this key is seen to carry a false
  // through to its member.
  SetAgentKey<bool>(agent, "Cull Objects", false);
  EXPECT_FALSE(camera->mbCullObjects);
  // Four different components, so that a mixed-up channel would fail the comparison.
  SetAgentKey<Color>(agent, "FX Radial Blur Tint", Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(camera->GetFXRadialBlurTint(), Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(CameraModuleTest, LensKeysMarkStaleOnlyOnChangeAndOtherTypesAreIgnored) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  SetAgentKey<float>(agent, "Field of View", 60.0f);
  // Both getters are called for their side effect: they rebuild the cached projection and frustum
  // and lower the dirty flags raised by the first write. Without them the flags would still be up
  // and the check after the repeated 60 could not tell a skipped store from a real one.
  camera->GetProjectionMatrix();
  camera->GetFrustum();
  SetAgentKey<float>(agent, "Field of View", 60.0f);
  EXPECT_FALSE(camera->mbProjectionDirty || camera->mbFrustumDirty) << "the same value touches nothing";
  // The key now holds an int32_t, which the float callback does not convert: the camera stays at
  // 60 and the projection is not marked stale.
  SetAgentKey<int32_t>(agent, "Field of View", 45);
  EXPECT_EQ(camera->mHFOV, 60.0f) << "an integer is not read as a float";
  EXPECT_FALSE(camera->mbProjectionDirty);
  // A float that differs from the stored 60 is the one write here that must raise both flags
  // again.
  SetAgentKey<float>(agent, "Field of View", 45.0f);
  EXPECT_TRUE(camera->mbProjectionDirty && camera->mbFrustumDirty);
}

// The rule kept is inner < outer, strictly. A write that would break it is dropped whole, leaving
// both radii as they were, rather than being pulled to the nearest allowed value.
TEST_F(CameraModuleTest, RadialBlurRadiiStayOrdered) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  EXPECT_EQ(camera->GetFXRadialBlurInnerRadius(), 0.0f);
  EXPECT_EQ(camera->GetFXRadialBlurOuterRadius(), 1.0f);
  struct Case {
    const char* mKey;
    float mValue;
    float mInner;
    float mOuter;
  };
  // Order matters, as each row is judged against the radii left by the previous one. The refused
  // inner 0.85 is not remembered: when the outer radius later grows to 0.9, the inner one is still
  // 0 until 0.8 is written. Equality counts as a breach too, so outer 0.8 against inner 0.8 leaves
  // 0.9 in place.
  const Case cases[] = {
      {"FX Radial Blur Out Radius", 0.5f, 0.0f, 0.5f},
      {"FX Radial Blur In Radius", 0.85f, 0.0f, 0.5f},  // not below the outer radius: kept
      {"FX Radial Blur Out Radius", 0.9f, 0.0f, 0.9f},
      {"FX Radial Blur In Radius", 0.8f, 0.8f, 0.9f},
      {"FX Radial Blur Out Radius", 0.8f, 0.8f, 0.9f},  // not above the inner radius: kept
      {"FX Radial Blur Out Radius", 7.0f, 0.8f, 1.0f},  // clamped to 1
      {"FX Radial Blur In Radius", -2.0f, 0.0f, 1.0f},  // clamped to 0
  };
  for (const Case& c : cases) {
    SetAgentKey<float>(agent, c.mKey, c.mValue);
    EXPECT_EQ(camera->GetFXRadialBlurInnerRadius(), c.mInner) << c.mKey << " = " << c.mValue;
    EXPECT_EQ(camera->GetFXRadialBlurOuterRadius(), c.mOuter) << c.mKey << " = " << c.mValue;
  }
}

TEST_F(CameraModuleTest, CameraPushPushesOnceAndTheDestructorPops) {
  Agent* below = MakeCameraAgent("below");
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  CameraLayer* layer = mScene.GetDefaultCameraLayer();
  // Gives the layer an entry of its own, so that a pop has a camera to fall back to and a wrongly
  // popped entry would show in the count.
  mScene.PushCamera(CameraOf(below));
  SetAgentKey<bool>(agent, "Camera Push", false);
  EXPECT_EQ(layer->GetEntryCount(), 1) << "not pushed: nothing to pop";
  // Listening starts only now, so the push of the camera below is absent from the log.
  ListenForCameraChanges();
  SetAgentKey<bool>(agent, "Camera Push", true);
  // Writing true twice must not add a second entry. The count stays at 2, and the log later shows
  // a single "cam," for both writes.
  SetAgentKey<bool>(agent, "Camera Push", true);
  EXPECT_EQ(layer->GetEntryCount(), 2);
  EXPECT_TRUE(camera->mbPushed);
  EXPECT_EQ(mScene.GetActiveCamera(), camera);
  SetAgentKey<bool>(agent, "Camera Push", false);
  EXPECT_EQ(mScene.GetActiveCamera(), CameraOf(below));
  // Pushed again so that the camera is still on the layer when its agent is deleted below.
  SetAgentKey<bool>(agent, "Camera Push", true);
  EXPECT_EQ(TakeLog(), "cam,below,cam,");

  mScene.DeleteAgentNow(Symbol("cam"));                     // the destructor pops it
  EXPECT_EQ(layer->GetEntryCount(), 1);
  // The camera pointer is dangling from here on, so the checks go through the layer and the camera
  // underneath.
  EXPECT_EQ(mScene.GetActiveCamera(), CameraOf(below));
  EXPECT_EQ(TakeLog(), "below,");
}

// The description's copy of a pushed module camera: a new camera with the
// source's settings, on the global list, tied to no agent, layer or key.
TEST_F(CameraModuleTest, TheDescriptionsCopyTakesTheSettingsButNotTheTies) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* source = CameraOf(agent);
  ASSERT_NE(source, nullptr);
  // The source is on a layer while it is copied, which is what makes the later checks on mbPushed
  // and on the active camera meaningful.
  SetAgentKey<bool>(agent, "Camera Push", true);
  source->SetHFOV(70.0f);
  source->SetNearClip(0.25f);
  source->mDOFFar = 9.0f;
  source->mFXColor = Color(0.5f, 0.25f, 0.0f, 1.0f);
  source->mFXRadialBlurScale = 3.0f;
  source->mExcludeAgents.insert(Symbol("ghost"));
  MetaClassDescription* type = GetTypeDescription<Camera>();
  type->CopyConstruct(nullptr, source);                     // nothing for a null address
  type->Construct(nullptr);
  // Raw storage aligned for a Camera: CopyConstruct builds the object in place, and no destructor
  // runs by itself when the array goes out of scope. The explicit Destroy below is therefore
  // required, or the global camera list would keep an entry pointing into a dead stack frame.
  alignas(Camera) unsigned char memory[sizeof(Camera)];
  type->CopyConstruct(memory, source);
  auto* copy = reinterpret_cast<Camera*>(memory);
  EXPECT_EQ(copy->mHFOV, 70.0f);
  EXPECT_EQ(copy->mNearClip, 0.25f);
  EXPECT_EQ(copy->mDOFFar, 9.0f);
  EXPECT_EQ(copy->mFXColor, Color(0.5f, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(copy->mFXRadialBlurScale, 3.0f);
  EXPECT_TRUE(copy->IsExcluded(Symbol("ghost")));
  EXPECT_EQ(copy->GetAgent().get(), nullptr);
  EXPECT_FALSE(copy->mbPushed);
  EXPECT_EQ(Camera::GetList().GetTail(), copy) << "a new camera on the global list";
  // The copy binds no key: a change reaches only the source.
  SetAgentKey<float>(agent, "Field of View", 50.0f);
  EXPECT_EQ(copy->mHFOV, 70.0f);
  // A copied mbPushed would make this destructor act as if the copy were on the layer; since the
  // flag was left false, the source remains active.
  type->Destroy(copy);
  EXPECT_EQ(mScene.GetActiveCamera(), source) << "destroying the copy pops nothing";
}

TEST_F(CameraModuleTest, TheActiveCameraHandsItsColourEffectToTheScene) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  SetAgentKey<Color>(agent, "FX Color Tint", Color(1, 0, 0, 1));
  SetAgentKey<float>(agent, "FX Color Opacity", 0.5f);
  SetAgentKey<bool>(agent, "FX Color Enabled", true);
  EXPECT_EQ(camera->mFXColor, Color(1, 0, 0, 1));
  EXPECT_FALSE(mScene.mbCameraFXColorActive) << "an inactive camera keeps its colour";
  EXPECT_EQ(mScene.mCameraFXColorOpacity, 0.0f);

  // Cleared so that the mask read after the push holds only what activation raised.
  mScene.mRenderDirtyFlags = 0;
  mScene.PushCamera(camera);
  EXPECT_TRUE(mScene.mbCameraFXColorActive);
  EXPECT_EQ(mScene.mCameraFXColorOpacity, 0.5f);
  EXPECT_EQ(mScene.mCameraFXColorTint, Color(1, 0, 0, 1));
  // 0x2A is 0x20, 0x08 and 0x02 together. Switching the effect off further down raises 0x22, the
  // same bits without 0x08, so the exact masks tell the two paths apart.
  EXPECT_EQ(mScene.mRenderDirtyFlags, 0x2Au);

  // While active, a change reaches the scene at once; the same value raises nothing.
  SetAgentKey<Color>(agent, "FX Color Tint", Color(0, 1, 0, 1));
  EXPECT_EQ(mScene.mCameraFXColorTint, Color(0, 1, 0, 1));
  mScene.mRenderDirtyFlags = 0;
  SetAgentKey<float>(agent, "FX Color Opacity", 0.5f);
  EXPECT_EQ(mScene.mRenderDirtyFlags, 0u);
  SetAgentKey<bool>(agent, "FX Color Enabled", false);
  EXPECT_FALSE(mScene.mbCameraFXColorActive);
  EXPECT_EQ(mScene.mRenderDirtyFlags, 0x22u);

  // Popping the last camera does not reset the scene's colour: the 0.5 handed over earlier stays,
  // and the 0.25 written next reaches the camera alone.
  mScene.PopCamera(camera);
  SetAgentKey<float>(agent, "FX Color Opacity", 0.25f);
  EXPECT_EQ(mScene.mCameraFXColorOpacity, 0.5f) << "no longer active";
}

TEST_F(CameraModuleTest, ExcludeAgentsIsBoundAboveFeatureLevelOne) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  Set<Symbol> excluded;
  excluded.insert(Symbol("ghost"));
  SetAgentKey<Set<Symbol>>(agent, "Exclude Agents", excluded);
  EXPECT_TRUE(camera->IsExcluded(Symbol("ghost")));
  EXPECT_FALSE(camera->IsExcluded(Symbol("cam")));

  // Taken before the level is lowered, so that the difference of exactly one key can be checked
  // without fixing the total.
  const int32_t atFour = Camera::CountBoundKeys();
  SetFeatureLevel(1);
  EXPECT_EQ(Camera::CountBoundKeys(), atFour - 1);
  // Made after the level change, because the keys are bound when a camera is attached to its
  // agent. Writing the set on this agent then finds no callback, and the camera's exclude set
  // stays empty.
  Agent* old = MakeCameraAgent("old");
  SetAgentKey<Set<Symbol>>(old, "Exclude Agents", excluded);
  EXPECT_FALSE(CameraOf(old)->IsExcluded(Symbol("ghost")));
}

TEST_F(CameraModuleTest, AudioOverridesNameAgentsOfTheCamerasOwnScene) {
  Scene other;
  other.mName = "other";
  other.InstantiateAgents();
  // An agent that does exist, but in the other scene, so the null result below comes from the
  // lookup being limited to the camera's own scene and not from an unknown name.
  Agent* stranger = MakeCameraAgent("stranger", &other);
  ASSERT_NE(stranger, nullptr);
  Agent* agent = MakeCameraAgent("cam");
  Agent* friendly = MakeCameraAgent("friend");
  Camera* camera = CameraOf(agent);

  SetAgentKey<String>(agent, "Audio Listener Override", String("stranger"));
  EXPECT_EQ(camera->GetAudioListenerOverride().get(), nullptr) << "another scene's agent";
  SetAgentKey<String>(agent, "Audio Listener Override", String("friend"));
  EXPECT_EQ(camera->GetAudioListenerOverride().get(), friendly);
  SetAgentKey<String>(agent, "Audio Player Origin Override", String("friend"));
  EXPECT_EQ(camera->GetAudioPlayerOriginOverride().get(), friendly);
  // The override keys still name "friend" after this, yet both getters must answer null instead of
  // returning a pointer to the destroyed agent.
  mScene.DeleteAgentNow(Symbol("friend"));
  EXPECT_EQ(camera->GetAudioListenerOverride().get(), nullptr) << "a destroyed agent is not kept";
  EXPECT_EQ(camera->GetAudioPlayerOriginOverride().get(), nullptr);
  SetAgentKey<String>(agent, "Audio Listener Override", String(""));
  EXPECT_EQ(camera->GetAudioListenerOverride().get(), nullptr);

  SoundEventName<1> snapshot;
  snapshot.mEventGuid = Symbol("{rain}");
  snapshot.mEventName = Symbol("rain");
  // Deliberately different from the kind expected below: the callback takes over the guid and the
  // name but leaves the camera's kind at 1.
  snapshot.mKind = 0;
  SetAgentKey<SoundEventName<1>>(agent, "Audio Reverb Event Snapshot Override", snapshot);
  EXPECT_EQ(camera->GetAudioReverbSnapshotOverride().mEventGuid, Symbol("{rain}"));
  EXPECT_EQ(camera->GetAudioReverbSnapshotOverride().mEventName, Symbol("rain"));
  EXPECT_EQ(camera->GetAudioReverbSnapshotOverride().mKind, 1) << "the kind stays 1";
  other.Close();
}

TEST_F(CameraModuleTest, ClearDelayMotionBlurGoesThroughTheKey) {
  Agent* agent = MakeCameraAgent("cam");
  Camera* camera = CameraOf(agent);
  SetAgentKey<bool>(agent, "FX Delay Motion Blur", true);
  ASSERT_TRUE(camera->IsFXDelayMotionBlur());
  camera->ClearDelayMotionBlur();
  // Clearing writes false to the agent's key, and the camera's member follows through the key's
  // callback. Running the deferred callbacks first makes sure the change has arrived before the
  // member is read.
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_FALSE(camera->IsFXDelayMotionBlur());
  // Starts as true, so the false checked below can only have come from the property set.
  bool value = true;
  ASSERT_TRUE(agent->GetAgentProperties()->GetKeyValue<bool>(Symbol("FX Delay Motion Blur"), &value, 1));
  EXPECT_FALSE(value);

  // With no agent there is no key to write, so the member has to be cleared directly, with no
  // callbacks to run first.
  Camera loose;
  loose.mFXDelayMotionBlur = true;
  loose.ClearDelayMotionBlur();
  EXPECT_FALSE(loose.IsFXDelayMotionBlur());
}

TEST_F(CameraModuleTest, ReattachingUnbindsFromThePreviousAgent) {
  Agent* first = MakeCameraAgent("first");
  Agent* second = MakeCameraAgent("second");
  Camera camera;
  camera.SetAgent(Ptr<Agent>(first));
  SetAgentKey<float>(first, "Exposure", 1.0f);
  EXPECT_EQ(camera.mExposure, 1.0f);
  // Attaching to another agent must drop the old bindings first, otherwise both agents would drive
  // the same member. The exposure of 1 received from the first agent survives the switch.
  camera.SetAgent(Ptr<Agent>(second));
  SetAgentKey<float>(first, "Exposure", 2.0f);
  EXPECT_EQ(camera.mExposure, 1.0f) << "the first agent's keys no longer reach it";
  SetAgentKey<float>(second, "Exposure", 3.0f);
  EXPECT_EQ(camera.mExposure, 3.0f);
  // A null agent only detaches: the last value received, 3, stays, and later writes on the second
  // agent no longer arrive.
  camera.SetAgent(Ptr<Agent>());
  SetAgentKey<float>(second, "Exposure", 4.0f);
  EXPECT_EQ(camera.mExposure, 3.0f);
}

}  // namespace
