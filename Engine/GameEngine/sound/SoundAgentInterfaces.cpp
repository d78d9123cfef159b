// The scene interface attachments (SoundAgentInterfaces.h).
#include "sound/SoundAgentInterfaces.h"

#include <new>

#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"

namespace {

// A key callback that takes only values of its argument's type; a value of
// another type (a module file or an agent with a wrongly typed key) is
// reported on the console and ignored.
template <class C, class A>
class InterfaceKeyCallback final : public MethodOptimizedImpl<C, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<C, void (*)(A)>;
  // Base gets the object and the setter it is to call, while the key is copied here for the
  // console message in Call.
  InterfaceKeyCallback(C* object, typename Base::Method method, const Symbol& key) : Base(object, method), mKey(key) {}
  void Call(const void* value, MetaClassDescription* valueType) override {
    // A null value never reaches the setter, so the member keeps what it had.
    if (!value) return;
    // Descriptions are compared by address, so only the exact argument type passes: an int value
    // for a float key is refused, not converted. A call with no valueType skips the test and goes
    // straight to Base. The "this->" is needed because the base class depends on the template
    // arguments.
    if (valueType && valueType != this->GetArgumentDescription()) {
      ConsoleErrorPrintf("Sound module key \"%s\" has a value of the wrong type; it is ignored.\n", mKey.AsCString());
      return;
    }
    Base::Call(value, valueType);
  }

 private:
  Symbol mKey;
};

// Ties one key to one setter of the object. The callback is built around the raw object pointer,
// so the object must take its callbacks off the set before it goes, which ~SoundSceneInterfaceBase
// does with RemoveAllCallbacks.
template <class C, class A>
void Bind(PropertySet* props, const Symbol& key, C* object, void (C::*method)(A)) {
  props->AddKeyCallback(key, new InterfaceKeyCallback<C, A>(object, method, key));
}

// Makes and attaches T when the agent (with a node) inherits the module's set.
template <class T>
void Attach(Agent* agent, const Handle<PropertySet>& moduleProps) {
  // The node is tested before anything is made, because it is what will hold the attachment.
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // An agent whose properties do not inherit the module's set gets no attachment, and its scene's
  // name is left as it was.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  auto* object = new (std::nothrow) T(agent);
  // By now the constructor has already named the agent to the scene and bound the keys. If the
  // node refuses the object nobody else owns it, and the delete runs the destructor, which takes
  // both of these back.
  if (object && !agent->GetNode()->AddObjData(object, Symbol())) delete object;
}

// The null test comes first, so IsLoaded is asked only of a handle that refers to something.
bool IsLoadedHandle(const HandleBase& handle) { return !handle.IsNull() && handle.IsLoaded(); }

}  // namespace

// --- Common part -----------------------------------------------------------------------------------

SoundSceneInterfaceBase::SoundSceneInterfaceBase(Agent* agent, Symbol Scene::*sceneName)
    : mpAgent(agent), mpSceneName(sceneName) {
  // Writes over whatever name the scene held. Without an agent or a scene nothing is named, and
  // the attachment still works as a store of its key values.
  if (Scene* scene = AgentScene()) scene->*mpSceneName = agent->GetNameSymbol();
}

// Runs after the derived destructor. Each step reaches its target through mpAgent, so the agent
// must be held until the end.
SoundSceneInterfaceBase::~SoundSceneInterfaceBase() {
  // The callbacks were bound with this object's pointer; one left in the set would call a
  // destroyed object at the next change of its key.
  if (PropertySet* props = Properties()) props->RemoveAllCallbacks(this);
  // Another agent of the scene may have taken the scene's name since.
  if (Scene* scene = AgentScene()) {
    // Example: agents "a" and then "b" attach the same kind, so the scene names "b". Destroying
    // "a" finds "b" and leaves it; destroying "b" clears the name. An earlier name is not put
    // back, so "a" would not return if "b" went first.
    if (scene->*mpSceneName == mpAgent->GetNameSymbol()) scene->*mpSceneName = Symbol();
  }
  // Must stay last, since Properties and AgentScene both answer null once the agent is let go.
  mpAgent = nullptr;
}

// Looked up on each call, not kept, so there is no second pointer to go stale. Callers must test
// for null.
PropertySet* SoundSceneInterfaceBase::Properties() const { return mpAgent ? mpAgent->GetAgentProperties() : nullptr; }

// As with Properties, null is a normal answer, and callers then skip their work.
Scene* SoundSceneInterfaceBase::AgentScene() const { return mpAgent ? mpAgent->GetScene() : nullptr; }

// --- Reverb ------------------------------------------------------------------------------------------

void SoundReverbInterface::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  Attach<SoundReverbInterface>(agent, moduleProps);
}

// The member pointer handed to the base picks the scene field this kind of attachment writes; the
// rest of the constructor only binds keys.
SoundReverbInterface::SoundReverbInterface(Agent* agent)
    : SoundSceneInterfaceBase(agent, &Scene::mReverbAgentName) {
  PropertySet* props = Properties();
  // Without properties the members keep their defaults from the class: an empty snapshot and an
  // intensity of 1.
  if (!props) return;
  Bind<SoundReverbInterface, const SoundEventName<1>&>(props, SoundKeys::kReverbSnapshot, this,
                                                       &SoundReverbInterface::SetSnapshot);
  Bind<SoundReverbInterface, float>(props, SoundKeys::kReverbIntensity, this, &SoundReverbInterface::SetIntensity);
  // Must follow the binds, since only bound callbacks can be called. Without it the members would
  // stay at their defaults until somebody changed a key.
  props->CallCallbacks(this);
}

SoundReverbInterface::~SoundReverbInterface() = default;

// Writes a module file that holds each key this attachment binds, with the same values the members
// start from. An agent that inherits the set and overrides nothing therefore behaves like the
// class defaults. The result is that of the write.
bool SoundReverbInterface::WriteModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  // SetKeyValue takes the address of a value, so each default needs a named object.
  const SoundEventName<1> none;
  const float one = 1.0f;
  set.SetKeyValue<SoundEventName<1>>(SoundKeys::kReverbSnapshot, &none, true);
  set.SetKeyValue<float>(SoundKeys::kReverbIntensity, &one, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// Lists the same keys the constructor binds; a key added there belongs here and in
// WriteModuleProps too.
bool IsSoundReverbInterfaceKey(const Symbol& key) {
  return key == SoundKeys::kReverbSnapshot || key == SoundKeys::kReverbIntensity;
}

// --- Listener ----------------------------------------------------------------------------------------

void SoundListenerInterface::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  Attach<SoundListenerInterface>(agent, moduleProps);
}

// Both agents are kept as names, not looked up here, so a key may name an agent that does not
// exist yet.
SoundListenerInterface::SoundListenerInterface(Agent* agent)
    : SoundSceneInterfaceBase(agent, &Scene::mListenerAgentName) {
  PropertySet* props = Properties();
  if (!props) return;
  Bind<SoundListenerInterface, const String&>(props, SoundKeys::kListenerAgent, this,
                                              &SoundListenerInterface::SetListenerAgent);
  Bind<SoundListenerInterface, const String&>(props, SoundKeys::kListenerPlayerOrigin, this,
                                              &SoundListenerInterface::SetPlayerOrigin);
  Bind<SoundListenerInterface, float>(props, SoundKeys::kListenerMaxMoveBeforeLerp, this,
                                      &SoundListenerInterface::SetMaxMoveDistanceBeforeLerp);
  // Takes the current values of the three keys bound above, so it has to come after them.
  props->CallCallbacks(this);
}

SoundListenerInterface::~SoundListenerInterface() = default;

// The two empty names and the distance of 0 equal the members' initial values.
bool SoundListenerInterface::WriteModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const String none;
  const float zero = 0.0f;
  set.SetKeyValue<String>(SoundKeys::kListenerAgent, &none, true);
  set.SetKeyValue<String>(SoundKeys::kListenerPlayerOrigin, &none, true);
  set.SetKeyValue<float>(SoundKeys::kListenerMaxMoveBeforeLerp, &zero, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// Covers the three keys bound in the constructor and must be kept in step with it.
bool IsSoundListenerInterfaceKey(const Symbol& key) {
  return key == SoundKeys::kListenerAgent || key == SoundKeys::kListenerPlayerOrigin ||
         key == SoundKeys::kListenerMaxMoveBeforeLerp;
}

// --- Music -------------------------------------------------------------------------------------------

void SoundMusicInterface::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  Attach<SoundMusicInterface>(agent, moduleProps);
}

// Unlike the reverb and listener setters, some of the setters bound here also publish to the sound
// system, so making the attachment can already change the scene's music.
SoundMusicInterface::SoundMusicInterface(Agent* agent) : SoundSceneInterfaceBase(agent, &Scene::mMusicInterfaceAgent) {
  PropertySet* props = Properties();
  if (!props) return;
  using M = SoundMusicInterface;
  Bind<M, const SoundEventName<0>&>(props, SoundKeys::kMusicEventName, this, &M::SetEventName);
  Bind<M, const Handle<SoundData>&>(props, SoundKeys::kMusicWavFilename, this, &M::SetLegacySound);
  Bind<M, float>(props, SoundKeys::kMusicVolume, this, &M::SetVolume);
  Bind<M, bool>(props, SoundKeys::kMusicPlay, this, &M::SetPlay);
  Bind<M, bool>(props, SoundKeys::kMusicEventIsLooping, this, &M::SetEventIsLooping);
  Bind<M, float>(props, SoundKeys::kMusicFadeTime, this, &M::SetFadeTime);
  Bind<M, bool>(props, SoundKeys::kMusicNoDrift, this, &M::SetDontDrift);
  // Calls the setters with the current values. SetEventName and SetLegacySound only store while
  // mbPlay is still false; SetPlay then publishes what has been stored by that time.
  props->CallCallbacks(this);
}

SoundMusicInterface::~SoundMusicInterface() = default;

// mbPlay is tested first, so a stopped attachment answers the empty resource even with an event
// set. When playing with no event named and no loaded file, the answer is still of the event kind,
// with an empty name.
SoundSystem::AudioResource SoundMusicInterface::GetAudioResource() {
  SoundSystem::AudioResource resource;
  if (!mbPlay) return resource;
  if (UsesLegacySound()) return SoundSystem::AudioResource(mhLegacySound);
  resource.mEventName = mSoundEvent;
  resource.mKind = SoundSystem::eAudioResource_EventName;
  return resource;
}

// A named event always beats the file: with both an event and a loaded file the answer is false.
// mbPlay has no part in it.
bool SoundMusicInterface::UsesLegacySound() { return mSoundEvent.IsEmpty() && IsLoadedHandle(mhLegacySound); }

// The volume goes out with the resource, as it stands at this moment. With no sound system or no
// scene the call does nothing and is not repeated later; the members still hold the values.
void SoundMusicInterface::Publish(const SoundSystem::AudioResource& resource) {
  SoundSystem* system = SoundSystem::Get();
  Scene* scene = AgentScene();
  if (system && scene) system->SetSceneMusic(scene, resource, mfVolume);
}

void SoundMusicInterface::SetEventName(const SoundEventName<0>& name) {
  // The GUID and the name are copied together, so that they always describe the same event.
  mSoundEvent.mEventGuid = name.mEventGuid;
  mSoundEvent.mEventName = name.mEventName;
  // While stopped the event is only remembered; SetPlay(true) publishes it later.
  if (!mbPlay) return;
  SoundSystem::AudioResource resource;
  resource.mEventName = mSoundEvent;
  resource.mKind = SoundSystem::eAudioResource_EventName;
  Publish(resource);
}

void SoundMusicInterface::SetLegacySound(const Handle<SoundData>& sound) {
  mhLegacySound = sound;
  // While an event is named the new file is stored but not published, since the event keeps its
  // place. A file that is not loaded is not published here either.
  if (mbPlay && UsesLegacySound()) Publish(SoundSystem::AudioResource(mhLegacySound));
}

void SoundMusicInterface::SetPlay(bool play) {
  // Must be set first, because GetAudioResource reads it: SetPlay(false) thereby publishes the
  // empty resource. There is no test for an unchanged value, so setting true twice publishes
  // twice.
  mbPlay = play;
  Publish(GetAudioResource());
}

// The defaults follow the music module's own key table: all seven keys, a
// fade time of 0 and "Play", "Event is Looping" and "Don't Drift Across
// Scene Loads" written as false. The sound key list gives a fade time of 1.0
// and leaves those three keys out; the module's table is the one its key
// callbacks and members start from (mfFadeTime 0, mbPlay false), so a file
// written from it gives an agent the same music as an agent without it.
bool SoundMusicInterface::WriteModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const SoundEventName<0> none;
  const Handle<SoundData> noSound;
  const float one = 1.0f, zero = 0.0f;
  const bool off = false;
  set.SetKeyValue<SoundEventName<0>>(SoundKeys::kMusicEventName, &none, true);
  set.SetKeyValue<Handle<SoundData>>(SoundKeys::kMusicWavFilename, &noSound, true);
  set.SetKeyValue<float>(SoundKeys::kMusicVolume, &one, true);
  set.SetKeyValue<bool>(SoundKeys::kMusicPlay, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kMusicEventIsLooping, &off, true);
  set.SetKeyValue<float>(SoundKeys::kMusicFadeTime, &zero, true);
  set.SetKeyValue<bool>(SoundKeys::kMusicNoDrift, &off, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// Holds the same seven keys that the constructor binds and WriteModuleProps writes.
bool IsSoundMusicKey(const Symbol& key) {
  return key == SoundKeys::kMusicEventName || key == SoundKeys::kMusicWavFilename || key == SoundKeys::kMusicVolume ||
         key == SoundKeys::kMusicPlay || key == SoundKeys::kMusicEventIsLooping || key == SoundKeys::kMusicFadeTime ||
         key == SoundKeys::kMusicNoDrift;
}

// --- Ambience ----------------------------------------------------------------------------------------

void SoundAmbienceInterface::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  Attach<SoundAmbienceInterface>(agent, moduleProps);
}

// Follows the music attachment's pattern, with an ambience definition in place of the named event.
SoundAmbienceInterface::SoundAmbienceInterface(Agent* agent)
    : SoundSceneInterfaceBase(agent, &Scene::mAmbienceInterfaceAgent) {
  PropertySet* props = Properties();
  if (!props) return;
  using A = SoundAmbienceInterface;
  Bind<A, const Handle<SoundAmbience::AmbienceDefinition>&>(props, SoundKeys::kAmbienceDefinition, this,
                                                            &A::SetDefinition);
  Bind<A, const Handle<SoundData>&>(props, SoundKeys::kAmbienceWavFilename, this, &A::SetLegacySound);
  Bind<A, float>(props, SoundKeys::kAmbienceVolume, this, &A::SetVolume);
  Bind<A, bool>(props, SoundKeys::kAmbiencePlay, this, &A::SetPlay);
  // Runs after the four binds. A definition or file that arrives while mbPlay is still false is
  // only stored, and SetPlay chooses between them when it is called with true.
  props->CallCallbacks(this);
}

SoundAmbienceInterface::~SoundAmbienceInterface() = default;

namespace {

// Sets handle and kind together, since the kind tells the receiver how to read the handle. Sound
// files do not come through here; they use AudioResource's own constructor.
SoundSystem::AudioResource AmbienceResource(const Handle<SoundAmbience::AmbienceDefinition>& definition) {
  SoundSystem::AudioResource resource;
  resource.mHandle = definition;
  resource.mKind = SoundSystem::eAudioResource_AmbienceDefinition;
  return resource;
}

}  // namespace

// A loaded definition wins over the file. Without one the file's handle is answered as it is, with
// no test of whether it is loaded.
SoundSystem::AudioResource SoundAmbienceInterface::GetAudioResource() {
  if (!mbPlay) return SoundSystem::AudioResource();
  if (IsLoadedHandle(mhDefinition)) return AmbienceResource(mhDefinition);
  return SoundSystem::AudioResource(mhLegacySound);
}

// The choice rests on what is loaded, not on what is named: a definition that is set but not
// loaded does not keep a loaded file from being used.
bool SoundAmbienceInterface::UsesLegacySound() {
  return !IsLoadedHandle(mhDefinition) && IsLoadedHandle(mhLegacySound);
}

// Sends the volume of the moment along, and does nothing without a sound system or a scene.
void SoundAmbienceInterface::Publish(const SoundSystem::AudioResource& resource) {
  SoundSystem* system = SoundSystem::Get();
  Scene* scene = AgentScene();
  if (system && scene) system->SetSceneAmbience(scene, resource, mfVolume);
}

void SoundAmbienceInterface::SetDefinition(const Handle<SoundAmbience::AmbienceDefinition>& definition) {
  mhDefinition = definition;
  // The definition is published without asking whether it is loaded.
  if (mbPlay) Publish(AmbienceResource(mhDefinition));
}

void SoundAmbienceInterface::SetLegacySound(const Handle<SoundData>& sound) {
  mhLegacySound = sound;
  // A new file matters only while no definition is loaded; otherwise it is kept for later.
  if (mbPlay && UsesLegacySound()) Publish(SoundSystem::AudioResource(mhLegacySound));
}

void SoundAmbienceInterface::SetPlay(bool play) {
  mbPlay = play;
  if (!play) {
    Publish(SoundSystem::AudioResource());
  } else if (IsLoadedHandle(mhDefinition) || !IsLoadedHandle(mhLegacySound)) {
    Publish(AmbienceResource(mhDefinition));
  } else {
    Publish(SoundSystem::AudioResource(mhLegacySound));
  }
}

// Volume 1, play off and two empty handles repeat the members' initial values, so the written file
// changes nothing for an agent that overrides no key.
bool SoundAmbienceInterface::WriteModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const Handle<SoundAmbience::AmbienceDefinition> noDefinition;
  const Handle<SoundData> noSound;
  const float one = 1.0f;
  const bool off = false;
  set.SetKeyValue<Handle<SoundAmbience::AmbienceDefinition>>(SoundKeys::kAmbienceDefinition, &noDefinition, true);
  set.SetKeyValue<Handle<SoundData>>(SoundKeys::kAmbienceWavFilename, &noSound, true);
  set.SetKeyValue<float>(SoundKeys::kAmbienceVolume, &one, true);
  set.SetKeyValue<bool>(SoundKeys::kAmbiencePlay, &off, true);
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

// Answers true for three of the four keys the constructor binds.
bool IsSoundAmbienceKey(const Symbol& key) {
  return key == SoundKeys::kAmbienceDefinition || key == SoundKeys::kAmbienceVolume || key == SoundKeys::kAmbiencePlay;
}
