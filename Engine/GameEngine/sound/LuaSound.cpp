// The sound and voice script functions: sound files and studio events
// played on playback controllers (and the variants that wait for them), the
// channel behind a controller steered, event banks requested, the mixer's
// buses bound to an agent.
//
// Every function reads its arguments, empties the stack, then pushes its
// results; an argument that cannot be used gives the function's empty result
// (nil, 0 or nothing). A controller argument that is a script object of
// another type is reported as a script error. Without a sound system every
// function does nothing and answers its empty result.
//
// Volumes: the Sound and event functions take a volume or fade-in only when
// it is a number (numeric text keeps the default, 1.0 and 0). The Audio and
// Voice functions read numeric text as its number; anything else that is not
// a number keeps the default there too, not 0.
//
// Waiting: the AndWait variants ask the sound system for the channel's play
// report, so a sound that fails to play ends its controller, and the calling
// script thread sleeps until the controller ends. Outside a script thread
// the sound plays and the call raises "attempt to yield from outside a
// coroutine".
//
// Events played by GUID text keep their event data in memory while their
// controller lives (a lock hung on the controller); the data is not pinned
// for ever.
//
// Main thread only.
#include <new>

#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/LuaAgents.h"
#include "scene/LuaScenes.h"
#include "scene/Scene.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "sound/LuaSound.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Sound = true;

void MetaBuilder<ScriptSoundEventLock>::BuildTypeDescription(MetaClassDescription&) {}

namespace {

using ScriptFunctionGroups::gAudio;
using ScriptFunctionGroups::gSoundDiagnostics;
using ScriptFunctionGroups::gSounds;
using ScriptFunctionGroups::gSoundSystemSetup;

const Symbol& ScriptOwner() {
  static const Symbol kOwner("Script");
  return kOwner;
}

// The number at index when the value there is a number (not text), else the default.
float OptionalNumber(lua_State* L, int index, float fallback) {
  return lua_type(L, index) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, index)) : fallback;
}

// The Audio and Voice functions' reading: numeric text counts as its number.
float NumberOrDefault(lua_State* L, int index, float fallback) {
  return lua_isnumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : fallback;
}

// The controller argument; a value that is there but names no controller is
// reported as a script error.
PlaybackController* ControllerArg(lua_State* L, int index) {
  PlaybackController* controller = LuaControllers::ControllerArgument(L, index);
  if (!controller && !lua_isnoneornil(L, index)) ScriptManager::ReportScriptError();
  return controller;
}

// The channel (playback) id behind a controller argument, or -1.
int32_t ChannelArg(lua_State* L, int index) {
  const PlaybackController* controller = ControllerArg(L, index);
  return controller ? GetChannelIdOfController(controller) : -1;
}

// What a play function read of its arguments.
struct PlayArguments {
  SoundSystem::PlayParams mParams;
  Handle<SoundData> mSound;
  Symbol mEventKey;
  bool mbWait = false;
};

enum class Family { eSound, eAudio, eVoice };

// A sound file's arguments: sound, volume, fade-in (not for Voice), then
// for the Sound family scene, stream flag and name; for Voice the voice flag.
PlayArguments ReadSoundFileArguments(lua_State* L, Family family) {
  PlayArguments a;
  const int count = lua_gettop(L);
  a.mSound = GetHandleFromScriptArg<SoundData>(L, 1);
  const auto number = family == Family::eSound ? &OptionalNumber : &NumberOrDefault;
  a.mParams.mVolume = number(L, 2, 1.0f);
  if (family != Family::eVoice) a.mParams.mFadeIn = number(L, 3, 0.0f);
  if (family == Family::eSound) {
    a.mParams.mpScene = count >= 4 ? GetSceneFromScriptArg(L, 4) : nullptr;
    // The play's own choice: the sound's stored setting is left alone.
    a.mParams.mStream = count >= 5 && lua_toboolean(L, 5) ? 1 : 0;
    if (count >= 6) a.mParams.mName = Symbol(ScriptArguments::TextArg(L, 6).c_str());
  }
  if (family == Family::eVoice && count >= 3 && lua_toboolean(L, 3)) {
    a.mParams.mControllerFlags = PlaybackController::eVoice;
  }
  return a;
}

// An event's arguments after the key: volume, fade-in, scene.
void ReadEventArguments(lua_State* L, PlayArguments& a) {
  a.mParams.mVolume = OptionalNumber(L, 2, 1.0f);
  a.mParams.mFadeIn = OptionalNumber(L, 3, 0.0f);
  a.mParams.mpScene = lua_gettop(L) >= 4 ? GetSceneFromScriptArg(L, 4) : nullptr;
}

Ptr<PlaybackController> PlaySoundFile(PlayArguments& a, bool inScene) {
  SoundSystem* system = SoundSystem::Get();
  if (!system || !a.mSound.Get()) return nullptr;
  if (inScene && !a.mParams.mpScene) a.mParams.mpScene = Scene::GetBottomScene();
  const SoundSystem::PlayResult result = system->Play(SoundSystem::AudioResource(a.mSound), a.mParams);
  if (result.mpController && a.mbWait) system->AwaitPlayReport(result.mChannelId);
  return result.mpController;
}

// The event data of a key as a script plays it: made when the cache has
// none, and then kept in memory only while the controller lives (see
// ScriptSoundEventLock), not for ever.
Handle<SoundEventData> ScriptEventData(const Symbol& key, bool& made) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  made = cache && !cache->HasObject(ResourceAddress(key));
  Handle<SoundEventData> event = GetSoundEventDataHandle(key);
  if (made) {
    if (HandleObjectInfo* record = event.GetHandleObjectInfo()) record->SetNonPurgable(false);
  }
  return event;
}

Ptr<PlaybackController> PlayEvent(PlayArguments& a) {
  SoundSystem* system = SoundSystem::Get();
  if (!system || a.mEventKey == Symbol()) return nullptr;
  if (!a.mParams.mpScene) a.mParams.mpScene = Scene::GetBottomScene();
  bool made = false;
  const Handle<SoundEventData> event = ScriptEventData(a.mEventKey, made);
  if (!event.GetHandleObjectInfo()) return nullptr;
  const SoundSystem::PlayResult result = system->Play(SoundSystem::AudioResource(event), a.mParams);
  if (!result.mpController) return nullptr;
  if (made) {
    auto* lock = new (std::nothrow) ScriptSoundEventLock(event);
    if (lock && !result.mpController->AddObjData(lock, Symbol(String::Format("anon%p", static_cast<void*>(lock)))))
      delete lock;
  }
  if (a.mbWait) system->AwaitPlayReport(result.mChannelId);
  return result.mpController;
}

// The running script thread sleeps until the controller ends.
int WaitForSound(lua_State* L, const Ptr<PlaybackController>& controller) {
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (!thread || ScriptManager::GetCurrentThreadState() != L) {
    return luaL_error(L, "attempt to yield from outside a coroutine");
  }
  ScriptManager::WaitForController(thread, controller);
  if (!thread->IsSleeping()) return 0;
  return lua_yieldk(L, 0, 0, nullptr);
}

// The three ways a play function ends: push the controller, push nothing,
// or wait for it.
enum class Result { eController, eNothing, eWait };

int Finish(lua_State* L, const Ptr<PlaybackController>& controller, Result result) {
  switch (result) {
    case Result::eController:
      LuaControllers::PushController(L, controller.get());
      return 1;
    case Result::eNothing:
      return 0;
    case Result::eWait:
      return controller ? WaitForSound(L, controller) : 0;
  }
  return 0;
}

int PlayFile(lua_State* L, Family family, Result result) {
  PlayArguments a = ReadSoundFileArguments(L, family);
  a.mbWait = result == Result::eWait;
  lua_settop(L, 0);
  const Ptr<PlaybackController> controller = PlaySoundFile(a, family == Family::eSound);
  return Finish(L, controller, result);
}

int PlayEventByGuid(lua_State* L, Result result) {
  PlayArguments a;
  const String text = ScriptArguments::TextArg(L, 1);
  if (!text.empty()) a.mEventKey = Symbol(text.c_str());
  ReadEventArguments(L, a);
  a.mbWait = result == Result::eWait;
  lua_settop(L, 0);
  return Finish(L, PlayEvent(a), result);
}

int PlayEventByName(lua_State* L, Result result) {
  PlayArguments a;
  const String path = ScriptArguments::TextArg(L, 1);
  ReadEventArguments(L, a);
  a.mbWait = result == Result::eWait;
  lua_settop(L, 0);
  SoundSystem* system = SoundSystem::Get();
  if (system && !path.empty()) a.mEventKey = system->GetEventGuidFromDisplayName(Symbol(path.c_str()));
  return Finish(L, PlayEvent(a), result);
}

// --- Group: diagnostics, event banks, events and music -----------------------------------------

int luaSoundDebugDumpMessageQueueStatistics(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

// The bank's name, or the empty Symbol for a value with no text.
Symbol BankArg(lua_State* L) {
  const String name = ScriptArguments::TextArg(L, 1);
  lua_settop(L, 0);
  return name.empty() ? Symbol() : Symbol(name.c_str());
}

int luaSoundLoadEventBank(lua_State* L) {
  const Symbol bank = BankArg(L);
  if (SoundSystem* system = SoundSystem::Get(); system && bank != Symbol()) {
    system->RequestEventBankLoad(bank, ScriptOwner());
  }
  return 0;
}

int luaSoundUnloadEventBank(lua_State* L) {
  const Symbol bank = BankArg(L);
  if (SoundSystem* system = SoundSystem::Get(); system && bank != Symbol()) {
    system->RequestEventBankUnload(bank, ScriptOwner());
  }
  return 0;
}

int luaSoundPlayEventByGuid(lua_State* L) { return PlayEventByGuid(L, Result::eController); }
int luaSoundPlayEventByGuidAndWait(lua_State* L) { return PlayEventByGuid(L, Result::eWait); }
int luaSoundPlayEventByName(lua_State* L) { return PlayEventByName(L, Result::eController); }
int luaSoundPlayEventByNameAndWait(lua_State* L) { return PlayEventByName(L, Result::eWait); }

int luaSoundStartMusicDriftForSceneChange(lua_State* L) {
  Scene* scene = GetSceneFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && scene) system->StartMusicDriftForSceneChange(scene);
  return 0;
}

SCRIPT_FUNCTION(gSoundDiagnostics, "SoundDebugDumpMessageQueueStatistics", luaSoundDebugDumpMessageQueueStatistics);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundLoadEventBank", luaSoundLoadEventBank);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundUnloadEventBank", luaSoundUnloadEventBank);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundPlayEventByGuid", luaSoundPlayEventByGuid);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundPlayEventByGuidAndWait", luaSoundPlayEventByGuidAndWait);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundPlayEventByName", luaSoundPlayEventByName);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundPlayEventByNameAndWait", luaSoundPlayEventByNameAndWait);
SCRIPT_FUNCTION(gSoundDiagnostics, "SoundStartMusicDriftForSceneChange", luaSoundStartMusicDriftForSceneChange);

// --- Group: sound system set-up ------------------------------------------------------------------

int luaSoundSystemCreateBuses(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && agent) system->CreateBuses(agent.get());
  return 0;
}

int luaSoundSystemActivateAdvancedFeatures(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

SCRIPT_FUNCTION(gSoundSystemSetup, "SoundSystemCreateBuses", luaSoundSystemCreateBuses);
SCRIPT_FUNCTION(gSoundSystemSetup, "SoundSystemActivateAdvancedFeatures", luaSoundSystemActivateAdvancedFeatures);

// --- Group: sound files and their channels -------------------------------------------------------

int luaSoundPlay(lua_State* L) { return PlayFile(L, Family::eSound, Result::eController); }
int luaSoundPlayNoReturn(lua_State* L) { return PlayFile(L, Family::eSound, Result::eNothing); }
int luaSoundPlayAndWait(lua_State* L) { return PlayFile(L, Family::eSound, Result::eWait); }

int luaSoundSetPitch(lua_State* L) {
  const int32_t id = ChannelArg(L, 1);
  const float pitch = ScriptArguments::NumberArg(L, 2);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && id != -1) system->SetChannelPitch(id, pitch);
  return 0;
}

int luaSoundStopWithCoda(lua_State* L) {
  const int32_t id = ChannelArg(L, 1);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && id != -1) system->StopChannel(id);
  return 0;
}

int luaSoundGetRawTime(lua_State* L) {
  const int32_t id = ChannelArg(L, 1);
  lua_settop(L, 0);
  SoundSystem* system = SoundSystem::Get();
  lua_pushnumber(L, system && id != -1 ? system->GetChannelRawTime(id) : 0.0f);
  return 1;
}

int luaSoundRawSetTime(lua_State* L) {
  const int32_t id = ChannelArg(L, 1);
  const float seconds = ScriptArguments::NumberArg(L, 2);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && id != -1) system->SetChannelRawTime(id, seconds);
  return 0;
}

int luaSoundRawAdjustTime(lua_State* L) {
  const int32_t id = ChannelArg(L, 1);
  const float seconds = ScriptArguments::NumberArg(L, 2);
  lua_settop(L, 0);
  if (SoundSystem* system = SoundSystem::Get(); system && id != -1) {
    system->SetChannelRawTime(id, system->GetChannelRawTime(id) + seconds);
  }
  return 0;
}

SCRIPT_FUNCTION(gSounds, "SoundPlay", luaSoundPlay);
SCRIPT_FUNCTION(gSounds, "SoundPlayNoReturn", luaSoundPlayNoReturn);
SCRIPT_FUNCTION(gSounds, "SoundPlayAndWait", luaSoundPlayAndWait);
SCRIPT_FUNCTION(gSounds, "SoundSetPitch", luaSoundSetPitch);
SCRIPT_FUNCTION(gSounds, "SoundStopWithCoda", luaSoundStopWithCoda);
SCRIPT_FUNCTION(gSounds, "SoundGetRawTime", luaSoundGetRawTime);
SCRIPT_FUNCTION(gSounds, "SoundRawSetTime", luaSoundRawSetTime);
SCRIPT_FUNCTION(gSounds, "SoundRawAdjustTime", luaSoundRawAdjustTime);

// --- Group: audio and voice ------------------------------------------------------------------------

int luaAudioPlay(lua_State* L) { return PlayFile(L, Family::eAudio, Result::eController); }
int luaAudioPlayAndWait(lua_State* L) { return PlayFile(L, Family::eAudio, Result::eWait); }
int luaVoicePlay(lua_State* L) { return PlayFile(L, Family::eVoice, Result::eController); }
int luaVoicePlayAndWait(lua_State* L) { return PlayFile(L, Family::eVoice, Result::eWait); }

int luaGetVoiceLength(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnumber(L, 0.0);
  return 1;
}

SCRIPT_FUNCTION(gAudio, "AudioPlay", luaAudioPlay);
SCRIPT_FUNCTION(gAudio, "AudioPlayAndWait", luaAudioPlayAndWait);
SCRIPT_FUNCTION(gAudio, "VoicePlay", luaVoicePlay);
SCRIPT_FUNCTION(gAudio, "VoicePlayAndWait", luaVoicePlayAndWait);
SCRIPT_FUNCTION(gAudio, "GetVoiceLength", luaGetVoiceLength);

}  // namespace
