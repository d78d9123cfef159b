/*
 * Flags the shared Ptr description as not serialised, so version CRCs skip such members.
 */
#include "meta/PtrDescription.h"

void MetaBuilder<Ptr<PtrBase>>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Ptr<PtrBase>>())
