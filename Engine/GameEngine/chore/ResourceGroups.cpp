// ResourceGroups (ResourceGroups.h): the description.
#include "chore/ResourceGroups.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {
constexpr int32_t kMetaOp4 = 4;  // registered; does nothing
// None of the four arguments is used, so null pointers are accepted and the value stays as it was.
int32_t NothingToDo(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOpResult_Succeeded; }
}  // namespace

void MetaBuilder<ResourceGroups>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(kMetaOp4, &NothingToDo);
  // The array has room for the one Add below; a second member needs a larger array.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ResourceGroups> members(d, sMembers);
  members.Add("mGroups", &ResourceGroups::mGroups);
}
