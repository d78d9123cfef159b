// DlgLine: one spoken line of an Exchange node: a reference to one localised
// text (its LanguageResProxy) with the line's unique id within its line
// collection and its dialog object id.
//
// Stored member-wise: the UID::Owner part (miUniqueID), the DlgObjIDOwner
// part (mDlgObjID), then mLangResProxy. Code holding either base part
// reaches the complete line and its description through that part's
// virtual operations.
//
// Ownership: a value of its line collection. Threads: main thread, or the
// loading thread that reads its dialog.
#pragma once

#include "core/UID.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "text/language/LanguageResProxy.h"

class DlgLine : public UID::Owner, public DlgObjIDOwner {
 public:
  DlgLine();                                        // no unique id, the null dialog id, an empty proxy
  DlgLine(const DlgLine& other);                    // the proxy and both ids
  DlgLine& operator=(const DlgLine& other);         // the same
  ~DlgLine() override;

  // Both base parts answer for the complete line.
  MetaClassDescription* GetTypeDescription() const override;  // DlgLine's description
  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  LanguageResProxy mLangResProxy;                   // the line's text, resolved on demand
};

template <> struct MetaTypeName<DlgLine> { static constexpr MetaName kName{"DlgLine"}; };

// No flags; members Baseclass_UID::Owner (0x10), Baseclass_DlgObjIDOwner
// (0x10 | 0x20), mLangResProxy; no operations of its own. The cast answers
// the complete line through its UID::Owner part.
template <> struct MetaBuilder<DlgLine> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
