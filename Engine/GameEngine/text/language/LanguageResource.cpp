// LanguageResource: the single-language line record and its meta-operations
// (LanguageResource.h).
#include "text/language/LanguageResource.h"

#include <cstdio>

#include "animation/playback/PlaybackController.h"
#include "chore/ActingCommandSequence.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "containers/DCArray.h"
#include "core/Crc.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/TimedText.h"
#include "handles/HandleObjectInfo.h"
#include "meta/Meta.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "platform/base/ProgramServices.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LineResourceHandle.h"
#include "text/language/LineTrackFlags.h"
#include "text/subtitles/Subtitle.h"

namespace {

Symbol ResourceNameOfId(int32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "%d.langres", static_cast<int>(id));
  return Symbol(name);
}

}  // namespace

LanguageResource::LanguageResource(const LanguageResource& other) { *this = other; }

LanguageResource& LanguageResource::operator=(const LanguageResource& other) {
  if (this == &other) return *this;
  mId = other.mId;
  mName = other.mName;
  mPrefix = other.mPrefix;
  mText = other.mText;
  mhAnimation = other.mhAnimation;
  mhVoiceData = other.mhVoiceData;
  mShared = other.mShared;
  mAllowSharing = other.mAllowSharing;
  mbNoAnim = other.mbNoAnim;
  mFlags = other.mFlags;
  mCRC = other.mCRC;
  mState = other.mState;
  mDirectiveLength = other.mDirectiveLength;
  mbDirectiveScanned = other.mbDirectiveScanned;
  return *this;
}

LanguageResource::~LanguageResource() {
  ReleaseCacheEntry();
  ReleaseScriptObject();
  ReleaseEditRecord();
  ClearLipsyncAnimation();
}

// A script may keep the table it was given for this line (LanguageGetResource)
// after the line's database is gone: the table's record loses the line, and
// Lua's collector frees the record once nothing refers to the table.
void LanguageResource::ReleaseScriptObject() {
  if (!mbHasScriptObject) return;
  mbHasScriptObject = false;
  if (Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(this)) {
    wrapper->SetObject(nullptr, nullptr);
    wrapper->TransferToCollector(ScriptManager::GetLuaState(), false);
  }
}

// --- Setters ------------------------------------------------------------------------------

void LanguageResource::SetId(int32_t id) {
  mId = id;
  mName = ResourceNameOfId(id);
  SetModified(true);
}

void LanguageResource::SetPrefix(const String& prefix) {
  mPrefix = prefix;
  mPrefix.Trim();
  SetModified(true);
}

void LanguageResource::SetText(const String& text) {
  mText = text;
  LanguageDatabase::NormalizeLineBreaks(mText);
  mText.Trim();
  SetModified(true);
}

void LanguageResource::SetAnimation(const Handle<Animation>& animation) {
  mhAnimation = animation;
  SetModified(true);
}

void LanguageResource::SetVoiceData(const Handle<SoundData>& voice) {
  mhVoiceData = voice;
  SetModified(true);
}

void LanguageResource::SetShared(bool shared) {
  mShared = shared;
  SetModified(true);
}

void LanguageResource::SetAllowSharing(bool allow) {
  mAllowSharing = allow;
  SetModified(true);
}

void LanguageResource::SetNoAnim(bool noAnim) {
  mbNoAnim = noAnim;
  SetModified(true);
}

void LanguageResource::SetFlags(uint32_t flags) {
  mFlags = Flags(flags);
  SetModified(true);
}

// --- Comparison ---------------------------------------------------------------------------

void LanguageResource::UpdateCRC() {
  const auto bytes = [](const String& text) { return static_cast<uint32_t>(text.size()); };
  uint32_t crc = 0;
  crc = CRC32(crc, mText.c_str(), bytes(mText));
  crc = CRC32(crc, mPrefix.c_str(), bytes(mPrefix));
  // The handles' names as the symbols' text.
  const String animation = mhAnimation.GetObjectName().AsString();
  crc = CRC32(crc, animation.c_str(), bytes(animation));
  const String voice = mhVoiceData.GetObjectName().AsString();
  crc = CRC32(crc, voice.c_str(), bytes(voice));
  crc = CRC32(crc, &mId, sizeof(mId));
  const uint8_t bools[3] = {mShared, mAllowSharing, mbNoAnim};
  crc = CRC32(crc, bools, sizeof(bools));
  const uint32_t flags = mFlags.mFlags;
  crc = CRC32(crc, &flags, sizeof(flags));
  mCRC = crc;
}

bool LanguageResource::IsEqual(const LanguageResource& other) const {
  return mId == other.mId && mName == other.mName && mPrefix == other.mPrefix && mText == other.mText &&
         mhAnimation == other.mhAnimation && mhVoiceData == other.mhVoiceData && mShared == other.mShared &&
         mAllowSharing == other.mAllowSharing && mbNoAnim == other.mbNoAnim && mFlags.mFlags == other.mFlags.mFlags;
}

// --- Edit record --------------------------------------------------------------------------

LanguageResource::EditRecord::EditRecord() : mpCopy(new LanguageResource()) {}

LanguageResource::EditRecord::EditRecord(const EditRecord& other) : EditRecord() { *this = other; }

LanguageResource::EditRecord& LanguageResource::EditRecord::operator=(const EditRecord& other) {
  if (this == &other) return *this;
  mWord0 = other.mWord0;
  mWord1 = other.mWord1;
  mWord2 = other.mWord2;
  *mpCopy = *other.mpCopy;
  return *this;
}

LanguageResource::EditRecord::~EditRecord() { delete mpCopy; }

LanguageResource::EditRecord* LanguageResource::GetEditRecord(bool recreate) {
  if (recreate) ReleaseEditRecord();
  if (!mpEditRecord) mpEditRecord = new EditRecord();
  return mpEditRecord;
}

void LanguageResource::ReleaseEditRecord() {
  EditRecord* record = mpEditRecord;
  mpEditRecord = nullptr;
  delete record;
}

void LanguageResource::ApplyMaskedChanges(const LanguageResource& source, LanguageResource& target, uint32_t mask) {
  if (mask & eChange_Prefix) target.SetPrefix(source.mPrefix);
  if (mask & eChange_Text) target.SetText(source.mText);
  if (mask & eChange_Animation) target.SetAnimation(source.mhAnimation);
  if (mask & eChange_VoiceData) target.SetVoiceData(source.mhVoiceData);
  if (mask & eChange_Flags) target.SetFlags(source.mFlags.mFlags);
  if (mask & eChange_Shared) target.SetShared(source.mShared);
  if (mask & eChange_AllowSharing) target.SetAllowSharing(source.mAllowSharing);
}

// --- Playing ------------------------------------------------------------------------------

// The voice plays at once; the speaker's agent (mapped from mPrefix) plays
// the line's animation on the voice's controller.
Ptr<PlaybackController> LanguageResource::Play(float volume) {
  Handle<SoundData> voice = GetVoiceDataHandle();
  if (!voice.IsLoaded()) return Ptr<PlaybackController>();
  SoundSystem* sound = SoundSystem::Get();
  if (!sound) return Ptr<PlaybackController>();
  SoundSystem::PlayParams params;
  params.mVolume = volume;
  params.mControllerFlags = LineTrack::kControllerFlag;
  Ptr<PlaybackController> controller = sound->Play(SoundSystem::AudioResource(voice), params).mpController;
  StartLanguageResourceTimedText(Ptr<LanguageResource>(this), controller);
  return controller;
}

float LanguageResource::GetLength() {
  if (mFlags.Test(eFlag_IsSilent) && !mbDirectiveScanned) {
    // A silent line says how long it lasts in a direction between braces:
    // the first valid silent direction ends the scan.
    mDirectiveLength = -1.0f;
    DCArray<String> directions;
    String::ExtractDelimitedText(mText.c_str(), directions, "{", "}", nullptr);
    for (int32_t i = 0; i < directions.GetSize(); ++i) {
      String text = directions[i];
      text.Trim();
      const ActingCommandSequence::Context direction(text, mPrefix);
      if (!direction.mbValid || direction.mCommand != ActingCommandSequence::Context::eCommand_Silent) continue;
      float length = 0.0f;
      if (direction.GetFloatParam(String("linelength"), length) && length > 0.0f) mDirectiveLength = length;
      break;
    }
    mbDirectiveScanned = true;
  }
  if (mDirectiveLength > 0.0f) return mDirectiveLength;
  if (GetVoiceDataHandle().IsLoaded()) return GetVoiceLength();
  return GetTimedTextLength();
}

float LanguageResource::GetTimedTextLength() const {
  const float minimum = ProgramServices::GetPrefTimedTextMinSeconds();
  const float letters = ProgramServices::GetPrefTimedTextSecondsPerLetter() * static_cast<float>(mText.size());
  return letters > minimum ? letters : minimum;
}

Handle<SoundData> LanguageResource::GetVoiceDataHandle() const {
  if (mhVoiceData.HasObjectName()) return mhVoiceData;
  Handle<SoundData> derived = HandleForLineId<SoundData>(mId);
  if (derived.GetHandleObjectPointer()) return derived;
  return mhVoiceData;
}

float LanguageResource::GetVoiceLength() const {
  Handle<SoundData> voice = GetVoiceDataHandle();
  SoundData* sound = voice.GetHandleObjectPointer();
  return sound ? sound->GetLength(false) : 0.0f;
}

Handle<Animation> LanguageResource::GetAnimationHandle() const {
  if (mbNoAnim) return Handle<Animation>();
  if (mhAnimation.HasObjectName()) return mhAnimation;
  return HandleForLineId<Animation>(mId);
}

void LanguageResource::SetModified(bool modified) {
  if (modified) {
    mState |= eState_Modified;
    mbDirectiveScanned = false;
  } else {
    mState &= ~static_cast<uint32_t>(eState_Modified);
  }
}

void LanguageResource::SetLipsyncAnimation(Animation* animation) {
  if (animation == mpLipsyncAnimation) return;
  ClearLipsyncAnimation();
  mpLipsyncAnimation = animation;
}

void LanguageResource::ClearLipsyncAnimation() {
  Animation* animation = mpLipsyncAnimation;
  mpLipsyncAnimation = nullptr;
  delete animation;
}

// --- Meta-operations ----------------------------------------------------------------------

// The two only note whether a script record wraps the line, so that the
// line can empty it when it goes (ReleaseScriptObject).
int32_t LanguageResource::OnScriptObjectCreated(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) static_cast<LanguageResource*>(pObj)->mbHasScriptObject = true;
  return eMetaOpResult_Succeeded;
}

int32_t LanguageResource::OnScriptObjectReleased(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) static_cast<LanguageResource*>(pObj)->mbHasScriptObject = false;
  return eMetaOpResult_Succeeded;
}

int32_t LanguageResource::OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = pObj ? static_cast<LanguageResource*>(pObj)->GetLength() : 0.0f;
  return eMetaOpResult_Succeeded;
}

// The chore keeps no default set-up for a line.
int32_t LanguageResource::OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// The line's track plays first among the agent's tracks and is a voice
// line's (controller flag 0x2000). A line started by a legacy dialog
// instance tags the track with the instance; a subtitle, owned by the
// track's controller, shows the line while it plays. Then its animation and
// its voice set themselves up on the same track. A silent line adds neither.
int32_t LanguageResource::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup) {
  auto* line = static_cast<LanguageResource*>(pObj);
  auto* context = static_cast<AddToChoreContext*>(pSetup);
  if (!line || !context || !context->mpAgentInst || !context->mpController) return eMetaOpResult_NotHandled;
  const Ptr<PlaybackController> controller(context->mpController);
  controller->SetPriority(LineTrack::kPriority);
  controller->SetFlag(LineTrack::kControllerFlag);

  const int32_t dialogInstance = DialogManager::mPlayingInstanceID;
  if (dialogInstance != -1) {
    auto* tag = new DialogInstance::InstanceID();
    tag->mID = dialogInstance;
    if (!controller->AddObjData(tag, Symbol(Subtitle::sDialogInstanceKey))) delete tag;
  }

  const uint32_t trackFlags = context->mpResource ? context->mpResource->mFlags.mFlags : 0;
  if (Subtitle* subtitle = Subtitle::MakeForLineTrack(*context)) {
    Handle<LanguageResource> shown;
    shown.SetObject(line->mName);
    subtitle->DisplayLanguageResource(controller, shown);
    subtitle->GiveToController(*controller);
  }

  if (line->mFlags.Test(eFlag_IsSilent)) return eMetaOpResult_Succeeded;
  if ((trackFlags & (LineTrack::kNoMouth | LineTrack::kNoLineAnimation)) == 0) {
    Handle<Animation> animation = line->GetAnimationHandle();
    AddObjectToChore(animation, *context);
  }
  Handle<SoundData> voice = line->GetVoiceDataHandle();
  AddObjectToChore(voice, *context);
  return eMetaOpResult_Succeeded;
}

// A line is never read from a file: it is the game database's own line of
// that name (loaded on demand). The cache record it is handed to is let go
// when the line goes with its database (ReleaseCacheEntry).
int32_t LanguageResource::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  auto* request = static_cast<LoadRequest*>(pRequest);
  if (!request) return eMetaOpResult_Failed;
  Handle<LanguageDatabase> game = LanguageDatabase::GetGameLangDB();
  LanguageDatabase* database = game.GetHandleObjectPointer();
  if (!database) return eMetaOpResult_Failed;
  Ptr<LanguageResource> line = database->FindLanguageResourceByName(request->mName);
  if (!line) return eMetaOpResult_Failed;
  request->mpObject = line.get();
  request->mbResult = true;
  return eMetaOpResult_Succeeded;
}

int32_t LanguageResource::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                       void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded) {
    static_cast<LanguageResource*>(pObj)->mCacheEntry.SetHandleObjectInfo(static_cast<HandleObjectInfo*>(pRecord));
  }
  return result;
}

int32_t LanguageResource::OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                            void* pRecord) {
  const int32_t result = HandleObjectInfo::DetachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded) static_cast<LanguageResource*>(pObj)->mCacheEntry.Clear();
  return result;
}

// Only the line the record actually holds detaches it; the record becomes
// loadable again, so its handles find the line anew in the game database.
void LanguageResource::ReleaseCacheEntry() {
  HandleBase record = static_cast<HandleBase&&>(mCacheEntry);  // keeps the record alive meanwhile
  HandleObjectInfo* info = record.GetHandleObjectInfo();
  if (!info || info->mpObject != this) return;
  info->SetNotLoaded();
  info->SetObject(nullptr);
}

// The members, then the line is renamed after its id, drops its lip-sync
// animation and counts as modified (writing too).
int32_t LanguageResource::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                      void* pStream) {
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (LanguageResource* line = static_cast<LanguageResource*>(pObj)) {
    line->mName = ResourceNameOfId(line->mId);
    line->ClearLipsyncAnimation();
    line->SetModified(true);
  }
  return result;
}
