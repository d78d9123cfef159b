// Event and snapshot resources: made by name without a file, one object per
// GUID key that memory pressure does not unload, their fixed answers, the
// chore-track requests they schedule, and the parameter-name rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/HandleTestSupport.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystemTestSupport.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageRes.h"
#include "types/EngineTypeRegistration.h"

namespace {

using PC = PlaybackController;
namespace Kind = SoundMessageKind;

class SoundEventDataTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
    mSound = std::make_unique<soundtest::DetachedSoundSystem>(true);
  }
  void TearDown() override {
    PC::KillAll();
    mSound.reset();
    PC::DeleteReleased();
    HandleFixture::TearDown();
  }
  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
};

TEST_F(SoundEventDataTest, HandlesByKeyShareOneObjectThatStaysLoaded) {
  const Symbol key("{0a1b2c3d-0000-0000-0000-000000000001}");
  Handle<SoundEventData> first = GetSoundEventDataHandle(key);
  Handle<SoundEventData> second = GetSoundEventDataHandle(key);
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->GetEventKey(), key);
  EXPECT_EQ(first->GetNameCopy(), key);
  EXPECT_EQ(first->GetHandleToSelf().Get(), first.Get()) << "the object knows its record";
  HandleObjectInfo* record = first.GetHandleObjectInfo();
  EXPECT_TRUE(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_FALSE(record->IsEvictionCandidate());

  // A snapshot of the same key is its own object of its own type.
  Handle<SoundEventSnapshotData> snapshot = GetSoundEventSnapshotDataHandle(Symbol("{snap}"));
  ASSERT_NE(snapshot.Get(), nullptr);
  EXPECT_EQ(snapshot->GetEventKey(), Symbol("{snap}"));
  EXPECT_EQ(snapshot.GetTypeDescription(), GetTypeDescription<SoundEventSnapshotData>());

  // A handle made by name alone loads through the type: every name exists.
  Handle<SoundEventData> byName(ResourceAddress(Symbol("{never-in-a-bank}")));
  ASSERT_NE(byName.Get(), nullptr);
  EXPECT_EQ(byName->GetEventKey(), Symbol("{never-in-a-bank}"));
  EXPECT_EQ(byName->GetHandleToSelf().GetHandleObjectInfo(), byName.GetHandleObjectInfo());
  // So every event's data can be loaded, the footsteps' test of it included.
  EXPECT_TRUE(CanLoadSoundEvent(key));
  EXPECT_TRUE(CanLoadSoundEvent(Symbol("{no-bank-knows-it}")));
  EXPECT_TRUE(Cache().HasObject(ResourceAddress(Symbol("{no-bank-knows-it}"))));
}

TEST_F(SoundEventDataTest, DescriptionsAndFixedAnswers) {
  for (MetaClassDescription* d : {GetTypeDescription<SoundEventData>(), GetTypeDescription<SoundEventSnapshotData>()}) {
    SCOPED_TRACE(d->GetTypeName().c_str());
    EXPECT_EQ(d->mFlags & 0x3000000u, 0x3000000u);
    for (int32_t id : {25, 11, 72, 2, 3, 30}) EXPECT_NE(d->GetOperationSpecialization(id), nullptr) << id;

    // The load never opens a stream: exists in every mode, no location kept.
    const struct {
      int32_t mMode;
      bool mbObject;
    } modes[] = {{LoadRequest::eMode_Locate, false}, {LoadRequest::eMode_Query, false}, {LoadRequest::eMode_Load, true}};
    for (const auto& m : modes) {
      LoadRequest request;
      request.mMode = m.mMode;
      request.mName = Symbol("{load}");
      EXPECT_EQ(typetest::RunOpOn(nullptr, d, eMetaOp_Load, &request), 1) << m.mMode;
      EXPECT_TRUE(request.mbResult);
      EXPECT_EQ(request.mpLocation, nullptr);
      EXPECT_EQ(request.mpObject != nullptr, m.mbObject) << m.mMode;
      if (request.mpObject) d->Delete(request.mpObject);
    }
    void* object = d->New();
    float seconds = 9.0f;
    EXPECT_EQ(typetest::RunOpOn(object, d, 30, &seconds), 1);
    EXPECT_EQ(seconds, 0.0f);
    EXPECT_EQ(typetest::RunOpOn(object, d, eMetaOp_SetupChoreResource, nullptr), 1);
    d->Delete(object);
  }

  // Snapshots always last 0.5 s; an event's length stays unknown (0) while
  // nothing answers, so the next ask goes out again.
  SoundEventSnapshotData snapshot;
  float length = 0.0f;
  EXPECT_EQ(typetest::RunOpOn(&snapshot, GetTypeDescription<SoundEventSnapshotData>(), eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 0.5f);
  SoundEventData event;
  event.SetName(Symbol("{e}"));
  EXPECT_EQ(event.GetCachedLength(false), 0.0f);
  EXPECT_EQ(event.GetCachedLength(true), 0.0f);

  // A copy takes the keys and the record.
  Handle<SoundEventData> cached = GetSoundEventDataHandle(Symbol("{copied}"));
  SoundEventData copy(*cached.Get());
  EXPECT_EQ(copy.GetEventKey(), Symbol("{copied}"));
  EXPECT_EQ(copy.GetHandleInfo(), cached.GetHandleObjectInfo());
}

TEST_F(SoundEventDataTest, ParameterNameRules) {
  const struct {
    const char* mpName;
    int32_t mType;
    bool mbReserved;
    bool mbForwarded;
    bool mbNonParameter;
  } cases[] = {
      {"Stop Trigger", 0, true, false, true},   {"LangRes Trigger", 0, true, false, true},
      {"Intensity", 0, false, true, false},     {"Intensity", 2, false, false, false},
      {"time", 0, false, true, true},           {"contribution", 0, false, true, true},
      {"LangRes Volume", 0, false, true, true}, {"Stop", 0, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpName);
    EXPECT_EQ(IsReservedEventParameter(Symbol(c.mpName)), c.mbReserved);
    EXPECT_EQ(IsForwardableEventParameter(c.mpName, 0.0f, 1.0f, c.mType), c.mbForwarded);
    EXPECT_EQ(IsNonParameterChoreKey(Symbol(c.mpName)), c.mbNonParameter);
  }
}

// Added to a chore, an event or snapshot schedules itself on the track's
// controller inside the track's blocks; an event on a dialog line carries the
// line's voice wave and id (the alias when it has one).
TEST_F(SoundEventDataTest, ChoreTracksScheduleTheResourceItself) {
  LanguageRes line;
  line.mID = 77;
  line.mIDAlias = 12;
  line.mhVoiceData.SetObject(ResourceAddress(Symbol("12.wav")));
  Handle<LanguageRes> lineHandle(
      HandleTable::Get()->CreateHandleForObject(&line, GetTypeDescription<LanguageRes>(), false, Symbol("hello.lang")));

  ChoreResource lineTrack;
  lineTrack.mhObject = lineHandle;
  lineTrack.mBlocks.Add(ChoreResource::Block());
  lineTrack.mBlocks[0].mStartTime = 1.0f;
  lineTrack.mBlocks[0].mEndTime = 3.0f;
  ChoreResource plainTrack;

  Handle<SoundEventData> event = GetSoundEventDataHandle(Symbol("{voice}"));
  Handle<SoundEventSnapshotData> snapshot = GetSoundEventSnapshotDataHandle(Symbol("{calm}"));
  Ptr<PC> parent(new PC());
  Ptr<PC> controller(new PC());
  controller->SetParent(parent);

  const struct {
    HandleBase mResource;
    ChoreResource* mpTrack;
    int32_t mKind;
    bool mbLine;
  } cases[] = {
      {event, &lineTrack, SoundSystem::eAudioResource_SoundEventData, true},
      {event, &plainTrack, SoundSystem::eAudioResource_SoundEventData, false},
      {snapshot, &lineTrack, SoundSystem::eAudioResource_SoundEventSnapshotData, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mKind * 10 + c.mbLine);
    const size_t before = mSound->Scheduled().size();
    AddToChoreContext context;
    context.mpResource = c.mpTrack;
    context.mpController = controller.get();
    MetaClassDescription* type = c.mResource.GetTypeDescription();
    EXPECT_EQ(Meta::PerformOperation(c.mResource.GetHandleObjectPointer(), type, nullptr, eMetaOp_AddToChore, &context),
              eMetaOpResult_Succeeded);
    const auto scheduled = mSound->Scheduled();
    ASSERT_EQ(scheduled.size(), before + 1);
    const auto* source = scheduled.back();
    EXPECT_EQ(source->mKind, c.mKind);
    EXPECT_EQ(source->mResource.GetHandleObjectInfo(), c.mResource.GetHandleObjectInfo());
    EXPECT_EQ(source->mpController, controller);
    EXPECT_EQ(source->mbLanguage, c.mbLine);
    EXPECT_EQ(source->mLanguageResourceId, c.mbLine ? 12u : 0u);
    EXPECT_EQ(source->mVoiceWave, c.mbLine ? Symbol("12.wav") : Symbol());
    EXPECT_EQ(source->mpTimeController, c.mpTrack->mBlocks.GetSize() > 0 ? parent : controller);
  }
}

// A played event's message names its GUID key, and carries its
// controller's looping from the start: the audio thread suspends a looping
// channel through a temporary shutdown of the library and stops others.
TEST_F(SoundEventDataTest, APlayedEventSendsItsKeyAndItsLooping) {
  for (const bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "looping" : "one-shot");
    Handle<SoundEventData> event = GetSoundEventDataHandle(Symbol("{door}"));
    SoundSystem::PlayParams params;
    params.mbLooping = looping;
    SoundSystem::PlayResult played = mSound->System().Play(SoundSystem::AudioResource(event), params);
    ASSERT_TRUE(played.mpController);
    const std::vector<soundtest::Message> plays = soundtest::OfKind(mSound->Frame(), Kind::kPlaySoundEventData);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mEventKey, Symbol("{door}"));
    EXPECT_EQ(plays[0].As<SoundMsgPlaySoundEventData>().mState.mbLooping, looping);
    played.mpController->Kill();
    mSound->Frame();
  }
}

}  // namespace
