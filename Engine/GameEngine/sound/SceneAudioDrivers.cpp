// The scene music and ambience lists (SceneAudioList.h) and their two
// per-frame drivers.
#include <algorithm>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "containers/Set.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "sound/SceneAudioList.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundData.h"
#include "sound/SoundSystemImplementation.h"

using namespace SoundSystemInternal::MainThread;

namespace {

// Keeps scene music and ambience in step with the open scenes. A facade call only stores a request
// under the scene's name; the two Update methods later turn requests into records and channels
// through TakeSceneRequests and the Apply methods, then walk the records to pause, resume, detach
// or stop them, and erase the ended ones. Ambience started here plays without a controller, while
// music gets a PlaybackController that can fade it and carry it past its scene. Records hold scene
// names, not pointers, and look the scene up again on each update.
const Symbol kAmbienceBus("/Ambience");
const Symbol kMusicBus("/Music");
constexpr float kUnknownMusicLength = 1000.0f;

Symbol SceneNameOf(const Scene& scene) { return Symbol(scene.mName); }

template <class T>
T* FindInterfaceOf(const Symbol& agentName) {
  if (agentName == Symbol()) return nullptr;
  Agent* agent = Agent::FindAgent(agentName);
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<T>() : nullptr;
}

// A new channel source for a scene sound.
Ptr<ChannelHolder> MakeSceneSource(const SoundSystem::AudioResource& resource, const Symbol& bus) {
  Ptr<ChannelHolder> source(new (std::nothrow) ChannelHolder());
  if (!source) return source;
  source->mKind = resource.mKind;
  source->mResource = resource.mHandle;
  source->mEventName = resource.mEventName;
  source->mBus = bus;
  return source;
}

}  // namespace

namespace SoundSystemInternal::MainThread {

SceneAmbienceRecord::SceneAmbienceRecord(const Scene& scene)
    : mSceneName(SceneNameOf(scene)), mScenePriority(scene.GetRenderPriority()) {}

template <class Record>
Record* SceneAudioList<Record>::FindRecord(const Symbol& sceneName) {
  for (Record& record : mRecords) {
    if (record.mSceneName == sceneName) return &record;
  }
  return nullptr;
}

template <class Record>
bool SceneAudioList<Record>::HasRequest(const Symbol& sceneName) const {
  for (const SceneAudioRequest& request : mRequests) {
    if (request.mSceneName == sceneName) return true;
  }
  return false;
}

// A scene has at most one request: a second call before the next update overwrites the first in
// place. The resource is stored unchecked, so one that cannot play still reaches TakeRequest,
// which stops what the scene has playing.
template <class Record>
void SceneAudioList<Record>::SetRequest(const Symbol& sceneName, const SoundSystem::AudioResource& resource,
                                        float volume) {
  for (SceneAudioRequest& request : mRequests) {
    if (request.mSceneName != sceneName) continue;
    request.mResource = resource;
    request.mVolume = volume;
    return;
  }
  mRequests.push_back(SceneAudioRequest{sceneName, resource, volume});
}

// The new record goes before the first one of equal or higher priority: with records at 10, 20 and
// 30, a scene of priority 20 lands at index 1 and one of 40 at the end. Insertion may move the
// elements, so references taken earlier become invalid.
template <class Record>
Record& SceneAudioList<Record>::FindOrInsert(const Scene& scene) {
  if (Record* found = FindRecord(SceneNameOf(scene))) return *found;
  const int32_t priority = scene.GetRenderPriority();
  auto at = std::find_if(mRecords.begin(), mRecords.end(),
                         [priority](const Record& r) { return r.mScenePriority >= priority; });
  return *mRecords.insert(at, Record(scene));
}

// The member templates are defined in this .cpp, so both record types are instantiated here for
// code that sees only the header.
template struct SceneAudioList<SceneAmbienceRecord>;
template struct SceneAudioList<SceneMusicRecord>;

bool IsPlayableSceneResource(const SoundSystem::AudioResource& resource) {
  if (resource.mKind == SoundSystem::eAudioResource_None) return false;
  if (resource.mKind == SoundSystem::eAudioResource_EventName) return resource.IsNamedEvent();
  return !resource.mHandle.IsNull() && resource.IsLoaded();
}

// Interface keys are ruled out first because a float among them would pass the type test and be
// sent to the music event as a parameter.
bool IsExcludedFromMusicParameters(const Symbol& key, PropertySet& props) {
  if (IsSoundMusicKey(key) || IsSoundAmbienceKey(key) || IsSoundReverbInterfaceKey(key) ||
      IsSoundListenerInterfaceKey(key)) {
    return true;
  }
  return props.GetKeyMetaClassDescription(key) != GetTypeDescription<float>();
}

}  // namespace SoundSystemInternal::MainThread

// --- Facade ------------------------------------------------------------------------------------------

void SoundSystem::SetSceneAmbience(Scene* scene, const AudioResource& resource, float volume) {
  // Nothing starts here; the request waits for the next UpdateSceneAmbience. It is kept by scene
  // name, so if the scene closes before then the request is simply dropped.
  if (scene) mpImpl->mSceneAmbience.SetRequest(SceneNameOf(*scene), resource, volume);
}

void SoundSystem::SetSceneMusic(Scene* scene, const AudioResource& resource, float volume) {
  if (scene) mpImpl->mSceneMusic.SetRequest(SceneNameOf(*scene), resource, volume);
}

void SoundSystem::StartMusicDriftForSceneChange(Scene* scene) {
  if (scene) mpImpl->MarkSceneMusicForDrift(*scene);
}

// --- Operations ---------------------------------------------------------------------------------------

void SoundSystem::Implementation::MarkSceneMusicForDrift(const Scene& scene) {
  // Only sets the flag. UpdateSceneMusic acts on it once the scene is open but no longer the
  // bottom one, detaching the playing music instead of pausing it.
  const Symbol name = SceneNameOf(scene);
  for (SceneMusicRecord& record : mSceneMusic.mRecords) {
    if (record.mSceneName == name) record.mbDrift = true;
  }
}

// The interface volume wins over the requested one: after a request at 0.5, an interface with
// mfVolume 0.8 sets both the channel state and mVolumeScale to 0.8. Without an interface the
// requested volume stays in mVolumeScale.
void SoundSystem::Implementation::ConfigureAmbienceChannel(const Scene& scene, Channel* channel) {
  if (!channel || !channel->mpSource) return;
  channel->mpSource->mBus = kAmbienceBus;
  channel->mState.SetBus(kAmbienceBus);
  if (auto* ambience = FindInterfaceOf<SoundAmbienceInterface>(scene.mAmbienceInterfaceAgent)) {
    channel->mState.SetVolume(ambience->mfVolume);
    channel->mpSource->mVolumeScale = ambience->mfVolume;
  }
}

// A null channel is allowed and refreshes only the record and its controller.
// ApplySceneMusicRequest relies on that before a stop, so the fade-out has the current fade time,
// and before CreateMusicController, which chooses between fade-in and plain start by mFadeTime.
void SoundSystem::Implementation::ConfigureMusicChannel(SceneMusicRecord& record, const Scene& scene,
                                                        Channel* channel) {
  if (channel && channel->mpSource) {
    channel->mpSource->mBus = kMusicBus;
    channel->mState.SetBus(kMusicBus);
  }
  if (scene.mMusicInterfaceAgent == Symbol()) return;
  Agent* agent = Agent::FindAgent(scene.mMusicInterfaceAgent);
  if (!agent) return;
  PropertySet* props = agent->GetAgentProperties();
  if (channel && props) {
    // The music agent's own float properties drive the music event's parameters.
    Set<Symbol> keys;
    props->GetKeys(keys, true);
    for (const Symbol& key : keys) {
      if (IsExcludedFromMusicParameters(key, *props)) continue;
      float value = 0.0f;
      if (props->GetKeyValue<float>(key, &value, 1)) SetChannelEventParameter(*channel, key, value);
    }
  }
  Node* node = agent->GetNode();
  SoundMusicInterface* music = node ? node->GetObjData<SoundMusicInterface>() : nullptr;
  if (!music) return;
  if (channel) {
    channel->mState.SetVolume(music->mfVolume);
    if (channel->mpSource) channel->mpSource->mVolumeScale = music->mfVolume;
    channel->mState.SetLooping(music->mbEventIsLooping);
  }
  // Copied into the record because a closed scene no longer leads to its interface, yet
  // UpdateSceneMusic must then still choose between stopping and drifting.
  record.mFadeTime = music->mfFadeTime;
  record.mbDontDrift = music->mbDontDriftAcrossSceneLoads;
  if (PlaybackController* controller = record.mpController.get()) {
    if (music->mbEventIsLooping) {
      controller->SetFlag(PlaybackController::eLooping | PlaybackController::eTimeSyncDisabled);
    } else {
      controller->ClearFlag(PlaybackController::eLooping);
      // Detached music runs with time sync disabled, so the flag is cleared only on a record that
      // is not kept.
      if (!record.mbKeep) controller->ClearFlag(PlaybackController::eTimeSyncDisabled);
    }
  }
}

// Runs before CreateChannel, so the source already carries its controller when the channel is
// made. An event's length is looked up by GUID, a sound's comes from its loaded data, and a result
// of 0 becomes 1000.
void SoundSystem::Implementation::CreateMusicController(SceneMusicRecord& record, ChannelHolder& source) {
  Ptr<PlaybackController> controller(new PlaybackController());
  record.mpController = controller;
  if (!controller) return;
  float length = 0.0f;
  if (record.mResource.mKind == eAudioResource_EventName || record.mResource.mEventName.mEventGuid != Symbol()) {
    if (SoundSystem* system = SoundSystem::Get()) length = system->GetSoundEventLength(record.mResource.mEventName.mEventGuid);
  } else {
    const Handle<SoundData> sound(record.mResource.mHandle);
    // Asks the audio thread (a blocking query) when the length is not known yet.
    if (SoundData* data = sound.IsLoaded() ? sound.Get() : nullptr) length = data->GetLength(false);
    // Music streams; the choice belongs to this play, not to the shared sound data.
    source.mStream = 1;
  }
  // A length the audio thread cannot tell (no sound system, an unreadable
  // file) plays on as a long sound.
  controller->SetLength(length > 0.0f ? length : kUnknownMusicLength);
  Symbol name = record.mSceneName;
  name.Concat(" - Music");
  controller->SetName(name);
  controller->SetFlag(PlaybackController::eDrift);
  source.mpController = controller;
  source.mpTimeController = controller;
  if (record.mFadeTime > 0.0f) {
    controller->FadeIn(record.mFadeTime, PlaybackController::eFadeLinear);
  } else {
    controller->Play();
  }
}

// Ambience and music that stop: a channel stops at once; music with a fade
// time and a controller fades out over it.
void SoundSystem::Implementation::StopMusicRecord(SceneMusicRecord& record) {
  // Reads mChannelId but does not reset it; each caller sets it to -1 afterwards. In the fading
  // case the channel plays on under its controller.
  if (record.mFadeTime > 0.0f && record.mpController) {
    record.mpController->FadeOut(record.mFadeTime, PlaybackController::eFadeLinear);
  } else if (SoundSystem* system = SoundSystem::Get()) {
    system->StopChannel(record.mChannelId);
  }
}

void SoundSystem::Implementation::OnMusicChannelPlayed(int32_t channelId, bool played) {
  // Idle records hold -1 as well, so a negative id could match one of them.
  if (played || channelId < 0) return;
  for (SceneMusicRecord& record : mSceneMusic.mRecords) {
    if (record.mChannelId != channelId) continue;
    StopMusicRecord(record);
    record.mChannelId = -1;
    record.mpController = nullptr;
    // Without a name or a controller the record can neither be found for its scene nor be taken
    // over as drifting music. If the scene is still open, a later update asks its music interface
    // again.
    record.mSceneName = Symbol();
    return;
  }
}

template <class Record>
void SoundSystem::Implementation::RemoveEndedSceneAudio(SceneAudioList<Record>& list) {
  auto ended = [this](const Record& record) {
    // Both conditions must hold: no channel record left and no open scene of that name. An idle
    // record of an open scene stays, because TakeSceneRequests would take its absence as a reason
    // to ask the interface again.
    if (mChannelRecords.count(record.mChannelId)) return false;
    return record.mSceneName == Symbol() || !Scene::FindSceneByName(record.mSceneName);
  };
  list.mRecords.erase(std::remove_if(list.mRecords.begin(), list.mRecords.end(), ended), list.mRecords.end());
}

void SoundSystem::Implementation::RemoveEndedSceneAmbience() { RemoveEndedSceneAudio(mSceneAmbience); }

void SoundSystem::Implementation::RemoveEndedSceneMusic() { RemoveEndedSceneAudio(mSceneMusic); }

// --- Requests ---------------------------------------------------------------------------------------

namespace {

// The common start of a request: whether the record goes on to start the new resource.
template <class Record, class Stop>
bool TakeRequest(Record& record, const SoundSystem::AudioResource& resource, Stop stop) {
  // Must be read before mResource is overwritten below. Asking again for the playable resource
  // already held returns false and leaves the channel alone; a different playable one stops the
  // channel and returns true; one that cannot play, such as kind None, stops it and returns false.
  const bool wasPlayable = IsPlayableSceneResource(record.mResource);
  const bool isPlayable = IsPlayableSceneResource(resource);
  const bool same = record.mResource == resource;
  if (record.mChannelId >= 0 && (!same || !isPlayable)) {
    stop(record);
    record.mChannelId = -1;
  }
  record.mResource = resource;
  return isPlayable && !(wasPlayable && same);
}

}  // namespace

void SoundSystem::Implementation::ApplySceneAmbienceRequest(const Scene& scene, const AudioResource& resource,
                                                            float volume) {
  SceneAmbienceRecord& record = mSceneAmbience.FindOrInsert(scene);
  auto stop = [](SceneAmbienceRecord& r) {
    if (SoundSystem* system = SoundSystem::Get()) system->StopChannel(r.mChannelId);
  };
  if (!TakeRequest(record, resource, stop)) return;
  Ptr<ChannelHolder> source = MakeSceneSource(resource, kAmbienceBus);
  if (!source) return;
  source->mbDirect = true;   // no controller: the level and the bus are taken as they are
  source->mVolumeScale = volume;
  const int32_t id = CreateChannel(source);
  Channel* channel = FindChannel(id);
  if (!channel) return;
  channel->mState.SetLooping(true);
  ConfigureAmbienceChannel(scene, channel);
  record.mChannelId = id;
}

// The volume argument is unused: music takes its level from the scene's SoundMusicInterface in
// ConfigureMusicChannel. Past TakeRequest, the method either takes over drifting music with the
// same resource or starts a new channel.
void SoundSystem::Implementation::ApplySceneMusicRequest(const Scene& scene, const AudioResource& resource, float) {
  SceneMusicRecord& record = mSceneMusic.FindOrInsert(scene);
  auto stop = [this, &scene](SceneMusicRecord& r) {
    ConfigureMusicChannel(r, scene, nullptr);
    StopMusicRecord(r);
  };
  if (!TakeRequest(record, resource, stop)) return;
  const Symbol sceneName = SceneNameOf(scene);
  // Music left playing by an earlier scene is taken over without a restart.
  for (SceneMusicRecord& detached : mSceneMusic.mRecords) {
    if (&detached == &record || detached.mSceneName != Symbol() || !detached.mpController ||
        detached.mResource != resource) {
      continue;
    }
    // Channel and controller move over as they are, so the music simply goes on. A record detached
    // with channel 7 hands 7 to this record and is left with -1.
    record.mChannelId = detached.mChannelId;
    record.mpController = detached.mpController;
    record.mFadeTime = detached.mFadeTime;
    record.mbDontDrift = detached.mbDontDrift;
    record.mSceneName = sceneName;
    record.mScenePriority = scene.GetRenderPriority();
    record.mbDrift = false;
    // Must be cleared before ConfigureMusicChannel, which otherwise leaves eTimeSyncDisabled set
    // on music that does not loop.
    record.mbKeep = false;
    if (Channel* channel = FindChannel(record.mChannelId)) ConfigureMusicChannel(record, scene, channel);
    // Emptied so that the walk in UpdateSceneMusic cannot stop the channel through the old record,
    // which RemoveEndedSceneMusic can then erase.
    detached.mResource = AudioResource();
    detached.mpController = nullptr;
    detached.mChannelId = -1;
    return;
  }
  Ptr<ChannelHolder> source = MakeSceneSource(resource, kMusicBus);
  if (!source) return;
  ConfigureMusicChannel(record, scene, nullptr);
  CreateMusicController(record, *source);
  if (!record.mpController) return;
  const int32_t id = CreateChannel(source);
  Channel* channel = FindChannel(id);
  if (!channel) return;
  channel->mState.mbMusicChannel = true;
  AttachChannelToController(record.mpController.get(), id);
  ConfigureMusicChannel(record, scene, channel);
  record.mChannelId = id;
  record.mbKeep = false;
  // Reached only once the new channel exists, so a failed start does not cut off drifting music.
  // This record's own mbKeep was cleared just above, which keeps the loop from stopping the new
  // music.
  for (SceneMusicRecord& kept : mSceneMusic.mRecords) {
    if (!kept.mbKeep) continue;
    StopMusicRecord(kept);
    kept.mChannelId = -1;
  }
}

// --- Drivers -----------------------------------------------------------------------------------------

namespace {

// The drivers' common first steps: every open scene without a request or a
// record asks for what its interface wants (when it can play); then the
// requests of open scenes are applied and all requests dropped.
template <class Interface, class Record, class Apply>
void TakeSceneRequests(SceneAudioList<Record>& list, Symbol Scene::*interfaceAgent, Apply apply) {
  // An explicit request or an existing record takes precedence over the interface. A wanted
  // resource that is not playable yet leaves neither behind, so the scene is asked again on the
  // next update.
  for (Scene* scene = Scene::GetSceneList().GetHead(); scene; scene = LinkedList<Scene, 0>::Next(scene)) {
    const Symbol name = SceneNameOf(*scene);
    if (list.HasRequest(name) || list.FindRecord(name)) continue;
    Interface* wanted = FindInterfaceOf<Interface>(scene->*interfaceAgent);
    if (!wanted) continue;
    const SoundSystem::AudioResource resource = wanted->GetAudioResource();
    if (IsPlayableSceneResource(resource)) list.SetRequest(name, resource, wanted->mfVolume);
  }
  const std::vector<SceneAudioRequest> requests = std::move(list.mRequests);
  list.mRequests.clear();
  for (const SceneAudioRequest& request : requests) {
    if (Scene* scene = Scene::FindSceneByName(request.mSceneName)) apply(*scene, request);
  }
}

}  // namespace

// Requests come first, so a channel started in this update is already paused if need be by the
// walk below. Only the bottom scene with a non-zero time scale is heard: a bottom scene at 0 is
// paused, and so is any other scene at 1.
void SoundSystem::Implementation::UpdateSceneAmbience() {
  Scene* bottom = Scene::GetBottomScene();
  const Symbol bottomName = bottom ? SceneNameOf(*bottom) : Symbol();
  TakeSceneRequests<SoundAmbienceInterface>(mSceneAmbience, &Scene::mAmbienceInterfaceAgent,
                                            [this](const Scene& scene, const SceneAudioRequest& request) {
                                              ApplySceneAmbienceRequest(scene, request.mResource, request.mVolume);
                                            });
  for (SceneAmbienceRecord& record : mSceneAmbience.mRecords) {
    Scene* scene = record.mSceneName == Symbol() ? nullptr : Scene::FindSceneByName(record.mSceneName);
    if (!scene) {
      if (SoundSystem* system = SoundSystem::Get()) system->StopChannel(record.mChannelId);
      record.mChannelId = -1;
      record.mResource = AudioResource();
      continue;
    }
    Channel* channel = FindChannel(record.mChannelId);
    if (!channel) continue;
    const bool zero = scene->mTimeScale == 0.0f;
    const bool isBottom = record.mSceneName == bottomName;
    PlaybackController* controller = channel->mpSource ? channel->mpSource->mpController.get() : nullptr;
    if (controller && IsControllerPlaying(controller)) {
      if (!isBottom || zero) {
        controller->Pause();
      } else if (controller->HasFlag(PlaybackController::ePaused)) {
        controller->Play();
      }
    } else if (!controller) {
      // Sources made by ApplySceneAmbienceRequest have no controller, so they are paused and
      // resumed here through the channel state.
      channel->mState.SetPaused(zero || !isBottom);
    }
    ConfigureAmbienceChannel(*scene, channel);
  }
  RemoveEndedSceneAmbience();
}

// Follows the steps of UpdateSceneAmbience but can detach a record: its scene name becomes empty,
// its priority -1 and mbKeep true, while channel and controller stay. ApplySceneMusicRequest later
// takes such a record over or stops it.
void SoundSystem::Implementation::UpdateSceneMusic() {
  Scene* bottom = Scene::GetBottomScene();
  const Symbol bottomName = bottom ? SceneNameOf(*bottom) : Symbol();
  TakeSceneRequests<SoundMusicInterface>(mSceneMusic, &Scene::mMusicInterfaceAgent,
                                         [this](const Scene& scene, const SceneAudioRequest& request) {
                                           ApplySceneMusicRequest(scene, request.mResource, request.mVolume);
                                         });
  for (SceneMusicRecord& record : mSceneMusic.mRecords) {
    Scene* scene = record.mSceneName == Symbol() ? nullptr : Scene::FindSceneByName(record.mSceneName);
    // Records already detached pass here on every update, since an empty name finds no scene. With
    // mbDontDrift off, the same values are written again and the music plays on.
    if (!scene) {
      if (record.mbDontDrift) {
        StopMusicRecord(record);
        record.mChannelId = -1;
        record.mResource = AudioResource();
      } else {
        // The music drifts on into whatever scene comes next.
        record.mSceneName = Symbol();
        record.mScenePriority = -1;
        record.mbKeep = true;
      }
      continue;
    }
    Channel* channel = FindChannel(record.mChannelId);
    if (!channel) continue;
    const bool zero = scene->mTimeScale == 0.0f;
    const bool isBottom = record.mSceneName == bottomName;
    PlaybackController* controller = channel->mpSource ? channel->mpSource->mpController.get() : nullptr;
    if (controller && IsControllerPlaying(controller)) {
      if (isBottom && zero) {
        controller->Pause();
      } else if (isBottom) {
        if (controller->HasFlag(PlaybackController::ePaused)) controller->Play();
      } else if (record.mbDrift) {
        // Detaches the music while its scene is still open. The continue skips
        // ConfigureMusicChannel, which would apply the settings of the scene just left.
        controller->SetFlag(PlaybackController::eTimeSyncDisabled);
        record.mSceneName = Symbol();
        record.mScenePriority = -1;
        record.mbKeep = true;
        continue;
      } else {
        controller->Pause();
      }
    } else if (!controller) {
      channel->mState.SetPaused(zero || !isBottom);
    }
    // Repeated on each update, so changes to the agent's float properties reach the playing event,
    // and the record's fade time and drift choice are current when the scene closes.
    ConfigureMusicChannel(record, *scene, channel);
  }
  RemoveEndedSceneMusic();
}
