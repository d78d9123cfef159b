// ProgramServices: the state the program shares with the layers below it, and
// the writer of other subsystems' ".prop" files.
#include "platform/base/ProgramServices.h"

#include <atomic>

#include "core/Utf.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"

namespace {

const Symbol kProgramPreferencesName("prefs.prop");

Handle<PropertySet> gProgramPreferences;
ProgramServices::PreferenceSaver gpSavePreferences = nullptr;
// Raised by loading calls and camera changes wherever they run; the program's
// render step uses it up on the main thread.
std::atomic<int32_t> gRenderSkipCount{0};
char gGameName[ProgramServices::kGameNameSize] = {};
String gExecutablePath;
String gShutdownCallback;
int32_t gFeatureLevel = 0;
ProgramServices::PlatformQueries gPlatformQueries;
ProgramServices::ScriptQueries gScriptQueries;
bool gRenderingEnabled = true;
ProgramServices::RenderStep gpRenderStep = nullptr;
ProgramServices::WindowQueries gWindowQueries;
ProgramServices::CursorQueries gCursorQueries;

// Kept from the main heap and never freed, so no reference is released after
// the Lua state is gone; shutdown empties it before the state closes.
std::shared_ptr<LuaReference>& SuspendCallback() {
  static auto* sCallback = new std::shared_ptr<LuaReference>();
  return *sCallback;
}

MetaClassDescription* PreferenceSetType() { return GetTypeDescription<PropertySet>(); }

// A preference read from the program's set, `fallback` without one.
float PreferenceFloat(const char* key, float fallback) {
  float value = fallback;
  if (PropertySet* preferences = gProgramPreferences.Get()) preferences->GetKeyValue<float>(Symbol(key), &value, 1);
  return value;
}

}  // namespace

// --- Preferences --------------------------------------------------------------------------------

Handle<PropertySet> ProgramServices::GetPreferences() {
  if (!gProgramPreferences.IsNull()) return gProgramPreferences;
  // Before start-up (tools, tests): the set registered under the name.
  Handle<PropertySet> named;
  named.SetObject(kProgramPreferencesName);
  return named;
}

void ProgramServices::SetPreferences(const Handle<PropertySet>& set, PreferenceSaver saver) {
  gProgramPreferences = set;
  gpSavePreferences = saver;
}

bool ProgramServices::SavePreferences() { return gpSavePreferences && gpSavePreferences(); }

float ProgramServices::GetPrefTimedTextMinSeconds() { return PreferenceFloat("Timed Text Min Seconds", 1.0f); }

float ProgramServices::GetPrefTimedTextSecondsPerLetter() {
  return PreferenceFloat("Timed Text Seconds Per Letter", 0.075f);
}

ProgramServices::PreferenceValues& ProgramServices::GetPreferenceValues() {
  static PreferenceValues sValues;
  return sValues;
}

// --- Render skip counter ----------------------------------------------------------------------------

void ProgramServices::RaiseRenderSkipCount(int32_t count) {
  int32_t current = gRenderSkipCount.load(std::memory_order_relaxed);
  while (current < count && !gRenderSkipCount.compare_exchange_weak(current, count, std::memory_order_relaxed)) {
  }
}

int32_t ProgramServices::GetRenderSkipCount() { return gRenderSkipCount.load(std::memory_order_relaxed); }

bool ProgramServices::TakeRenderSkipFrame() {
  int32_t current = gRenderSkipCount.load(std::memory_order_relaxed);
  while (current >= 1) {
    if (gRenderSkipCount.compare_exchange_weak(current, current - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

void ProgramServices::ClearRenderSkipCount() { gRenderSkipCount.store(0, std::memory_order_relaxed); }

// --- Names and paths ------------------------------------------------------------------------------

void ProgramServices::SetGameName(const char* name) { Utf8CopyBounded(gGameName, name, kGameNameSize); }

const char* ProgramServices::GetGameName() { return gGameName; }

void ProgramServices::SetExecutablePath(const char* path) { gExecutablePath = String(path ? path : ""); }

const char* ProgramServices::GetExecutablePath() { return gExecutablePath.c_str(); }

int32_t GetFeatureLevel() { return gFeatureLevel; }

void SetFeatureLevel(int32_t level) { gFeatureLevel = level; }

// --- Script callbacks ------------------------------------------------------------------------------

void ProgramServices::RegisterShutdownCallback(const char* functionName) {
  gShutdownCallback = String(functionName ? functionName : "");
}

const char* ProgramServices::GetShutdownCallback() { return gShutdownCallback.c_str(); }

void ProgramServices::RegisterSuspendCallback(std::shared_ptr<LuaReference> callback) {
  SuspendCallback() = std::move(callback);
}

LuaReference* ProgramServices::GetSuspendCallback() { return SuspendCallback().get(); }

void ProgramServices::SetPlatformQueries(const PlatformQueries& queries) { gPlatformQueries = queries; }

const ProgramServices::PlatformQueries& ProgramServices::GetPlatformQueries() { return gPlatformQueries; }

// --- The script layer's questions ----------------------------------------------------------------

void ProgramServices::SetScriptQueries(const ScriptQueries& queries) { gScriptQueries = queries; }

const ProgramServices::ScriptQueries& ProgramServices::GetScriptQueries() { return gScriptQueries; }

// --- For the scene and render layers ------------------------------------------------------------

void ProgramServices::SetRenderingEnabled(bool enabled) { gRenderingEnabled = enabled; }

bool ProgramServices::IsRenderingEnabled() { return gRenderingEnabled; }

void ProgramServices::SetRenderStep(RenderStep step) { gpRenderStep = step; }

bool ProgramServices::RunRenderStep() { return gpRenderStep && gpRenderStep(); }

void ProgramServices::SetWindowQueries(const WindowQueries& queries) { gWindowQueries = queries; }

bool ProgramServices::HasGameWindow() { return gWindowQueries.mHasWindow && gWindowQueries.mHasWindow(); }

bool ProgramServices::HasEngineGameWindow() {
  return gWindowQueries.mHasEngineWindow && gWindowQueries.mHasEngineWindow();
}

void ProgramServices::GetGameWindowClientSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (gWindowQueries.mGetClientSize) gWindowQueries.mGetClientSize(width, height);
}

void ProgramServices::SetGameWindowStyle(bool fullscreen) {
  if (gWindowQueries.mSetStyle) gWindowQueries.mSetStyle(fullscreen);
}

void ProgramServices::RestoreGameWindow(int32_t clientWidth, int32_t clientHeight) {
  if (gWindowQueries.mRestore) gWindowQueries.mRestore(clientWidth, clientHeight);
}

void ProgramServices::RaiseGameWindow() {
  if (gWindowQueries.mRaise) gWindowQueries.mRaise();
}

void ProgramServices::RenderGameWindowOverlay(void* renderView) {
  if (gWindowQueries.mRenderOverlay) gWindowQueries.mRenderOverlay(renderView);
}

void ProgramServices::SetCursorQueries(const CursorQueries& queries) { gCursorQueries = queries; }

int32_t ProgramServices::GetCursorCount() { return gCursorQueries.mGetCount ? gCursorQueries.mGetCount() : 0; }

void ProgramServices::GetCursorPosition(int32_t index, int32_t& x, int32_t& y) {
  x = y = 0;
  if (gCursorQueries.mGetPosition) gCursorQueries.mGetPosition(index, x, y);
}

void ProgramServices::SetCursorRolloverCallback(int32_t index, bool rolledOn, const String& function) {
  if (gCursorQueries.mSetRolloverCallback) gCursorQueries.mSetRolloverCallback(index, rolledOn, function);
}

void ProgramServices::ResetRollovers() {
  if (gCursorQueries.mResetRollovers) gCursorQueries.mResetRollovers();
}

// --- Property files ------------------------------------------------------------------------------

bool WriteNewPropertySetFile(ResourceConcreteLocation& location, const String& name, PropertySet& set) {
  const Ptr<DataStream> stream = location.CreateResource(name, eResourceAccess_Write);
  if (!stream) return false;
  MetaStream writer;
  if (!writer.Open(stream, MetaStream::eMode_Write, 0)) return false;
  const int32_t result = Meta::SerializeObject(&set, PreferenceSetType(), nullptr, &writer);
  const bool written = writer.Close() > 0 && Meta::IsSuccess(result);
  if (!written) stream->AbandonWrite();
  return written;
}

bool WritePropertySetToLocation(const Ptr<ResourceConcreteLocation>& location, const String& name, PropertySet& set) {
  if (!location) return false;
  const Symbol resource(name);
  if (location->HasResource(resource)) {
    // Merged into what the file holds; written only when something changed.
    Handle<PropertySet> stored(location->GetAddress().CreateChildAddress(resource));
    PropertySet* loaded = stored.Get();
    if (!loaded) return false;
    if (!loaded->MergeKeysFrom(set)) return true;
    location->SetResourceAccess(resource, eResourceAccess_Write);
    const bool saved = stored.SaveObject();
    if (PropertySet* written = stored.Get()) written->WaitForPendingSave();
    location->SetResourceAccess(resource, eResourceAccess_Read);
    return saved;
  }
  const bool written = WriteNewPropertySetFile(*location, name, set);
  location->SetResourceAccess(resource, eResourceAccess_Read);
  return written;
}
