// The handle types of lines and phoneme tables: each is a typed handle whose
// conversions bind by name to its own type and whose computed value carries
// the handle; a line lock moves its lock with every conversion.
#include <gtest/gtest.h>

#include "chore/PhonemeTable.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTestSupport.h"
#include "meta/Meta.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Drives the type descriptions of the line and phoneme table handles through
// Meta::PerformOperation, the way generic code reaches them. CheckTypedHandle takes one handle
// type through a conversion from text, a conversion from another handle and a computed value,
// comparing the shared HandleObjectInfo along the way. The lock test instead counts locks on two
// such records while a single lock moves between them. SetUp registers the engine types after the
// base fixture is up and before a test asks for a description.
class LineHandleTypesTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  // Converts a String and another handle of T into fresh Handle<T>s and makes
  // a computed value through the description.
  template <class T>
  void CheckTypedHandle(const char* typeName, const char* resourceName) {
    SCOPED_TRACE(typeName);
    MetaClassDescription* d = GetTypeDescription<Handle<T>>();
    EXPECT_EQ(d->GetTypeName(), typeName);
    ASSERT_NE(d->mpFirstMember, nullptr);
    EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_HandleBase");

    String name(resourceName);
    ConvertFromInfo fromText{&name, GetTypeDescription<String>()};
    Handle<T> byName;
    EXPECT_EQ(Meta::PerformOperation(&byName, d, nullptr, eMetaOp_ConvertFrom, &fromText), 1);
    EXPECT_EQ(byName.GetObjectName(), Symbol(resourceName));
    EXPECT_EQ(byName.GetTypeDescription(), GetTypeDescription<T>());

    ConvertFromInfo fromHandle{&byName, d};
    Handle<T> byHandle;
    EXPECT_EQ(Meta::PerformOperation(&byHandle, d, nullptr, eMetaOp_ConvertFrom, &fromHandle), 1);
    // Comparing the info pointers is stricter than comparing names: both handles must refer to the
    // same cache record.
    EXPECT_EQ(byHandle.GetHandleObjectInfo(), byName.GetHandleObjectInfo());

    ComputedValueBase* value = nullptr;
    // The operation hands its result back through the address of value. The new object then
    // belongs to the caller, hence the delete at the end.
    CreateComputedValueInfo info{&value, nullptr, 0};
    Handle<T> dummy;
    ASSERT_EQ(Meta::PerformOperation(&dummy, d, nullptr, eMetaOp_CreateComputedValue, &info), 1);
    ASSERT_NE(value, nullptr);
    *static_cast<HandleBase*>(value->GetValueAddress()) = byName;
    Handle<T> out;
    // The handle was written through the value's own address and is read back by the typed copy,
    // so both must use the same storage.
    value->CopyValueOut(&out);
    EXPECT_EQ(out.GetHandleObjectInfo(), byName.GetHandleObjectInfo());
    delete value;
  }
};

TEST_F(LineHandleTypesTest, TypedHandlesBindByNameAndMakeComputedValues) {
  CheckTypedHandle<LanguageRes>("Handle<LanguageRes>", "hello.lang");
  CheckTypedHandle<LanguageResource>("Handle<LanguageResource>", "7.langres");
  CheckTypedHandle<PhonemeTable>("Handle<PhonemeTable>", "mouth.ptable");
}

// Every conversion of a lock takes the new target's lock before it gives up
// the old one's.
TEST_F(LineHandleTypesTest, LineLocksMoveTheirLockOnEveryConversion) {
  for (MetaClassDescription* d : {GetTypeDescription<HandleLock<LanguageRes>>(),
                                  GetTypeDescription<HandleLock<LanguageResource>>()}) {
    SCOPED_TRACE(d->GetTypeName().c_str());
    EXPECT_NE(d->GetOperationSpecialization(eMetaOp_Serialize), nullptr);
    EXPECT_NE(d->GetOperationSpecialization(eMetaOp_AddToCRC32), nullptr);
    EXPECT_NE(d->GetOperationSpecialization(eMetaOp_ToString), nullptr);
    EXPECT_NE(d->GetOperationSpecialization(eMetaOp_Equivalence), nullptr);
  }
  // These two handles keep the records alive for the whole test without counting as locks: a drops
  // to 0 below while first still refers to it.
  Handle<LanguageRes> first(ResourceAddress(Symbol("first.lang")));
  Handle<LanguageRes> second(ResourceAddress(Symbol("second.lang")));
  HandleObjectInfo* a = first.GetHandleObjectInfo();
  HandleObjectInfo* b = second.GetHandleObjectInfo();
  MetaClassDescription* d = GetTypeDescription<HandleLock<LanguageRes>>();
  {
    HandleLock<LanguageRes> lock;
    String name("first.lang");
    // FromString takes the String itself, while ConvertFrom takes a ConvertFromInfo that also
    // names the source type.
    EXPECT_EQ(Meta::PerformOperation(&lock, d, nullptr, eMetaOp_FromString, &name), 1);
    EXPECT_EQ(a->GetLockCount(), 1);
    ConvertFromInfo fromHandle{&second, GetTypeDescription<Handle<LanguageRes>>()};
    EXPECT_EQ(Meta::PerformOperation(&lock, d, nullptr, eMetaOp_ConvertFrom, &fromHandle), 1);
    EXPECT_EQ(a->GetLockCount(), 0);
    EXPECT_EQ(b->GetLockCount(), 1);
    // Moves the same lock back to the first target, this time from text: a goes from 0 to 1 and b
    // from 1 to 0.
    String back("first.lang");
    ConvertFromInfo fromText{&back, GetTypeDescription<String>()};
    EXPECT_EQ(Meta::PerformOperation(&lock, d, nullptr, eMetaOp_ConvertFrom, &fromText), 1);
    EXPECT_EQ(a->GetLockCount(), 1);
    EXPECT_EQ(b->GetLockCount(), 0);
    {
      // A copied lock counts for itself, raising a to 2, and gives up just its own share when the
      // scope ends.
      HandleLock<LanguageRes> copy(lock);
      EXPECT_EQ(a->GetLockCount(), 2);
    }
    EXPECT_EQ(a->GetLockCount(), 1);
  }
  EXPECT_EQ(a->GetLockCount(), 0);
}

}  // namespace
