// The descriptions of the small records registered beside the containers: the
// enumeration wrappers of animation, rendering, chores, movie capture, text,
// dialogs, particles and navigation cameras; the movie-capture, filter-area,
// range and note-category records; the depth-test and camera-facing values;
// the scene's queued adds and the render device's pushed targets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/values/EnumeTangentModes.h"
#include "chore/Chore.h"
#include "chore/MovieCaptureInfo.h"
#include "core/TRange.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/NoteCategory.h"
#include "dialog/legacy/DialogItem.h"
#include "gamelogic/LogicGroup.h"
#include "handles/PropertyValue.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "navigation/NavCam.h"
#include "platform/program/InputMapper.h"
#include "render/device/EnumRenderMask.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderTargetStackEntry.h"
#include "render/scene/CameraFacingTypes.h"
#include "render/scene/EnumDepthOfFieldType.h"
#include "render/scene/ZTestFunction.h"
#include "resources/ResourceAddress.h"
#include "scene/Scene.h"
#include "simulation/ParticleEnumerations.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "text/EnumTextOrientationType.h"
#include "text/FilterArea.h"
#include "text/language/LanguageResourceProxy.h"
#include "types/PointerTypeDescriptions.h"

namespace {

using namespace typetest;
using Values = std::vector<std::pair<std::string, int32_t>>;

// Checks each record through its description, as generic code would use it: look the type up,
// compare its members, create an object, copy it and run its operations. Two kinds of storage
// recur and must not be mixed: objects from New end with Delete, while copies built in a local
// aligned buffer end with Destroy, which leaves the buffer alone. Most creations are asserted
// before use, so a failed one stops the test instead of dereferencing null.
class RecordDescriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }

  // The named values of an enumeration member in the order they were added
  // (the list itself runs from the last added to the first).
  static Values EnumValues(const MetaMemberDescription* m) {
    Values out;
    for (const MetaEnumDescription* e = m->mpEnumDescriptions; e; e = e->mpNext) {
      // Inserting at the front undoes the list's reversed order. For the extents mode the walk
      // meets eSpillout and then eLangRes, and the result reads eLangRes, eSpillout, matching the
      // tables below.
      out.insert(out.begin(), {e->mpEnumName, e->mEnumIntValue});
    }
    return out;
  }
};

// --- Enumeration wrappers ----------------------------------------------------------------------

TEST_F(RecordDescriptionsTest, WrappersAreRegisteredWithTheirValuesAndConvertEveryName) {
  // The numbers are written out instead of taken from the C++ enumerators, so renumbering an
  // enumerator cannot quietly change both sides of the comparison. Lists differ in where they
  // start: the tangent modes begin at 0, the render masks at 1.
  const struct {
    MetaClassDescription* mpDescription;
    const char* mpName;
    Values mValues;
  } rows[] = {
      {GetTypeDescription<EnumeTangentModes>(), "EnumeTangentModes",
       {{"eTangentUnknown", 0}, {"eTangentStepped", 1}, {"eTangentKnot", 2}, {"eTangentSmooth", 3}, {"eTangentFlat", 4}}},
      {GetTypeDescription<EnumRenderMaskWrite>(), "EnumRenderMaskWrite",
       {{"eRenderMaskWrite_None", 1}, {"eRenderMaskWrite_Set", 2}, {"eRenderMaskWrite_Clear", 3}}},
      {GetTypeDescription<EnumRenderMaskTest>(), "EnumRenderMaskTest",
       {{"eRenderMaskTest_None", 1}, {"eRenderMaskTest_Set", 2}, {"eRenderMaskTest_Clear", 3}}},
      {GetTypeDescription<Chore::EnumExtentsMode>(), "Chore::EnumExtentsMode", {{"eLangRes", 1}, {"eSpillout", 2}}},
      {GetTypeDescription<MovieCaptureInfo::EnumCompressorType>(), "MovieCaptureInfo::EnumCompressorType",
       {{"Uncompressed", 1}, {"CVID", 2}, {"IV32", 3}, {"MSVC", 4}, {"IV50", 5}}},
      {GetTypeDescription<EnumTextOrientationType>(), "EnumTextOrientationType",
       {{"Screen", 0}, {"WorldZ", 1}, {"WorldXYZ", 2}}},
      {GetTypeDescription<EnumDepthOfFieldType>(), "EnumDepthOfFieldType",
       {{"eDepthOfFieldType_Default", 1}, {"eDepthOfFieldType_Brush", 2}}},
      {GetTypeDescription<DialogItem::EnumPlaybackMode>(), "DialogItem::EnumPlaybackMode",
       {{"sequential_looping", 0},
        {"sequential_repeat_final", 1},
        {"sequential_die_off", 2},
        {"shuffle_repeat_all", 3},
        {"shuffle_repeat_final", 4},
        {"shuffle_die_off", 5},
        {"first_then_shuffle_repeat_remaining", 6}}},
      {GetTypeDescription<DlgNodeCriteria::EnumTestT>(), "DlgNodeCriteria::EnumTestT",
       {{"eRequired", 1}, {"eForbidden", 2}}},
      {GetTypeDescription<DlgNodeCriteria::EnumThresholdT>(), "DlgNodeCriteria::EnumThresholdT",
       {{"eAny", 1}, {"eAll", 2}}},
      {GetTypeDescription<DlgNodeCriteria::EnumDefaultResultT>(), "DlgNodeCriteria::EnumDefaultResultT",
       {{"eDefaultToPass", 1}, {"eDefaultToNotPass", 2}, {"eDefaultToNotPassUnlessTransparent", 3}}},
      {GetTypeDescription<EnumParticleAffectorType>(), "EnumParticleAffectorType",
       {{"eParticleAffector_Force", 1},
        {"eParticleAffector_Attractor", 2},
        {"eParticleAffector_KillPlane", 3},
        {"eParticleAffector_KillBox", 4},
        {"eParticleAffector_CollisionPlane", 5}}},
      {GetTypeDescription<EnumEmitterSpawnShape>(), "EnumEmitterSpawnShape",
       {{"eEmitterSpawn_Box", 1}, {"eEmitterSpawn_Sphere", 2}}},
      {GetTypeDescription<NavCam::EnumMode>(), "NavCam::EnumMode",
       {{"eNone", 1},
        {"eLookAt", 2},
        {"eOrbit", 3},
        {"eAnimation_Track", 4},
        {"eAnimation_Time", 5},
        {"eAnimation_Pos_ProceduralLookAt", 6},
        {"eScenePosition", 7},
        {"eDynamicConversationCamera", 8}}},
  };
  // Each summary string is name, type and flags. The value comes first and the base second, which
  // the later use of mpFirstMember as the enumeration member relies on. Base entries carry 16
  // throughout this file.
  const std::vector<std::string> wrapperMembers = {"mVal:int32:64", "Baseclass_EnumBase:EnumBase:16"};
  for (const auto& row : rows) {
    // The rows share one loop body, so the trace adds the type's name to a failure that would
    // otherwise show only the line.
    SCOPED_TRACE(row.mpName);
    MetaClassDescription* d = row.mpDescription;
    EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
    // The lookup by name must give the same pointer, not merely an equal description, since
    // descriptions are compared by address.
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), d);
    // The initialized bit is masked out because it records the state of registration rather than a
    // property of the type. The remaining bits must match exactly.
    EXPECT_EQ(d->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x8008u);
    // Four bytes is the size of the int32 value alone, so the base class adds no storage. The cast
    // to int32_t* further down depends on this.
    EXPECT_EQ(d->mClassSize, 4u);
    // Asserted, because the next line follows mpFirstMember and needs it to be mVal.
    ASSERT_EQ(MemberSummary(d), wrapperMembers);
    EXPECT_EQ(EnumValues(d->mpFirstMember), row.mValues);

    // Every name reads into its value and the value writes back its name.
    void* object = d->New();
    ASSERT_NE(object, nullptr);
    for (const auto& [name, value] : row.mValues) {
      String text(name.c_str());
      // An answer of 1 means the text was accepted. With the assert, a refused name stops here and
      // the value left by the previous name is not compared.
      ASSERT_EQ(RunOpOn(object, d, eMetaOp_FromString, &text), 1) << name;
      EXPECT_EQ(*static_cast<int32_t*>(object), value);
      String back;
      // The target string starts empty, so the text must come from the operation. The round trip
      // also requires values to be unique within a type: two names sharing a number could not both
      // be written back.
      ASSERT_EQ(RunOpOn(object, d, eMetaOp_ToString, &back), 1);
      EXPECT_STREQ(back.c_str(), name.c_str());
    }
    d->Delete(object);
  }
}

// The reads share one camera that is not reset between rows, so their order matters. It starts at
// 1; the wrong case, the trailing space and the empty text are refused and leave 1; "eOrbit" sets
// 3; "EORBIT" is then refused and must leave 3, not 1.
TEST_F(RecordDescriptionsTest, WrapperTextMustMatchExactlyAndUnnamedValuesWriteNothing) {
  MetaClassDescription* mode = GetTypeDescription<NavCam::EnumMode>();
  NavCam::EnumMode camera;
  camera.mVal = NavCam::EnumMode::eNone;
  const struct {
    const char* mpText;
    int32_t mAnswer;
    int32_t mValue;
  } reads[] = {
      {"eorbit", 0, 1}, {"eOrbit ", 0, 1}, {"", 0, 1}, {"eOrbit", 1, 3}, {"EORBIT", 0, 3},
  };
  for (const auto& r : reads) {
    String text(r.mpText);
    // The answer and the stored value are checked separately, because a refused read must also
    // leave the old value in place.
    EXPECT_EQ(RunOpOn(&camera, mode, eMetaOp_FromString, &text), r.mAnswer) << '"' << r.mpText << '"';
    EXPECT_EQ(camera.mVal, r.mValue) << '"' << r.mpText << '"';
  }

  MetaClassDescription* extents = GetTypeDescription<Chore::EnumExtentsMode>();
  Chore::EnumExtentsMode e;
  e.mVal = 2;
  String out;
  EXPECT_EQ(RunOpOn(&e, extents, eMetaOp_ToString, &out), 1);
  EXPECT_STREQ(out.c_str(), "eSpillout");
  // The extents mode names only 1 and 2, so 7 has no text. The string is filled beforehand to tell
  // an untouched result from one that was cleared.
  e.mVal = 7;
  String untouched("before");
  EXPECT_EQ(RunOpOn(&e, extents, eMetaOp_ToString, &untouched), 0);
  EXPECT_STREQ(untouched.c_str(), "before");

  // An int32 converts into a wrapper unchecked; equality is the value alone.
  int32_t number = 5;
  // The source travels as an address together with its description, which tells the operation how
  // to read it. The result 5 is outside the named values 1 and 2, which shows that no range check
  // is made.
  ConvertFromInfo from{&number, GetTypeDescription<int32_t>()};
  EXPECT_EQ(RunOpOn(&e, extents, eMetaOp_ConvertFrom, &from), 1);
  EXPECT_EQ(e.mVal, 5);
  Chore::EnumExtentsMode other;
  other.mVal = 5;
  // The answer of the call says that the comparison ran; the verdict is in mbEqual. It starts as
  // the opposite of what is expected, false here and true in the second comparison, so an
  // operation that never wrote it would fail.
  EquivalenceInfo same{false, &other};
  EXPECT_EQ(RunOpOn(&e, extents, eMetaOp_Equivalence, &same), 1);
  EXPECT_TRUE(same.mbEqual);
  other.mVal = 1;
  EquivalenceInfo differ{true, &other};
  RunOpOn(&e, extents, eMetaOp_Equivalence, &differ);
  EXPECT_FALSE(differ.mbEqual);
}

// --- Records -----------------------------------------------------------------------------------

TEST_F(RecordDescriptionsTest, RecordsHaveTheirMembersAndDefaults) {
  MetaClassDescription* capture = GetTypeDescription<MovieCaptureInfo>();
  EXPECT_EQ(MemberSummary(capture),
            (std::vector<std::string>{"mFPS:int32:0", "mCType:MovieCaptureInfo::EnumCompressorType:0"}));
  auto* info = static_cast<MovieCaptureInfo*>(capture->New());
  ASSERT_NE(info, nullptr);
  // A new capture record is not zeroed: it starts at 30 frames per second with compressor 1, the
  // value named Uncompressed in the table above.
  EXPECT_EQ(info->mFPS, 30);
  EXPECT_EQ(info->mCType.mVal, 1);
  // Both fields are moved off their defaults before copying. Otherwise a copy that merely
  // constructed a fresh record would pass.
  info->mFPS = 24;
  info->mCType.mVal = 4;
  // The buffer is raw bytes with the type's alignment, and no C++ destructor runs for a record
  // built inside it. That is why it is ended through the description's Destroy, while the original
  // goes to Delete.
  alignas(MovieCaptureInfo) unsigned char copy[sizeof(MovieCaptureInfo)];
  capture->CopyConstruct(copy, info);
  EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(copy)->mFPS, 24);
  EXPECT_EQ(reinterpret_cast<MovieCaptureInfo*>(copy)->mCType.mVal, 4);
  capture->Destroy(copy);
  capture->Delete(info);

  MetaClassDescription* filter = GetTypeDescription<FilterArea>();
  EXPECT_EQ(MemberSummary(filter), (std::vector<std::string>{"mText:String:0"}));
  FilterArea source;
  source.mText = "subtitles";
  auto* area = static_cast<FilterArea*>(filter->New());
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->mText.empty());
  // Destroy ends the record but keeps its block, so the copy can be built in the same place.
  // Copying over the live record would skip the destructor of its String. The later Delete ends
  // the copy and releases the block.
  filter->Destroy(area);
  filter->CopyConstruct(area, &source);
  EXPECT_STREQ(area->mText.c_str(), "subtitles");
  filter->Delete(area);

  // The bounding volumes: members and flags as stored; copies take every float.
  MetaClassDescription* box = GetTypeDescription<BoundingBox>();
  MetaClassDescription* sphere = GetTypeDescription<Sphere>();
  EXPECT_EQ(box->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x2u);
  EXPECT_EQ(sphere->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0u);
  EXPECT_EQ(MemberSummary(box), (std::vector<std::string>{"mMin:Vector3:0", "mMax:Vector3:0"}));
  EXPECT_EQ(MemberSummary(sphere), (std::vector<std::string>{"mCenter:Vector3:0", "mRadius:float:0"}));
  auto* b = static_cast<BoundingBox*>(box->New());
  ASSERT_NE(b, nullptr);
  // A new box is a point at the origin, not an inverted or empty range. Code that grows such a box
  // point by point therefore includes the origin unless it sets the bounds first.
  EXPECT_EQ(b->mMin, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(b->mMax, Vector3(0.0f, 0.0f, 0.0f));
  // Six different numbers are used, so a swapped or skipped component shows up in the comparison.
  const BoundingBox sourceBox(Vector3(-1.0f, -2.0f, -3.0f), Vector3(4.0f, 5.0f, 6.0f));
  box->CopyConstruct(b, &sourceBox);
  EXPECT_EQ(b->mMin, sourceBox.mMin);
  EXPECT_EQ(b->mMax, sourceBox.mMax);
  box->Delete(b);
  const Sphere sourceSphere(Vector3(1.0f, 2.0f, 3.0f), 4.0f);
  Sphere s;
  sphere->CopyConstruct(&s, &sourceSphere);
  EXPECT_EQ(s.mCenter, sourceSphere.mCenter);
  EXPECT_EQ(s.mRadius, 4.0f);

  MetaClassDescription* range = GetTypeDescription<TRange<float>>();
  EXPECT_STREQ(range->GetTypeName().c_str(), "TRange<float>");
  EXPECT_EQ(range->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x6u);
  EXPECT_EQ(MemberSummary(range), (std::vector<std::string>{"min:float:0", "max:float:0"}));
  auto* r = static_cast<TRange<float>*>(range->New());
  ASSERT_NE(r, nullptr);
  // Both ends start at zero, so a new range is defined but has no width.
  EXPECT_EQ(r->min, 0.0f);
  EXPECT_EQ(r->max, 0.0f);
  range->Delete(r);
}

TEST_F(RecordDescriptionsTest, RangeIsWrittenInPlaceAsTwoFloats) {
  TRange<float> range{10.0f, 15.0f};
  RecordingMetaStream writer;
  // The stream must hold just the two floats, min before max, with nothing in front, between or
  // behind. For 10 and 15 that is eight bytes; a size or header written around the range would
  // break the comparison.
  ASSERT_EQ(Meta::SerializeObject(&range, GetTypeDescription<TRange<float>>(), nullptr, &writer), 1);
  EXPECT_EQ(writer.bytes, Expect().F32(10.0f).F32(15.0f).b);

  TRange<float> back;
  // The reading half goes into a range without the source's values, and the two ends differ, so
  // reading them in the wrong order would be seen below.
  ExpectRoundTrip({V(range)}, {V(back)});
  EXPECT_EQ(back.min, 10.0f);
  EXPECT_EQ(back.max, 15.0f);
}

TEST_F(RecordDescriptionsTest, DepthTestAndCameraFacingDefaultsAndRegisteredOperations) {
  MetaClassDescription* z = GetTypeDescription<ZTestFunction>();
  MetaClassDescription* facing = GetTypeDescription<CameraFacingTypes>();
  EXPECT_EQ(z->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0u);
  EXPECT_EQ(facing->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0u);
  EXPECT_EQ(z->mClassSize, 4u);
  EXPECT_EQ(MemberSummary(z), (std::vector<std::string>{"mZTestType:int32:0"}));
  EXPECT_EQ(MemberSummary(facing), (std::vector<std::string>{"mCameraFacingType:int32:0"}));

  auto* test = static_cast<ZTestFunction*>(z->New());
  auto* mode = static_cast<CameraFacingTypes*>(facing->New());
  ASSERT_NE(test, nullptr);
  ASSERT_NE(mode, nullptr);
  // The depth test starts at 4 and the camera facing at 0, so zero-filled memory is not a valid
  // substitute for constructing a depth test.
  EXPECT_EQ(test->mZTestType, 4);
  EXPECT_EQ(mode->mCameraFacingType, 0);
  // A plain int32 serves as storage, which works because each type consists of one int32. The word
  // starts at 99 and holds 4 before the second call, so each Construct has to write its default to
  // pass.
  int32_t word = 99;
  z->Construct(&word);
  EXPECT_EQ(word, 4);
  facing->Construct(&word);
  EXPECT_EQ(word, 0);

  // Ids 4 and 34 are registered, answer 1 and change nothing.
  for (int32_t id : {4, 34}) {
    // The lookup returns null for an operation the type did not register, as the camera facing
    // shows below for 34. It must therefore be checked before the pointer is called.
    MetaOperation op = z->GetOperationSpecialization(id);
    ASSERT_NE(op, nullptr) << id;
    EXPECT_EQ(op(test, z, nullptr, nullptr), 1);
    EXPECT_EQ(test->mZTestType, 4);
  }
  ASSERT_NE(facing->GetOperationSpecialization(4), nullptr);
  // The two types look alike but do not register the same set: the camera facing has 4 and lacks
  // 34.
  EXPECT_EQ(facing->GetOperationSpecialization(34), nullptr);
  z->Delete(test);
  facing->Delete(mode);
}

TEST_F(RecordDescriptionsTest, NoteCategoryStartsWithoutIdUnnamedAndBlackAndCopiesKeepTheId) {
  MetaClassDescription* d = GetTypeDescription<NoteCategory>();
  // The id base is listed before the record's own members, unlike the enumeration wrappers, where
  // the base comes last.
  EXPECT_EQ(MemberSummary(d), (std::vector<std::string>{"Baseclass_UID::Owner:UID::Owner:16", "mName:String:0",
                                                  "mColor:Color:0"}));
  auto* category = static_cast<NoteCategory*>(d->New());
  ASSERT_NE(category, nullptr);
  // An id of -1 means that none has been assigned; creating a category does not hand one out.
  EXPECT_EQ(category->miUniqueID, -1);
  EXPECT_TRUE(category->mName.empty());
  EXPECT_EQ(category->mColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
  // The object itself must report the same description that created it, which the cast from the
  // base further down also ends at.
  EXPECT_EQ(category->GetTypeDescription(), d);

  category->miUniqueID = 12;
  category->mName = "Blocking";
  category->mColor = Color(1.0f, 0.5f, 0.0f, 1.0f);
  alignas(NoteCategory) unsigned char storage[sizeof(NoteCategory)];
  d->CopyConstruct(storage, category);
  auto* copy = reinterpret_cast<NoteCategory*>(storage);
  // The copy keeps id 12 instead of falling back to -1 or drawing a new one, so two live
  // categories can share an id after a copy.
  EXPECT_EQ(copy->miUniqueID, 12);
  EXPECT_STREQ(copy->mName.c_str(), "Blocking");
  EXPECT_EQ(copy->mColor, category->mColor);

  // Reached through its id base, the category casts back to itself.
  void* object = static_cast<UID::Owner*>(copy);
  MetaClassDescription* concrete = GetTypeDescription<UID::Owner>();
  // Both arguments are passed by address and updated together: the pointer moves from the base
  // part to the whole object, and the description from UID::Owner to NoteCategory. Using one
  // without the other would pair an address with the wrong type.
  concrete->CastToConcrete(&object, &concrete);
  EXPECT_EQ(object, copy);
  EXPECT_EQ(concrete, d);
  d->Destroy(copy);
  d->Delete(category);
}

TEST_F(RecordDescriptionsTest, LogicItemsAreWholeObjectsMarkedAsItemsAndCopyEveryPart) {
  using Item = LogicGroup::LogicItem;
  MetaClassDescription* d = GetTypeDescription<Item>();
  EXPECT_EQ(MemberSummary(d), (std::vector<std::string>{"Baseclass_PropertySet:PropertySet:16", "mName:String:0",
                                                  "mKeyNegateList:Map<Symbol,bool,less<Symbol>>:0",
                                                  "mKeyComparisonList:Map<Symbol,int,less<Symbol>>:0",
                                                  "mKeyActionList:Map<Symbol,int,less<Symbol>>:0"}));

  // The item's storage holds the whole item (a PropertySet-sized block would
  // not): the fields after the base are written and read back intact.
  auto* item = static_cast<Item*>(d->New());
  ASSERT_NE(item, nullptr);
  // The flag lives in the PropertySet base and is set on creation, without the caller doing
  // anything. The copy is checked for it again below.
  EXPECT_TRUE(item->mPropertyFlags.Test(0x20));
  EXPECT_TRUE(item->mName.empty());
  EXPECT_EQ(item->mKeyNegateList.GetNumElements(), 0);
  EXPECT_EQ(item->mKeyActionList.GetNumElements(), 0);
  item->mName = "Game Logic";
  // Indexing a map with a new key inserts it, so each of these lines adds one entry. The lists are
  // filled with different values to show that a copy does not mix them up.
  item->mKeyNegateList[Symbol("door open")] = true;
  item->mKeyComparisonList[Symbol("door open")] = 3;
  item->mKeyActionList[Symbol("visits")] = 1;

  alignas(Item) unsigned char storage[sizeof(Item)];
  d->CopyConstruct(storage, item);
  auto* copy = reinterpret_cast<Item*>(storage);
  EXPECT_TRUE(copy->mPropertyFlags.Test(0x20));
  EXPECT_STREQ(copy->mName.c_str(), "Game Logic");
  // The count is taken without indexing, because indexing a missing key would add it and hide the
  // loss.
  EXPECT_EQ(copy->mKeyNegateList.GetNumElements(), 1);
  EXPECT_EQ(copy->mKeyComparisonList[Symbol("door open")], 3);
  EXPECT_EQ(copy->mKeyActionList[Symbol("visits")], 1);
  d->Destroy(copy);
  d->Delete(item);
}

TEST_F(RecordDescriptionsTest, AddressesAndPropertyValuesAreCopiedThroughTheirDescriptions) {
  MetaClassDescription* address = GetTypeDescription<ResourceAddress>();
  MetaClassDescription* value = GetTypeDescription<PropertyValue>();
  // Neither type lists members or operations, so there is nothing to copy member by member.
  // Copying has to go through the construction functions held by the description.
  for (MetaClassDescription* d : {address, value}) {
    EXPECT_EQ(d->mpFirstMember, nullptr);
    EXPECT_EQ(d->mpFirstOperation, nullptr);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(d->GetDescriptionSymbol()), d);
  }
  EXPECT_STREQ(address->GetTypeName().c_str(), "ResourceAddress");
  EXPECT_STREQ(value->GetTypeName().c_str(), "PropertyValue");

  const ResourceAddress source(Symbol("intro.chore"));
  alignas(ResourceAddress) unsigned char a[sizeof(ResourceAddress)];
  address->CopyConstruct(a, &source);
  // The copied address must compare equal to its source, which is the only property checked, since
  // the type exposes no members.
  EXPECT_TRUE(*reinterpret_cast<ResourceAddress*>(a) == source);
  address->Destroy(a);

  // A new value has no type; a copy holds its own copy of the other's value.
  auto* empty = static_cast<PropertyValue*>(value->New());
  ASSERT_NE(empty, nullptr);
  // A null type is the state of a value that holds nothing. Code must test for it before reading
  // the value pointer as some type.
  EXPECT_EQ(empty->GetType(), nullptr);
  String text("held");
  // The value is handed over as an address with its description. From here on the variable named
  // empty holds a String, and it serves as the source of the copy.
  empty->SetValue(&text, GetTypeDescription<String>());
  alignas(PropertyValue) unsigned char v[sizeof(PropertyValue)];
  value->CopyConstruct(v, empty);
  auto* copy = reinterpret_cast<PropertyValue*>(v);
  // Asserted because the cast to String below is valid only when the stored type is String.
  ASSERT_EQ(copy->GetType(), GetTypeDescription<String>());
  // The pointers must differ: if both shared one String, destroying the copy would leave the
  // original with a dead value, and its Delete would end it a second time.
  EXPECT_NE(copy->GetValuePtr(), empty->GetValuePtr());
  EXPECT_STREQ(static_cast<const String*>(copy->GetValuePtr())->c_str(), "held");
  value->Destroy(copy);
  value->Delete(empty);
}

TEST_F(RecordDescriptionsTest, ColourIsCreatedOpaqueBlack) {
  MetaClassDescription* d = GetTypeDescription<Color>();
  EXPECT_EQ(d->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x6u);
  auto* c = static_cast<Color*>(d->New());
  ASSERT_NE(c, nullptr);
  // Alpha starts at 1 while the other channels start at 0, so zero-filled memory would give a
  // transparent colour instead of this one.
  EXPECT_EQ(*c, Color(0.0f, 0.0f, 0.0f, 1.0f));
  d->Delete(c);
}

// The raw input event names its code and kind as enumerations and carries
// its mapper filter; the pointer types are names only; a line's modifier
// record is made and copied through its own operations.
TEST_F(RecordDescriptionsTest, InputEventsPointerTypesAndLineModifiers) {
  // The key and type members are described as int32 with flags 64, the same as mVal in the
  // enumeration wrappers. The controller is an int32 too but carries no flag, so it is a plain
  // number.
  EXPECT_EQ(MemberSummary(GetTypeDescription<InputMapper::RawEvent>()),
            (std::vector<std::string>{"mKey:int32:64", "mType:int32:64", "mX:float:0", "mY:float:0",
                                      "mController:int32:0", "mIMAPFilter:DArray<InputMapper*>:0"}));

  // The template arguments are the pointer types themselves, so the star belongs to the registered
  // name and to the symbol used for the lookup.
  const std::pair<MetaClassDescription*, const char*> kPointers[] = {
      {GetTypeDescription<InputMapper*>(), "InputMapper*"},
      {GetTypeDescription<IDirect3DSurface9*>(), "IDirect3DSurface9*"},
      {GetTypeDescription<LuaCallback*>(), "LuaCallback*"},
      {GetTypeDescription<void*>(), "void*"},
      {GetTypeDescription<ScriptObject*>(), "ScriptObject*"},
  };
  for (const auto& [d, name] : kPointers) {
    EXPECT_STREQ(d->GetTypeName().c_str(), name);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(name)), d);
    EXPECT_EQ(d->mpFirstMember, nullptr) << name;
    // These descriptions cannot create an object: New answers null, and there is nothing to
    // Delete. Generic code that creates by description has to allow for this.
    EXPECT_EQ(d->New(), nullptr) << name;
  }

  MetaClassDescription* modRes = GetTypeDescription<LanguageResourceProxy::ModRes>();
  EXPECT_STREQ(modRes->GetTypeName().c_str(), "LanguageResourceProxy::ModRes");
  EXPECT_EQ(modRes->mpFirstMember, nullptr);
  auto* mod = static_cast<LanguageResourceProxy::ModRes*>(modRes->New());
  ASSERT_NE(mod, nullptr);
  EXPECT_TRUE(mod->mPrefix.empty());
  EXPECT_TRUE(mod->mText.empty());
  // The two texts differ so that a copy which exchanged or repeated them would fail.
  mod->mPrefix = "[whisper]";
  mod->mText = "over here";
  alignas(LanguageResourceProxy::ModRes) unsigned char copy[sizeof(LanguageResourceProxy::ModRes)];
  modRes->CopyConstruct(copy, mod);
  auto* copied = reinterpret_cast<LanguageResourceProxy::ModRes*>(copy);
  EXPECT_EQ(copied->mPrefix, "[whisper]");
  EXPECT_EQ(copied->mText, "over here");
  // The copy is ended before its source, and its texts were compared while both were alive. Each
  // then releases its own strings, through Destroy for the buffer and Delete for the block.
  modRes->Destroy(copy);
  modRes->Delete(mod);
}

// Described without members: found by name, made empty, copied whole.
TEST_F(RecordDescriptionsTest, QueuedScenesAndPushedTargetsAreFoundByNameAndCopiedWhole) {
  MetaClassDescription* add = GetTypeDescription<Scene::AddSceneInfo>();
  MetaClassDescription* entry = GetTypeDescription<RenderDevice::RenderTargetStackEntry>();
  // Naming std::pair lets the name literals decay to const char*. Both elements then have one type
  // despite their different lengths, which the braced list of the loop requires.
  for (const auto& [d, name] : {std::pair{add, "Scene::AddSceneInfo"},
                                std::pair{entry, "RenderDevice::RenderTargetStackEntry"}}) {
    EXPECT_STREQ(d->GetTypeName().c_str(), name);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(name)), d);
    EXPECT_EQ(d->mpFirstMember, nullptr) << name;
  }

  auto* info = static_cast<Scene::AddSceneInfo*>(add->New());
  ASSERT_NE(info, nullptr);
  // A new entry holds the same address as a default-built ResourceAddress, so the two can be
  // compared to detect an unset one.
  EXPECT_TRUE(info->mAddress == ResourceAddress());
  EXPECT_TRUE(info->mSetupScript.empty());
  info->mAddress = ResourceAddress("attic.scene");
  info->mSetupScript = "SetupAttic()";
  alignas(Scene::AddSceneInfo) unsigned char infoCopy[sizeof(Scene::AddSceneInfo)];
  add->CopyConstruct(infoCopy, info);
  auto* copiedInfo = reinterpret_cast<Scene::AddSceneInfo*>(infoCopy);
  EXPECT_TRUE(copiedInfo->mAddress == ResourceAddress("attic.scene"));
  EXPECT_EQ(copiedInfo->mSetupScript, "SetupAttic()");
  add->Destroy(infoCopy);
  add->Delete(info);

  auto* pushed = static_cast<RenderDevice::RenderTargetStackEntry*>(entry->New());
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->mBinding.mColor[0].mpTarget, nullptr);
  // The viewport's far depth starts at 1, not 0, so a new entry is not simply cleared memory.
  EXPECT_EQ(pushed->mViewport.mMaxZ, 1.0f);
  // The entry stores only a pointer to this texture, so the texture must outlive both the entry
  // and its copy. It does, because both are ended before the end of the scope.
  R7Texture target;
  // Slot 3 is used instead of the first, so a copy that took only the leading target would fail.
  // The second number is the mip level, checked apart from the pointer.
  pushed->mBinding.mColor[3] = {&target, 2};
  pushed->mBinding.mWidth = 64;
  // The viewport is narrower than the bound target, 48 against 64, so a copy that derived one
  // width from the other would be noticed.
  pushed->mViewport.mWidth = 48;
  pushed->mViewport.mMinZ = 0.25f;
  alignas(RenderDevice::RenderTargetStackEntry) unsigned char entryCopy[sizeof(RenderDevice::RenderTargetStackEntry)];
  entry->CopyConstruct(entryCopy, pushed);
  auto* copiedEntry = reinterpret_cast<RenderDevice::RenderTargetStackEntry*>(entryCopy);
  // The copy must point at the very same texture; copying an entry does not duplicate its targets.
  EXPECT_EQ(copiedEntry->mBinding.mColor[3].mpTarget, &target);
  EXPECT_EQ(copiedEntry->mBinding.mColor[3].mMip, 2);
  EXPECT_EQ(copiedEntry->mBinding.mWidth, 64);
  // The whole viewport is compared at once, which covers the changed near depth of 0.25 as well as
  // the fields left at their defaults.
  EXPECT_TRUE(copiedEntry->mViewport == pushed->mViewport);
  entry->Destroy(entryCopy);
  entry->Delete(pushed);
}

}  // namespace
