// SteamIntegration: the outside game platform (achievements, statistics, rich
// presence, the overlay and the signed-in user), reached through the client
// stand-in of Engine/Shims/Steam.
//
// The client is optional and asked for at most once per process: scripts ask
// for it (StartExternalPlatforms makes the request marker), the next frame's
// Update makes the one load attempt, and from then on the platform either
// runs (client loaded and initialised, achievement manager present) or stays
// absent for the life of the process. Until the user's statistics have
// arrived (callback 1101), every achievement, statistic, presence and overlay
// operation answers as if the platform were absent.
//
// Ownership: class-wide state; the client and the achievement manager are
// owned here. An engine restart keeps everything; Shutdown (at the real end)
// releases the client but keeps the attempt made.
// Threads: main thread only; callbacks arrive inside Update.
#pragma once

#include <cstdint>
#include <memory>

#include "Steam/SteamApi.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"

struct lua_State;

namespace Steam {

// One achievement the engine has asked about or been told about.
struct Achievement {
  String mId;                       // equal to its map key
  bool mbAchieved = false;
};

// Follows the user's statistics and achievements: registers for callbacks
// 1101 to 1103 while it lives and asks for the statistics when it is made.
class AchievementManager : public SteamShim::CallbackSink {
 public:
  explicit AchievementManager(SteamShim::SteamApi* api);   // registers, then asks for the statistics
  ~AchievementManager() override;                          // unregisters; empties the map
  AchievementManager(const AchievementManager&) = delete;
  AchievementManager& operator=(const AchievementManager&) = delete;

  Achievement& FindOrAddAchievement(const String& id);     // a new entry is read when stats are received
  void OnUserStatsReceived(uint64_t gameId, int32_t result);   // 1101
  void OnUserStatsStored(uint64_t gameId, int32_t result);     // 1102: 8 re-reads every entry
  void OnUserAchievementStored(const SteamShim::UserAchievementStored& data);  // 1103: unlocks only
  void OnCallback(int32_t id, const void* data) override;

  uint64_t mGameId = 0;                                    // application id (24 bits), type application
  uint64_t mExpectedGameId = 0;                            // compared with every callback's game id
  Map<String, Achievement> mAchievements;                  // by id
  bool mbStatsReceived = false;                            // every stats operation needs it
  bool mbHasUser = false;                                  // the user interface exists
  bool mbHasUserStats = false;                             // the statistics interface exists
  bool mbStorePending = false;                             // statistics changed and must be stored

 private:
  SteamShim::SteamApi* mpApi;
};

}  // namespace Steam

class SteamIntegration {
 public:
  static constexpr uint32_t kRichPresenceKeyBytes = 63;     // longest key sent
  static constexpr uint32_t kRichPresenceValueBytes = 255;  // longest value sent

  static void Request();                        // makes the request marker (nothing when one exists)
  static void Update();                         // per frame: the one load attempt, callbacks, a pending store
  static void Shutdown();                       // drops the manager and the client and the marker; keeps the attempt
  static bool IsRequested();                    // the marker exists
  static bool IsRunning();                      // the client is loaded and initialised
  static bool WasAttempted();                   // the one load attempt was made

  static uint64_t GetSteamUserID();             // 0 without a logged-on user
  static bool OpenURLInOverlay(const String& url);
  static bool UnlockAchievement(const String& id);
  static void ResetStatsAndAchievements(bool achievementsToo);
  static void SetRichPresence(const String& key, const String& value);
  static bool SetStat(const String& name, int32_t value);
  static bool SetStat(const String& name, float value);
  static bool GetStat(const String& name, int32_t& value);  // value untouched on false
  static bool GetStat(const String& name, float& value);
  static void OpenAchievementUI();              // the overlay's achievements page
  static void FindOrAddAchievements(const DCArray<String>& ids);
  static void PushAchievements(lua_State* L);   // one table keyed by id ({id, achieved}); empty when absent
  static Steam::AchievementManager* GetAchievementManager();  // null unless running

  // Forgets everything, the attempt included, as at process start (tests).
  static void ResetProcessState();
};
