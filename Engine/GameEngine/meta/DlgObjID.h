// DlgObjID: the 64-bit id of every object of a node dialog, and DlgObjIDLess,
// the order of the id-keyed maps and sets.
//
// Objects of a dialog name each other by id, never by pointer; ids are
// resolved through the owning dialog's indexes. The null id is not 0: it is
// the Symbol of "_*_**_TheEnd_**_*_", and a default id holds it. An id is
// stored through its type description: its one member mID, as a Symbol.
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>
#include <functional>

#include "core/SharedTemplateCode.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

struct DlgObjID {
  // The Symbol of "_*_**_TheEnd_**_*_". Spelled as its value so that it is
  // constant-initialised: ids are default-constructed by other static objects.
  static constexpr uint64_t kNullValue = 0x988D0903F713877Bull;
  static const DlgObjID Null;                       // the null id

  constexpr DlgObjID() : mID(kNullValue) {}         // the null id
  constexpr explicit DlgObjID(const Symbol& id) : mID(id) {}
  constexpr DlgObjID(const DlgObjID&) = default;
  constexpr DlgObjID& operator=(const DlgObjID&) = default;  // copies both halves

  constexpr bool IsNull() const { return mID.GetCRC() == kNullValue; }
  constexpr uint32_t GetHigh() const { return static_cast<uint32_t>(mID.GetCRC() >> 32); }
  constexpr uint32_t GetLow() const { return static_cast<uint32_t>(mID.GetCRC()); }  // the hash-index value
  constexpr bool operator==(const DlgObjID& other) const { return mID == other.mID; }
  constexpr bool operator!=(const DlgObjID& other) const { return mID != other.mID; }

  Symbol mID;                                       // the id value
};

inline constexpr DlgObjID DlgObjID::Null{};

// Unsigned order of the 64-bit value: high halves first, then low halves.
struct DlgObjIDLess {
  constexpr bool operator()(const DlgObjID& a, const DlgObjID& b) const {
    if (a.GetHigh() != b.GetHigh()) return a.GetHigh() < b.GetHigh();
    return a.GetLow() < b.GetLow();
  }
};

// A plain less<DlgObjID> (maps of recorded preload data are named with it)
// orders ids the same way.
template <> struct std::less<DlgObjID> : DlgObjIDLess {};

template <> struct MetaTypeName<DlgObjID> { static constexpr MetaName kName{"DlgObjID"}; };
// Named only inside the map and set names it orders ("Map<DlgObjID,int,DlgObjIDLess>").
template <> struct MetaTypeName<DlgObjIDLess> { static constexpr MetaName kName{"DlgObjIDLess"}; };

// No flags; member "mID" (Symbol); no operations of its own. New and
// Construct make the null id.
template <> struct MetaBuilder<DlgObjID> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<DlgObjID>())
