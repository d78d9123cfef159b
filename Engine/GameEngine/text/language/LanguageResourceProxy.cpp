// LanguageResourceProxy: a cached reference to a line of the game's
// single-language database (LanguageResourceProxy.h).
#include "text/language/LanguageResourceProxy.h"

#include "meta/MetaSerialize.h"
#include "text/language/LanguageDatabase.h"

// Keeps a local copy of one database line, found by mLangID, so that its values can be read and
// edited without holding the line. Refresh and the getters that call it overwrite the copy from
// the game database, while setters change only the copy and, for four members, set a mask bit.
// ApplyModifications later pushes the masked members into a line; it has to run before a refresh
// finds the line, because the refresh replaces the edited values but leaves the mask. MakeLocal
// ends this exchange by cutting the proxy off from the database.
void LanguageResourceProxy::ModRes::Clear() { *this = ModRes(); }

// The edit record is owned and deleted by each destructor, so the copy starts with none instead of
// sharing the pointer.
LanguageResourceProxy::LanguageResourceProxy(const LanguageResourceProxy& other)
    : mLangID(other.mLangID), mCached(other.mCached) {}

LanguageResourceProxy& LanguageResourceProxy::operator=(const LanguageResourceProxy& other) {
  if (this == &other) return *this;
  mLangID = other.mLangID;
  mCached = other.mCached;
  return *this;
}

LanguageResourceProxy::~LanguageResourceProxy() { ReleaseEditRecord(); }

Ptr<LanguageResource> LanguageResourceProxy::GetResource() const {
  Handle<LanguageDatabase> game = LanguageDatabase::GetGameLangDB();
  LanguageDatabase* database = game.GetHandleObjectPointer();
  return database ? database->GetLanguageResource(mLangID) : Ptr<LanguageResource>();
}

void LanguageResourceProxy::Refresh() { RefreshFrom(Handle<LanguageDatabase>()); }

void LanguageResourceProxy::RefreshFrom(const Handle<LanguageDatabase>& database) {
  // A local proxy has id -1, so a lookup that found nothing would fall through to the branch below
  // and wipe the texts it is meant to keep.
  if (IsLocal()) return;
  LanguageDatabase* source = database.GetHandleObjectPointer();
  // Declared outside the block so that the handle lives as long as the pointer taken from it.
  Handle<LanguageDatabase> game;
  if (!source) {
    game = LanguageDatabase::GetGameLangDB();
    source = game.GetHandleObjectPointer();
  }
  if (!source) return;
  Ptr<LanguageResource> line = source->GetLanguageResource(mLangID);
  if (line) {
    // Copied member by member, since assigning a whole ModRes would also reset mModifiedMask.
    mCached.mPrefix = line->mPrefix;
    mCached.mText = line->mText;
    mCached.mShared = line->mShared;
    mCached.mAllowSharing = line->mAllowSharing;
    mCached.mhAnimation = line->mhAnimation;
    mCached.mhVoiceData = line->mhVoiceData;
    mCached.mbNoAnim = line->mbNoAnim;
    mCached.mFlags = line->mFlags.mFlags;
    return;
  }
  // No such line: what was set locally stays.
  ModRes kept;
  // With mask 0x6, for example, the flags and the animation survive, while the voice handle and
  // both texts become empty and the three bools false.
  const uint32_t mask = mCached.mModifiedMask;
  if (mask & eModified_NoAnim) kept.mbNoAnim = mCached.mbNoAnim;
  if (mask & eModified_Flags) kept.mFlags = mCached.mFlags;
  if (mask & eModified_Animation) kept.mhAnimation = mCached.mhAnimation;
  if (mask & eModified_VoiceData) kept.mhVoiceData = mCached.mhVoiceData;
  // The mask is carried over so that ApplyModifications still knows which of the kept values to
  // write.
  kept.mModifiedMask = mask;
  mCached = kept;
}

// Passing false is the way to read back a prefix just set with SetPrefix, which a refresh that
// finds the line would replace.
String LanguageResourceProxy::GetPrefix(bool refresh) {
  if (refresh) Refresh();
  return mCached.mPrefix;
}

String LanguageResourceProxy::GetText(bool refresh) {
  if (refresh) Refresh();
  return mCached.mText;
}

Handle<Animation> LanguageResourceProxy::GetAnimation() {
  Refresh();
  return mCached.mhAnimation;
}

Handle<SoundData> LanguageResourceProxy::GetVoiceData() {
  Refresh();
  return mCached.mhVoiceData;
}

bool LanguageResourceProxy::GetNoAnim() {
  Refresh();
  return mCached.mbNoAnim;
}

uint32_t LanguageResourceProxy::GetFlags() {
  Refresh();
  return mCached.mFlags;
}

bool LanguageResourceProxy::GetShared() {
  Refresh();
  return mCached.mShared;
}

bool LanguageResourceProxy::GetAllowSharing() {
  Refresh();
  return mCached.mAllowSharing;
}

void LanguageResourceProxy::MakeLocal() {
  // Checked first because a refresh without a line would empty the cache just before it is frozen.
  if (!Exists()) return;
  // Must come before the two assignments below: it needs the old id, and does nothing once the
  // local flag is set.
  Refresh();
  mLangID = -1;
  mProxyFlags |= eLanguageResourceProxy_Local;
}

// Prefix BOB and text Hi give "BOB: Hi", quotes included; without a prefix the result is "Hi".
String LanguageResourceProxy::ToString() const {
  String text("\"");
  text += mCached.mPrefix;
  if (!mCached.mPrefix.empty()) text += ": ";
  text += mCached.mText;
  text += "\"";
  return text;
}

// Compares against the cache as it stands, so a refreshing getter called beforehand hides the
// difference. The outputs are left untouched when the answer is false, and either may be null.
bool LanguageResourceProxy::HasChanged(String* outPrefix, String* outText) const {
  Ptr<LanguageResource> line = GetResource();
  if (!line || !line->mShared) return false;
  if (line->mPrefix == mCached.mPrefix && line->mText == mCached.mText) return false;
  if (outPrefix) *outPrefix = line->mPrefix;
  if (outText) *outText = line->mText;
  return true;
}

void LanguageResourceProxy::SetNoAnim(bool noAnim) {
  mCached.mbNoAnim = noAnim;
  mCached.mModifiedMask |= eModified_NoAnim;
}

void LanguageResourceProxy::SetFlags(uint32_t flags) {
  mCached.mFlags = flags;
  mCached.mModifiedMask |= eModified_Flags;
}

void LanguageResourceProxy::SetAnimation(const Handle<Animation>& animation) {
  mCached.mhAnimation = animation;
  mCached.mModifiedMask |= eModified_Animation;
}

void LanguageResourceProxy::SetVoiceData(const Handle<SoundData>& voice) {
  mCached.mhVoiceData = voice;
  mCached.mModifiedMask |= eModified_VoiceData;
}

// No mask bit records this edit, so ApplyModifications does not write it and a refresh does not
// preserve it. The same holds for SetText.
void LanguageResourceProxy::SetPrefix(const String& prefix) {
  mCached.mPrefix = prefix;
  mCached.mPrefix.Trim();
  mCached.mPrefix.ToUpper();
}

void LanguageResourceProxy::SetText(const String& text) {
  mCached.mText = text;
  mCached.mText.Trim();
  LanguageDatabase::NormalizeLineBreaks(mCached.mText);
}

// The mask is not cleared, so a second call writes the same members again. With mask 0 no setter
// runs and the line is not marked modified.
void LanguageResourceProxy::ApplyModifications(LanguageResource& line) const {
  const uint32_t mask = mCached.mModifiedMask;
  if (mask & eModified_Animation) line.SetAnimation(mCached.mhAnimation);
  if (mask & eModified_VoiceData) line.SetVoiceData(mCached.mhVoiceData);
  if (mask & eModified_NoAnim) line.SetNoAnim(mCached.mbNoAnim);
  if (mask & eModified_Flags) line.SetFlags(mCached.mFlags);
}

// Recreating deletes the old record, so pointers obtained from earlier calls must not be used
// afterwards.
LanguageResource::EditRecord* LanguageResourceProxy::GetEditRecord(bool recreate) {
  if (recreate) ReleaseEditRecord();
  if (!mpEditRecord) mpEditRecord = new LanguageResource::EditRecord();
  return mpEditRecord;
}

void LanguageResourceProxy::ReleaseEditRecord() {
  LanguageResource::EditRecord* record = mpEditRecord;
  mpEditRecord = nullptr;
  delete record;
}

// The stream holds only the id, so the cache has to be filled here. A line that cannot be found
// does not alter the result, which reports the members alone.
int32_t LanguageResourceProxy::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                               void* pStream) {
  const int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  if (result == eMetaOpResult_Succeeded && pObj) {
    static_cast<LanguageResourceProxy*>(pObj)->RefreshFrom(Handle<LanguageDatabase>());
  }
  return result;
}
