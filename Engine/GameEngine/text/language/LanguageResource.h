// LanguageResource: one line of a single-language database ("langres"): its
// id, speaker prefix, text, optional voice and animation references and
// display flags.
//
// Lines live inside their database's map; each is also a resource of its own,
// named "<id>.langres" by its id, so that handles and chores can name it. A
// line never comes from a file of its own, and the type description never
// creates one. Setting the id (directly or by reading the line from a stream)
// renames it and marks it modified.
//
// Ownership: the database that holds it; the line owns its lip-sync animation
// object, which copies never share. Threads: main thread.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundData.h"

// Provisional: the language database, sound playback, the legacy dialog
// manager's dialogs and subtitles do not exist yet, so edit records and
// playing the line are missing, a load (25) finds no database that holds the
// line, and adding the line to a chore adds its animation and hands its voice
// to the sound data (which schedules nothing yet) but starts no subtitle and
// tags no dialog instance.
class LanguageResource {
 public:
  // mFlags bits.
  enum Flag : uint32_t {
    eFlag_Synthesized = 0x1,                        // "Synthesized"
    eFlag_LipsyncIgnoreText = 0x2,                  // "Lipsync ignore text"
    eFlag_HideSubtitles = 0x4,                      // "Hide Subtitles"
    eFlag_IsVoiced = 0x8,                           // "Is Voiced"
    eFlag_IsSilent = 0x10,                          // "Is Silent"
  };
  // mState bits.
  enum State : uint32_t {
    eState_Modified = 0x1,
  };

  LanguageResource() = default;                     // id 0, empty texts and handles, sharing allowed
  LanguageResource(const LanguageResource& other);  // the defaults, then assignment
  LanguageResource& operator=(const LanguageResource& other);  // all but the lip-sync animation
  ~LanguageResource();                              // deletes the lip-sync animation

  void SetId(int32_t id);                           // renames the line "<id>.langres"; marks it modified
  const Symbol& GetResourceName() const { return mName; }
  bool IsModified() const { return (mState & eState_Modified) != 0; }
  void SetModified(bool modified);                  // true also asks for a new directive scan
  // The playing length in seconds: a silent line's "linelength" direction
  // (scanned once between modifications) when above 0, else the voice's
  // length when the line has a voice, else the timed-text length.
  float GetLength();
  float GetTimedTextLength() const;                 // max(min seconds, seconds per letter x text bytes)
  // mhVoiceData when it names a resource, else "<mId>.<sound extension>"
  // when that resource loads, else the empty mhVoiceData.
  Handle<SoundData> GetVoiceDataHandle() const;
  float GetVoiceLength() const;                     // the voice's length; 0 without one
  // Empty with mbNoAnim; else mhAnimation when it names a resource, else
  // "<mId>.<animation extension>" (not checked).
  Handle<Animation> GetAnimationHandle() const;
  void SetLipsyncAnimation(Animation* animation);   // takes ownership; deletes the one it had
  Animation* GetLipsyncAnimation() const { return mpLipsyncAnimation; }

  // The meta-operations the description installs.
  static int32_t OnScriptObjectCreated(void*, MetaClassDescription*, MetaMemberDescription*, void*);   // 18
  static int32_t OnScriptObjectReleased(void*, MetaClassDescription*, MetaMemberDescription*, void*);  // 19
  static int32_t OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat);  // 11
  static int32_t OnSetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*);    // 2
  static int32_t OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSetup);  // 3
  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pRequest);  // 25
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 74

  // Members, in the order of the description.
  int32_t mId = 0;                                  // the line id and its key in the database
  String mPrefix;                                   // speaker prefix
  String mText;                                     // the text (UTF-8)
  Handle<Animation> mhAnimation;                    // explicit animation; empty: derived from the id
  Handle<SoundData> mhVoiceData;                    // explicit voice; empty: derived from the id
  bool mShared = false;
  bool mAllowSharing = true;
  bool mbNoAnim = false;                            // the line has no animation
  Animation* mpLipsyncAnimation = nullptr;          // owned run-time cache; never serialised
  Flags mFlags;                                     // Flag bits

 private:
  void ClearLipsyncAnimation();

  // Run-time state, never serialised.
  Symbol mName;                                     // "<mId>.langres"
  uint32_t mState = 0;                              // State bits
  uint32_t mCRC = 0;                                // content checksum of the line
  float mDirectiveLength = -1.0f;                   // length from a text directive; -1 when none found
  bool mbDirectiveScanned = false;                  // the text was scanned for a length directive
};

inline void PtrRefCountHook(LanguageResource*, int) {}  // lines belong to their database

template <> struct MetaTypeName<LanguageResource> { static constexpr MetaName kName{"LanguageResource"}; };

// Extension "langres", flag 0x2000000; object operations as LanguageRes. Ids
// 18, 19, 11, 2, 3, 25, 74. Members mId, mPrefix, mText, mhAnimation,
// mhVoiceData, mShared, mAllowSharing, mbNoAnim, mpLipsyncAnimation (never
// serialised), mFlags (five named bits). Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageResource> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
