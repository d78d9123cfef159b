#include "render/scene/ZTestFunction.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {
// Ids 4 and 34 are registered on this type but nothing in the engine asks
// for them; they answer "done".
constexpr int32_t kOperation4 = 4;
constexpr int32_t kOperation34 = 34;
}  // namespace

void MetaBuilder<ZTestFunction>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[1];
  MetaOperationList ops(d, sOperations);
  ops.Add(kOperation4, &Meta::Handled);
  ops.Add(kOperation34, &Meta::Handled);
  MetaMemberList<ZTestFunction>(d, sMembers).Add("mZTestType", &ZTestFunction::mZTestType);
}
