// DialogExchange: one step of a legacy dialog item: spoken lines with notes
// between them (mElems, in play order), the chore that plays with them, a
// display text, entry and exit scripts, a branch to go to afterwards, and an
// optional rule that decides whether it plays at all (IsVisible).
//
// Lines are counted and played in mElems order; note elements are skipped
// by every line operation, so line n is the n-th line element.
//
// Stored after its base part: mElems, mBranchLink, mEnterScript,
// mExitScript, mDispTextProxy, mExitTrigger, mhChore, mhTexture, mNotes.
//
// Ownership: its resource's exchange table; owns its notes. Threads: as the
// resource.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "dialog/dlg/NoteCollection.h"
#include "dialog/legacy/DialogBase.h"
#include "render/device/R7Texture.h"
#include "text/language/LanguageResourceProxy.h"

class DialogLine;

class DialogExchange : public DialogBase {
 public:
  // One entry of the play list: a line (mID is a key of the resource's line
  // table) or a note (mID is a note id of mNotes).
  struct ExchangeElem {
    enum : int32_t { eLine = 1, eNote = 2 };
    int32_t mID = 0;
    int32_t mType = eLine;
  };

  DialogExchange();                                 // no resource, the defaults below
  ~DialogExchange() override = default;

  Handle<PropertySet> GetDefaultProps() override;   // "Default_Dialog_Exchange.prop"
  // RemoveResLine of each line element, last first; then no elements and no
  // notes.
  void RemoveChildren() override;
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  // The display text; without one the first line's text; else empty.
  String GetName(bool refresh) override;
  void Refresh() override {}                        // the notification stops here
  // mResolvedStyleGuides becomes the inherited guides with the exchange's own
  // over them; the lines are not asked.
  void ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
  bool IsVisible() override;                        // the rule's conditions when it has one; else true
  bool HasUIDs() override;
  int32_t GetID() override;
  void LinkChildren() override;                     // the lines' parent
  MetaClassDescription* GetMetaClassDescription() override;

  int32_t GetNumLines() const;
  Ptr<DialogLine> GetLine(int32_t n) const;         // the n-th line element's line; null outside
  void CollectElemIDs(int32_t type, DCArray<int32_t>& ids) const;  // emptied, then the ids of that type
  bool HasLineID(int32_t id) const;

  static int32_t OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  String mBranchLink;                               // the branch to go on with
  String mEnterScript;
  String mExitScript;
  int32_t mExitTrigger = 0;
  Handle<Chore> mhChore;
  Handle<R7Texture> mhTexture;
  // Not stored: the merged style guides by guide name, filled only by
  // ResolveStyleGuides (the engine leaves it empty).
  Map<String, StyleGuideRef> mResolvedStyleGuides;
  LanguageResourceProxy mDispTextProxy;
  NoteCollection mNotes;
  DArray<ExchangeElem> mElems;                      // the play list
  int32_t mCachedID = -1;                           // not stored; the engine leaves it at -1
};

template <> struct MetaTypeName<DialogExchange> { static constexpr MetaName kName{"DialogExchange"}; };
template <> struct MetaTypeName<DialogExchange::ExchangeElem> {
  static constexpr MetaName kName{"DialogExchange::ExchangeElem"};
};

// Members "Baseclass_DialogBase" and the nine above in stored order; ids 74
// (the default member serialisation), 4, 28. No New or copy entry.
template <> struct MetaBuilder<DialogExchange> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogExchange, false, false>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Members "mID" (int32) and "mType" (int32, enumeration: 1 line, 2 note).
template <> struct MetaBuilder<DialogExchange::ExchangeElem> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
