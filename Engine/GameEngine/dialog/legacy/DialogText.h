// DialogText: a named piece of text that a legacy dialog resource holds
// outside any dialog (its mTexts list), read by scripts through its
// language-resource reference. It has no default property set.
//
// Stored after its base part: mName, mLangResProxy.
//
// Ownership: its resource's text table. Threads: as the resource.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/legacy/DialogBase.h"
#include "text/language/LanguageResourceProxy.h"

class DialogText : public DialogBase {
 public:
  DialogText();                                     // no resource, type 5, empty name, no line
  ~DialogText() override = default;

  Handle<PropertySet> GetDefaultProps() override { return Handle<PropertySet>(); }
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  String GetName(bool) override { return mName; }
  int32_t GetID() override;
  MetaClassDescription* GetMetaClassDescription() override;

  LanguageResourceProxy& GetLangResProxy() { return mLangResProxy; }

  String mName;
  LanguageResourceProxy mLangResProxy;
};

template <> struct MetaTypeName<DialogText> { static constexpr MetaName kName{"DialogText"}; };

// Members "Baseclass_DialogBase", "mName", "mLangResProxy"; id 4. No New or
// copy entry.
template <> struct MetaBuilder<DialogText> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogText, false, false>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
