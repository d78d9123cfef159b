// LanguageRes: one localised line of dialogue ("lang"): its id, an optional
// alias line whose voice and animation it reuses, explicit voice and
// lip-sync animation references, one prefix and text per language, a length
// override, a recording state and display flags.
//
// Lines live inside the language databases; a line is also a resource of its
// own, reached through a Handle<LanguageRes> by its mResName. A line never
// comes from a file of its own, and the type description never creates one.
// While the object cache holds the line as a resource, the line keeps one
// counted reference on that cache record, and gives it up (detaching itself)
// when reset or destroyed.
//
// Ownership: the database that holds it. Threads: main thread.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundData.h"
#include "text/language/LanguageResLocal.h"
#include "text/language/RecordingUtils.h"

class HandleObjectInfo;

class LanguageRes {
 public:
  // mFlags bits.
  enum Flag : uint32_t {
    eFlag_Synthesized = 0x1,                        // "Synthesized"
    eFlag_LipsyncIgnoreText = 0x2,                  // "Lipsync ignore text"
    eFlag_HideSubtitles = 0x4,                      // "Hide Subtitles"
    eFlag_IsVoiced = 0x8,                           // "Is Voiced"
    eFlag_IsSilent = 0x10,                          // "Is Silent"
    eFlag_NoAnim = 0x20,                            // "No Anim"
    eFlag_Resolved = 0x40,                          // one resolved entry in mResolvedLocalData (no name)
  };

  LanguageRes();                                    // every member empty or 0
  LanguageRes(const LanguageRes& other);            // every member and the cache record, handles +1
  LanguageRes& operator=(const LanguageRes& other);
  ~LanguageRes();                                   // gives up the cache record first, then the members

  void Reset();                                     // every member cleared; the cache record given up
  // The voice: mhVoiceData when it names a resource, else "<id>.wav" of the
  // alias id (when not 0) or mID. With mustExist the derived handle is given
  // only when it resolves (loaded on demand), else the empty mhVoiceData.
  Handle<SoundData> GetVoiceHandle(bool mustExist) const;
  // The lip-sync animation: empty with "No Anim"; mhAnimation when it names a
  // resource; else "<id>.anm" of the alias id (when not 0 and not mID) or mID.
  Handle<Animation> GetAnimationHandle() const;
  // The playing length in seconds for the language: the override (a silent
  // line takes it, once, from the "linelength" of the first valid silent
  // direction between braces in its best entry's text), else the length
  // the dialog sound banks know, else the voice's length when the voice
  // resolves, else the timed-text length of the best entry's text.
  float GetLength(const LocalizeInfo& language);
  HandleObjectInfo* GetCacheEntry() const { return mCacheEntry.GetHandleObjectInfo(); }

  // --- Per-language queries ----------------------------------------------------------------------
  // A resolved line (eFlag_Resolved) answers from mResolvedLocalData alone.
  // The entry for exactly that language word, or null.
  LanguageResLocal* GetLocalData(const LocalizeInfo& language);
  const LanguageResLocal* GetLocalData(const LocalizeInfo& language) const;
  // The same; when none is found, the line is not resolved and create is
  // set, a new empty entry for the word is appended and returned.
  LanguageResLocal* GetLocalData(const LocalizeInfo& language, bool create);
  // The entry whose word matches the language best (the earlier of equal
  // scores); null without entries.
  const LanguageResLocal* FindBestLocalData(const LocalizeInfo& language) const;
  // The prefix or text of GetLocalData (exact) or FindBestLocalData; empty
  // without an entry.
  String GetPrefix(const LocalizeInfo& language, bool exact) const;
  String GetText(const LocalizeInfo& language, bool exact) const;

  // The meta-operations the description installs.
  static int32_t OnScriptObjectCreated(void*, MetaClassDescription*, MetaMemberDescription*, void*);   // 18
  static int32_t OnScriptObjectReleased(void*, MetaClassDescription*, MetaMemberDescription*, void*);  // 19
  static int32_t OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat);  // 11
  static int32_t OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*);    // 2
  static int32_t OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup);  // 3
  static int32_t OnLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*);  // 13
  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pRequest);  // 25
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);  // 72
  static int32_t OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                   void* pRecord);  // 73
  static int32_t OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);  // 15

  // Members, in the order of the description.
  Symbol mResName;                                  // the resource name a Handle<LanguageRes> names it by
  uint32_t mID = 0;                                 // the line id
  uint32_t mIDAlias = 0;                            // 0, or the line whose voice and animation are used
  Handle<Animation> mhAnimation;                    // explicit lip-sync animation; empty: derived from the id
  Handle<SoundData> mhVoiceData;                    // explicit voice; empty: derived from the id
  DCArray<LanguageResLocal> mLocalData;             // one entry per language
  float mLengthOverride = 0.0f;                     // playing length when above 0
  LanguageResLocal mResolvedLocalData;              // the one entry kept with eFlag_Resolved
  RecordingUtils::EnumRecordingStatus mRecordingStatus;
  Flags mFlags;                                     // Flag bits

 private:
  void ReleaseCacheEntry();                         // detaches this line from its record, drops the reference
  void ApplyLengthDirective(const LocalizeInfo& language);  // a silent line's "linelength" into mLengthOverride

  HandleBase mCacheEntry;                           // the cache record this line is attached to, or null
};

template <> struct MetaTypeName<LanguageRes> { static constexpr MetaName kName{"LanguageRes"}; };

// Extension "lang", flags 0x2000008. New answers null and Delete does nothing
// (lines belong to their databases); Construct, CopyConstruct and Destroy are
// the line's own. Ids 18, 19, 11, 2, 3, 13, 25, 72, 73, 15. Members mResName,
// mID, mIDAlias, mhAnimation, mhVoiceData, mLocalData, mLengthOverride,
// mResolvedLocalData, mRecordingStatus, mFlags (six named bits). Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageRes> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
