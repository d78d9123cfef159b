// SoundEventBankDummy: the resource that stands for a sound event bank file
// (extension "bank"), so that a bank can be named by a handle or a file name
// and found by its extension. It holds no bank data: only the bank's name and
// the location that holds the file; the audio thread loads the bank itself.
//
// Ownership: loaded objects belong to the object cache like every resource;
// each object holds one reference on its location.
// Threads: main thread, like every resource object.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceConcreteLocation.h"

class SoundEventBankDummy {
 public:
  SoundEventBankDummy() = default;                         // no location, empty name
  SoundEventBankDummy(const Symbol& name, const Ptr<ResourceConcreteLocation>& location)
      : mName(name), mpLocation(location) {}
  SoundEventBankDummy(const SoundEventBankDummy& other) = default;   // shares the location
  SoundEventBankDummy& operator=(const SoundEventBankDummy& other) = default;
  ~SoundEventBankDummy() = default;                        // drops the location reference

  const Symbol& GetName() const { return mName; }
  const Ptr<ResourceConcreteLocation>& GetLocation() const { return mpLocation; }

  // Id 25: locates the bank and, in load mode, makes a dummy of its name and
  // location without reading the file.
  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRequest);
  // Id 69: writes 1 into the caller's int32; answers 1.
  static int32_t OnOperation69(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInt);

 private:
  Symbol mName;                                            // the bank's resource name
  Ptr<ResourceConcreteLocation> mpLocation;                // where the bank file lies
};

template <> struct MetaTypeName<SoundEventBankDummy> { static constexpr MetaName kName{"SoundEventBankDummy"}; };

// Extension "bank", flags 0x6000000, no members; ids 25, 69.
template <> struct MetaBuilder<SoundEventBankDummy> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
