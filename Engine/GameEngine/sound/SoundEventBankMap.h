// SoundEventBankMap: a resource (extension "soundeventbankmap") that names,
// per name, the list of sound bank files that go with it. The map is the
// whole object; it is read and written member by member.
//
// Ownership: a loaded map belongs to the object cache. Threads: main thread.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"

struct SoundEventBankMap {
  Map<String, DCArray<String>> mBankMap;           // name -> bank file names

  // Id 22: keeps no name and answers 1.
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
};

template <> struct MetaTypeName<SoundEventBankMap> { static constexpr MetaName kName{"SoundEventBankMap"}; };

// Described in types/SoundTypeDescriptions.cpp.
// Extension "soundeventbankmap", no flags; member mBankMap; id 22.
template <> struct MetaBuilder<SoundEventBankMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
