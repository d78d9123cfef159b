#include "dialog/dlg/NoteCategory.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

MetaClassDescription* NoteCategory::GetTypeDescription() const { return ::GetTypeDescription<NoteCategory>(); }

void MetaBuilder<NoteCategory>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<NoteCategory> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.Add("mName", &NoteCategory::mName);
  members.Add("mColor", &NoteCategory::mColor);
}
