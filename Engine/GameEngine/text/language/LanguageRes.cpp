// LanguageRes: the localised line record and its meta-operations (LanguageRes.h).
#include "text/language/LanguageRes.h"

#include <cmath>

#include "chore/ActingCommandSequence.h"
#include "core/String.h"
#include "handles/HandleObjectInfo.h"
#include "meta/Meta.h"
#include "platform/base/ProgramServices.h"
#include "sound/SoundSystem.h"
#include "text/language/LineResourceHandle.h"

namespace {

// Provisional: stands in for the line's best-match entry search until the
// localisation match score exists: the resolved entry, else the first entry
// of exactly that language, else the first entry.
const LanguageResLocal* BestEntryOf(const LanguageRes& line, const LocalizeInfo& language) {
  if (line.mFlags.Test(LanguageRes::eFlag_Resolved)) return &line.mResolvedLocalData;
  for (int32_t i = 0; i < line.mLocalData.GetSize(); ++i) {
    if (line.mLocalData[i].mLocalInfo == language) return &line.mLocalData[i];
  }
  return line.mLocalData.GetSize() > 0 ? &line.mLocalData[0] : nullptr;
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
  const LanguageResLocal* entry = BestEntryOf(*this, language);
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
  const LanguageResLocal* entry = BestEntryOf(*this, language);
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

// Provisional: the language databases that find the line (and its alias) by
// mID do not exist yet, so the line is never found and its length is 0.
int32_t LanguageRes::OnGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 0.0f;
  return eMetaOpResult_Succeeded;
}

// The chore keeps no default set-up for a line.
int32_t LanguageRes::OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// Provisional: a line added to a chore shows as a subtitle, tags the track
// with the node-dialog manager's current dialog instance, and plays its
// source line's mouth motion (lip sync 2.0, the line's own animation or a
// mumble from the agent's style guide, then the agent's "Phoneme Base
// Animation") and voice. The subtitles, the node-dialog manager, the
// language databases that resolve an alias, the walk animator's walking
// report, the style guide of an actor binding and the sound system that
// schedules the voice are not built yet; until they are, nothing is added.
int32_t LanguageRes::OnAddToChore(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_NotHandled;
}

int32_t LanguageRes::OnLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  const LanguageRes* line = static_cast<const LanguageRes*>(pObj);
  // Provisional: an alias line is found through the language databases, which
  // do not exist yet; without it there is nothing to load.
  if (!line || line->mIDAlias != 0) return eMetaOpResult_Succeeded;
  Handle<Animation> animation = line->GetAnimationHandle();
  if (animation.HasObjectName()) animation.IsLoaded();
  line->GetVoiceHandle(true);  // must exist: loads the voice on the way
  return eMetaOpResult_Succeeded;
}

// Provisional: a line is never read from a file of its own; it is found by
// its resource name in the loaded language databases, which do not exist yet.
int32_t LanguageRes::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Failed;
}

int32_t LanguageRes::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded) {
    static_cast<LanguageRes*>(pObj)->mCacheEntry.SetHandleObjectInfo(static_cast<HandleObjectInfo*>(pRecord));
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
