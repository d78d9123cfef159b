// LanguageResourceProxy: a reference to one line of the game's
// single-language database by its id, with a cached copy of the line's
// prefix, text, flags and voice and animation handles. Legacy dialog items,
// exchanges, lines, texts and timed texts hold one.
//
// The cache is filled from the game database on request (Refresh, and the
// getters that refresh) and after the proxy is read from a stream. A proxy
// made local (MakeLocal) no longer names a line and keeps its cache for good:
// it never refreshes. Local edits of the no-anim flag, the flags and the
// handles are remembered in a mask (ApplyModifications writes them into a
// line); a refresh that finds no line keeps them.
//
// Stored member-wise: mLangID only.
//
// Ownership: a value of its holder; owns its edit record.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundData.h"
#include "text/language/LanguageResource.h"

class LanguageDatabase;

class LanguageResourceProxy {
 public:
  // mProxyFlags bits.
  enum : uint32_t {
    eLanguageResourceProxy_Local = 0x2,             // made local: names no line, never refreshes
  };
  // ModRes::mModifiedMask bits: what was set locally.
  enum : uint32_t {
    eModified_NoAnim = 0x1,
    eModified_Flags = 0x2,
    eModified_Animation = 0x4,
    eModified_VoiceData = 0x8,
  };

  // The cached line and its local modifications.
  struct ModRes {
    void Clear();                                   // texts emptied, everything else 0 or empty

    String mPrefix;
    String mText;
    bool mShared = false;
    bool mAllowSharing = false;
    bool mbNoAnim = false;
    uint32_t mFlags = 0;                            // the line's LanguageResource::Flag bits
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    uint32_t mModifiedMask = 0;                     // eModified bits
  };

  LanguageResourceProxy() = default;                // names no line (-1)
  explicit LanguageResourceProxy(int32_t id) : mLangID(id) {}  // names that line; nothing cached yet
  LanguageResourceProxy(const LanguageResourceProxy& other);  // id and cache; not local, no edit record
  // Id and cache; the target keeps its own local flag and edit record.
  LanguageResourceProxy& operator=(const LanguageResourceProxy& other);
  ~LanguageResourceProxy();                         // deletes the edit record

  // The line in the game database; null without the database or the line.
  Ptr<LanguageResource> GetResource() const;
  bool Exists() const { return GetResource() != nullptr; }
  // Fills the cache from the game database (see RefreshFrom).
  void Refresh();
  // Fills the cache from `database` (the game database when it is empty or
  // does not load). Without a database nothing changes; a local proxy never
  // changes. A line found replaces the cache (the mask stays); no line
  // empties the cache but for what the mask says was set locally.
  void RefreshFrom(const Handle<LanguageDatabase>& database);

  String GetPrefix(bool refresh);                   // Refresh first when asked; the cached prefix
  String GetText(bool refresh);                     // the same for the text
  // Each refreshes first.
  Handle<Animation> GetAnimation();
  Handle<SoundData> GetVoiceData();
  bool GetNoAnim();
  uint32_t GetFlags();
  bool GetShared();
  bool GetAllowSharing();

  // When the game database has the line: refresh, then name no line and
  // become local. Otherwise nothing.
  void MakeLocal();
  bool IsLocal() const { return (mProxyFlags & eLanguageResourceProxy_Local) != 0; }
  // "\"<prefix>: <text>\"" from the cache; ": " left out without a prefix.
  String ToString() const;
  // True when the game database's line exists, is shared, and its prefix or
  // text differs from the cache; its prefix and text are then written to the
  // outputs given.
  bool HasChanged(String* outPrefix, String* outText) const;

  // Local edits into the cache.
  void SetNoAnim(bool noAnim);                      // mask 0x1
  void SetFlags(uint32_t flags);                    // mask 0x2
  void SetAnimation(const Handle<Animation>& animation);  // mask 0x4
  void SetVoiceData(const Handle<SoundData>& voice);      // mask 0x8
  void SetPrefix(const String& prefix);             // trimmed, upper-cased
  void SetText(const String& text);                 // trimmed, line breaks made "\n"
  // Writes the locally set members into the line, in the order animation,
  // voice, no-anim, flags, through the line's setters.
  void ApplyModifications(LanguageResource& line) const;

  // The edit record; `recreate` deletes an existing one first. Made on demand.
  LanguageResource::EditRecord* GetEditRecord(bool recreate);
  void ReleaseEditRecord();

  // Id 75: the members, then a refresh from the game database.
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  int32_t mLangID = -1;                             // the line's id; -1 names none
  uint32_t mProxyFlags = 0;                         // eLanguageResourceProxy bits
  ModRes mCached;                                   // the cached line
  LanguageResource::EditRecord* mpEditRecord = nullptr;  // owned; made on demand
};

inline void PtrRefCountHook(LanguageResourceProxy*, int) {}  // a value of its owner

template <> struct MetaTypeName<LanguageResourceProxy> {
  static constexpr MetaName kName{"LanguageResourceProxy"};
};

template <> struct MetaTypeName<LanguageResourceProxy::ModRes> {
  static constexpr MetaName kName{"LanguageResourceProxy::ModRes"};
};
// No members; the record's own object operations.
template <> struct MetaBuilder<LanguageResourceProxy::ModRes> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// Member "mLangID" (int32); ids 74 (the member serialiser) and 75. Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageResourceProxy> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
