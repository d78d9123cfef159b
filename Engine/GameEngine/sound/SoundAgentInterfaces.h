// SoundReverbInterface and SoundListenerInterface: the agent attachments that
// bind an agent's reverb and listener property keys to the sound system. Their
// descriptions serve to find them among an agent's attached objects; the
// registry cannot make one (New answers null): the agent module that owns
// the attachment makes it, and the registry only destroys it.
//
// Ownership: the agent that holds the attachment. Threads: main thread.
#pragma once

#include "meta/MetaClassDescription.h"

// Provisional: the key bindings (listener position, reverb snapshot and
// preset) come with the reverb and listener modules; until then the
// attachments hold nothing.
class SoundReverbInterface {
 public:
  virtual ~SoundReverbInterface() = default;
};

// Provisional: as SoundReverbInterface, for the listener's keys.
class SoundListenerInterface {
 public:
  virtual ~SoundListenerInterface() = default;
};

// The attachments' object operations: no New, no Construct or
// CopyConstruct (they do nothing), Delete and Destroy through the destructor.
template <class T>
struct SoundAttachmentOperations {
  static void Delete(void* pObj) { delete static_cast<T*>(pObj); }
  static void Nothing(void*) {}
  static void NothingCopied(void*, const void*) {}
  static void Destroy(void* pObj) {
    if (pObj) static_cast<T*>(pObj)->~T();
  }
  static constexpr MetaObjectOperations kTable{nullptr, &Delete, &Nothing, &NothingCopied, &Destroy, nullptr};
};

template <> struct MetaTypeName<SoundReverbInterface> { static constexpr MetaName kName{"SoundReverbInterface"}; };
template <> struct MetaTypeName<SoundListenerInterface> { static constexpr MetaName kName{"SoundListenerInterface"}; };

// No flags, no members, no operations of their own.
template <> struct MetaBuilder<SoundReverbInterface> {
  static constexpr const MetaObjectOperations* kObjectOperations = &SoundAttachmentOperations<SoundReverbInterface>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<SoundListenerInterface> {
  static constexpr const MetaObjectOperations* kObjectOperations =
      &SoundAttachmentOperations<SoundListenerInterface>::kTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
