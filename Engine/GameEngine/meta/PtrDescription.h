// The one description shared by every Ptr<T>, named "Ptr<PtrBase>".
//
// A Ptr<T> member is one pointer wide and is not serialised (flag 0x1); the
// default operations see it as a pointer value (equivalence compares the
// pointer, the checksum folds nothing). The shared description makes no
// objects: a Ptr's copy must go through its own type's reference-count hook,
// which one description for all T cannot know.
//
// Threads: as every description.
#pragma once

#include "core/SharedTemplateCode.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

// Names the shared description; never instantiated as an object.
class PtrBase;

template <> struct MetaTypeName<PtrBase> { static constexpr MetaName kName{"PtrBase"}; };
template <class T> struct MetaTypeName<Ptr<T>> { static constexpr auto kName = MetaTemplateName<T>("Ptr"); };
// Ordering by address is the order of a plain less<Ptr<T>>, and is named so.
template <class T> struct MetaTypeName<PtrAddressLess<T>> {
  static constexpr auto kName = MetaTemplateName<Ptr<T>>("less");
};

template <> struct MetaBuilder<Ptr<PtrBase>> {
  static constexpr const MetaObjectOperations* kObjectOperations = nullptr;
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Ptr<PtrBase>>())

template <class T> struct MetaBuilder<Ptr<T>> {
  using DescriptionOf = Ptr<PtrBase>;
};
