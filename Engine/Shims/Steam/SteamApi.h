// SteamApi: the narrow face of the outside game-platform client that the
// engine talks to for achievements, statistics, rich presence, the overlay
// and the signed-in user. The engine calls these operations and nothing else;
// how a client library is bound behind them is this stand-in's business.
//
// The client is optional. Load answers the client when one is available and
// null otherwise; this build binds no client library, so by default it always
// answers null and the engine runs as without the platform. Tests install a
// loader that answers a scripted client.
//
// Callbacks: the engine registers a sink for each callback id it wants; the
// client delivers the callbacks only inside RunCallbacks, on the caller's
// thread.
//
// Threads: main thread only. Nothing here knows the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace SteamShim {

// Callback ids and their data.
constexpr int32_t kUserStatsReceivedId = 1101;
constexpr int32_t kUserStatsStoredId = 1102;
constexpr int32_t kUserAchievementStoredId = 1103;

constexpr int32_t kResultOK = 1;
constexpr int32_t kResultInvalidParam = 8;

struct UserStatsReceived {          // 1101: the user's statistics arrived (or failed to)
  uint64_t mGameId = 0;
  int32_t mResult = 0;
};

struct UserStatsStored {            // 1102: a store finished
  uint64_t mGameId = 0;
  int32_t mResult = 0;
};

struct UserAchievementStored {      // 1103: an achievement was stored or progressed
  uint64_t mGameId = 0;
  bool mGroupAchievement = false;
  std::string mName;
  uint32_t mCurrentProgress = 0;
  uint32_t mMaxProgress = 0;
};

// Receives the callbacks of one id; data points at the struct of that id.
class CallbackSink {
 public:
  virtual ~CallbackSink() = default;
  virtual void OnCallback(int32_t id, const void* data) = 0;
};

class SteamApi {
 public:
  virtual ~SteamApi() = default;                                 // frees the library

  virtual bool Init() = 0;                                       // the client is up and answering
  virtual void RunCallbacks() = 0;                               // delivers pending callbacks
  virtual void RegisterCallback(int32_t id, CallbackSink* sink) = 0;
  virtual void UnregisterCallback(int32_t id, CallbackSink* sink) = 0;

  // The signed-in user (null interface: HasUser false).
  virtual bool HasUser() = 0;
  virtual bool LoggedOn() = 0;
  virtual uint64_t GetSteamID() = 0;

  // The user's statistics and achievements (null interface: HasUserStats false).
  virtual bool HasUserStats() = 0;
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetStat(const char* name, int32_t* value) = 0;
  virtual bool GetStat(const char* name, float* value) = 0;
  virtual bool SetStat(const char* name, int32_t value) = 0;
  virtual bool SetStat(const char* name, float value) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievementsToo) = 0;

  // Friends and overlay.
  virtual void ActivateGameOverlay(const char* dialog) = 0;
  virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
  virtual bool SetRichPresence(const char* key, const char* value) = 0;

  // Utilities.
  virtual uint32_t GetAppID() = 0;
  virtual bool IsOverlayEnabled() = 0;
};

using Loader = std::unique_ptr<SteamApi> (*)();

// The client, or null when none is available (the default: this build binds
// no client library, so nothing is ever loaded by name or path).
std::unique_ptr<SteamApi> Load();
// Replaces the loader (tests); null restores the default.
void SetLoader(Loader loader);

}  // namespace SteamShim
