// The start-up list of container descriptions: its places, the registry after
// RegisterContainerTypes, and the places still waiting for their element types.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ContainerMetaTestSupport.h"
#include "containers/ContainerCatalogue.h"
#include "handles/HandleDescriptions.h"
#include "meta/ContainerInterfaceDescription.h"
#include "handles/PropertySet.h"

TEST(ContainerCatalogueTest, StartupListRegistersWhatCanBeBuilt) {
  // Not asked for by anything yet: not in the registry.
  const Symbol unused("Map<unsignedlong,Vector2,less<unsignedlong>>");
  EXPECT_EQ(MetaClassDescription::FindBySymbol(unused), nullptr);

  int32_t count = 0;
  const ContainerCatalogueEntry* list = GetContainerStartupList(&count);
  ASSERT_EQ(count, 83);
  const int32_t calls = RegisterContainerTypes();

  std::set<std::string> names;
  std::set<MetaClassDescription*> built;
  int32_t withGetter = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ContainerCatalogueEntry& e = list[i];
    SCOPED_TRACE(e.mpName);
    EXPECT_EQ(e.mPlace, i + 1);
    names.insert(e.mpName);
    EXPECT_NE(e.mpGetter == nullptr, e.mpMissing == nullptr);  // a getter, or the reason there is none
    if (!e.mpGetter) continue;
    ++withGetter;
    MetaClassDescription* d = e.mpGetter();
    built.insert(d);
    EXPECT_STREQ(d->GetTypeName().c_str(), e.mpName);
    EXPECT_TRUE(d->IsInitialized());
    EXPECT_TRUE(d->HasFlags(eMetaClassFlag_Container));
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(e.mpName)), d);
  }
  EXPECT_EQ(names.size(), 82u);  // Map<int,String> stands twice
  EXPECT_EQ(calls, withGetter);
  EXPECT_EQ(built.size(), static_cast<size_t>(withGetter - 1));
  EXPECT_STREQ(list[53].mpName, list[55].mpName);
  EXPECT_EQ(list[53].mpGetter(), list[55].mpGetter());

  EXPECT_EQ(calls, 46);  // 45 of the 82 types; the others wait for their element types

  MetaClassDescription* strings = MetaClassDescription::FindBySymbol(2622267307375660852ull);
  ASSERT_NE(strings, nullptr);
  EXPECT_STREQ(strings->GetTypeName().c_str(), "DCArray<String>");
  EXPECT_EQ(MetaClassDescription::FindBySymbol(unused), nullptr);

  // Property-set and handle places: found by the Symbol of their registry
  // name, with the element type the name promises.
  const struct {
    const char* mpName;
    MetaClassDescription* mpElement;
  } kByName[] = {
      {"DCArray<Handle<PropertySet>>", GetTypeDescription<Handle<PropertySet>>()},
      {"List<Handle<PropertySet>>", GetTypeDescription<Handle<PropertySet>>()},
      {"DCArray<PropertySet>", GetTypeDescription<PropertySet>()},
      {"Map<String,PropertySet,less<String>>", GetTypeDescription<PropertySet>()},
      {"List<List<PropertySet>>", GetTypeDescription<List<PropertySet>>()},
  };
  for (const auto& row : kByName) {
    SCOPED_TRACE(row.mpName);
    MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(row.mpName));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
    EXPECT_TRUE(d->HasFlags(eMetaClassFlag_Container));
    // A new object of the found type holds elements of the promised type.
    void* object = d->New();
    ASSERT_NE(object, nullptr);
    auto* container = static_cast<ContainerInterface*>(
        d->CastToBaseClass(object, GetTypeDescription<ContainerInterface>()));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetElementDescription(), row.mpElement);
    d->Delete(object);
  }

  // Places still waiting are not in the registry.
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].mpGetter) continue;
    SCOPED_TRACE(list[i].mpName);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(list[i].mpName)), nullptr);
  }
}
