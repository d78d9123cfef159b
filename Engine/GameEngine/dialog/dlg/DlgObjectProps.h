// DlgObjectProps: the property sets of one dialog object (node, child or
// folder), one per kind:
//   1 user properties (script functions, the runtime's property collector),
//   2 production properties (script output, output index, chore state),
//   4 extra properties (handled only where all three kinds are).
// A set is made on first request and kept until it is deleted; bit `kind` of
// mFlags is set exactly while the set exists. A set that holds no keys of
// its own is left out of the stored form and of the checksum: it is detached
// for the write and put back afterwards, so the object in memory keeps it.
//
// Stored form: mFlags, then one property set per bit set, in kind order 1, 2, 4.
//
// Ownership: the object owns its sets (from the "PropertySet" pool); copies
// get sets of their own. Threads: main thread, or the loading thread that
// reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class PropertySet;

class DlgObjectProps {
 public:
  enum Kind : int32_t {
    eUserProps = 1,
    eProductionProps = 2,
    eExtraProps = 4,
  };
  static constexpr int32_t kKinds[3] = {eUserProps, eProductionProps, eExtraProps};

  DlgObjectProps() = default;                        // no sets, flags 0
  DlgObjectProps(const DlgObjectProps& other);       // sets of its own with the other's own keys
  DlgObjectProps& operator=(const DlgObjectProps& other);  // the same, replacing every set
  ~DlgObjectProps();                                 // DeleteAllProps

  // The kind argument is 1, 2 or 4.
  bool HasProps(int32_t kind) const { return mFlags.Test(static_cast<uint32_t>(kind)); }
  PropertySet* FindProps(int32_t kind) const;        // the set, or null; never creates
  PropertySet* GetProps(int32_t kind);               // the set, made empty when missing
  void DeleteProps(int32_t kind);                    // destroys the set, clears its bit
  void DeleteAllProps();                             // kinds 1, 2, 4
  // A set without keys of its own is let go (neither destroyed nor flagged);
  // only the stream and checksum operations use it, and they put it back.
  void DetachPropsIfEmpty(int32_t kind);
  // Optionally clears, then imports the other's keys and values kind by kind.
  void CopyFrom(const DlgObjectProps& other, bool clearFirst);
  // Appends a reference to every language resource proxy value that the
  // kind's set holds or sees through its parents (for each such key, the
  // value the set sees: its own first, then its parents'). The form without a
  // kind does kinds 1, 2, 4. Proxy is the text layer's proxy type; values are
  // recognised by its type name.
  template <class Proxy>
  void CollectLangResProxies(DCArray<Ptr<Proxy>>& out, int32_t kind) const {
    VisitLangResProxies(kind, [](void* value, void* pOut) {
      static_cast<DCArray<Ptr<Proxy>>*>(pOut)->Add(Ptr<Proxy>(static_cast<Proxy*>(value)));
    }, &out);
  }
  template <class Proxy>
  void CollectLangResProxies(DCArray<Ptr<Proxy>>& out) const {
    for (int32_t kind : kKinds) CollectLangResProxies(out, kind);
  }
  // Removes the set's own keys whose values are language resource proxies;
  // flush: the set then processes its pending key changes. The form without
  // a kind does kinds 1, 2, 4.
  void RemoveLangResProxyKeys(int32_t kind, bool flush);
  void RemoveLangResProxyKeys(bool flush);

  // Meta-operations: 74, 75 and 15 (user data: the MetaStream or CRC32Info).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t AddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  PropertySet* mpUserProps = nullptr;                // kind 1 (owned)
  PropertySet* mpProductionProps = nullptr;          // kind 2 (owned)
  PropertySet* mpExtraProps = nullptr;               // kind 4 (owned)
  Flags mFlags;                                      // bit `kind`: that set exists

 private:
  // Calls visit(value, context) for each proxy value the kind's set sees.
  void VisitLangResProxies(int32_t kind, void (*visit)(void* value, void* context), void* context) const;
  PropertySet** Slot(int32_t kind);                  // the kind's pointer, or null for another kind
  PropertySet* const* Slot(int32_t kind) const;
};

template <> struct MetaTypeName<DlgObjectProps> { static constexpr MetaName kName{"DlgObjectProps"}; };

// Flag 0x8; member mFlags (0x20); ids 74, 75, 15 and 4 (answers 1).
template <> struct MetaBuilder<DlgObjectProps> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
