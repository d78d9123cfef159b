// LanguageResource: the single-language line record and its meta-operations
// (LanguageResource.h).
#include "text/language/LanguageResource.h"

#include <cstdio>

#include "meta/MetaSerialize.h"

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

LanguageResource::~LanguageResource() { ClearLipsyncAnimation(); }

void LanguageResource::SetId(int32_t id) {
  mId = id;
  mName = ResourceNameOfId(id);
  SetModified(true);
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

int32_t LanguageResource::OnScriptObjectCreated(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t LanguageResource::OnScriptObjectReleased(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// Provisional: the length comes from a text directive, the voice or the
// timed-text preferences, none of which exist yet; the line reports 0.
int32_t LanguageResource::OnGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 0.0f;
  return eMetaOpResult_Succeeded;
}

// The chore keeps no default set-up for a line.
int32_t LanguageResource::OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

// Provisional: chores, subtitles and voice scheduling do not exist yet; with
// no chore set-up record there is nothing to add.
int32_t LanguageResource::OnAddToChore(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_NotHandled;
}

// Provisional: a line is found by its name in the game language database,
// which does not exist yet, so no load finds one.
int32_t LanguageResource::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Failed;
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
