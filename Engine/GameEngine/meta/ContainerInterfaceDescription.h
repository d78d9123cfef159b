// The description of ContainerInterface, the base of every engine container.
//
// Every container's description has "Baseclass_ContainerInterface" as its
// first member; conversion recognises containers through it. The description
// has no members and cannot make objects (New answers null); Delete and
// Destroy go through the container's virtual destructor. It registers the
// script notifications (ids 18, 19: nothing to do, answer 1), the search for
// objects of a type inside the elements (id 28) and the content checksum of
// the elements (id 15).
//
// Threads: as every description.
#pragma once

#include "containers/ContainerInterface.h"
#include "core/SharedTemplateCode.h"
#include "meta/MetaClassDescription.h"

template <> struct MetaTypeName<ContainerInterface> { static constexpr MetaName kName{"ContainerInterface"}; };

template <> struct MetaBuilder<ContainerInterface> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The base of every container's description: compiled once
// (ContainerInterfaceDescription.cpp).
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<ContainerInterface>())
