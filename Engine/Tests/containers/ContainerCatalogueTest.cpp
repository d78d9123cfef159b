// The start-up list of container descriptions: its places, the registry after
// RegisterContainerTypes, and the places still waiting for their element types.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ContainerMetaTestSupport.h"
#include "containers/ContainerCatalogue.h"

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

  MetaClassDescription* strings = MetaClassDescription::FindBySymbol(2622267307375660852ull);
  ASSERT_NE(strings, nullptr);
  EXPECT_STREQ(strings->GetTypeName().c_str(), "DCArray<String>");
  EXPECT_EQ(MetaClassDescription::FindBySymbol(unused), nullptr);
}
