// LanguageRes: the localised line record and its meta-operations (LanguageRes.h).
#include "text/language/LanguageRes.h"

#include <cmath>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/ActingCommandSequence.h"
#include "chore/ActingPaletteClass.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/LipSync2.h"
#include "chore/StyleGuide.h"
#include "chore/WalkAnimator.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/legacy/DialogInstance.h"
#include "scene/Agent.h"
#include "scene/AgentMap.h"
#include "core/String.h"
#include "handles/HandleObjectInfo.h"
#include "meta/Meta.h"
#include "meta/MetaResource.h"
#include "platform/base/ProgramServices.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"
#include "sound/VoiceSpeaker.h"
#include "text/language/LanguageDB.h"
#include "text/language/LineResourceHandle.h"
#include "text/language/LineTrackFlags.h"
#include "text/subtitles/Subtitle.h"

namespace {

// The line an alias id stands for in the loaded language databases
// (following its own alias as the databases allow), or null.
const LanguageRes* FindAliasLine(uint32_t id) { return LanguageDB::FindLanguageResByID(id, nullptr, true); }

// The node-dialog run starting this line, when there is one, tags the track.
void TagDialogInstance(PlaybackController& controller) {
  const DlgManager* manager = DlgManager::Get();
  if (!manager || manager->GetCurrentDlgInstanceID() == -1) return;
  auto* tag = new (std::nothrow) DialogInstance::InstanceID;
  if (!tag) return;
  tag->mID = manager->GetCurrentDlgInstanceID();
  if (!controller.AddObjData(tag, Symbol("dialog_instance"))) delete tag;
}

// The line shows as a subtitle for as long as the track plays; the track's
// controller owns it, under a name of its own so that every line on the
// controller keeps its subtitle.
void ShowSubtitle(const LanguageRes& line, const AddToChoreContext& context, const Ptr<PlaybackController>& controller) {
  Subtitle* subtitle = Subtitle::MakeForLineTrack(context);
  if (!subtitle) return;
  subtitle->DisplayLanguageRes(controller, Handle<LanguageRes>(ResourceAddress(line.mResName)));
  subtitle->GiveToController(*controller);
}

// The key of a keyframed value in effect at a time: the last key not after
// it, else the first key; null without keys.
template <class T>
const T* KeyInEffect(const KeyframedValue<T>& value, float time) {
  if (value.mSamples.GetSize() == 0) return nullptr;
  const T* found = &value.mSamples[0].mValue;
  for (int32_t i = 0; i < value.mSamples.GetSize(); ++i) {
    if (value.mSamples[i].mTime > time) break;
    found = &value.mSamples[i].mValue;
  }
  return found;
}

template <class T>
KeyframedValue<T>* KeyframedValueNamed(ChoreResource* resource, const char* name) {
  if (!resource) return nullptr;
  return dynamic_cast<KeyframedValue<T>*>(resource->mControlAnimation.FindValue(Symbol(name)));
}

// The mumble that stands in for a line without a mouth animation of its
// own: keyed on the agent's resource of the chore, else the agent's
// property, replaced by the mumble of the palette class that the agent
// resource's "Style Idle" names. False when the keys cannot decide: the
// line's track must be one block and a style idle needs the style guide.
bool ChooseMumble(const AddToChoreContext& context, Agent& agent, AnimOrChore& mumble) {
  ChoreAgent* choreAgent = context.mpAgentInst->GetChoreAgent();
  ChoreResource* agentResource = choreAgent ? choreAgent->GetAgentResource() : nullptr;
  const ChoreResource* track = context.mpResource;
  const bool oneBlock = track && track->mBlocks.GetSize() == 1;
  if (auto* keyed = KeyframedValueNamed<AnimOrChore>(agentResource, "Mumble Mouth Animation")) {
    if (!oneBlock || keyed->mSamples.GetSize() == 0) return false;
    mumble = *KeyInEffect(*keyed, track->mBlocks[0].mStartTime);
    return true;
  }
  if (PropertySet* props = agent.GetAgentProperties()) {
    props->GetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), &mumble, 1);
  }
  auto* styleIdle = KeyframedValueNamed<String>(agentResource, "Style Idle");
  if (!styleIdle) return true;
  Handle<StyleGuide> guide = AgentMap::GetActorStyleGuide(choreAgent->mAABinding.mActorName);
  StyleGuide* styleGuide = guide.IsLoaded() ? guide.GetHandleObjectPointer() : nullptr;
  if (!oneBlock || !styleGuide) return false;
  const String* className = KeyInEffect(*styleIdle, track->mBlocks[0].mStartTime);
  ActingPaletteClass* paletteClass = className ? styleGuide->FindPaletteClass(*className) : nullptr;
  ActingPaletteGroup* group = paletteClass ? paletteClass->GetDefaultGroup() : nullptr;
  if (group && group->mMumbleMouth.IsValid()) mumble = group->mMumbleMouth;
  return true;
}

// Lets the animation or chore of the value add itself to the chore.
void AddAnimOrChoreToChore(const AnimOrChore& value, AddToChoreContext& context) {
  HandleBase target;
  value.GetHandle(target);
  AddObjectToChore(target, context);
}

void AddMouthMotion(const LanguageRes& source, Agent& agent, AddToChoreContext& context) {
  Handle<Animation> mouth = source.GetAnimationHandle();
  if (!mouth.IsLoaded()) {
    mouth.Clear();
    AnimOrChore mumble;
    if (!ChooseMumble(context, agent, mumble)) return;
    if (mumble.mhAnim.IsLoaded()) {
      mouth = mumble.mhAnim;
    } else if (mumble.mhChore.IsLoaded()) {
      AddObjectToChore(mumble.mhChore, context);  // the mumble chore merges into this one
    }
  }
  const WalkAnimator* walker = WalkAnimator::FindOn(&agent);
  const bool walking = walker && walker->IsWalking();
  if (LipSync2::IsEnabled() && !walking) {
    LipSync2* lipSync = LipSync2::FindForAgent(&agent);
    if (lipSync && mouth.IsLoaded()) lipSync->PlayLine(mouth, Ptr<PlaybackController>(context.mpController));
    return;
  }
  if (mouth.IsLoaded()) AddObjectToChore(mouth, context);
  AnimOrChore base;
  PropertySet* props = agent.GetAgentPropertiesHandle().IsLoaded() ? agent.GetAgentProperties() : nullptr;
  if (props && props->GetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), &base, 1) && base.IsValid()) {
    AddAnimOrChoreToChore(base, context);
  }
}

// The voice: through the agent's dialog event when its voice speaker names
// one, else the source line's voice file.
void AddVoice(const LanguageRes& source, Agent& agent, AddToChoreContext& context) {
  const Symbol event = GetVoiceSpeakerDialogEvent(&agent, context.mpResource);
  if (event != Symbol()) {
    Handle<SoundEventData> eventData = GetSoundEventDataHandle(event);
    if (eventData.IsLoaded()) AddObjectToChore(eventData, context);
    return;
  }
  Handle<SoundData> voice = source.GetVoiceHandle(true);
  if (voice.IsLoaded()) AddObjectToChore(voice, context);
}

}  // namespace

LanguageRes::LanguageRes() { Reset(); }

LanguageRes::LanguageRes(const LanguageRes& other)
    : mResName(other.mResName),
      mID(other.mID),
      mIDAlias(other.mIDAlias),
      mhAnimation(other.mhAnimation),
      mhVoiceData(other.mhVoiceData),
      mLocalData(other.mLocalData),
      mLengthOverride(other.mLengthOverride),
      mResolvedLocalData(other.mResolvedLocalData),
      mRecordingStatus(other.mRecordingStatus),
      mFlags(other.mFlags),
      mCacheEntry(other.mCacheEntry) {}

// The cache record stays: this line is still the object that record holds.
LanguageRes& LanguageRes::operator=(const LanguageRes& other) {
  if (this == &other) return *this;
  mResName = other.mResName;
  mID = other.mID;
  mIDAlias = other.mIDAlias;
  mhAnimation = other.mhAnimation;
  mhVoiceData = other.mhVoiceData;
  mLocalData = other.mLocalData;
  mLengthOverride = other.mLengthOverride;
  mResolvedLocalData = other.mResolvedLocalData;
  mRecordingStatus = other.mRecordingStatus;
  mFlags = other.mFlags;
  return *this;
}

LanguageRes::~LanguageRes() { ReleaseCacheEntry(); }

void LanguageRes::Reset() {
  mResName = Symbol();
  mID = 0;
  mIDAlias = 0;
  mhAnimation.Clear();
  mhVoiceData.Clear();
  mLocalData.ClearElements();
  mLengthOverride = 0.0f;
  mResolvedLocalData = LanguageResLocal();
  mRecordingStatus.mVal = RecordingUtils::EnumRecordingStatus::eNotRecorded;
  mFlags = Flags();
  ReleaseCacheEntry();
}

// A copy of a line shares the record of the line it was copied from; only the
// line the record actually holds detaches it, so a copy going away never
// leaves the record without its object.
void LanguageRes::ReleaseCacheEntry() {
  HandleBase record = static_cast<HandleBase&&>(mCacheEntry);  // keeps the record alive meanwhile
  HandleObjectInfo* info = record.GetHandleObjectInfo();
  if (!info || info->mpObject != this) return;
  info->SetNonPurgable(false);
  info->SetNotLoaded();
  info->SetObject(nullptr);
}

Handle<SoundData> LanguageRes::GetVoiceHandle(bool mustExist) const {
  if (mhVoiceData.HasObjectName()) return mhVoiceData;
  Handle<SoundData> derived = HandleForLineId<SoundData>(mIDAlias != 0 ? mIDAlias : mID);
  if (!mustExist || derived.IsLoaded()) return derived;
  return mhVoiceData;
}

Handle<Animation> LanguageRes::GetAnimationHandle() const {
  if (mFlags.Test(eFlag_NoAnim)) return Handle<Animation>();
  if (mhAnimation.HasObjectName()) return mhAnimation;
  return HandleForLineId<Animation>(mIDAlias != 0 && mIDAlias != mID ? mIDAlias : mID);
}

// A silent line without an override says how long it lasts in a direction
// between braces; the first valid silent direction ends the scan.
void LanguageRes::ApplyLengthDirective(const LocalizeInfo& language) {
  if (!mFlags.Test(eFlag_IsSilent) || std::fabs(mLengthOverride) > 0.000001f) return;
  const LanguageResLocal* entry = FindBestLocalData(language);
  if (!entry) return;
  DCArray<String> directions;
  String::ExtractDelimitedText(entry->mText.c_str(), directions, "{", "}", nullptr);
  for (int32_t i = 0; i < directions.GetSize(); ++i) {
    String text = directions[i];
    text.Trim();
    const ActingCommandSequence::Context direction(text, entry->mPrefix);
    if (!direction.mbValid || direction.mCommand != ActingCommandSequence::Context::eCommand_Silent) continue;
    float length = 0.0f;
    if (direction.GetFloatParam(String("linelength"), length) && length > 0.0f) mLengthOverride = length;
    return;
  }
}

float LanguageRes::GetLength(const LocalizeInfo& language) {
  ApplyLengthDirective(language);
  if (mLengthOverride > 0.0f) return mLengthOverride;
  const float banked = mhVoiceData.HasObjectName()
                           ? SoundSystem::GetDialogWaveLength(mhVoiceData.GetObjectName())
                           : SoundSystem::GetDialogLineLength(mIDAlias != 0 ? mIDAlias : mID);
  if (banked > 0.0f) return banked;
  Handle<SoundData> voice = GetVoiceHandle(true);
  if (voice.IsLoaded()) {
    SoundData* sound = voice.GetHandleObjectPointer();
    return sound ? sound->GetLength(false) : 0.0f;
  }
  const LanguageResLocal* entry = FindBestLocalData(language);
  const float minimum = ProgramServices::GetPrefTimedTextMinSeconds();
  const float letters = ProgramServices::GetPrefTimedTextSecondsPerLetter() *
                        static_cast<float>(entry ? entry->mText.size() : 0);
  return letters > minimum ? letters : minimum;
}

// --- Meta-operations ----------------------------------------------------------------------

int32_t LanguageRes::OnScriptObjectCreated(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t LanguageRes::OnScriptObjectReleased(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// The length of the line its id names in the loaded databases (the line an
// alias stands for), in that database's current language; 0 when no
// database holds it.
int32_t LanguageRes::OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  const LanguageRes* line = static_cast<const LanguageRes*>(pObj);
  LanguageDB* database = nullptr;
  LanguageRes* found = line ? LanguageDB::FindLanguageResByID(line->mID, &database, true) : nullptr;
  const float length = found && database ? found->GetLength(database->GetLocalizeInfo()) : 0.0f;
  if (pFloat) *static_cast<float*>(pFloat) = length;
  return eMetaOpResult_Succeeded;
}

// The chore keeps no default set-up for a line.
int32_t LanguageRes::OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// A line on a chore track: the track plays over the agent's other tracks as
// a voice line, carries the dialog instance that started it and shows the
// line as a subtitle; then the mouth motion and the voice of the source line (the alias line, when the
// line has one) join the same track. A failed mumble choice skips only the
// mumble; the voice still plays.
int32_t LanguageRes::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup) {
  auto* line = static_cast<LanguageRes*>(pObj);
  auto* context = static_cast<AddToChoreContext*>(pSetup);
  if (!line || !context || !context->mpAgentInst || !context->mpController) return eMetaOpResult_NotHandled;
  const Ptr<PlaybackController> controller(context->mpController);
  controller->SetPriority(LineTrack::kPriority);
  controller->SetFlag(LineTrack::kControllerFlag);
  TagDialogInstance(*controller);
  ShowSubtitle(*line, *context, controller);

  const LanguageRes* source = line->mIDAlias != 0 ? FindAliasLine(line->mIDAlias) : line;
  Agent* agent = context->mpAgentInst->GetAgent();
  if (!source || !agent) return eMetaOpResult_Succeeded;
  const uint32_t trackFlags = context->mpResource ? context->mpResource->mFlags.mFlags : 0;
  if ((trackFlags & (LineTrack::kNoMouth | LineTrack::kNoLineAnimation)) == 0) AddMouthMotion(*source, *agent, *context);
  if (!source->mFlags.Test(eFlag_IsSilent)) AddVoice(*source, *agent, *context);
  return eMetaOpResult_Succeeded;
}

// Loads what the line plays: the animation and the voice of its alias line
// (when it has one), else its own.
int32_t LanguageRes::OnLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  const LanguageRes* line = static_cast<const LanguageRes*>(pObj);
  if (line && line->mIDAlias != 0) line = FindAliasLine(line->mIDAlias);
  if (!line) return eMetaOpResult_Succeeded;
  Handle<Animation> animation = line->GetAnimationHandle();
  if (animation.HasObjectName()) animation.IsLoaded();
  // A derived voice is loaded by the must-exist test itself; an explicit
  // one is answered unloaded, so it is loaded here.
  Handle<SoundData> voice = line->GetVoiceHandle(true);
  if (voice.HasObjectName()) voice.IsLoaded();
  return eMetaOpResult_Succeeded;
}

// A line is never read from a file of its own: the request's object is the
// line of that resource name in the loaded databases (aliases not followed).
int32_t LanguageRes::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  auto* request = static_cast<LoadRequest*>(pRequest);
  if (!request) return eMetaOpResult_Failed;
  LanguageRes* line = LanguageDB::FindLanguageResByResName(request->mName, nullptr, false);
  request->mbResult = line != nullptr;
  if (!line) return eMetaOpResult_Failed;
  request->mpObject = line;
  return eMetaOpResult_Succeeded;
}

int32_t LanguageRes::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded) {
    // The line lives inside its database: its record is marked so the cache
    // never picks it to unload on its own.
    auto* record = static_cast<HandleObjectInfo*>(pRecord);
    static_cast<LanguageRes*>(pObj)->mCacheEntry.SetHandleObjectInfo(record);
    if (record) record->SetNonPurgable(true);
  }
  return result;
}

int32_t LanguageRes::OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                       void* pRecord) {
  const int32_t result = HandleObjectInfo::DetachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded) static_cast<LanguageRes*>(pObj)->mCacheEntry.Clear();
  return result;
}

int32_t LanguageRes::OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  return Meta::ComputeCRC32(pObj, d, m, pInfo);
}

// --- Per-language queries ------------------------------------------------------------------------

const LanguageResLocal* LanguageRes::GetLocalData(const LocalizeInfo& language) const {
  if (mFlags.Test(eFlag_Resolved)) return mResolvedLocalData.mLocalInfo == language ? &mResolvedLocalData : nullptr;
  for (const LanguageResLocal& local : mLocalData) {
    if (local.mLocalInfo == language) return &local;
  }
  return nullptr;
}

LanguageResLocal* LanguageRes::GetLocalData(const LocalizeInfo& language) {
  return const_cast<LanguageResLocal*>(static_cast<const LanguageRes*>(this)->GetLocalData(language));
}

LanguageResLocal* LanguageRes::GetLocalData(const LocalizeInfo& language, bool create) {
  if (LanguageResLocal* found = GetLocalData(language)) return found;
  if (!create || mFlags.Test(eFlag_Resolved)) return nullptr;
  LanguageResLocal* added = mLocalData.AddDefault();
  if (added) added->mLocalInfo = language;
  return added;
}

const LanguageResLocal* LanguageRes::FindBestLocalData(const LocalizeInfo& language) const {
  if (mFlags.Test(eFlag_Resolved)) return &mResolvedLocalData;
  const LanguageResLocal* best = nullptr;
  int32_t bestScore = 0;
  for (const LanguageResLocal& local : mLocalData) {
    const int32_t score = local.mLocalInfo.MatchScore(language);
    if (!best || score > bestScore) {
      best = &local;
      bestScore = score;
    }
  }
  return best;
}

String LanguageRes::GetPrefix(const LocalizeInfo& language, bool exact) const {
  const LanguageResLocal* local = exact ? GetLocalData(language) : FindBestLocalData(language);
  return local ? local->mPrefix : String();
}

String LanguageRes::GetText(const LocalizeInfo& language, bool exact) const {
  const LanguageResLocal* local = exact ? GetLocalData(language) : FindBestLocalData(language);
  return local ? local->mText : String();
}
