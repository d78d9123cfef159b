// The scene's and camera's key values whose classes belong to the walk-box
// and sound layers: walk boxes, reverb definitions and presets, snapshot
// suites, snapshot names and event-bank lists.
//
// A key binding checks every value against its type's description, and only
// code that sees those classes can build their descriptions; so the bindings
// of these keys, and the few scene and camera operations that read such a
// value, are compiled with the engine's type descriptions
// (types/SceneKeyValueTypes.cpp), and the scene knows the classes by
// declaration only.
//
// Threads: main thread only, as the property sets the bindings join.
#pragma once

#include "handles/HandleBase.h"
#include "handles/Ptr.h"

class Agent;
class Camera;
class FunctionBase;
class MetaClassDescription;
class PropertySet;
class Scene;

// A MethodTypedImpl<C, A> binding of setter on object: it takes only values
// of A's type. Made for the argument types of the keys named above only.
template <class C, class A>
FunctionBase* MakeTypedKeyBinding(C* object, void (C::*setter)(A));

// "Scene Audio: Snapshot Suite": takes a Handle<SoundBusSnapshot::SnapshotSuite>
// and hands it to Scene::SetAudioSnapshotSuite, which holds it untyped.
FunctionBase* MakeSnapshotSuiteKeyBinding(Scene* scene);

// "Walk Boxes" from a script: the walk boxes' description, and the key set
// to a handle of them (the handle's own type) on props.
MetaClassDescription* GetWalkBoxesDescription();
bool SetWalkBoxesKey(PropertySet& props, const HandleBase& walkBoxes);

// The agent that the scene's sound listener interface (the attachment of the
// agent named by mListenerAgentName) names as the listener, or as the player
// origin; null when the agent, its attachment or the named agent is missing.
Ptr<Agent> FindListenerInterfaceTarget(const Scene& scene, bool playerOrigin);
