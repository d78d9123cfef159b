#include "meta/PtrDescription.h"

void MetaBuilder<Ptr<PtrBase>>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
}
