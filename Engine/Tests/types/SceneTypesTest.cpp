// Scenes, meshes, textures, rule sets, toon-gradient bands, walk paths and
// locking handles: their descriptions, the start-up container rows that hold
// them, the locks a locking handle keeps, and their stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "gamelogic/Rules.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTestSupport.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"
#include "render/device/R7Texture.h"
#include "render/device/R7ToonGradientRegion.h"
#include "render/scene/D3DMesh.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/Scene.h"
#include "text/StringFilter.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using SceneLock = HandleLock<Scene>;
using LockArray = DCArray<SceneLock>;
using WalkPaths = Map<Symbol, WalkPath>;

// Hand-made stored bytes, read as a version-5 stream whose stored types all
// match the running ones.
struct StoredBytes : RecordingMetaStream {
  // Passes the bytes to the recording base and then sets the two stream properties, so a test can
  // hand the object straight to RunOp as the argument of a serialize or post-serialize operation.
  explicit StoredBytes(Bytes bytes) : RecordingMetaStream(std::move(bytes)) {
    mFlags |= eStreamFlag_VersionsMatch;
    mStreamVersion = 5;
  }
};

class SceneTypesTest : public hndtest::HandleFixture {
 protected:
  // The handle fixture is set up first and the engine types are registered on top of it, before a
  // test body makes a handle or looks up a type by name.
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  // Reads the count from the record behind the handle, so locks taken through other handles to the
  // same record are counted too. The handle must have a record: there is no null check before the
  // dereference.
  static int32_t Locks(const HandleBase& h) { return h.GetHandleObjectInfo()->GetLockCount(); }
};

// --- The container rows ------------------------------------------------------------------------

TEST_F(SceneTypesTest, RowsAreFoundByTheirRegisteredNamesAndHoldTheirElementTypes) {
  // The container is given as a getter and its element as a finished description. Building the
  // table therefore fetches all the element descriptions, and a container's description is fetched
  // through its getter when the loop reaches the row.
  struct Row {
    const char* mpName;
    MetaClassDescription* (*mpGetter)();
    MetaClassDescription* mpElement;
  };
  // The names are exact registered spellings. The map's name carries its comparator, less<Symbol>,
  // although the C++ type leaves it to the default, and its element is the value type WalkPath,
  // not the key.
  const Row rows[] = {
      {"DCArray<Handle<D3DMesh>>", &GetTypeDescription<DCArray<Handle<D3DMesh>>>, GetTypeDescription<Handle<D3DMesh>>()},
      {"List<Handle<D3DMesh>>", &GetTypeDescription<List<Handle<D3DMesh>>>, GetTypeDescription<Handle<D3DMesh>>()},
      {"DCArray<Handle<R7Texture>>", &GetTypeDescription<DCArray<Handle<R7Texture>>>,
       GetTypeDescription<Handle<R7Texture>>()},
      {"List<Handle<R7Texture>>", &GetTypeDescription<List<Handle<R7Texture>>>, GetTypeDescription<Handle<R7Texture>>()},
      {"DCArray<Handle<Rules>>", &GetTypeDescription<DCArray<Handle<Rules>>>, GetTypeDescription<Handle<Rules>>()},
      {"List<Handle<Rules>>", &GetTypeDescription<List<Handle<Rules>>>, GetTypeDescription<Handle<Rules>>()},
      {"DCArray<Handle<Scene>>", &GetTypeDescription<DCArray<Handle<Scene>>>, GetTypeDescription<Handle<Scene>>()},
      {"List<Handle<Scene>>", &GetTypeDescription<List<Handle<Scene>>>, GetTypeDescription<Handle<Scene>>()},
      {"DCArray<HandleLock<Scene>>", &GetTypeDescription<DCArray<HandleLock<Scene>>>, GetTypeDescription<SceneLock>()},
      {"List<HandleLock<Scene>>", &GetTypeDescription<List<HandleLock<Scene>>>, GetTypeDescription<SceneLock>()},
      {"DCArray<R7ToonGradientRegion>", &GetTypeDescription<DCArray<R7ToonGradientRegion>>,
       GetTypeDescription<R7ToonGradientRegion>()},
      {"List<R7ToonGradientRegion>", &GetTypeDescription<List<R7ToonGradientRegion>>,
       GetTypeDescription<R7ToonGradientRegion>()},
      {"Map<Symbol,WalkPath,less<Symbol>>", &GetTypeDescription<Map<Symbol, WalkPath>>, GetTypeDescription<WalkPath>()},
  };
  for (const Row& row : rows) ExpectContainerRow(row.mpGetter(), row.mpName, row.mpElement);
}

// --- The element types' descriptions -----------------------------------------------------------

TEST_F(SceneTypesTest, ElementTypesAreDescribedAsRegistered) {
  // Each row gives the description, name, file extension (null where there is none), type flags,
  // members in order with their flags, and a list of operation numbers. Some members also name
  // their type. Member flag 0x1 is eMetaMemberFlag_NotSerialized, 0x10 is
  // eMetaMemberFlag_BaseClass and 0x40000 is eMetaMemberFlag_FlagBits; the checks below the table
  // compare some of the same members against those enumerators.
  const DescriptionRow types[] = {
      {GetTypeDescription<Scene>(), "Scene", "scene", 0,
       {{"mTimeScale", 0x1}, {"mbActive", 0x1}, {"mbHidden", 0}, {"mName", 0}, {"mAgentList", 0x1},
        {"mReferencedScenes", 0}},
       {74, 75, 11, 22, 24, 72, 2, 54}},
      {GetTypeDescription<D3DMesh>(), "D3DMesh", "d3dmesh", 0x200000,
       {{"mName", 0, "String"},
        {"mVersion", 0, "int32"},
        {"mFlags", 0x40000, "Flags"},
        {"mBoundingBox", 0, "BoundingBox"},
        {"mBoundingSphere", 0, "Sphere"},
        {"mTriangleSets", 0, "DCArray<D3DMesh::TriangleSet>"},
        {"mVertexAnimations", 0, "DCArray<D3DMesh::VertexAnimation>"},
        {"mBonePalettes", 0, "DCArray<DCArray<D3DMesh::PaletteEntry>>"},
        {"mSkinningData", 0, "DCArray<D3DMesh::SkinningEntry>"},
        {"mBoneData", 0, "DCArray<D3DMesh::BoneEntry>"},
        {"mLocalTransformPalettes", 0, "DCArray<DCArray<D3DMesh::LocalTransformEntry>>"},
        {"mTriangleStripState", 0, "int32"},
        {"mAnimatedVertexCount", 0, "int32"},
        {"mTextures", 0, "SArray<DCArray<D3DMesh::Texture>,14>"},
        {"mDiffuseScale", 0, "Vector2"},
        {"mLightMapScale", 0, "Vector2"},
        {"mShadowMapScale", 0, "Vector2"},
        {"mDetailScale", 0, "Vector2"},
        {"mScaledUVScale", 0, "Vector2"},
        {"mToolAnimatedVertexEntries", 0, "DCArray<D3DMesh::AnimatedVertexEntry>"},
        {"mToolAnimatedVertexGroupEntries", 0, "Map<Symbol,D3DMesh::AnimatedVertexGroupEntry,less<Symbol>>"},
        {"mToolProps", 0x20, "ToolProps"}},
       {72, 74, 75, 54, 77}},
      {GetTypeDescription<R7Texture>(), "R7Texture", "d3dtx", 0x200000,
       {{"mVersion", 0}, {"mSamplerState", 0}, {"mPlatform", 0}, {"mName", 0}, {"mImportName", 0},
        {"mImportScale", 0}, {"mImportSpecularPower", 0}, {"mToolProps", 0}, {"mNumMipLevels", 0}, {"mWidth", 0},
        {"mHeight", 0}, {"mSurfaceFormat", 0}, {"mTextureLayout", 0}, {"mSurfaceGamma", 0}, {"mResourceUsage", 0},
        {"mType", 0}, {"mNormalMapFormat", 0}, {"mSpecularGlossExponent", 0}, {"mHDRLightmapScale", 0},
        {"mToonGradientCutoff", 0}, {"mAlphaMode", 0}, {"mColorMode", 0}, {"mUVOffset", 0}, {"mUVScale", 0},
        {"mToonRegions", 0}, {"mNumMipLevelsAllocated", 1}, {"mNumSurfacesRequested", 1},
        {"mNumSurfacesRequired", 1}, {"mNumSurfacesLoaded", 1}},
       {22, 11, 3, 72, 13, 74, 75, 76, 77}},
      {GetTypeDescription<Rules>(), "Rules", "rules", 0, {{"mFlags", 0}, {"mhLogicProps", 0}, {"mRuleMap", 1}}, {74, 22}},
      {GetTypeDescription<SceneLock>(), "HandleLock<Scene>", nullptr, 0x4, {}, {74, 15, 23, 10, 9, 6}},
      {GetTypeDescription<Handle<Scene>>(), "Handle<Scene>", nullptr, 0x20004, {{"Baseclass_HandleBase", 0x10}},
       {74, 15, 9, 6, 13, 24, 48, 10, 54, 7}},
      {GetTypeDescription<R7ToonGradientRegion>(), "R7ToonGradientRegion", nullptr, 0,
       {{"mColor", 0}, {"mSize", 0}, {"mGradientSize", 0}}, {}},
      {GetTypeDescription<WalkPath>(), "WalkPath", nullptr, 0, {{"mName", 0}}, {74}},
      {GetTypeDescription<PathSegment>(), "PathSegment", nullptr, 0,
       {{"Baseclass_PathBase", 0x10}, {"mStart", 0}, {"mEnd", 0}, {"mStartNodeId", 0}, {"mEndNodeId", 0}}, {74}},
      {GetTypeDescription<PathBase>(), "PathBase", nullptr, 0x100000, {}, {}},
      {GetTypeDescription<ShadowLayer>(), "ShadowLayer", nullptr, 0, {}, {}},
      {GetTypeDescription<WeakPtr<Camera>>(), "WeakPtr<Camera>", nullptr, 0, {}, {}},
      {GetTypeDescription<LightGroupInstance::SHLightEntry>(), "LightGroupInstance::SHLightEntry", nullptr, 0, {}, {}},
      {GetTypeDescription<StringFilter>(), "StringFilter", nullptr, 0,
       {{"mFilterStrings", 0, "Set<String,less<String>>"}}, {}},
  };
  for (const DescriptionRow& t : types) ExpectDescriptionRow(t);
  // The arrays and lists that hold them answer them as their elements.
  EXPECT_EQ(DCArray<ShadowLayer>().GetElementDescription(), GetTypeDescription<ShadowLayer>());
  // The containers asked here are empty temporaries, so the answer has to come from the
  // container's type and not from a stored element.
  EXPECT_EQ(DCArray<LightGroupInstance::SHLightEntry>().GetElementDescription(),
            GetTypeDescription<LightGroupInstance::SHLightEntry>());
  EXPECT_EQ(List<WeakPtr<Camera>>().GetElementDescription(), GetTypeDescription<WeakPtr<Camera>>());

  // Member flags that decide the stored forms.
  MetaClassDescription* scene = GetTypeDescription<Scene>();
  // The whole flag word is compared, so an extra flag fails the test as well. Because these two
  // members are skipped, the stored bytes of a scene begin with mbHidden.
  EXPECT_EQ(scene->GetMemberDescription("mTimeScale")->mFlags, uint32_t(eMetaMemberFlag_NotSerialized));
  EXPECT_EQ(scene->GetMemberDescription("mbActive")->mFlags, uint32_t(eMetaMemberFlag_NotSerialized));
  // The references are an array of locking handles and not of plain handles, which is why reading
  // a scene also locks the scenes it names.
  EXPECT_EQ(scene->GetMemberDescription("mReferencedScenes")->mpMemberDesc, GetTypeDescription<LockArray>());
  const MetaMemberDescription* meshFlags = GetTypeDescription<D3DMesh>()->GetMemberDescription("mFlags");
  EXPECT_EQ(meshFlags->mFlags, uint32_t(eMetaMemberFlag_FlagBits));
  ASSERT_NE(meshFlags->mpFlagDescriptions, nullptr);
  EXPECT_STREQ(meshFlags->mpFlagDescriptions->mpFlagName, "eDeformable");  // named last, listed first
  EXPECT_EQ(GetTypeDescription<PathSegment>()->mpFirstMember->mFlags, uint32_t(eMetaMemberFlag_BaseClass));

  // Defaults of new objects made through the descriptions.
  auto* region = static_cast<R7ToonGradientRegion*>(GetTypeDescription<R7ToonGradientRegion>()->New());
  // New returns an untyped pointer and may return null, as it does for PathBase below, so it is
  // checked before use. The object goes back through Delete of the same description.
  ASSERT_NE(region, nullptr);
  // The default colour is not all zero: its fourth component is 1. The byte test for the bands
  // relies on this for its second, default-made element.
  EXPECT_EQ(region->mColor, Color(0, 0, 0, 1));
  EXPECT_EQ(region->mSize, 0.0f);
  EXPECT_EQ(region->mGradientSize, 0.0f);
  GetTypeDescription<R7ToonGradientRegion>()->Delete(region);
  auto* mesh = static_cast<D3DMesh*>(GetTypeDescription<D3DMesh>()->New());
  ASSERT_NE(mesh, nullptr);
  // Equality, not a bit test: a new mesh starts with this one flag and no other.
  EXPECT_EQ(mesh->mFlags.mFlags, uint32_t(D3DMesh::eIsManualSort));
  EXPECT_EQ(mesh->mTriangleStripState, 1);
  GetTypeDescription<D3DMesh>()->Delete(mesh);
  auto* rules = static_cast<Rules*>(GetTypeDescription<Rules>()->New());
  ASSERT_NE(rules, nullptr);
  // A new rule set starts inactive, so a test about what reading does to this flag has to activate
  // the set first.
  EXPECT_TRUE(rules->mFlags.Test(Rules::eFlag_Inactive));
  GetTypeDescription<Rules>()->Delete(rules);
  EXPECT_EQ(GetTypeDescription<PathBase>()->New(), nullptr) << "the abstract piece cannot be made";

  // A piece reached through its base is cast to the complete piece.
  PathSegment segment(Vector3(0, 0, 0), Vector3(1, 0, 0));
  // The cast to PathBase* has to come before the conversion to void*. CastToConcrete is told that
  // the address is that of a PathBase, and a void* carries no type from which a wrong address
  // could be corrected.
  void* object = static_cast<PathBase*>(&segment);
  MetaClassDescription* type = GetTypeDescription<PathBase>();
  // Both arguments are read and then overwritten: the object's address and its type go in as the
  // base and come out as the complete piece. The same variable serves as receiver and as result.
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(object, &segment);
  EXPECT_EQ(type, GetTypeDescription<PathSegment>());
}

// --- Locking handles ---------------------------------------------------------------------------

TEST_F(SceneTypesTest, LockingHandlesHoldExactlyOneLockWhileBound) {
  // Plain handles name a scene without locking it. The count on a is 1 once held is made below,
  // and that lock is held's own.
  Handle<Scene> a(ResourceAddress("a.scene"));
  Handle<Scene> b(ResourceAddress("b.scene"));
  MetaClassDescription* d = GetTypeDescription<SceneLock>();

  // The object operations.
  auto* made = static_cast<SceneLock*>(d->New());
  ASSERT_NE(made, nullptr);
  // The new lock is unbound and so adds nothing to the counts that follow until it is assigned.
  EXPECT_TRUE(made->IsNull());
  SceneLock held(a);
  EXPECT_EQ(Locks(a), 1);
  // Raw, suitably aligned storage for an object built in place. CopyConstruct starts its life and
  // Destroy ends it; Delete would be wrong here, because the memory is not from the heap.
  alignas(SceneLock) unsigned char place[sizeof(SceneLock)];
  d->CopyConstruct(place, &held);
  EXPECT_EQ(Locks(a), 2);
  d->Destroy(place);
  EXPECT_EQ(Locks(a), 1);
  *made = held;
  // Assigning to the unbound lock takes a second lock on a, beside held's. Deleting the object
  // then has to give that lock back.
  EXPECT_EQ(Locks(a), 2);
  d->Delete(made);
  EXPECT_EQ(Locks(a), 1);

  // Assignment moves the lock; the new target is locked before the old is let go.
  struct Case {
    // Each label reads "old target from new target": "a from b" is a lock on a that is assigned b.
    const char* mpWhat;
    const HandleBase* mpBefore;  // null: an unbound lock
    const HandleBase* mpSource;
    int32_t mLocksA, mLocksB;    // after the assignment (held keeps one lock on a)
  };
  // The sources are passed as HandleBase, so the loop exercises assignment from a plain handle and
  // not from another lock.
  const HandleBase none;
  // The count on a includes the 1 that held keeps throughout. For "a from b", a stands at 2 before
  // the assignment; the lock then leaves a, giving 1, and takes b, giving 1. For "a from a" the
  // count ends where it began, at 2.
  const Case cases[] = {
      {"unbound from a", nullptr, &a, 2, 0},
      {"a from unbound", &a, &none, 1, 0},
      {"a from a", &a, &a, 2, 0},
      {"a from b", &a, &b, 1, 1},
      {"unbound from unbound", nullptr, &none, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    // The lock lives for one pass of the loop. Its destructor returns whatever it holds, so each
    // case starts again from one lock on a and none on b.
    SceneLock lock = c.mpBefore ? SceneLock(*c.mpBefore) : SceneLock();
    lock = *c.mpSource;
    EXPECT_EQ(Locks(a), c.mLocksA);
    EXPECT_EQ(Locks(b), c.mLocksB);
    EXPECT_EQ(lock.GetHandleObjectInfo(), c.mpSource->GetHandleObjectInfo());
  }
  SceneLock self(a);
  self = self;
  EXPECT_EQ(self, a) << "assigning a lock to itself keeps its target";
  // One lock is held's and one is self's. Self-assignment must neither lose self's lock nor add
  // another.
  EXPECT_EQ(Locks(a), 2);
}

TEST_F(SceneTypesTest, ReadingLocksTheTargetsAndWritingChangesNoLock) {
  Handle<Scene> targets[] = {Handle<Scene>(ResourceAddress("one.scene")), Handle<Scene>(ResourceAddress("two.scene")),
                             Handle<Scene>(ResourceAddress("three.scene"))};
  LockArray written;
  // The temporary lock is gone at the end of each statement, so just the array's own copy still
  // counts afterwards.
  for (const Handle<Scene>& t : targets) written.Add(SceneLock(t));
  written.Add(SceneLock());  // an unbound element is read back unbound
  Ptr<DataStream> data = WriteBinary(written);
  // Writing reads the locks without taking or dropping one: the count is still the 1 held by the
  // array being written.
  for (const Handle<Scene>& t : targets) EXPECT_EQ(Locks(t), 1);

  LockArray read;
  ASSERT_EQ(ReadBinary(data, read), 1);
  ASSERT_EQ(read.GetSize(), 4);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i], targets[i]);
    EXPECT_EQ(read[i].GetTypeDescription(), GetTypeDescription<Scene>());
    // Two locks per target: one from the written array, which is still alive, and one from the
    // element just read.
    EXPECT_EQ(Locks(targets[i]), 2);
  }
  EXPECT_TRUE(read[3].IsNull());

  // A lock that is already bound keeps one lock on the stored target; an
  // empty stored name unbinds it and gives its lock back.
  SceneLock storedOne(targets[0]);
  SceneLock storedNone;
  Ptr<DataStream> one = WriteBinary(storedOne);
  Ptr<DataStream> empty = WriteBinary(storedNone);
  SceneLock bound(targets[1]);
  // The three are written's, read's and bound's.
  EXPECT_EQ(Locks(targets[1]), 3);
  // Reading into a bound lock moves it. targets[0] goes from 3 to 4 and targets[1] from 3 to 2, so
  // the old target is released and the new one locked exactly once.
  ASSERT_EQ(ReadBinary(one, bound), 1);
  EXPECT_EQ(bound, targets[0]);
  EXPECT_EQ(Locks(targets[0]), 4);
  EXPECT_EQ(Locks(targets[1]), 2);
  // The empty name is a successful read, not a failure. bound lets go of targets[0], whose count
  // falls from 4 back to 3.
  ASSERT_EQ(ReadBinary(empty, bound), 1);
  EXPECT_TRUE(bound.IsNull());
  EXPECT_EQ(Locks(targets[0]), 3);
}

TEST_F(SceneTypesTest, ReadingBindsLocksOnlyToTheirOwnType) {
  // The result is dropped: the call is made so that the mesh type is described before the first
  // mesh handle is created.
  GetTypeDescription<D3DMesh>();
  Handle<D3DMesh> mesh(ResourceAddress("other.d3dmesh"));
  Handle<Scene> scene(ResourceAddress("kept.scene"));
  // A data file that holds mesh locks where scene locks belong (the stored
  // layout of both is the same: the target's name and type Symbols).
  DCArray<HandleLock<D3DMesh>> meshLocks;
  // After this statement the array's element holds the single lock on the mesh; the temporary has
  // already returned its own.
  meshLocks.Add(HandleLock<D3DMesh>(mesh));
  Ptr<DataStream> data = WriteBinary(meshLocks);
  EXPECT_EQ(Locks(mesh), 1);

  LockArray read;
  EXPECT_EQ(ReadBinary(data, read), eMetaOpResult_Failed);
  // The loop takes whatever size the failed read left behind. The rule tested is that an element
  // left in the array is unbound, not how many there are.
  for (int32_t i = 0; i < read.GetSize(); ++i) EXPECT_TRUE(read[i].IsNull());
  EXPECT_EQ(Locks(mesh), 1) << "no lock was taken on the mesh";

  // A bound lock read from such a stream drops its old target and its lock.
  HandleLock<D3DMesh> single(mesh);
  Ptr<DataStream> one = WriteBinary(single);
  SceneLock bound(scene);
  EXPECT_EQ(Locks(scene), 1);
  // A failed read does not restore the old value. The lock on kept.scene is given up, so its count
  // goes from 1 to 0, and the caller is left with an unbound lock.
  EXPECT_EQ(ReadBinary(one, bound), eMetaOpResult_Failed);
  EXPECT_TRUE(bound.IsNull());
  EXPECT_EQ(bound.Get(), nullptr);
  EXPECT_EQ(Locks(scene), 0);
  EXPECT_EQ(Locks(mesh), 2);  // meshLocks' and single's
}

TEST_F(SceneTypesTest, LockingHandlesConvertFromTextAndSceneHandles) {
  GetTypeDescription<D3DMesh>();
  // This handle must exist before the table is run: it ties the name taken.d3dmesh to the mesh
  // type, and that is what makes the last case a refusal.
  Handle<D3DMesh> mesh(ResourceAddress("taken.d3dmesh"));
  Handle<Scene> start(ResourceAddress("start.scene"));

  // One row is one text to convert, the operation's answer, and the state in which the lock is
  // left.
  struct Case {
    const char* mpText;
    int32_t mAnswer;
    bool mEmptyRecord;  // refused: the lock sits on the shared empty record
  };
  const Case cases[] = {
      {"Other.scene", 1, false},
      {" (empty)", 1, false},        // a name like any other: the type is always Scene
      {"noextension", 1, false},
      {"taken.d3dmesh", 0, true},    // the name belongs to a mesh
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpText);
    // Each case starts with a lock on start.scene, so a count of 0 afterwards shows that the old
    // target was released, even when the text is refused.
    SceneLock lock(start);
    String text(c.mpText);
    EXPECT_EQ(RunOp(lock, eMetaOp_FromString, &text), c.mAnswer);
    EXPECT_EQ(Locks(start), 0) << "the lock left its old target";
    if (c.mEmptyRecord) {
      // A refused lock does not have a null record. It points at the shared empty record, so code
      // that tests only for a null record would take it for bound.
      EXPECT_EQ(lock.GetHandleObjectInfo(), EmptyRecord());
    } else {
      EXPECT_EQ(lock.GetObjectName(), Symbol(c.mpText));
      EXPECT_EQ(lock.GetTypeDescription(), GetTypeDescription<Scene>());
      // The lock is the sole one on the newly named scene at this point; converted, made further
      // down, adds its own.
      EXPECT_EQ(Locks(lock), 1);
    }
    // A conversion source is passed as an untyped pointer together with its description. From a
    // String the result has to match the direct text operation in both answer and target,
    // including the refused case.
    ConvertFromInfo fromText{&text, GetTypeDescription<String>()};
    SceneLock converted;
    EXPECT_EQ(RunOp(converted, eMetaOp_ConvertFrom, &fromText), c.mAnswer);
    EXPECT_EQ(converted, lock);
  }

  SceneLock lock;
  ConvertFromInfo fromScene{&start, GetTypeDescription<Handle<Scene>>()};
  EXPECT_EQ(RunOp(lock, eMetaOp_ConvertFrom, &fromScene), 1);
  EXPECT_EQ(lock, start);
  // The locks made in the loop are gone and start itself holds none, so this 1 belongs to lock.
  EXPECT_EQ(Locks(start), 1);
  // Refusing a handle of another type leaves the lock as it was. This differs from a refused text,
  // which has already moved the lock off its old target.
  ConvertFromInfo fromMesh{&mesh, GetTypeDescription<Handle<D3DMesh>>()};
  EXPECT_EQ(RunOp(lock, eMetaOp_ConvertFrom, &fromMesh), 0) << "other handle types go to the default conversion";
  EXPECT_EQ(lock, start);

  // The string starts with other text so that the operation is seen to overwrite it.
  String out("unchanged");
  EXPECT_EQ(RunOp(lock, eMetaOp_ToString, &out), 1);
  // The expected text is taken from the Symbol and not written out, so the test demands the
  // Symbol's own text form, whatever that is.
  EXPECT_EQ(out, Symbol("start.scene").AsString());
  SceneLock unbound;
  EXPECT_EQ(RunOp(unbound, eMetaOp_ToString, &out), 1);
  // An unbound lock still converts with success, giving the text "0" and not an empty string.
  EXPECT_EQ(out, "0");

  SceneLock same(start);
  // The operation's return value says that it ran; the verdict comes back in mbEqual. That field
  // starts false, so the operation itself must set it to true.
  EquivalenceInfo eq{false, &same};
  EXPECT_EQ(RunOp(lock, eMetaOp_Equivalence, &eq), 1);
  EXPECT_TRUE(eq.mbEqual);
}

// --- Scenes ------------------------------------------------------------------------------------

TEST_F(SceneTypesTest, SceneStoresItsMembersAndAnEmptyAgentList) {
  Handle<Scene> hall(ResourceAddress("hall.scene"));
  Handle<Scene> yard(ResourceAddress("yard.scene"));
  Scene scene;
  // mTimeScale and mbActive get values that differ from their defaults. If they were stored by
  // mistake, the extra bytes and the values read back below would both show it.
  scene.mTimeScale = 2.0f;
  scene.mbActive = true;
  scene.mbHidden = true;
  scene.mName = "Bridge";
  scene.mReferencedScenes.Add(SceneLock(hall));
  scene.mReferencedScenes.Add(SceneLock(yard));

  RecordingMetaStream out;
  ASSERT_EQ(RunOp(scene, eMetaOp_Serialize, &out), 1);
  const uint64_t sceneType = GetTypeDescription<Scene>()->mHash.GetCRC();
  // A block's size word counts itself. The name takes 4 for the size, 4 for the text length and 6
  // characters, which is 14. The references take 4 + 4 + 2 × 16 = 40, each one being two 8-byte
  // Symbols for name and type. An empty list is 4 + 4 = 8. The bool is stored as a character, '1'
  // or '0', without a block.
  const Bytes expected = Expect()
                             .U8('1')                                       // mbHidden, in place
                             .U32(14).Text("Bridge")                        // mName, in its block
                             .U32(40).U32(2)                                // mReferencedScenes: block, count
                             .U64(Symbol("hall.scene").GetCRC()).U64(sceneType)
                             .U64(Symbol("yard.scene").GetCRC()).U64(sceneType)
                             .U32(8).U32(0)                                 // the agent-info list: block, count
                             .b;
  EXPECT_EQ(out.bytes, expected);

  Scene back;
  ASSERT_EQ(ReadBinary(WriteBinary(scene), back), 1);
  EXPECT_TRUE(back.mbHidden);
  EXPECT_EQ(back.mName, "Bridge");
  EXPECT_EQ(back.mTimeScale, 1.0f) << "not stored";
  EXPECT_FALSE(back.mbActive) << "not stored";
  ASSERT_EQ(back.mReferencedScenes.GetSize(), 2);
  EXPECT_EQ(back.mReferencedScenes[0], hall);
  EXPECT_EQ(back.mReferencedScenes[1], yard);
  // One lock comes from scene and one from back: reading the references locked both named scenes
  // again.
  EXPECT_EQ(Locks(hall), 2);

  // An empty stored list reads back empty.
  StoredBytes in(Expect().U8('0').U32(8).U32(0).U32(8).U32(0).U32(8).U32(0).b);
  Scene stored;
  // The bytes are a '0' for mbHidden and then three blocks of 8 for an empty name, no references
  // and no agents.
  EXPECT_EQ(RunOp(stored, eMetaOp_Serialize, &in), 1);
  EXPECT_EQ(stored.mAgentList.GetCount(), 0);
}

TEST_F(SceneTypesTest, SceneOperationsAndItsHandleToItself) {
  Scene scene;
  scene.mName = "Street";
  EXPECT_TRUE(scene.GetHandle().IsNull()) << "a scene that is not cached has no handle";

  Handle<Scene> own(ResourceAddress("street.scene"));
  HandleObjectInfo* record = own.GetHandleObjectInfo();
  // Adding to the cache gives the scene the record it belongs to. Before this step GetHandle
  // answers with a null handle.
  ASSERT_EQ(RunOp(scene, eMetaOp_AddToCache, record), 1);
  // The count is taken as a baseline after caching, so the checks depend on the change made by one
  // handle and not on how many already exist.
  const int32_t handles = record->GetHandleCount();
  {
    // The inner scope ends the handle's life before the count is read again; it must add one while
    // alive and give it back afterwards.
    Handle<Scene> handle = scene.GetHandle();
    EXPECT_EQ(handle.GetHandleObjectInfo(), record);
    EXPECT_EQ(record->GetHandleCount(), handles + 1);
  }
  EXPECT_EQ(record->GetHandleCount(), handles) << "the scene's own reference counts nothing";

  String name;
  EXPECT_EQ(RunOp(scene, eMetaOp_GetObjectName, &name), 1);
  EXPECT_EQ(name, "Scene: Street");
  float length = 0.0f;
  EXPECT_EQ(RunOp(scene, eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 1.0f);

  // A copy is a new scene: it shares no reference, record or name.
  scene.mReferencedScenes.Add(SceneLock(own));
  Scene copy(scene);
  // The 1 is the lock in scene's own reference list, where the scene names itself. A copied list
  // would have raised it to 2.
  EXPECT_EQ(Locks(own), 1);
  EXPECT_EQ(copy.GetHandleObjectInfo(), nullptr);
  EXPECT_EQ(copy.mName, "");
  EXPECT_EQ(copy.mTimeScale, 1.0f);
}

// A copy of the agent-info list made through its description is an empty
// list: the records belong to the list's scene, and a shared record would be
// freed twice by whoever emptied the copy.
TEST_F(SceneTypesTest, AnAgentListCopiedThroughItsDescriptionSharesNoRecord) {
  using AgentList = LinkedList<Scene::AgentInfo, 0>;
  Scene scene;
  scene.AddAgent(String("door"), Handle<PropertySet>());
  scene.AddAgent(String("well"), Handle<PropertySet>());
  MetaClassDescription* d = GetTypeDescription<AgentList>();
  ASSERT_NE(d, nullptr);
  alignas(AgentList) unsigned char place[sizeof(AgentList)];
  // The description works on untyped storage, so this runs the same copy that generic code would
  // run, not one picked by a typed call in the test.
  d->CopyConstruct(place, &scene.mAgentList);
  AgentList* copy = reinterpret_cast<AgentList*>(place);
  EXPECT_EQ(copy->GetHead(), nullptr);
  EXPECT_EQ(copy->GetCount(), 0);
  // The copy is destroyed before the source is checked. If the two shared records, this is where
  // the source's could be lost.
  d->Destroy(place);
  EXPECT_EQ(scene.mAgentList.GetCount(), 2) << "the source keeps its records";
  EXPECT_NE(scene.FindAgent(Symbol("door")), nullptr);
}

// Finishing a read fails the scene when one of its records fails to finish.
TEST_F(SceneTypesTest, ARecordThatFailsToFinishItsReadFailsTheScene) {
  Scene scene;
  // At least one agent is needed: with an empty list there would be no record whose finishing step
  // could fail.
  scene.AddAgent(String("door"), Handle<PropertySet>());
  MetaOperationDescription* finish = nullptr;
  // Finds the post-serialize entry in the operation list of the agent record's type. The entry
  // itself is kept, not a copy of it, because its function pointer is replaced below.
  for (MetaOperationDescription* op = GetTypeDescription<Scene::AgentInfo>()->mpFirstOperation; op; op = op->mpNext) {
    if (op->id == eMetaOp_PostSerialize) finish = op;
  }
  ASSERT_NE(finish, nullptr);
  StoredBytes in(Bytes{});
  // The same call succeeds with the original operation, so the later failure can be put down to
  // the replaced function.
  EXPECT_EQ(RunOp(scene, eMetaOp_PostSerialize, &in), 1);
  // The description is shared by all users of the type, so the original function is kept and has
  // to be put back; otherwise later tests in the same process would meet the failing one.
  const MetaOperation kept = finish->mpOpFn;
  // The lambda captures nothing, which is what lets it convert to a plain function pointer.
  finish->mpOpFn = [](void*, MetaClassDescription*, MetaMemberDescription*, void*) -> int32_t {
    return eMetaOpResult_Failed;
  };
  // The answer is saved and checked after the original function is back in place, so the
  // replacement is active for this one call.
  const int32_t failed = RunOp(scene, eMetaOp_PostSerialize, &in);
  finish->mpOpFn = kept;
  EXPECT_EQ(failed, 0);
}

// --- Toon-gradient bands and rule sets ---------------------------------------------------------

TEST_F(SceneTypesTest, ToonGradientBandsAreStoredAsSixWords) {
  DCArray<R7ToonGradientRegion> bands;
  bands.Add(R7ToonGradientRegion{Color(1, 0.5f, 0, 1), 0.25f, 0.125f});
  bands.Add(R7ToonGradientRegion{});
  RecordingMetaStream out;
  ASSERT_EQ(RunOp(bands, eMetaOp_Serialize, &out), 1);
  // The array is its count and then the elements back to back, with no block around them: four
  // colour components, mSize and mGradientSize. Two bands of six 4-byte words and the count make
  // 52 bytes. The second band shows the defaults, with 1 as the fourth component.
  EXPECT_EQ(out.bytes, Expect()
                           .U32(2)
                           .F32(1).F32(0.5f).F32(0).F32(1).F32(0.25f).F32(0.125f)
                           .F32(0).F32(0).F32(0).F32(1).F32(0).F32(0)
                           .b);

  List<R7ToonGradientRegion> list;
  list.push_back(bands[0]);
  List<R7ToonGradientRegion> listBack;
  ASSERT_EQ(ReadBinary(WriteBinary(list), listBack), 1);
  ASSERT_EQ(listBack.size(), 1u);
  EXPECT_EQ(listBack.front().mColor, Color(1, 0.5f, 0, 1));
  EXPECT_EQ(listBack.front().mGradientSize, 0.125f);

  DCArray<R7ToonGradientRegion> fromJson;
  // The text form goes through the same check: a band with set values and a default band must both
  // survive.
  ASSERT_EQ(ReadJson(WriteJson(bands), fromJson), 1);
  ASSERT_EQ(fromJson.GetSize(), 2);
  EXPECT_EQ(fromJson[0].mSize, 0.25f);
  EXPECT_EQ(fromJson[1].mColor, Color(0, 0, 0, 1));
}

TEST_F(SceneTypesTest, RuleSetsStoreTheirMembersAndAnEmptyNameSet) {
  Handle<PropertySet> logic(ResourceAddress("logic.prop"));
  Rules rules;
  rules.SetActive(true);
  rules.mhLogicProps = logic;
  Rules back;
  // The receiving set is made active first. It starts inactive by default, so without this line
  // the check on the flag would pass even if reading left it alone.
  back.SetActive(true);
  ASSERT_EQ(ReadBinary(WriteBinary(rules), back), 1);
  EXPECT_EQ(back.mhLogicProps, logic);
  EXPECT_TRUE(back.mFlags.Test(Rules::eFlag_Inactive)) << "inactive after every serialisation";

  // mFlags in place, the handle in its block, then the block of rule names.
  const auto stored = [](uint32_t names) {
    // Builds the stored form for no name or for one. The handle's block is 4 + 8 = 12. The names'
    // block is 4 + 4 = 8 when empty and 4 + 4 + (4 + 1) = 13 with the single name "a". A larger
    // count would not match the bytes, since at most one name is written.
    Expect e;
    e.U32(0).U32(12).U64(0).U32(names == 0 ? 8 : 13).U32(names);
    if (names) e.Text("a");
    return e.b;
  };
  for (uint32_t names : {0u, 1u}) {
    StoredBytes in(stored(names));
    Rules read;
    EXPECT_EQ(RunOp(read, eMetaOp_Serialize, &in), 1);
    // The read has to end exactly at the last byte, whether or not the block holds a name.
    // Stopping short would leave the stream out of step for whatever follows.
    EXPECT_EQ(in.pos, in.bytes.size()) << "the block is passed whole";
  }

  DCArray<Handle<Rules>> sets;
  sets.Add(Handle<Rules>(ResourceAddress("town.rules")));
  DCArray<Handle<Rules>> setsBack;
  ASSERT_EQ(ReadBinary(WriteBinary(sets), setsBack), 1);
  ASSERT_EQ(setsBack.GetSize(), 1);
  EXPECT_EQ(setsBack[0].GetTypeDescription(), GetTypeDescription<Rules>());
  EXPECT_EQ(setsBack[0].GetObjectName(), Symbol("town.rules"));
}

// --- Walk paths --------------------------------------------------------------------------------

// Two straight pieces: (0,0,0) -> (3,0,0) of length 3, then -> (3,4,0) of length 4,
// added from the goal backwards as the path search does.
WalkPath TwoPiecePath() {
  WalkPath path;
  // The pieces are allocated here and handed to the path as raw pointers; the helper keeps no
  // ownership and does not delete them.
  auto* second = new PathSegment(Vector3(3, 0, 0), Vector3(3, 4, 0));
  auto* first = new PathSegment(Vector3(0, 0, 0), Vector3(3, 0, 0));
  // The ids are set on the two outer ends of the path, where the storage test looks for them after
  // reading.
  first->mStartNodeId = 7;
  second->mEndNodeId = 9;
  // Each call puts its piece before those already there, so the last piece of the walk has to go
  // in first.
  path.AddSegmentToFront(second);
  path.AddSegmentToFront(first);
  path.SetEndpoints(Vector3(0, 0, 0), Vector3(3, 4, 0));
  path.SetName("Path A");
  return path;
}

TEST_F(SceneTypesTest, WalkPathDistancesPointsAndTriangles) {
  WalkPath path = TwoPiecePath();
  EXPECT_EQ(path.GetSegmentCount(), 2);
  // A path has one point more than it has pieces: the start of each piece and the end of the last.
  EXPECT_EQ(path.GetPointCount(), 3);
  EXPECT_EQ(path.GetTotalLength(), 7.0f);
  EXPECT_EQ(path.GetLengthOfFirst(1), 3.0f);
  // A negative piece count is treated as none and gives length 0.
  EXPECT_EQ(path.GetLengthOfFirst(-2), 0.0f);

  struct Case {
    float mDistance;
    int32_t mPiece;
    Vector3 mPoint;
  };
  // For distance 5 the first piece uses up 3, and the remaining 2 lie along the second piece from
  // (3,0,0) towards (3,4,0), giving (3,2,0) in piece 1. Past the end the piece answered is 2,
  // which equals the piece count and is therefore not a valid index for GetSegment. A negative
  // distance is held at the start.
  const Case cases[] = {
      {3.0f, 1, Vector3(3, 0, 0)},   // a piece's end is answered by the next piece
      {10.0f, 2, Vector3(3, 4, 0)},  // past the end: the end
      {-5.0f, 0, Vector3(0, 0, 0)},
      {5.0f, 1, Vector3(3, 2, 0)},
  };
  for (const Case& c : cases) {
    // Starts at -1, which no case expects, so a call that fails to set the index is noticed.
    int32_t piece = -1;
    EXPECT_EQ(path.GetPointAtDistance(c.mDistance, &piece), c.mPoint) << c.mDistance;
    EXPECT_EQ(piece, c.mPiece) << c.mDistance;
  }
  // An empty path answers with the zero vector, and the piece argument may be left out.
  EXPECT_EQ(WalkPath().GetPointAtDistance(1.0f), Vector3());

  EXPECT_EQ(path.GetPoint(0), Vector3(0, 0, 0));
  EXPECT_EQ(path.GetPoint(1), Vector3(3, 0, 0));
  EXPECT_EQ(path.GetPoint(2), Vector3(3, 4, 0));
  // An index beyond the last point answers with the path's end.
  EXPECT_EQ(path.GetPoint(9), Vector3(3, 4, 0));
  // The direction is not scaled to length 1: it is the piece's end minus its start, so it carries
  // the length as well.
  EXPECT_EQ(path.GetPointDir(0), Vector3(3, 0, 0));
  EXPECT_EQ(path.GetPointDir(2), Vector3(0, 4, 0)) << "the last piece's own direction";
  // Piece 0 runs along (3,0,0), yet its end direction is that of piece 1. The answer thus depends
  // on the piece's place in the path and not on its own points alone.
  EXPECT_EQ(path.GetSegment(0)->GetEndDir(), Vector3(0, 4, 0)) << "a straight piece looks at its successor";

  // The two distances lie on either side of the tolerance of 0.01 between the path's end, (3,4,0),
  // and the requested goal. The limit itself is not tried.
  for (float miss : {0.009f, 0.011f}) {
    path.SetRequestedEndpoints(Vector3(), Vector3(3, 4 + miss, 0));
    EXPECT_EQ(path.ReachesDestination(), miss < 0.01f) << miss;
  }

  WalkPath crossed;
  // The triangles form a set, so the second 5 adds nothing, and -1 stands for no triangle and is
  // left out. Three pieces therefore give one entry.
  for (int32_t tri : {5, -1, 5}) {
    auto* piece = new PathSegment(Vector3(), Vector3(1, 0, 0));
    piece->SetWalkBoxTri(tri);
    crossed.AddSegmentToFront(piece);
  }
  EXPECT_EQ(crossed.GetTriangles().size(), 1u);
  EXPECT_EQ(*crossed.GetTriangles().begin(), 5);
}

TEST_F(SceneTypesTest, WalkPathCopiesOwnTheirPieces) {
  WalkPath source = TwoPiecePath();
  auto* marked = new PathSegment(Vector3(), Vector3(0, 0, 1));
  marked->SetWalkBoxTri(4);
  // The marked piece becomes piece 0. It has length 1, so the path is now 1 + 3 + 4 = 8 long.
  source.AddSegmentToFront(marked);

  WalkPath copy(source);
  ASSERT_EQ(copy.GetSegmentCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    // The copy must have piece objects of its own, in the same order; sharing the pointers would
    // leave both paths owning the same pieces.
    EXPECT_NE(copy.GetSegment(i), source.GetSegment(i));
    EXPECT_EQ(copy.GetSegment(i)->GetEnd(), source.GetSegment(i)->GetEnd());
  }
  copy.mTriangles.insert(8);
  EXPECT_EQ(source.GetTriangles().size(), 1u) << "the copy has its own set";

  WalkPath assigned;
  assigned = copy;
  // Self-assignment has to keep the pieces. An assignment that cleared its target before copying
  // would end up with an empty path here.
  assigned = assigned;
  EXPECT_EQ(assigned.GetSegmentCount(), 3);
  // The two are triangle 4, from the marked piece, and 8, which was inserted into the copy by
  // hand.
  EXPECT_EQ(assigned.GetTriangles().size(), 2u);
  EXPECT_EQ(assigned.GetName(), "Path A");
  source.Clear();
  EXPECT_EQ(copy.GetTotalLength(), 8.0f) << "the copies outlive the source's pieces";
}

TEST_F(SceneTypesTest, StoredWalkPathsKeepTheirPiecesAndName) {
  WalkPaths paths;
  paths[Symbol("walk")] = TwoPiecePath();
  // The requested points are set to values other than zero, so that finding zero after the read
  // proves they were not stored.
  paths[Symbol("walk")].SetRequestedEndpoints(Vector3(1, 1, 1), Vector3(2, 2, 2));
  paths[Symbol("empty")] = WalkPath();

  WalkPaths back;
  ASSERT_EQ(ReadBinary(WriteBinary(paths), back), 1);
  ASSERT_EQ(back.size(), 2u);
  const WalkPath& walk = back[Symbol("walk")];
  EXPECT_EQ(walk.GetName(), "Path A");
  ASSERT_EQ(walk.GetSegmentCount(), 2);
  // GetSegment hands out the pieces by their base type. The cast also checks that the read made
  // the concrete piece type and not something else behind the base.
  auto* first = dynamic_cast<PathSegment*>(walk.GetSegment(0));
  auto* second = dynamic_cast<PathSegment*>(walk.GetSegment(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->mStartNodeId, 7u);
  EXPECT_EQ(second->mEndNodeId, 9u);
  // The described members of a piece are its two points and two node ids, with no length among
  // them, so a read piece has to get its length from its points.
  EXPECT_EQ(walk.GetTotalLength(), 7.0f) << "a read piece knows its length";
  EXPECT_EQ(walk.mStart, Vector3(0, 0, 0));
  EXPECT_EQ(walk.mEnd, Vector3(3, 4, 0));
  EXPECT_EQ(walk.mStartDir, Vector3(3, 0, 0));
  EXPECT_EQ(walk.mEndDir, Vector3(0, 4, 0));
  EXPECT_EQ(walk.mRequestedGoal, Vector3()) << "the requested points are not stored";
  EXPECT_TRUE(back[Symbol("empty")].IsEmpty());

  WalkPaths fromJson;
  ASSERT_EQ(ReadJson(WriteJson(paths), fromJson), 1);
  EXPECT_EQ(fromJson[Symbol("walk")].GetSegmentCount(), 2);
  EXPECT_EQ(fromJson[Symbol("walk")].GetTotalLength(), 7.0f);
}

// A chore's path map on disk: the count, then per entry in key order the key's
// Symbol and the path (its name in a block, then its piece count).
TEST_F(SceneTypesTest, WalkPathMapsAreStoredAsCountThenKeyAndPath) {
  WalkPaths paths;
  paths[Symbol("walk")].SetName("Hi");
  paths[Symbol("run")] = WalkPath();
  // Entries are written in the order of the Symbols, which need not follow the alphabet. The test
  // works out which key comes first with the same comparison and does not assume it.
  const Symbol first = Symbol("run") < Symbol("walk") ? Symbol("run") : Symbol("walk");
  Expect e;
  e.U32(2);
  for (const Symbol& key : {first, first == Symbol("run") ? Symbol("walk") : Symbol("run")}) {
    e.U64(key.GetCRC());
    // The path "Hi" has a name block of 4 + 4 + 2 = 10, and the unnamed path one of 4 + 4 = 8.
    // Neither has pieces, so a count of 0 ends both entries.
    if (key == Symbol("walk")) {
      e.U32(10).Text("Hi");
    } else {
      e.U32(8).Text("");
    }
    e.U32(0);
  }
  RecordingMetaStream out;
  ASSERT_EQ(RunOp(paths, eMetaOp_Serialize, &out), 1);
  EXPECT_EQ(out.bytes, e.b);

  WalkPaths back;
  ASSERT_EQ(ReadBinary(WriteBinary(paths), back), 1);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[Symbol("walk")].GetName(), "Hi");
  EquivalenceInfo info{false, &paths};
  // The answer 1 says that the comparison ran; whether the maps are equal is read from mbEqual.
  // This is why both are checked.
  ASSERT_EQ(RunOp(back, eMetaOp_Equivalence, &info), 1);
  EXPECT_TRUE(info.mbEqual);
  back[Symbol("run")].SetName("Other");
  info = EquivalenceInfo{false, &paths};
  ASSERT_EQ(RunOp(back, eMetaOp_Equivalence, &info), 1);
  EXPECT_FALSE(info.mbEqual) << "one differing path makes the maps differ";
}

TEST_F(SceneTypesTest, StoredPiecesOfOtherTypesAreNotMade) {
  WalkPath path = TwoPiecePath();
  RecordingMetaStream out;
  ASSERT_EQ(RunOp(path, eMetaOp_Serialize, &out), 1);
  // mName's block (4 + 4 + 6 bytes), the count, then the first piece's type Symbol.
  const size_t firstType = 14 + 4;
  uint64_t stored = 0;
  // Copied out byte by byte because offset 18 is not a multiple of 8, so reading it through a
  // 64-bit pointer would be misaligned.
  std::memcpy(&stored, out.bytes.data() + firstType, 8);
  // Confirms that the offset really is that of the type Symbol before the cases overwrite it. If
  // the layout changed, the test would stop here and not patch some other field.
  ASSERT_EQ(stored, Symbol("PathSegment").GetCRC());

  // The three names fail for different reasons: int32 is no path piece, NoSuchPiece names no type,
  // and PathBase is the abstract base.
  const struct {
    const char* mpType;
    int32_t mAnswer;
  } cases[] = {{"int32", 0}, {"NoSuchPiece", 0}, {"PathBase", 0}};  // only the two piece types are made
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpType);
    // Each case patches its own copy, so the good bytes stay as they were for the next one.
    Bytes bytes = out.bytes;
    const uint64_t crc = Symbol(c.mpType).GetCRC();
    std::memcpy(bytes.data() + firstType, &crc, 8);
    StoredBytes in(bytes);
    WalkPath read;
    // The stored count still promises two pieces. Failing on the first one must fail the whole
    // read and must not go on to the second.
    EXPECT_EQ(RunOp(read, eMetaOp_Serialize, &in), c.mAnswer);
    EXPECT_TRUE(read.IsEmpty()) << "nothing is linked for a piece that was not made";
  }
}

}  // namespace
