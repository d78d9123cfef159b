// SoundEventNameBase and SoundEventName<N>: the name of a sound event (N = 0),
// a snapshot (N = 1) or a dialog event (N = 2).
//
// A name is two Symbols, the event's id (mEventGuid) and its display name,
// and the kind word N. Only mEventGuid is stored in streams and compared: two
// names are equal exactly when they name the same event id, and a name read
// from a stream has the kind of the type it is read into.
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "core/SharedTemplateCode.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"

struct SoundEventNameBase {
  SoundEventNameBase() = default;                          // both names empty, kind 0
  explicit SoundEventNameBase(int32_t kind) : mKind(kind) {}
  SoundEventNameBase(const SoundEventNameBase& other) = default;       // both names and the kind
  SoundEventNameBase& operator=(const SoundEventNameBase& other) = default;

  bool IsEmpty() const { return mEventGuid == Symbol::EmptySymbol; }

  // Id 9 of the base and of every SoundEventName<N>: equal mEventGuid.
  static int32_t EquivalenceOp(void* pObj, MetaClassDescription* pObjDescription,
                               MetaMemberDescription* pContext, void* pUserData);

  Symbol mEventGuid;                                       // the event's id; the stored member
  Symbol mEventName;                                       // the event's display name; never stored
  int32_t mKind = 0;                                       // 0 event, 1 snapshot, 2 dialog event
};

template <int N>
struct SoundEventName : SoundEventNameBase {
  SoundEventName() : SoundEventNameBase(N) {}              // an empty name of kind N
  SoundEventName(const SoundEventName& other) = default;
  SoundEventName& operator=(const SoundEventName& other) = default;
};

template <> struct MetaTypeName<SoundEventNameBase> { static constexpr MetaName kName{"SoundEventNameBase"}; };
template <int N> struct MetaTypeName<SoundEventName<N>> {
  static constexpr auto kName = MetaName("SoundEventName<") + MetaNumberName<N>() + ">";
};

// Member "mEventGuid" (Symbol); id 9.
template <> struct MetaBuilder<SoundEventNameBase> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<SoundEventNameBase>())

// Member "Baseclass_SoundEventNameBase" (flag 0x10); id 9.
template <int N> struct MetaBuilder<SoundEventName<N>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOperations[1];
    MetaMemberList<SoundEventName<N>>(d, sMembers).template AddBase<SoundEventNameBase>("Baseclass_SoundEventNameBase");
    MetaOperationList(d, sOperations).Add(eMetaOp_Equivalence, &SoundEventNameBase::EquivalenceOp);
  }
};
