// MixerFactories: how code that knows a value only by its type description
// gets a mixer for it: the value type's create-mixer operation (id 7) with a
// CreateAnimMixerInfo request, and the start-up registrations that install
// that operation on every mixable type.
//
// The value types: Vector3, Quaternion, Transform, float, int32, bool,
// String, Symbol, Color, AnimOrChore, PhonemeKey, Polar, the three
// SoundEventName kinds and SkeletonPose (RegisterValueMixerFactories) and ScriptEnum (its own
// description); the handle types Handle<T> of the 47 resource types of the
// engine's mixable-handle list (RegisterHandleMixerFactories). Every other
// type answers the operation's default: 0 and no mixer.
//
// Threads: the registrations run on the main thread at start-up; the
// operation itself on the thread of its caller (the mixer pool locks).
#pragma once

#include <cstdint>

#include "animation/playback/AnimationMixer.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaOperation.h"

class MetaMemberDescription;

// The request of the create-mixer operation.
struct CreateAnimMixerInfo {
  uint32_t mNoMixer = 0;                           // not 0: make no mixer
  AnimationMixerBase* mpMixer = nullptr;           // out: the new, empty mixer, or null
};

// The create-mixer operation of one mixer class M: a new, empty M from the
// mixer pool (null when the pool has none, or when mNoMixer is set).
// Answers 1; 0 only for a missing request.
template <class M>
int32_t CreateAnimMixer(void*, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* info = static_cast<CreateAnimMixerInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  info->mpMixer = info->mNoMixer != 0 ? nullptr : new M;
  return eMetaOpResult_Succeeded;
}

// Makes sure the descriptions of T and Handle<T> exist, in that order, and
// installs the handle mixer's create-mixer operation on Handle<T>'s;
// answers Handle<T>'s description. The engine's mixable-handle list uses
// it as the getter of each of its entries.
template <class T>
MetaClassDescription* RegisterHandleMixerFactory() {
  GetTypeDescription<T>();
  MetaClassDescription* handle = GetTypeDescription<Handle<T>>();
  InstallMetaOperation<Handle<T>, eMetaOp_CreateAnimMixer>(&CreateAnimMixer<AnimationMixer<Handle<T>>>);
  return handle;
}

// Asks a value type for its mixer (operation 7); null when the type has none.
AnimationMixerBase* CreateMixerForType(MetaClassDescription* valueType);

// Start-up registrations (RegisterEngineTypes); running one again changes
// nothing.
void RegisterValueMixerFactories();
// The handle registrations walk the engine's mixable-handle list, which names
// resource types of every subsystem and so belongs to the start-up type
// registration; it hands the list over. Runs each place's getter (mpGetter:
// a RegisterHandleMixerFactory<T>, or null while T is not built) in order.
template <class Entry>
void RegisterHandleMixerFactories(const Entry* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].mpGetter) list[i].mpGetter();
  }
}
