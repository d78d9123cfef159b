// LanguageLookupMap: the project's map ("llm") from line ids to the node
// dialogs that hold those lines: one id set per dialog, with a closed range
// of ids and further single ids.
//
// Provisional: only the stored form is here; the lookups that find a
// dialog by line id and rebuild a dialog's set come with the language
// databases.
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
  };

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
