// LanguageLookupMap: the project's map ("llm") from line ids to the node
// dialogs that hold those lines: one id set per dialog, with a closed range
// of ids and further single ids.
//
// The by-id line search asks it first, so that a line of a loaded dialog is
// found in that dialog's own database. Filling it from a dialog serves
// tools.
//
// Ownership: the map owns its id sets; a set owns its ids and holds one
// handle reference on its dialog; copies never share a set.
// Threads: main thread, or a loading thread while the map is read.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/TRange.h"
#include "dialog/dlg/Dlg.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

class LanguageLookupMap {
 public:
  // Copies get the range, a set of their own and one more reference on the
  // same dialog.
  struct DlgIDSet {
    TRange<unsigned int> mIDRange;                  // 0 to 0 by default
    Set<unsigned int> mAdditionalIDs;
    Handle<Dlg> mhDlg;

    void Clear();                                   // no dialog, no ids, range 0..0
  };

  // A new handle to "LanguageLookup.llm" (the object cache keeps the map).
  static Handle<LanguageLookupMap> GetHandle();

  // The dialog that owns the id, among dialogs already loaded (none is
  // loaded here): first a set whose range holds the id, then one whose
  // single ids do; else an empty handle.
  Handle<Dlg> FindDlg(unsigned int id) const;
  // The first set of the dialog; with create a new one is appended when
  // there is none; otherwise null.
  DlgIDSet* FindOrAddDlgIDSet(const Handle<Dlg>& dlg, bool create);
  // The dialog's set made afresh from its language database (the dialog is
  // loaded on demand): range 0..0, every non-zero line id as a single id.
  void RebuildDlgIDSet(const Handle<Dlg>& dlg);
  // Every set destroyed; the array's storage is kept.
  void Clear();

  DCArray<DlgIDSet> mIDSets;
};

template <> struct MetaTypeName<LanguageLookupMap> { static constexpr MetaName kName{"LanguageLookupMap"}; };
template <> struct MetaTypeName<LanguageLookupMap::DlgIDSet> {
  static constexpr MetaName kName{"LanguageLookupMap::DlgIDSet"};
};

// Extension "llm"; member mIDSets (flags 0).
template <> struct MetaBuilder<LanguageLookupMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mIDRange, mAdditionalIDs, mhDlg (flags 0), in that order.
template <> struct MetaBuilder<LanguageLookupMap::DlgIDSet> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
