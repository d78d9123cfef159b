// The node-dialog run-time records, dialog ids, localised lines and glyph
// records: their registered descriptions, the start-up container rows that
// hold them, and their stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "core/Symbol.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaTestSupport.h"
#include "render/device/Font.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "types/DialogTypeDescriptions.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace typetest;
using SequenceData = DlgNodeInstanceSequence::ElemInstanceData;
using ParallelData = DlgNodeInstanceParallel::ElemInstanceData;

template <class T>
int32_t WriteRecorded(T& value, RecordingMetaStream& stream) {
  return Meta::PerformSerialize(&value, GetTypeDescription<T>(), nullptr, &stream);
}

// The names of the flag-bit member's named bits that value holds, in the
// member's list order.
std::vector<std::string> FlagNames(MetaClassDescription* d, uint32_t value) {
  std::vector<std::string> names;
  MetaMemberDescription* member = d->GetMemberDescription("mFlags");
  if (!member) return names;
  for (MetaFlagDescription* f = member->mpFlagDescriptions; f; f = f->mpNext) {
    const uint32_t mask = static_cast<uint32_t>(f->mFlagValue);
    if ((value & mask) == mask) names.insert(names.begin(), f->mpFlagName);
  }
  return names;
}

class DlgTextTypesTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
  }
};

TEST_F(DlgTextTypesTest, DlgObjIDIsNullByDefaultAndOrdersUnsigned) {
  EXPECT_EQ(DlgObjID().mID, Symbol("_*_**_TheEnd_**_*_"));
  EXPECT_EQ(DlgObjID().mID.GetCRC(), 0x988D0903F713877Bull);
  EXPECT_TRUE(DlgObjID().IsNull());
  EXPECT_FALSE(DlgObjID(Symbol(uint64_t{0})).IsNull());  // the value 0 is an id like any other

  const struct {
    uint64_t a, b;
    bool less;
  } kOrder[] = {
      {0x00000000FFFFFFFFull, 0x0000000100000000ull, true},
      {0x0000000100000000ull, 0x00000000FFFFFFFFull, false},
      {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, true},
      {0x8000000000000000ull, 0x7FFFFFFFFFFFFFFFull, false},
      {0x0000000500000001ull, 0x0000000500000002ull, true},
      {42, 42, false},
  };
  for (const auto& row : kOrder) {
    SCOPED_TRACE(row.a);
    EXPECT_EQ(DlgObjIDLess()(DlgObjID(Symbol(row.a)), DlgObjID(Symbol(row.b))), row.less);
  }

  // Records made through their descriptions start with the null id.
  MetaClassDescription* sequence = GetTypeDescription<SequenceData>();
  MetaClassDescription* parallel = GetTypeDescription<ParallelData>();
  MetaClassDescription* id = GetTypeDescription<DlgObjID>();
  auto* s = static_cast<SequenceData*>(sequence->New());
  auto* p = static_cast<ParallelData*>(parallel->New());
  auto* i = static_cast<DlgObjID*>(id->New());
  ASSERT_TRUE(s && p && i);
  EXPECT_TRUE(s->mElemID.IsNull());
  EXPECT_TRUE(p->mElemID.IsNull());
  EXPECT_TRUE(i->IsNull());
  sequence->Delete(s);
  parallel->Delete(p);
  id->Delete(i);
}

// Each description holds what stored data relies on: the registered name,
// flags, extension and the members in serialised order with their flags and
// type names.
TEST_F(DlgTextTypesTest, DescriptionsHoldTheirStoredLayout) {
  const DescriptionRow kRows[] = {
      {GetTypeDescription<DlgObjID>(), "DlgObjID", nullptr, 0, {{"mID", 0, "Symbol"}}, {}},
      {GetTypeDescription<SequenceData>(), "DlgNodeInstanceSequence::ElemInstanceData", nullptr, 0,
       {{"mElemID", 0, "DlgObjID"}, {"miCurNumUsesRemaining", 0, "int32"}}, {}},
      {GetTypeDescription<ParallelData>(), "DlgNodeInstanceParallel::ElemInstanceData", nullptr, 0,
       {{"mElemID", 0, "DlgObjID"}}, {}},
      {GetTypeDescription<LanguageRes>(), "LanguageRes", "lang", 0x2000008,
       {{"mResName", 0x20, "Symbol"},
        {"mID", 0x20, "uint32"},
        {"mIDAlias", 0, "uint32"},
        {"mhAnimation", 0, "Handle<Animation>"},
        {"mhVoiceData", 0, "Handle<SoundData>"},
        {"mLocalData", 0x20, "DCArray<LanguageResLocal>"},
        {"mLengthOverride", 0x20, "float"},
        {"mResolvedLocalData", 0x20, "LanguageResLocal"},
        {"mRecordingStatus", 0x20, "RecordingUtils::EnumRecordingStatus"},
        {"mFlags", 0x40000, "Flags"}},
       {18, 19, 11, 2, 3, 13, 25, 72, 73, 15}},
      {GetTypeDescription<LanguageResource>(), "LanguageResource", "langres", 0x2000000,
       {{"mId", 0, "int32"},
        {"mPrefix", 0, "String"},
        {"mText", 0, "String"},
        {"mhAnimation", 0, "Handle<Animation>"},
        {"mhVoiceData", 0, "Handle<SoundData>"},
        {"mShared", 0, "bool"},
        {"mAllowSharing", 0, "bool"},
        {"mbNoAnim", 0, "bool"},
        {"mpLipsyncAnimation", 0, "Ptr<PtrBase>"},
        {"mFlags", 0x40000, "Flags"}},
       {18, 19, 11, 2, 3, 25, 72, 73, 74}},
      {GetTypeDescription<LanguageResLocal>(), "LanguageResLocal", nullptr, 0x8,
       {{"mPrefix", 0, "String"}, {"mText", 0, "String"}, {"mLocalInfo", 0x20, "LocalizeInfo"}}, {}},
      {GetTypeDescription<LocalizeInfo>(), "LocalizeInfo", nullptr, 0, {{"mFlags", 0, "Flags"}}, {}},
      {GetTypeDescription<RecordingUtils::EnumRecordingStatus>(), "RecordingUtils::EnumRecordingStatus", nullptr, 0x8008,
       {{"mVal", 0x40, "int32"}, {"Baseclass_EnumBase", 0x10, "EnumBase"}},
       {6, 10, 23, 9}},
      {GetTypeDescription<Font::GlyphInfo>(), "Font::GlyphInfo", nullptr, 0,
       {{"mTexturePage", 0, "int32"},
        {"mChannel", 0, "int32"},
        {"mGlyph", 0, "TRect<float>"},
        {"mWidth", 0, "float"},
        {"mHeight", 0, "float"},
        {"mXOffset", 0, "float"},
        {"mYOffset", 0, "float"},
        {"mXAdvance", 0, "float"}}, {}},
      {GetTypeDescription<TRect<float>>(), "TRect<float>", nullptr, 0x2,
       {{"left", 0, "float"}, {"right", 0, "float"}, {"top", 0, "float"}, {"bottom", 0, "float"}}, {}},
      {GetTypeDescription<Font>(), "Font", "font", 0x200000,
       {{"mName", 0, "String"},
        {"mbUnicode", 0, "bool"},
        {"mHeight", 0, "float"},
        {"mBase", 0, "float"},
        {"mWiiScale", 0, "float"},
        {"mFontScale", 0, "float"},
        {"mGlyphInfo", 0, "Map<unsignedint,Font::GlyphInfo,less<unsignedint>>"},
        {"mTexturePages", 0, "DCArray<R7Texture>"},
        {"mIsDistanceField", 0, "bool"}},
       {74, 72, 76, 77}},
  };
  for (const DescriptionRow& row : kRows) ExpectDescriptionRow(row);

  // Resource types are found by extension, whatever its case.
  EXPECT_EQ(MetaClassDescription::FindByExtension("LANG"), GetTypeDescription<LanguageRes>());
  EXPECT_EQ(MetaClassDescription::FindByExtension("langres"), GetTypeDescription<LanguageResource>());
  EXPECT_EQ(MetaClassDescription::FindByExtension("Font"), GetTypeDescription<Font>());
  EXPECT_STREQ(GetTypeDescription<Handle<Font>>()->GetTypeName().c_str(), "Handle<Font>");
}

// The start-up rows: each is found by the Symbol of its registered name and
// holds elements of the promised type.
TEST_F(DlgTextTypesTest, StartupRowsAreFoundByNameWithTheirElementType) {
  const struct {
    int32_t place;
    MetaClassDescription* (*getter)();
    const char* name;
    MetaClassDescription* element;
    MetaClassDescription* key;
  } kRows[] = {
      {5, &GetTypeDescription<DCArray<SequenceData>>, "DCArray<DlgNodeInstanceSequence::ElemInstanceData>",
       GetTypeDescription<SequenceData>(), nullptr},
      {6, &GetTypeDescription<DCArray<ParallelData>>, "DCArray<DlgNodeInstanceParallel::ElemInstanceData>",
       GetTypeDescription<ParallelData>(), nullptr},
      {51, &GetTypeDescription<Map<DlgObjID, int32_t, DlgObjIDLess>>, "Map<DlgObjID,int,DlgObjIDLess>",
       GetTypeDescription<int32_t>(), GetTypeDescription<DlgObjID>()},
      {53, &GetTypeDescription<Map<int32_t, LanguageResource>>, "Map<int,LanguageResource,less<int>>",
       GetTypeDescription<LanguageResource>(), GetTypeDescription<int32_t>()},
      {77, &GetTypeDescription<Map<ULong32, LanguageRes>>, "Map<unsignedlong,LanguageRes,less<unsignedlong>>",
       GetTypeDescription<LanguageRes>(), GetTypeDescription<uint32_t>()},
      {78, &GetTypeDescription<Map<ULong32, Font::GlyphInfo>>,
       "Map<unsignedlong,Font::GlyphInfo,less<unsignedlong>>", GetTypeDescription<Font::GlyphInfo>(),
       GetTypeDescription<uint32_t>()},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.place);
    ExpectContainerRow(row.getter(), row.name, row.element, row.key);
  }
  // The map of lines by 32-bit "unsigned long" is another type than the one by unsigned int.
  EXPECT_NE((GetTypeDescription<Map<ULong32, LanguageRes>>()), (GetTypeDescription<Map<uint32_t, LanguageRes>>()));
}

// Byte-exact forms: an id is its Symbol in a size block; a glyph record is
// written without blocks, its rectangle bare.
TEST_F(DlgTextTypesTest, ElementRecordsAndGlyphMapsWriteTheirExactBytes) {
  DCArray<SequenceData> sequence;
  sequence.Add({DlgObjID(Symbol(uint64_t{0x1122334455667788ull})), 3});
  sequence.Add({DlgObjID(), -1});
  {
    RecordingMetaStream s;
    EXPECT_EQ(WriteRecorded(sequence, s), eMetaOpResult_Succeeded);
    Expect e;
    e.U32(2);
    e.U32(12).U64(0x1122334455667788ull).U32(3);
    e.U32(12).U64(DlgObjID::kNullValue).U32(0xFFFFFFFFu);
    EXPECT_EQ(s.bytes, e.b);

    int32_t written = 0;
    Ptr<DataStream> data = WriteBinary(sequence, &written);
    EXPECT_EQ(written, eMetaOpResult_Succeeded);
    DCArray<SequenceData> back;
    EXPECT_EQ(ReadBinary(data, back), eMetaOpResult_Succeeded);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0].mElemID, sequence[0].mElemID);
    EXPECT_EQ(back[0].miCurNumUsesRemaining, 3);
    EXPECT_TRUE(back[1].mElemID.IsNull());
    EXPECT_EQ(back[1].miCurNumUsesRemaining, -1);
  }
  {
    DCArray<ParallelData> empty;
    RecordingMetaStream s;
    EXPECT_EQ(WriteRecorded(empty, s), eMetaOpResult_Succeeded);
    EXPECT_EQ(s.bytes, Bytes({0, 0, 0, 0}));
  }
  {
    Map<ULong32, Font::GlyphInfo> glyphs;
    Font::GlyphInfo& a = glyphs[ULong32(65u)];
    a.mTexturePage = 1;
    a.mChannel = 2;
    a.mGlyph = {0.25f, 0.5f, 0.0f, 0.125f};
    a.mWidth = 8.0f;
    a.mHeight = 12.0f;
    a.mXOffset = 1.0f;
    a.mYOffset = 2.0f;
    a.mXAdvance = 9.0f;
    glyphs[ULong32(32u)];  // a new record: no glyph yet
    RecordingMetaStream s;
    EXPECT_EQ(WriteRecorded(glyphs, s), eMetaOpResult_Succeeded);
    Expect e;
    e.U32(2);
    e.U32(32).U32(0).U32(0).F32(0).F32(0).F32(0).F32(0).F32(-1).F32(-1).F32(0).F32(0).F32(-1);
    e.U32(65).U32(1).U32(2).F32(0.25f).F32(0.5f).F32(0).F32(0.125f).F32(8).F32(12).F32(1).F32(2).F32(9);
    EXPECT_EQ(s.bytes, e.b);

    int32_t written = 0;
    Ptr<DataStream> data = WriteBinary(glyphs, &written);
    EXPECT_EQ(written, eMetaOpResult_Succeeded);
    Map<ULong32, Font::GlyphInfo> back;
    EXPECT_EQ(ReadBinary(data, back), eMetaOpResult_Succeeded);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[ULong32(65u)].mGlyph, a.mGlyph);
    EXPECT_EQ(back[ULong32(65u)].mXAdvance, 9.0f);
    EXPECT_EQ(back[ULong32(32u)].mWidth, -1.0f);
  }
}

// Maps keyed by dialog id keep DlgObjIDLess order and survive the JSON stream.
TEST_F(DlgTextTypesTest, IdKeyedMapRoundTripsThroughJson) {
  Map<DlgObjID, int32_t, DlgObjIDLess> uses;
  uses[DlgObjID(Symbol(uint64_t{0x8000000000000000ull}))] = 1;
  uses[DlgObjID(Symbol(uint64_t{0x7FFFFFFFFFFFFFFFull}))] = 2;
  uses[DlgObjID()] = 3;
  ASSERT_EQ(uses.begin()->first.mID.GetCRC(), 0x7FFFFFFFFFFFFFFFull);
  EXPECT_TRUE(uses.GetElementName(0).empty());  // an id has no text form: its entries have empty names

  const std::string text = WriteJson(uses);
  ASSERT_FALSE(text.empty());
  Map<DlgObjID, int32_t, DlgObjIDLess> back;
  EXPECT_EQ(ReadJson(text, back), eMetaOpResult_Succeeded) << text;
  EXPECT_TRUE(AreEquivalent(back, uses)) << text;
}

// A map of lines by id, through a whole binary stream: every stored member
// comes back; the recording state and flags keep their names.
TEST_F(DlgTextTypesTest, LineMapsRoundTripThroughBinaryStreams) {
  Map<ULong32, LanguageRes> lines;
  LanguageRes& line = lines[ULong32(7u)];
  line.mResName = Symbol("7.lang");
  line.mID = 7;
  line.mIDAlias = 3;
  for (const char* text : {"Hello.", "Bonjour."}) {
    LanguageResLocal local;
    local.mPrefix = "GUIDE";
    local.mText = text;
    local.mLocalInfo.mFlags = Flags(line.mLocalData.GetSize() + 1u);
    line.mLocalData.Add(local);
  }
  line.mLengthOverride = 2.5f;
  line.mResolvedLocalData.mText = "Hello.";
  line.mRecordingStatus.mVal = RecordingUtils::EnumRecordingStatus::eRecorded;
  line.mFlags = Flags(LanguageRes::eFlag_IsVoiced | LanguageRes::eFlag_NoAnim);
  lines[ULong32(9u)];
  EXPECT_STREQ(lines.GetElementName(1).c_str(), "9");  // keys are named as 32-bit unsigned numbers

  int32_t written = 0;
  Ptr<DataStream> data = WriteBinary(lines, &written);
  EXPECT_EQ(written, eMetaOpResult_Succeeded);
  Map<ULong32, LanguageRes> back;
  EXPECT_EQ(ReadBinary(data, back), eMetaOpResult_Succeeded);
  ASSERT_EQ(back.size(), 2u);
  const LanguageRes& b = back[ULong32(7u)];
  EXPECT_EQ(b.mResName, Symbol("7.lang"));
  EXPECT_EQ(b.mID, 7u);
  EXPECT_EQ(b.mIDAlias, 3u);
  ASSERT_EQ(b.mLocalData.GetSize(), 2);
  EXPECT_STREQ(b.mLocalData[1].mText.c_str(), "Bonjour.");
  EXPECT_STREQ(b.mLocalData[1].mPrefix.c_str(), "GUIDE");
  EXPECT_EQ(b.mLocalData[1].mLocalInfo, line.mLocalData[1].mLocalInfo);
  EXPECT_EQ(b.mLengthOverride, 2.5f);
  EXPECT_STREQ(b.mResolvedLocalData.mText.c_str(), "Hello.");
  EXPECT_EQ(b.mFlags, line.mFlags);

  String status;
  EXPECT_EQ(Meta::ToString(b.mRecordingStatus, status), eMetaOpResult_Succeeded);
  EXPECT_STREQ(status.c_str(), "Recorded");
  RecordingUtils::EnumRecordingStatus parsed;
  EXPECT_EQ(Meta::FromString(parsed, String("Sent To Studio")), eMetaOpResult_Succeeded);
  EXPECT_EQ(parsed.mVal, 1);
  EXPECT_EQ(Meta::FromString(parsed, String("sent to studio")), eMetaOpResult_Failed);
  EXPECT_EQ(parsed.mVal, 1);

  // The same bits name "No Anim" only on the newer line type.
  EXPECT_EQ(FlagNames(GetTypeDescription<LanguageRes>(), 0x28), (std::vector<std::string>{"Is Voiced", "No Anim"}));
  EXPECT_EQ(FlagNames(GetTypeDescription<LanguageResource>(), 0x28), (std::vector<std::string>{"Is Voiced"}));
}

// A single-language line is renamed after its id when read, and its lip-sync
// animation never reaches a stream.
TEST_F(DlgTextTypesTest, LanguageResourceIsNamedByItsIdAndKeepsItsAnimationOutOfStreams) {
  Map<int32_t, LanguageResource> lines;
  LanguageResource& line = lines[42];
  line.mId = 42;
  line.mPrefix = "GUIDE";
  line.mText = "Over here.";
  line.mbNoAnim = true;
  line.mFlags = Flags(LanguageResource::eFlag_IsSilent);

  RecordingMetaStream plain;
  EXPECT_EQ(WriteRecorded(lines, plain), eMetaOpResult_Succeeded);
  line.SetLipsyncAnimation(new Animation());
  RecordingMetaStream withAnimation;
  EXPECT_EQ(WriteRecorded(lines, withAnimation), eMetaOpResult_Succeeded);
  EXPECT_EQ(withAnimation.bytes, plain.bytes);
  EXPECT_EQ(line.GetLipsyncAnimation(), nullptr);  // serialising drops the cached animation

  int32_t written = 0;
  Ptr<DataStream> data = WriteBinary(lines, &written);
  EXPECT_EQ(written, eMetaOpResult_Succeeded);
  Map<int32_t, LanguageResource> back;
  EXPECT_EQ(ReadBinary(data, back), eMetaOpResult_Succeeded);
  ASSERT_EQ(back.size(), 1u);
  const LanguageResource& b = back[42];
  EXPECT_EQ(b.GetResourceName(), Symbol("42.langres"));
  EXPECT_TRUE(b.IsModified());
  EXPECT_STREQ(b.mText.c_str(), "Over here.");
  EXPECT_TRUE(b.mbNoAnim);
  EXPECT_TRUE(b.mAllowSharing);
  EXPECT_EQ(b.mFlags, line.mFlags);

  // A copy carries the name but never the owned animation.
  LanguageResource source;
  source.SetId(5);
  source.SetLipsyncAnimation(new Animation());
  LanguageResource copy(source);
  EXPECT_EQ(copy.GetResourceName(), Symbol("5.langres"));
  EXPECT_EQ(copy.GetLipsyncAnimation(), nullptr);
  EXPECT_NE(source.GetLipsyncAnimation(), nullptr);
}

// A line names its derived voice and animation after its id, or after its
// alias; "No Anim" gives no animation at all. No location holds any of them,
// so a voice that must exist is the line's own (empty) one.
TEST_F(DlgTextTypesTest, LineDerivesVoiceAndAnimationNamesFromItsIds) {
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  {
    const struct {
      uint32_t id, alias;
      uint32_t flags;
      const char* animation;  // null: no animation
      const char* voice;
    } kRows[] = {
        {1234, 0, 0, "1234.anm", "1234.wav"},
        {1234, 1234, 0, "1234.anm", "1234.wav"},
        {1234, 99, 0, "99.anm", "99.wav"},
        {1234, 0, LanguageRes::eFlag_NoAnim, nullptr, "1234.wav"},
    };
    for (const auto& row : kRows) {
      SCOPED_TRACE(row.alias);
      LanguageRes line;
      line.mID = row.id;
      line.mIDAlias = row.alias;
      line.mFlags = Flags(row.flags);
      Handle<Animation> animation = line.GetAnimationHandle();
      if (row.animation) {
        EXPECT_EQ(animation.GetObjectName(), Symbol(row.animation));
      } else {
        EXPECT_FALSE(animation.HasObjectName());
      }
      EXPECT_EQ(line.GetVoiceHandle(false).GetObjectName(), Symbol(row.voice));
      EXPECT_FALSE(line.GetVoiceHandle(true).HasObjectName());
    }

    // Named references win over the derived names, except that "No Anim" wins over all.
    LanguageRes line;
    line.mID = 5;
    line.mhAnimation.SetObject(Symbol("talk.anm"));
    line.mhVoiceData.SetObject(Symbol("hello.wav"));
    EXPECT_EQ(line.GetAnimationHandle().GetObjectName(), Symbol("talk.anm"));
    EXPECT_EQ(line.GetVoiceHandle(true).GetObjectName(), Symbol("hello.wav"));
    line.mFlags = Flags(LanguageRes::eFlag_NoAnim);
    EXPECT_FALSE(line.GetAnimationHandle().HasObjectName());
  }
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
}

// Lines are never made on the heap by their descriptions, but are built,
// copied and destroyed in place; the default local entry is empty.
TEST_F(DlgTextTypesTest, LineObjectOperations) {
  for (MetaClassDescription* d : {GetTypeDescription<LanguageRes>(), GetTypeDescription<LanguageResource>()}) {
    SCOPED_TRACE(d->GetTypeName().c_str());
    EXPECT_EQ(d->New(), nullptr);
  }
  MetaClassDescription* d = GetTypeDescription<LanguageRes>();
  LanguageRes source;
  source.mID = 11;
  LanguageResLocal local;
  local.mText = "Text";
  source.mLocalData.Add(local);
  alignas(LanguageRes) unsigned char storage[sizeof(LanguageRes)];
  d->CopyConstruct(storage, &source);
  auto* copy = reinterpret_cast<LanguageRes*>(storage);
  EXPECT_EQ(copy->mID, 11u);
  ASSERT_EQ(copy->mLocalData.GetSize(), 1);
  EXPECT_STREQ(copy->mLocalData[0].mText.c_str(), "Text");
  d->Delete(copy);  // does nothing: the line is not the description's to free
  EXPECT_EQ(copy->mID, 11u);
  d->Destroy(copy);

  MetaClassDescription* localType = GetTypeDescription<LanguageResLocal>();
  auto* fresh = static_cast<LanguageResLocal*>(localType->New());
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->mPrefix.empty());
  EXPECT_TRUE(fresh->mText.empty());
  EXPECT_EQ(fresh->mLocalInfo.mFlags.mFlags, 0u);
  LanguageResLocal copied(*fresh);
  EXPECT_TRUE(AreEquivalent(copied, *fresh));
  localType->Delete(fresh);
}

// A line held by the object cache keeps a reference on its record; when it
// goes away the record no longer points at it, while a copy going away
// leaves the record alone.
TEST_F(DlgTextTypesTest, LineGivesUpItsCacheRecordWhenDestroyed) {
  MetaClassDescription* type = GetTypeDescription<LanguageRes>();
  HandleObjectInfo* info = HandleObjectInfo::Create(ResourceAddress(Symbol("12.lang")), type, nullptr);
  ASSERT_NE(info, nullptr);
  HandleBase keep(info);
  auto* line = new LanguageRes();
  EXPECT_EQ(info->SetObject(line), eMetaOpResult_Succeeded);
  EXPECT_EQ(line->GetCacheEntry(), info);
  EXPECT_EQ(info->GetHandleCount(), 2);

  auto* copy = new LanguageRes(*line);
  delete copy;
  EXPECT_EQ(info->mpObject, line);

  delete line;
  EXPECT_EQ(info->mpObject, nullptr);
  EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loadable));
  EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
  EXPECT_EQ(info->GetHandleCount(), 1);

  // Removing a line from the cache drops its reference too.
  LanguageRes other;
  HandleObjectInfo* second = HandleObjectInfo::Create(ResourceAddress(Symbol("13.lang")), type, nullptr);
  HandleBase keepSecond(second);
  second->SetObject(&other);
  EXPECT_EQ(second->GetHandleCount(), 2);
  second->SetObject(nullptr);
  EXPECT_EQ(other.GetCacheEntry(), nullptr);
  EXPECT_EQ(second->GetHandleCount(), 1);
}

}  // namespace
