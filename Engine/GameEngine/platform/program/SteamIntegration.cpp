// SteamIntegration: the one load attempt, the achievement manager and the
// platform operations over the client.
#include "platform/program/SteamIntegration.h"

#include <string>

#include "script/Lua.h"
#include "script/ScriptArguments.h"

namespace {

// The class-wide state. The marker says the platform was asked for.
struct SteamState {
  // Stays set until Shutdown. While it is clear, Update and Shutdown both return at once, so
  // nothing is loaded for a program that never asked.
  bool mbRequested = false;
  bool mbRunning = false;
  // Set before the load is tried and cleared only by ResetProcessState, so a failed client is not
  // loaded again, and neither is one released by Shutdown.
  bool mbAttempted = false;
  // Declared before the manager on purpose. Members are destroyed in reverse order, so at process
  // exit the manager goes first and its destructor can still unregister through a live client.
  std::unique_ptr<SteamShim::SteamApi> mpApi;
  std::unique_ptr<Steam::AchievementManager> mpManager;
};

// A function-local static is built at first use, so callers do not depend on the initialisation
// order of other statics.
SteamState& State() {
  static SteamState state;
  return state;
}

// The manager when statistics have arrived, else null: the condition of
// every achievement and statistics operation.
Steam::AchievementManager* ReadyManager() {
  // A non-null result also proves that mpApi is set, because Update makes the manager only after
  // the client has initialised and Shutdown drops the manager first. That is why the operations
  // below use State().mpApi without a check of their own.
  Steam::AchievementManager* manager = State().mpManager.get();
  return manager != nullptr && manager->mbStatsReceived ? manager : nullptr;
}

// The first `bytes` bytes of a text (the client's field limits).
std::string Cut(const String& text, uint32_t bytes) {
  // The limit counts bytes, not characters: a 70-byte key with a limit of 63 keeps its first 63
  // bytes, and a shorter text passes through whole.
  return std::string(text.c_str(), text.size() < bytes ? text.size() : bytes);
}

}  // namespace

// --- The achievement manager --------------------------------------------------------------

namespace Steam {

// The callbacks are registered before the statistics are requested, so the answer finds its
// receiver. The pointer is not owned and must outlive this object.
AchievementManager::AchievementManager(SteamShim::SteamApi* api) : mpApi(api) {
  mpApi->RegisterCallback(SteamShim::kUserStatsReceivedId, this);
  mpApi->RegisterCallback(SteamShim::kUserStatsStoredId, this);
  mpApi->RegisterCallback(SteamShim::kUserAchievementStoredId, this);
  mGameId = mpApi->GetAppID() & 0xFFFFFFu;  // application type, no further bits
  mExpectedGameId = mGameId;
  mbHasUser = mpApi->HasUser();
  mbHasUserStats = mpApi->HasUserStats();
  // The request needs both interfaces and a logged-on user. Until an accepted answer comes back,
  // mbStatsReceived stays false and ReadyManager returns null.
  if (mbHasUser && mbHasUserStats && mpApi->LoggedOn()) mpApi->RequestCurrentStats();
}

AchievementManager::~AchievementManager() {
  mpApi->UnregisterCallback(SteamShim::kUserAchievementStoredId, this);
  mpApi->UnregisterCallback(SteamShim::kUserStatsStoredId, this);
  mpApi->UnregisterCallback(SteamShim::kUserStatsReceivedId, this);
  mAchievements.clear();
}

// Before the statistics arrive, a new entry simply stays not achieved, and OnUserStatsReceived
// fills it in later. After that, a new entry is read from the client here, once. An existing entry
// is returned as it stands, without asking the client again.
Achievement& AchievementManager::FindOrAddAchievement(const String& id) {
  auto found = mAchievements.find(id);
  if (found != mAchievements.end()) return found->second;
  Achievement& entry = mAchievements[id];
  entry.mId = id;
  if (mbStatsReceived && mbHasUserStats) mpApi->GetAchievement(id.c_str(), &entry.mbAchieved);
  return entry;
}

// An answer for another game or a failed result changes nothing, so statistics that were already
// received stay valid.
void AchievementManager::OnUserStatsReceived(uint64_t gameId, int32_t result) {
  if (gameId != mExpectedGameId || result != SteamShim::kResultOK) return;
  mbStatsReceived = true;
  if (!mbHasUserStats) return;
  // Catches up the entries added before the arrival, and refreshes all of them when
  // OnUserStatsStored calls this after a rejected store.
  for (auto& [id, entry] : mAchievements) mpApi->GetAchievement(id.c_str(), &entry.mbAchieved);
}

void AchievementManager::OnUserStatsStored(uint64_t gameId, int32_t result) {
  // Invalid parameter: the client rejected some values and reverted them;
  // read every entry again.
  if (gameId == mExpectedGameId && result == SteamShim::kResultInvalidParam)
    OnUserStatsReceived(gameId, SteamShim::kResultOK);
}

void AchievementManager::OnUserAchievementStored(const SteamShim::UserAchievementStored& data) {
  // Progress notices carry progress values; an unlock carries none.
  if (data.mGameId != mExpectedGameId || data.mCurrentProgress != 0 || data.mMaxProgress != 0) return;
  // An unlock may name an achievement that was never asked about; the entry is then created here.
  // The assignment comes after the lookup, so it overrides whatever a new entry has just read.
  FindOrAddAchievement(String(data.mName.c_str())).mbAchieved = true;
}

void AchievementManager::OnCallback(int32_t id, const void* data) {
  // The id alone tells which structure the untyped data points to, so each cast must match its
  // case. Unknown ids are ignored without touching the data.
  switch (id) {
    case SteamShim::kUserStatsReceivedId: {
      const auto* received = static_cast<const SteamShim::UserStatsReceived*>(data);
      OnUserStatsReceived(received->mGameId, received->mResult);
      break;
    }
    case SteamShim::kUserStatsStoredId: {
      const auto* stored = static_cast<const SteamShim::UserStatsStored*>(data);
      OnUserStatsStored(stored->mGameId, stored->mResult);
      break;
    }
    case SteamShim::kUserAchievementStoredId:
      OnUserAchievementStored(*static_cast<const SteamShim::UserAchievementStored*>(data));
      break;
    default:
      break;
  }
}

}  // namespace Steam

// --- Lifecycle ----------------------------------------------------------------------------

void SteamIntegration::Request() { State().mbRequested = true; }

// The order within a frame is load, callbacks, store. Callbacks run first, so a game-wide answer
// that arrives in this frame is already applied when the store is decided.
void SteamIntegration::Update() {
  SteamState& state = State();
  if (!state.mbRequested) return;
  if (!state.mbAttempted) {
    state.mbAttempted = true;
    state.mpApi = SteamShim::Load();
    // The manager is made only after Init succeeds, since its constructor calls the client
    // straight away. If Init fails, the client is released and mbRunning stays false, so later
    // frames stop at the check below.
    if (state.mpApi && state.mpApi->Init()) {
      state.mbRunning = true;
      state.mpManager = std::make_unique<Steam::AchievementManager>(state.mpApi.get());
    } else {
      state.mpApi.reset();
    }
  }
  if (!state.mbRunning) return;
  state.mpApi->RunCallbacks();
  Steam::AchievementManager* manager = state.mpManager.get();
  // Unlocks requested since the last frame share a single store, because they only set this flag.
  if (manager != nullptr && manager->mbStorePending && manager->mbHasUserStats) {
    // A failed store is tried again next frame.
    manager->mbStorePending = !state.mpApi->StoreStats();
  }
}

void SteamIntegration::Shutdown() {
  SteamState& state = State();
  if (!state.mbRequested) return;
  // The manager must go before the client: its destructor unregisters three callbacks through
  // mpApi.
  state.mpManager.reset();
  if (state.mbRunning) {
    state.mpApi.reset();
    state.mbRunning = false;
  }
  state.mbRequested = false;
}

bool SteamIntegration::IsRequested() { return State().mbRequested; }
bool SteamIntegration::IsRunning() { return State().mbRunning; }
bool SteamIntegration::WasAttempted() { return State().mbAttempted; }
Steam::AchievementManager* SteamIntegration::GetAchievementManager() { return State().mpManager.get(); }

void SteamIntegration::ResetProcessState() {
  // Shutdown comes first so that no client is still running when the attempt is forgotten; the
  // next Request and Update then load afresh.
  Shutdown();
  State().mbAttempted = false;
}

// --- Operations ---------------------------------------------------------------------------

uint64_t SteamIntegration::GetSteamUserID() {
  // Tests the running client and not ReadyManager, so the user's id is available before the
  // statistics have arrived.
  SteamShim::SteamApi* api = State().mbRunning ? State().mpApi.get() : nullptr;
  if (api == nullptr || !api->HasUser() || !api->LoggedOn()) return 0;
  return api->GetSteamID();
}

bool SteamIntegration::OpenURLInOverlay(const String& url) {
  // The manager test must stand first: it guards the mpApi access to its right.
  if (ReadyManager() == nullptr || !State().mpApi->IsOverlayEnabled()) return false;
  State().mpApi->ActivateGameOverlayToWebPage(url.c_str());
  return true;
}

// True means the request was passed on, not that the achievement is unlocked. The unlock shows in
// the map once OnUserAchievementStored has run inside a later Update.
bool SteamIntegration::UnlockAchievement(const String& id) {
  Steam::AchievementManager* manager = ReadyManager();
  if (manager == nullptr || !manager->mbHasUserStats) return false;
  // The entry changes only when the client confirms (callback 1103).
  State().mpApi->SetAchievement(id.c_str());
  manager->mbStorePending = true;
  return true;
}

void SteamIntegration::ResetStatsAndAchievements(bool achievementsToo) {
  Steam::AchievementManager* manager = ReadyManager();
  if (manager == nullptr || !manager->mbHasUserStats) return;
  // The local entries are cleared only if the client accepted the reset and achievements were part
  // of it. The entries themselves stay in the map, so their ids remain known.
  if (!State().mpApi->ResetAllStats(achievementsToo) || !achievementsToo) return;
  for (auto& [id, entry] : manager->mAchievements) entry.mbAchieved = false;
}

void SteamIntegration::SetRichPresence(const String& key, const String& value) {
  if (ReadyManager() == nullptr) return;
  // The cut copies are temporaries that live until the end of this statement, so the pointers stay
  // valid for the whole call.
  State().mpApi->SetRichPresence(Cut(key, kRichPresenceKeyBytes).c_str(),
                                 Cut(value, kRichPresenceValueBytes).c_str());
}

bool SteamIntegration::SetStat(const String& name, int32_t value) {
  Steam::AchievementManager* manager = ReadyManager();
  return manager != nullptr && manager->mbHasUserStats && State().mpApi->SetStat(name.c_str(), value);
}

bool SteamIntegration::SetStat(const String& name, float value) {
  Steam::AchievementManager* manager = ReadyManager();
  return manager != nullptr && manager->mbHasUserStats && State().mpApi->SetStat(name.c_str(), value);
}

bool SteamIntegration::GetStat(const String& name, int32_t& value) {
  Steam::AchievementManager* manager = ReadyManager();
  int32_t read = 0;
  // The client writes into a local, so the caller's value changes only after a successful read.
  if (manager == nullptr || !manager->mbHasUserStats || !State().mpApi->GetStat(name.c_str(), &read)) return false;
  value = read;
  return true;
}

bool SteamIntegration::GetStat(const String& name, float& value) {
  Steam::AchievementManager* manager = ReadyManager();
  float read = 0.0f;
  if (manager == nullptr || !manager->mbHasUserStats || !State().mpApi->GetStat(name.c_str(), &read)) return false;
  value = read;
  return true;
}

void SteamIntegration::OpenAchievementUI() {
  if (ReadyManager() != nullptr) State().mpApi->ActivateGameOverlay("Achievements");
}

void SteamIntegration::FindOrAddAchievements(const DCArray<String>& ids) {
  // Takes the manager without waiting for statistics, so ids can be registered early and are read
  // when the statistics arrive. Without a manager the ids are dropped, not kept for later.
  Steam::AchievementManager* manager = State().mpManager.get();
  if (manager == nullptr) return;
  for (int32_t i = 0; i < ids.GetSize(); ++i) manager->FindOrAddAchievement(ids[i]);
}

// Leaves exactly one new table on the stack on both paths, so a script can walk the result without
// a nil check.
void SteamIntegration::PushAchievements(lua_State* L) {
  Steam::AchievementManager* manager = ReadyManager();
  if (manager == nullptr) {
    lua_checkstack(L, 1);
    lua_newtable(L);
    return;
  }
  // Four slots are the deepest point of the loop: the outer table, the id as key, the inner table
  // and one field value.
  lua_checkstack(L, 4);
  lua_createtable(L, static_cast<int>(manager->mAchievements.size()), 0);
  for (const auto& [id, entry] : manager->mAchievements) {
    ScriptArguments::PushText(L, id);
    lua_createtable(L, 0, 2);
    ScriptArguments::PushText(L, id);
    lua_setfield(L, -2, "id");
    lua_pushboolean(L, entry.mbAchieved);
    lua_setfield(L, -2, "achieved");
    // Pops the id and the inner table and stores them in the outer table at -3, so each round
    // starts again with only the outer table on top.
    lua_settable(L, -3);
  }
}
