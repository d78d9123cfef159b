// LanguageResource: one line of a single-language database ("langres"): its
// id, speaker prefix, text, optional voice and animation references and
// display flags.
//
// Lines live inside their database's map; each is also a resource of its own,
// named "<id>.langres" by its id, so that handles and chores can name it. A
// line never comes from a file of its own, and the type description never
// creates one: loading one finds it in the game's database. While the object
// cache holds a line as a resource, the line keeps one counted reference on
// that cache record and detaches itself from it when destroyed, so a
// database that goes away leaves its lines' handles empty (loadable again)
// rather than dangling; a script table that wraps the line is emptied
// likewise. Every setter marks the line modified and asks for a
// new length-direction scan.
//
// Ownership: the database that holds it; the line owns its lip-sync animation
// object and its edit record, which copies never share. Threads: main thread.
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

class PlaybackController;
void PtrRefCountHook(PlaybackController* controller, int delta);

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

  // ApplyMaskedChanges mask bits.
  enum Change : uint32_t {
    eChange_Prefix = 0x01,
    eChange_Text = 0x02,
    eChange_Animation = 0x04,
    eChange_VoiceData = 0x08,
    eChange_Flags = 0x10,
    eChange_Shared = 0x20,
    eChange_AllowSharing = 0x40,
  };

  // A private copy of the line for an editor to change, with three words of
  // the editor's own.
  struct EditRecord {
    EditRecord();                                   // a default private copy
    EditRecord(const EditRecord& other);            // the words copied, the private copy assigned
    EditRecord& operator=(const EditRecord& other);
    ~EditRecord();                                  // frees the private copy

    uint32_t mWord0 = 0;
    LanguageResource* mpCopy = nullptr;             // owned
    uint32_t mWord1 = 0;
    uint32_t mWord2 = 0;
  };

  LanguageResource() = default;                     // id 0, empty texts and handles, sharing allowed
  LanguageResource(const LanguageResource& other);  // the defaults, then assignment
  // All but the lip-sync animation, the edit record and the cache record.
  LanguageResource& operator=(const LanguageResource& other);
  ~LanguageResource();                              // detaches from the cache; frees the edit record

  // Accessors; the handles and texts are copies.
  int32_t GetId() const { return mId; }
  bool GetShared() const { return mShared; }
  bool GetAllowSharing() const { return mAllowSharing; }
  Handle<Animation> GetAnimation() const { return mhAnimation; }
  Handle<SoundData> GetVoiceData() const { return mhVoiceData; }
  String GetPrefix() const { return mPrefix; }
  String GetText() const { return mText; }

  // Setters: each marks the line modified (see SetModified).
  void SetId(int32_t id);                           // renames the line "<id>.langres"
  void SetPrefix(const String& prefix);             // trimmed
  void SetText(const String& text);                 // line breaks made "\n", then trimmed
  void SetAnimation(const Handle<Animation>& animation);
  void SetVoiceData(const Handle<SoundData>& voice);
  void SetShared(bool shared);
  void SetAllowSharing(bool allow);
  void SetNoAnim(bool noAnim);
  void SetFlags(uint32_t flags);
  const Symbol& GetResourceName() const { return mName; }
  bool IsModified() const { return (mState & eState_Modified) != 0; }
  void SetModified(bool modified);                  // true also asks for a new directive scan

  // The CRC-32 of the texts, the handles' names, the id, the three bools and
  // the flags, kept in the line (GetCRC).
  void UpdateCRC();
  uint32_t GetCRC() const { return mCRC; }
  // Equal id, name, texts, handles, bools and flags.
  bool IsEqual(const LanguageResource& other) const;

  // The edit record; `recreate` frees an existing one first. Made on demand.
  EditRecord* GetEditRecord(bool recreate);
  EditRecord* FindEditRecord() const { return mpEditRecord; }
  void ReleaseEditRecord();
  // Copies the members `mask` selects (Change bits) from source to target,
  // through the target's setters.
  static void ApplyMaskedChanges(const LanguageResource& source, LanguageResource& target, uint32_t mask);

  // Plays the line's voice at once at `volume` (controller flag 0x2000) and
  // starts the line's timed text on the voice's controller (its subtitle,
  // and its animation on the speaker's agent); answers the controller, null
  // when the line has no voice.
  Ptr<PlaybackController> Play(float volume);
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
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);  // 72
  static int32_t OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                   void* pRecord);  // 73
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
  void ReleaseCacheEntry();                         // detaches this line from its record, drops the reference
  void ReleaseScriptObject();                       // empties the script record that wraps this line

  // Run-time state, never serialised.
  Symbol mName;                                     // "<mId>.langres"
  uint32_t mState = 0;                              // State bits
  uint32_t mCRC = 0;                                // content checksum of the line
  float mDirectiveLength = -1.0f;                   // length from a text directive; -1 when none found
  bool mbDirectiveScanned = false;                  // the text was scanned for a length directive
  EditRecord* mpEditRecord = nullptr;               // owned; made on demand
  HandleBase mCacheEntry;                           // the cache record this line is attached to, or null
  bool mbHasScriptObject = false;                   // a script record wraps this line (ids 18 and 19)
};

inline void PtrRefCountHook(LanguageResource*, int) {}  // lines belong to their database

template <> struct MetaTypeName<LanguageResource> { static constexpr MetaName kName{"LanguageResource"}; };

// Extension "langres", flag 0x2000000; object operations as LanguageRes. Ids
// 18, 19, 11, 2, 3, 25, 72, 73, 74. Members mId, mPrefix, mText, mhAnimation,
// mhVoiceData, mShared, mAllowSharing, mbNoAnim, mpLipsyncAnimation (never
// serialised), mFlags (five named bits). Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageResource> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
