// LipSync: the agent module that moves a mouth from phoneme keys. The agent's
// "Phoneme" (and "Phoneme Override") key names a mouth shape with its fade-in,
// hold and fade-out times; "Phoneme Table" names the table of animations or
// chores standing for the shapes. Each key plays its phoneme on a controller
// of its own, whose contribution follows an eased envelope, under one
// controller per table; the phonemes of a table mix into the agent's
// skeleton and mesh through one set of mixers per table.
//
// A table entry makes one phoneme instance per playable phoneme when it is
// created and files it as idle; playing a phoneme takes an idle instance and
// retiring it files it back, so keys do not allocate once a table is in use.
// Later keys get higher priorities (11100, then +100 per key) until every
// phoneme has ended. An entry lives while it is the current table or has
// phonemes playing.
//
// Ownership: the agent's node owns the module (object data, empty name); the
// module owns its table entries, an entry its instances and mixers. The
// controllers go with the update walk once released.
// Threads: main thread only (property callbacks and the per-frame update).
#pragma once

#include <cstdint>
#include <map>

#include "animation/playback/Animation.h"
#include "chore/PhonemeTable.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/PhonemeKey.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class PlaybackController;
class ResourceConcreteLocation;

class LipSync : public Periodic {
 public:
  static constexpr int32_t kTablePriority = 11000;
  static constexpr int32_t kFirstPhonemePriority = 11100;
  static constexpr int32_t kPriorityStep = 100;

  // One playing or reusable phoneme.
  struct PhonemeInstance {
    PhonemeInstance* mpPrev = nullptr;              // links of the active list
    PhonemeInstance* mpNext = nullptr;
    Ptr<PlaybackController> mpController;
    Symbol mPhoneme;
    float mElapsed = 0.0f;
    float mFadeInTime = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeOutTime = 0.0f;
    float mTargetContribution = 0.0f;
  };

  // One phoneme table in use.
  class TableEntry {
   public:
    TableEntry(const Handle<PhonemeTable>& table, bool enabled, Agent* agent);  // controller and idle instances
    TableEntry(const TableEntry&) = delete;
    TableEntry& operator=(const TableEntry&) = delete;
    ~TableEntry();                                  // kills the controllers, frees instances, unlocks

    PhonemeInstance* PlayPhoneme(const Symbol& phoneme, Agent* agent);  // null when it plays nothing
    void UpdateEnvelopes(float dt);
    void RetirePhoneme(PhonemeInstance* instance);
    int32_t GetActiveCount() const { return mActiveCount; }
    PhonemeInstance* GetFirstActive() const { return mpActiveHead; }
    int32_t CountIdle(const Symbol& phoneme) const { return static_cast<int32_t>(mIdle.count(phoneme)); }

    HandleLock<PhonemeTable> mhTable;
    Animation mAnimation;                           // one mixer per value name, type and kind
    Ptr<PlaybackController> mpController;           // parent of every phoneme controller
    std::multimap<Symbol, PhonemeInstance*> mIdle;  // may hold null instances (phonemes that play nothing)

   private:
    PhonemeInstance* CreateInstance(const Symbol& phoneme, Agent* agent);
    bool AddMixedValue(AnimationValueInterfaceBase* value, PlaybackController* controller);
    void Append(PhonemeInstance* instance);
    void Unlink(PhonemeInstance* instance);
    static void Kill(PhonemeInstance* instance);
    static void Free(PhonemeInstance* instance);

    PhonemeInstance* mpActiveHead = nullptr;        // oldest first
    PhonemeInstance* mpActiveTail = nullptr;
    int32_t mActiveCount = 0;
  };

  LipSync() = default;
  LipSync(const LipSync&) = delete;
  LipSync& operator=(const LipSync&) = delete;
  ~LipSync() override;                              // entries destroyed, callbacks removed, controllers deleted

  // --- Module ---------------------------------------------------------------------------------
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void FillModuleProperties(PropertySet& set);  // the keys of "module_lipsync.prop" with defaults
  static bool WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location);
  void SetAgent(const Ptr<Agent>& agent);           // binds the four keys and applies them
  void ReleaseAgent();

  // --- Key callbacks --------------------------------------------------------------------------
  void OnPhonemeKey(const PhonemeKey& key);
  void OnPhonemeTable(const Handle<PhonemeTable>& table);
  void OnPhonemeEnable(bool enabled);

  void Update() override;                           // envelopes with the frame time; unused tables go
  void UpdateWith(float dt);                        // the same with a given time step

  // The envelope's contribution at elapsed time t (fade-in, hold, fade-out, target).
  static float EnvelopeAt(float t, float fadeIn, float hold, float fadeOut, float target);

  TableEntry* GetCurrentTable() const { return mCurrentTable; }
  TableEntry* FindTable(const Symbol& name) const;
  int32_t GetTableCount() const { return static_cast<int32_t>(mTables.size()); }
  int32_t GetNextPriority() const { return mNextPriority; }

  Ptr<Agent> mAgent;
  TableEntry* mCurrentTable = nullptr;              // owned by mTables
  Map<Symbol, TableEntry*> mTables;                 // owned entries by table name
  int32_t mNextPriority = kFirstPhonemePriority;
  PhonemeKey mCurrentKey;
  bool mbPhonemesEnabled = true;

 private:
  void ApplyTable(TableEntry* entry);
};

template <> struct MetaTypeName<LipSync> { static constexpr MetaName kName{"LipSync"}; };
// Members mAgent and mCurrentTable (run-time links, not stored) and
// mCurrentKey; made and deleted by type (object data). It has no copy
// operation: a copy would share the owned table entries, and both copies
// would free them.
template <> struct MetaBuilder<LipSync> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
