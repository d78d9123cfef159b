// The small member types that property sets, handles and containers are
// described through: which meta-operations each description carries.
#include <gtest/gtest.h>

#include <initializer_list>

#include "PropertySetTestSupport.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/Meta.h"

namespace {

class SmallTypeDescriptionsTest : public proptest::PropertySetFixture {};

TEST_F(SmallTypeDescriptionsTest, EachDescriptionCarriesItsOperations) {
  // The list of ids is a lower bound: an operation that a description carries beyond those named
  // here goes unreported. The flags are likewise bits that must be present, and 0 leaves them
  // unchecked, as in the Polar row.
  struct Case {
    const char* name;
    MetaClassDescription* d;
    std::initializer_list<int32_t> ids;
    uint32_t flags;
  };
  const Case cases[] = {
      {"Flags", GetTypeDescription<Flags>(), {eMetaOp_ConvertFrom}, eMetaClassFlag_NoBlock},
      {"Symbol", GetTypeDescription<Symbol>(),
       {eMetaOp_Equivalence, eMetaOp_ConvertFrom, eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Serialize},
       eMetaClassFlag_Mark400000 | eMetaClassFlag_NoBlock},
      {"Vector2", GetTypeDescription<Vector2>(), {eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Equivalence},
       eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock},
      {"Polar", GetTypeDescription<Polar>(), {eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Equivalence}, 0},
      {"HandleBase", GetTypeDescription<HandleBase>(),
       {eMetaOp_Serialize, eMetaOp_ConvertFrom, eMetaOp_AddToCRC32, eMetaOp_LoadDependantResources,
        eMetaOp_GetObjectName, eMetaOp_Equivalence, eMetaOp_FromString, eMetaOp_TouchHandles},
       0},
      {"ContainerInterface", GetTypeDescription<ContainerInterface>(),
       {eMetaOp_ScriptObjectCreated, eMetaOp_ScriptObjectReleased, eMetaOp_GetObjectsOfType, eMetaOp_AddToCRC32},
       0},
  };
  for (const Case& c : cases) {
    // An operation id alone does not tell which row failed, so the trace adds the type's name.
    SCOPED_TRACE(c.name);
    for (int32_t id : c.ids) EXPECT_NE(c.d->GetOperationSpecialization(id), nullptr) << "id " << id;
    if (c.flags) {
      // Masking first lets other bits pass, such as one that a description gains when it is
      // initialised.
      EXPECT_EQ(c.d->mFlags & c.flags, c.flags);
    }
  }
  EXPECT_EQ(GetTypeDescription<ContainerInterface>()->New(), nullptr);  // abstract
}

TEST_F(SmallTypeDescriptionsTest, FlagsConvertOnlyFromInt32) {
  // The value starts non-zero so that a refused conversion which still wrote to its target would
  // show.
  Flags f(0x10);
  const float fl = 3.0f;
  EXPECT_EQ(Meta::ConvertValue(&f, GetTypeDescription<Flags>(), &fl, GetTypeDescription<float>()),
            eMetaOpResult_Failed);
  EXPECT_EQ(f.mFlags, 0x10u);
  // These bits share none with the 0x10 already held. Merging the two would give 0x2011, so
  // reading exactly 0x2001 shows that the conversion replaces the old bits.
  const int32_t bits = 0x2001;
  EXPECT_EQ(Meta::ConvertValue(&f, GetTypeDescription<Flags>(), &bits, GetTypeDescription<int32_t>()),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(f.mFlags, 0x2001u);
}

}  // namespace
