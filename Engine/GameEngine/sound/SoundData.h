// SoundData: the resource type of one sound file (extension "wav").
//
// A SoundData holds no audio: it is the resource name and the concrete
// location that holds the file; the audio thread opens, streams or preloads
// the file itself. The object also caches the sound's length (-1 until first
// asked) and a stream flag. Its content never comes from a meta stream: the
// type has no serialised members, and a load (operation 25) only finds the
// location and makes an object of that name.
//
// Ownership: loaded objects belong to the object cache like every resource;
// an object holds one reference on its location and one on the cache record
// it is attached to.
// Threads: main thread, like every resource object.
#pragma once

#include <cstdint>

#include "core/SharedTemplateCode.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/HandleBase.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceConcreteLocation.h"

class HandleObjectInfo;
class PropertySet;

// Per-sound settings live in the property set "<name>.prop" when it exists,
// is loaded and has "module_sound_data.prop" among its parents; otherwise in
// the module file itself (GetProperties).
class SoundData {
 public:
  SoundData() = default;                                   // empty name, no location, length -1
  SoundData(const Symbol& name, const Ptr<ResourceConcreteLocation>& location);
  SoundData(const SoundData& other) = default;             // one more reference on location and record
  SoundData& operator=(const SoundData& other) = default;
  ~SoundData() = default;                                  // releases the record, then the location

  float GetLength(bool force);                             // cached length; asks when unknown or forced
  float GetCachedLength() const { return mLength; }        // no asking
  void SetLength(float seconds) { mLength = seconds; }     // the asynchronous length answer
  bool GetStream() const { return mbStream; }
  void SetStream(bool stream) { mbStream = stream; }
  void SetNameAndLocation(const Symbol& name, const Ptr<ResourceConcreteLocation>& location);
  const Symbol& GetName() const { return mName; }
  const Ptr<ResourceConcreteLocation>& GetLocation() const { return mpLocation; }
  HandleObjectInfo* GetCacheEntry() const { return mCacheEntry.GetHandleObjectInfo(); }
  const HandleBase& GetHandle() const { return mCacheEntry; }  // the record that caches it, as a handle
  Symbol GetLocationName() const;                          // empty when unknown

  // Posts "PreloadSoundData" (mode 0 or 1) or "UnloadSoundData" to the sound system.
  void Preload(int32_t mode) const;
  void Unload() const;
  // The sound-data properties of the sound of that name (see above).
  static Handle<PropertySet> GetProperties(const Symbol& name);
  static constexpr const char* kModuleFileName = "module_sound_data.prop";

  // The meta-operations the description installs (ids 25, 11, 72, 3, 30, 13, 69).
  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRequest);
  static int32_t OnGetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  static int32_t OnAddToChore(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);
  static int32_t OnOperation30(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t OnLoadDependantResources(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                          void* pUserData);
  static int32_t OnOperation69(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInt);

 private:
  Symbol mName;                                            // the resource name
  Ptr<ResourceConcreteLocation> mpLocation;                // where the file lies; null when unknown
  float mLength = -1.0f;                                   // seconds; not above 0 means unknown
  bool mbStream = false;                                   // play as a stream
  HandleBase mCacheEntry;                                  // the record that caches this object
};

// Writes "module_sound_data.prop" with its eleven keys and their defaults.
bool WriteSoundDataModuleProps(const Ptr<ResourceConcreteLocation>& location);

template <> struct MetaTypeName<SoundData> { static constexpr MetaName kName{"SoundData"}; };

// Extension "wav", flag 0x2000000, no members; ids 25, 11, 72, 3, 30, 13, 69.
template <> struct MetaBuilder<SoundData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<SoundData>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Handle<SoundData>>())
