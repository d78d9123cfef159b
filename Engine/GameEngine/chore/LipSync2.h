// LipSync2: the second lip-sync method. When a voice line starts, the whole
// "Phoneme" track of the line's animation is read and turned, once per line
// and phoneme table, into a chore whose tracks are the table's phoneme
// animations or chores, each with a "contribution" curve shaped by its key.
// The chore is kept in the object cache under a name made of the line's and
// the table's names and plays on a controller that follows the line's time.
// Changing the agent's "Phoneme Table" mid-line fades the old table's chore
// out and the new one's in over a quarter of a second.
//
// The method is on while the preference "Enable LipSync 2.0" is: the flag
// takes the key's value when its callback is registered and follows every
// change after that.
//
// Line records are keyed by a serial number of their own, never by the
// line controller's address, so a line whose pooled controller reuses an
// ended line's address starts a fresh record. Building a chore only reads the
// phoneme table: a phoneme missing from it plays nothing.
//
// Ownership: the agent's node owns the module (object data, empty name); the
// module owns its line records. Threads: main thread only.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class PlaybackController;
class ResourceConcreteLocation;

class LipSync2 : public Periodic {
 public:
  static constexpr int32_t kChorePriority = 11000;
  static constexpr float kTableFadeTime = 0.25f;

  // Orders tables by their name Symbol (high word, then low word).
  struct TableLess {
    bool operator()(const Handle<PhonemeTable>& a, const Handle<PhonemeTable>& b) const;
  };

  // One voice line being lip-synced. A copy shares the line's controller
  // (one more count) and its table controllers, and ends with the line on
  // its own end callback; whichever record ends first stops the tables'
  // chores.
  struct PhonemeAnimationData {
    PhonemeAnimationData() = default;
    PhonemeAnimationData(const PhonemeAnimationData& other);
    PhonemeAnimationData& operator=(const PhonemeAnimationData& other);  // agent, line, animation, tables
    ~PhonemeAnimationData();                        // as OnLineEnded

    void OnLineEnded(PlaybackController* controller);  // the line controller's end callback
    // Holds the line's controller and hangs the end callback on it (null: none).
    void BindLine(const Ptr<PlaybackController>& controller);

    Ptr<Agent> mpAgent;
    Ptr<PlaybackController> mpLineController;       // null once the line has ended
    Handle<Animation> mhLineAnimation;
    Map<Handle<PhonemeTable>, Ptr<PlaybackController>, TableLess> mTableControllers;
  };

  LipSync2() = default;
  // The agent (without its key callback), the table and a copy of every line
  // record, in the same order.
  LipSync2(const LipSync2& other);
  LipSync2& operator=(const LipSync2&) = delete;
  ~LipSync2() override;                             // callbacks removed, every line ended and dropped

  // --- The switch ----------------------------------------------------------------------------
  static bool IsEnabled();
  static void SetEnabled(bool enabled);
  // Binds the flag to "Enable LipSync 2.0" of the preferences and takes its
  // current value; false without preferences.
  static bool RegisterEnableKey();
  static bool WriteProjectProperties(const Ptr<ResourceConcreteLocation>& location);  // "project_lipsync2.prop"

  // --- Module ---------------------------------------------------------------------------------
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static LipSync2* FindForAgent(const Agent* agent);
  void SetAgent(const Ptr<Agent>& agent);           // binds "Phoneme Table" and applies it
  void ReleaseAgent();

  // Called by the voice-line player when a line starts on controller.
  void PlayLine(const Handle<Animation>& line, const Ptr<PlaybackController>& controller);
  void OnPhonemeTable(const Handle<PhonemeTable>& table);
  void Update() override;                           // fades of the live lines; ended lines dropped

  // Builds (or finds in the cache) the phoneme chore of a line and table for
  // agent; remap may gain "default" -> the agent's name. The empty handle
  // when the table is not loaded or the line has no phoneme key.
  static Handle<Chore> BuildPhonemeChore(Agent* agent, const Handle<Animation>& line, float lineLength,
                                         const Handle<PhonemeTable>& table, Map<String, String>& remap);
  // The chore's name for a line and table name.
  static String PhonemeChoreName(const Symbol& line, const Symbol& table);
  // Fills a new chore from phoneme keys (times ascending as in the track)
  // for the agent name; answers false when no track could be made.
  static bool FillPhonemeChore(Chore& chore, const float* times, const PhonemeKey* keys, int32_t count,
                               float lineLength, const PhonemeTable& table, const String& agentName,
                               Map<String, String>& remap);

  PhonemeAnimationData* FindLine(const PlaybackController* controller) const;  // a live line's record, or null
  int32_t GetLineCount() const { return static_cast<int32_t>(mLineData.size()); }
  const Handle<PhonemeTable>& GetPhonemeTable() const { return mhPhonemeTable; }

  Ptr<Agent> mpAgent;
  Handle<PhonemeTable> mhPhonemeTable;
  Map<uint64_t, PhonemeAnimationData*> mLineData;   // owned, by serial number (oldest first)

 private:
  void SwitchTable(PhonemeAnimationData& data, const Handle<PhonemeTable>& from, const Handle<PhonemeTable>& to);
  void PlayPhonemeChore(PhonemeAnimationData& data, const Handle<PhonemeTable>& table);
  static void UpdateFades(PhonemeAnimationData& data, float frameTime);

  uint64_t mNextSerial = 1;
};

template <> struct MetaTypeName<LipSync2> { static constexpr MetaName kName{"LipSync2"}; };
template <> struct MetaTypeName<LipSync2::PhonemeAnimationData> {
  static constexpr MetaName kName{"LipSync2::PhonemeAnimationData"};
};
// Members mpAgent, mhPhonemeTable; made, copied and deleted by type (object
// data).
template <> struct MetaBuilder<LipSync2> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// No members; the record's own object operations.
template <> struct MetaBuilder<LipSync2::PhonemeAnimationData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
