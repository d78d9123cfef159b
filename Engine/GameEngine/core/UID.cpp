#include "core/UID.h"

#include "meta/CoreTypeDescriptions.h"

namespace UID {

Generator::Generator() : miNextUniqueID(kFirstID) {}

Generator::~Generator() = default;

MetaClassDescription* Generator::GetTypeDescription() const {
  return ::GetTypeDescription<UID::Generator>();
}

void* Generator::GetMetaObject() { return this; }

void Generator::Reset() { miNextUniqueID = kFirstID; }

int32_t Generator::GetNextUniqueID(bool advance) {
  // Ids are positive. The counter restarts at 1 when it reaches 2^31 - 1, and
  // also when a loaded counter is not positive: 0 and negative values (-1 is
  // "no id" for an owner) are never handed out.
  if (miNextUniqueID >= kWrapID || miNextUniqueID < kFirstID) miNextUniqueID = kFirstID;
  const int32_t id = miNextUniqueID;
  if (advance) ++miNextUniqueID;
  return id;
}

Owner::Owner() : miUniqueID(kNoID) {}

Owner::Owner(Generator& generator) : miUniqueID(generator.GetNextUniqueID(true)) {}

Owner::~Owner() = default;

MetaClassDescription* Owner::GetTypeDescription() const { return ::GetTypeDescription<UID::Owner>(); }

void* Owner::GetMetaObject() { return this; }

}  // namespace UID
