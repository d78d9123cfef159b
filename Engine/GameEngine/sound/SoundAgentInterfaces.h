// The scene interface attachments: agent modules that make their agent the
// scene's source of one kind of sound setting.
//
// - SoundReverbInterface ("module_sound_reverb_interface.prop"): the reverb
//   snapshot the scene plays and its intensity.
// - SoundListenerInterface ("module_sound_listener_interface.prop"): the
//   agents the player hears from (listener, player origin) and the distance
//   past which a listener jump glides instead of cutting.
// - SoundMusicInterface ("module_sound_music_interface.prop") and
//   SoundAmbienceInterface ("module_sound_ambience_interface.prop"): the
//   scene's music and ambience; a change of what plays is published at once
//   to the sound system (SetSceneMusic / SetSceneAmbience).
//
// Each one names its agent to the agent's scene when it is made (the last
// one made wins) and takes the name back when it goes, but only while the
// scene still names its own agent. Key callbacks store each key's value;
// the module property set's keys are bound at construction and their
// current values taken at once.
//
// Ownership: the agent's node holds each attachment as object data under
// the empty name; the registry only destroys them (New answers null).
// Threads: main thread.
#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventData.h"
#include "sound/SoundEventName.h"
#include "sound/SoundSystem.h"

class Agent;
class PropertySet;
class ResourceConcreteLocation;
class Scene;
class SoundData;

// What the four attachments share: the agent, the scene name they write,
// and the key callbacks they remove when they go.
class SoundSceneInterfaceBase {
 public:
  SoundSceneInterfaceBase(const SoundSceneInterfaceBase&) = delete;
  SoundSceneInterfaceBase& operator=(const SoundSceneInterfaceBase&) = delete;

  Ptr<Agent> mpAgent;

 protected:
  // Names the agent in its scene's member (the member pointer picks which).
  SoundSceneInterfaceBase(Agent* agent, Symbol Scene::*sceneName);
  ~SoundSceneInterfaceBase();   // callbacks removed; the scene's name cleared when it names this agent
  PropertySet* Properties() const;
  Scene* AgentScene() const;

 private:
  Symbol Scene::*mpSceneName;
};

class SoundReverbInterface : public SoundSceneInterfaceBase {
 public:
  static constexpr const char* kModuleFileName = "module_sound_reverb_interface.prop";
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  static bool WriteModuleProps(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundReverbInterface(Agent* agent);
  ~SoundReverbInterface();

  void SetSnapshot(const SoundEventName<1>& snapshot) { mSnapshot = snapshot; }
  void SetIntensity(float intensity) { mfIntensity = intensity; }

  SoundEventName<1> mSnapshot;
  float mfIntensity = 1.0f;
};

class SoundListenerInterface : public SoundSceneInterfaceBase {
 public:
  static constexpr const char* kModuleFileName = "module_sound_listener_interface.prop";
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  static bool WriteModuleProps(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundListenerInterface(Agent* agent);
  ~SoundListenerInterface();

  void SetListenerAgent(const String& name) { mListenerAgent = name; }
  void SetPlayerOrigin(const String& name) { mPlayerOrigin = name; }
  void SetMaxMoveDistanceBeforeLerp(float distance) { mfMaxMoveDistanceBeforeLerp = distance; }

  String mListenerAgent;
  String mPlayerOrigin;
  float mfMaxMoveDistanceBeforeLerp = 0.0f;
};

class SoundMusicInterface : public SoundSceneInterfaceBase {
 public:
  static constexpr const char* kModuleFileName = "module_sound_music_interface.prop";
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  static bool WriteModuleProps(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundMusicInterface(Agent* agent);
  ~SoundMusicInterface();

  // Not playing: the empty resource. Playing: the legacy sound file when no
  // event is named and the file loads, else the named event (kind 4).
  SoundSystem::AudioResource GetAudioResource();
  bool UsesLegacySound();
  // Hands the resource to the scene's music (SoundSystem::SetSceneMusic).
  void Publish(const SoundSystem::AudioResource& resource);

  void SetEventName(const SoundEventName<0>& name);
  void SetLegacySound(const Handle<SoundData>& sound);
  void SetVolume(float volume) { mfVolume = volume; }
  void SetPlay(bool play);
  void SetEventIsLooping(bool looping) { mbEventIsLooping = looping; }
  void SetFadeTime(float seconds) { mfFadeTime = seconds; }
  void SetDontDrift(bool dontDrift) { mbDontDriftAcrossSceneLoads = dontDrift; }

  SoundEventName<0> mSoundEvent;
  Handle<SoundData> mhLegacySound;
  float mfVolume = 1.0f;
  float mfFadeTime = 0.0f;
  bool mbPlay = false;
  bool mbEventIsLooping = false;
  bool mbDontDriftAcrossSceneLoads = false;
};

class SoundAmbienceInterface : public SoundSceneInterfaceBase {
 public:
  static constexpr const char* kModuleFileName = "module_sound_ambience_interface.prop";
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  static bool WriteModuleProps(const Ptr<ResourceConcreteLocation>& location);

  explicit SoundAmbienceInterface(Agent* agent);
  ~SoundAmbienceInterface();

  // Not playing: the empty resource. Playing: the definition when it loads,
  // else the legacy sound file.
  SoundSystem::AudioResource GetAudioResource();
  bool UsesLegacySound();
  // Hands the resource to the scene's ambience (SoundSystem::SetSceneAmbience).
  void Publish(const SoundSystem::AudioResource& resource);

  void SetDefinition(const Handle<SoundAmbience::AmbienceDefinition>& definition);
  void SetLegacySound(const Handle<SoundData>& sound);
  void SetVolume(float volume) { mfVolume = volume; }
  void SetPlay(bool play);

  Handle<SoundAmbience::AmbienceDefinition> mhDefinition;
  Handle<SoundData> mhLegacySound;
  float mfVolume = 1.0f;
  bool mbPlay = false;
};

// Whether a key is one of that attachment's keys (the legacy ambience key
// is not among the ambience keys).
bool IsSoundReverbInterfaceKey(const Symbol& key);
bool IsSoundListenerInterfaceKey(const Symbol& key);
bool IsSoundMusicKey(const Symbol& key);
bool IsSoundAmbienceKey(const Symbol& key);

// The attachments' object operations: no New, Construct or CopyConstruct
// (nothing may make or copy one from its description), Delete and Destroy
// through the destructor.
template <class T>
struct SoundAttachmentOperations {
  static void Delete(void* pObj) { delete static_cast<T*>(pObj); }
  static void Destroy(void* pObj) {
    if (pObj) static_cast<T*>(pObj)->~T();
  }
  static constexpr MetaObjectOperations kTable{nullptr, &Delete, nullptr, nullptr, &Destroy, nullptr};
};

template <> struct MetaTypeName<SoundReverbInterface> { static constexpr MetaName kName{"SoundReverbInterface"}; };
template <> struct MetaTypeName<SoundListenerInterface> { static constexpr MetaName kName{"SoundListenerInterface"}; };
template <> struct MetaTypeName<SoundMusicInterface> { static constexpr MetaName kName{"SoundMusicInterface"}; };
template <> struct MetaTypeName<SoundAmbienceInterface> { static constexpr MetaName kName{"SoundAmbienceInterface"}; };

// No flags, no members, no operations of their own.
template <class T>
struct SoundAttachmentBuilder {
  static constexpr const MetaObjectOperations* kObjectOperations = &SoundAttachmentOperations<T>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<SoundReverbInterface> : SoundAttachmentBuilder<SoundReverbInterface> {};
template <> struct MetaBuilder<SoundListenerInterface> : SoundAttachmentBuilder<SoundListenerInterface> {};
template <> struct MetaBuilder<SoundMusicInterface> : SoundAttachmentBuilder<SoundMusicInterface> {};
template <> struct MetaBuilder<SoundAmbienceInterface> : SoundAttachmentBuilder<SoundAmbienceInterface> {};
