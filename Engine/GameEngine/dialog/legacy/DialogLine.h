// DialogLine: one spoken line of a legacy exchange: a reference into the
// game's language database (speaker, text, voice and animation are found
// through it). Its name is always the empty text.
//
// Stored after its base part: mLangResProxy. The resource writes lines
// without their rule.
//
// Ownership: its resource's line table. Threads: as the resource.
#pragma once

#include <cstdint>

#include "dialog/legacy/DialogBase.h"
#include "text/language/LanguageResourceProxy.h"

class DialogLine : public DialogBase {
 public:
  DialogLine();                                     // no resource, type 0, no line
  // The source's resource, type, rule, background chore and dependent
  // branch (CopyFrom), and a copy of its proxy; mUID 0.
  DialogLine(const DialogLine& other);
  ~DialogLine() override = default;

  Handle<PropertySet> GetDefaultProps() override;   // "Default_Dialog_Line.prop"
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  int32_t GetID() override;
  MetaClassDescription* GetMetaClassDescription() override;

  // The proxy names the line `id` instead, and its cache is refreshed from
  // the game database so that it does not go on showing the old line. A
  // local proxy names no line and is left as it is.
  virtual void RemapLangResID(int32_t id);

  LanguageResourceProxy mLangResProxy;
};

template <> struct MetaTypeName<DialogLine> { static constexpr MetaName kName{"DialogLine"}; };

// Members "Baseclass_DialogBase", "mLangResProxy"; id 74 (the default member
// serialisation). New, Construct and the copy entry.
template <> struct MetaBuilder<DialogLine> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogLine, true, true>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
