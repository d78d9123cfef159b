// ScriptedSteam: a client stand-in for the outside platform that tests script.
// The test owns a ScriptedSteamState; Install makes the loader hand out
// clients over it. Callbacks queued with Queue* are delivered at the next
// RunCallbacks, in order, to the sinks registered for their ids.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Steam/SteamApi.h"

// The fields down to mbResetSucceeds, the ids and the three maps are what a test sets to shape the
// client's answers; the counters and lists after them record what the program did. Clients keep a
// reference to this object and queued callbacks capture its address, so it must stay in place and
// outlive both.
struct ScriptedSteamState {
  bool mbInitSucceeds = true;
  bool mbHasUser = true;
  bool mbLoggedOn = true;
  bool mbHasUserStats = true;
  bool mbOverlayEnabled = true;
  bool mbStoreSucceeds = true;
  bool mbResetSucceeds = true;
  uint64_t mSteamId = 76561197960287930ull;
  uint32_t mAppId = 0x12345678;                   // only the low 24 bits name the game
  std::map<std::string, bool> mAchievements;      // what the client knows
  std::map<std::string, int32_t> mIntStats;
  std::map<std::string, float> mFloatStats;

  int mLoads = 0;                                 // clients handed out
  int mStatsRequests = 0;
  int mStores = 0;
  std::vector<std::string> mSetAchievements;
  std::vector<std::string> mOverlays;             // dialogs and pages opened
  std::vector<std::pair<std::string, std::string>> mPresence;
  // One sink for each id, not owned: a second registration for the same id replaces the first.
  std::map<int32_t, SteamShim::CallbackSink*> mSinks;
  std::vector<std::function<void()>> mPending;

  // Callbacks carry the masked id, not the whole mAppId: 0x12345678 gives 0x345678.
  uint64_t GameId() const { return mAppId & 0xFFFFFFu; }
  // A callback whose id has no sink is dropped without a trace. The data lives on the stack of the
  // queued function, so a sink may use it only during the call.
  void Deliver(int32_t id, const void* data) {
    auto found = mSinks.find(id);
    if (found != mSinks.end()) found->second->OnCallback(id, data);
  }
  // The arguments are fixed when the callback is queued, but the sink is looked up at delivery, so
  // a test may queue an answer before the program has registered for it.
  void QueueStatsReceived(uint64_t gameId, int32_t result) {
    mPending.push_back([this, gameId, result] {
      SteamShim::UserStatsReceived data{gameId, result};
      Deliver(SteamShim::kUserStatsReceivedId, &data);
    });
  }
  void QueueStatsStored(uint64_t gameId, int32_t result) {
    mPending.push_back([this, gameId, result] {
      SteamShim::UserStatsStored data{gameId, result};
      Deliver(SteamShim::kUserStatsStoredId, &data);
    });
  }
  // The name is held by value in the queued function, so the caller's string may be gone by
  // delivery. The tests use 0 of 0 for an unlock and a pair such as 1 of 10 for mere progress.
  void QueueAchievementStored(uint64_t gameId, const std::string& name, uint32_t current, uint32_t max) {
    mPending.push_back([this, gameId, name, current, max] {
      SteamShim::UserAchievementStored data;
      data.mGameId = gameId;
      data.mName = name;
      data.mCurrentProgress = current;
      data.mMaxProgress = max;
      Deliver(SteamShim::kUserAchievementStoredId, &data);
    });
  }

  // A static inside the function gives this header one shared pointer without a separate
  // definition in a source file.
  static ScriptedSteamState*& Current() {
    static ScriptedSteamState* state = nullptr;
    return state;
  }
  // Defined below ScriptedSteam, because the loader has to construct that class and needs its full
  // definition.
  void Install();
  // Clients already handed out are not touched and still refer to their state, so the program has
  // to let go of them before the state is destroyed.
  static void Uninstall() {
    Current() = nullptr;
    SteamShim::SetLoader(nullptr);
  }
};

class ScriptedSteam final : public SteamShim::SteamApi {
 public:
  explicit ScriptedSteam(ScriptedSteamState& state) : s(state) {}
  bool Init() override { return s.mbInitSucceeds; }
  void RunCallbacks() override {
    std::vector<std::function<void()>> pending;
    // The queue is emptied before anything is delivered. A sink that causes another callback to be
    // queued adds it to the fresh list, where it waits for the next call and cannot disturb this
    // loop.
    pending.swap(s.mPending);
    for (auto& deliver : pending) deliver();
  }
  void RegisterCallback(int32_t id, SteamShim::CallbackSink* sink) override { s.mSinks[id] = sink; }
  void UnregisterCallback(int32_t id, SteamShim::CallbackSink* sink) override {
    // A sink that has since been replaced must not remove its successor's registration.
    if (s.mSinks[id] == sink) s.mSinks.erase(id);
  }
  bool HasUser() override { return s.mbHasUser; }
  bool LoggedOn() override { return s.mbLoggedOn; }
  uint64_t GetSteamID() override { return s.mSteamId; }
  bool HasUserStats() override { return s.mbHasUserStats; }
  bool RequestCurrentStats() override {
    // Only counts the request. The answer arrives when the test queues it, which lets a test look
    // at the time in between.
    ++s.mStatsRequests;
    return true;
  }
  bool GetStat(const char* name, int32_t* value) override { return Read(s.mIntStats, name, value); }
  bool GetStat(const char* name, float* value) override { return Read(s.mFloatStats, name, value); }
  bool SetStat(const char* name, int32_t value) override { return Write(s.mIntStats, name, value); }
  bool SetStat(const char* name, float value) override { return Write(s.mFloatStats, name, value); }
  bool GetAchievement(const char* name, bool* achieved) override { return Read(s.mAchievements, name, achieved); }
  bool SetAchievement(const char* name) override {
    // Only records the call: mAchievements stays as it was, and the confirmation has to be queued
    // by the test.
    s.mSetAchievements.emplace_back(name);
    return true;
  }
  bool StoreStats() override {
    // Counted before the result is chosen, so refused stores show up in mStores too.
    ++s.mStores;
    return s.mbStoreSucceeds;
  }
  bool ResetAllStats(bool achievementsToo) override {
    // A refused reset leaves everything as it was. An accepted one erases the statistics, so their
    // names are unknown afterwards, while achievements keep their entries and merely turn false.
    if (!s.mbResetSucceeds) return false;
    s.mIntStats.clear();
    s.mFloatStats.clear();
    if (achievementsToo) {
      for (auto& entry : s.mAchievements) entry.second = false;
    }
    return true;
  }
  void ActivateGameOverlay(const char* dialog) override { s.mOverlays.emplace_back(dialog); }
  void ActivateGameOverlayToWebPage(const char* url) override { s.mOverlays.emplace_back(url); }
  bool SetRichPresence(const char* key, const char* value) override {
    s.mPresence.emplace_back(key, value);
    return true;
  }
  uint32_t GetAppID() override { return s.mAppId; }
  bool IsOverlayEnabled() override { return s.mbOverlayEnabled; }

 private:
  // An unknown name returns false and leaves *value untouched, which lets a test spot a refused
  // read by its starting value.
  template <class T>
  static bool Read(const std::map<std::string, T>& map, const char* name, T* value) {
    auto found = map.find(name);
    if (found == map.end()) return false;
    *value = found->second;
    return true;
  }
  template <class T>
  static bool Write(std::map<std::string, T>& map, const char* name, T value) {
    if (map.find(name) == map.end()) return false;  // unknown statistics are refused
    map[name] = value;
    return true;
  }
  ScriptedSteamState& s;
};

inline void ScriptedSteamState::Install() {
  Current() = this;
  // The loader captures nothing and finds the state through Current() when it is called, so the
  // latest Install decides which state a new client gets. mLoads counts the client as it is handed
  // out, even if its Init fails later.
  SteamShim::SetLoader([]() -> std::unique_ptr<SteamShim::SteamApi> {
    ScriptedSteamState* state = Current();
    if (state == nullptr) return nullptr;
    ++state->mLoads;
    return std::make_unique<ScriptedSteam>(*state);
  });
}
