#include "dialog/dlg/DlgNodeCriteria.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgNodeCriteria::EnumTestT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumTestT>(d, {
      {"eRequired", DlgNodeCriteria::EnumTestT::eRequired},
      {"eForbidden", DlgNodeCriteria::EnumTestT::eForbidden},
  });
}

void MetaBuilder<DlgNodeCriteria::EnumThresholdT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumThresholdT>(d, {
      {"eAny", DlgNodeCriteria::EnumThresholdT::eAny},
      {"eAll", DlgNodeCriteria::EnumThresholdT::eAll},
  });
}

void MetaBuilder<DlgNodeCriteria::EnumDefaultResultT>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<DlgNodeCriteria::EnumDefaultResultT>(d, {
      {"eDefaultToPass", DlgNodeCriteria::EnumDefaultResultT::eDefaultToPass},
      {"eDefaultToNotPass", DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass},
      {"eDefaultToNotPassUnlessTransparent", DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent},
  });
}
