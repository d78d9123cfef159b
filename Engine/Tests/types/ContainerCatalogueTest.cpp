// The start-up list of container descriptions: its places and the registry
// after RegisterContainerTypes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "containers/ContainerMetaTestSupport.h"
#include "types/ContainerCatalogue.h"
#include "handles/HandleDescriptions.h"
#include "meta/ContainerInterfaceDescription.h"
#include "handles/PropertySet.h"
#include "animation/playback/PlaybackController.h"
#include "meta/PtrDescription.h"
#include "meta/SerializedVersionInfo.h"
#include "render/device/Font.h"
#include "support/TypeTestSupport.h"

// Checks container descriptions as the registry sees them: which ones the start-up list brings in,
// which are built on demand, and how a registry name leads back to a single description. The first
// test reads the list, calls RegisterContainerTypes and then walks the places, so its lookups run
// against a filled registry. The later tests go through GetTypeDescription instead and also write
// small maps to a RecordingMetaStream. Descriptions are shared by the whole process, which is why
// they are compared by pointer.
TEST(ContainerCatalogueTest, StartupListRegistersAll82Types) {
  // Not asked for by anything yet: not in the registry.
  const Symbol unused("Map<unsignedlong,Vector2,less<unsignedlong>>");
  // Has to run while nothing in the process has asked for this map type; one GetTypeDescription
  // call for it would register it and make the lookup succeed.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(unused), nullptr);

  int32_t count = 0;
  const ContainerCatalogueEntry* list = GetContainerStartupList(&count);
  // Stops the test on a wrong count, because list[53] and list[55] are read further down without a
  // bounds check.
  ASSERT_EQ(count, 83);
  // The result counts places, not distinct types: it is 83 although only 82 descriptions come out.
  const int32_t calls = RegisterContainerTypes();

  std::set<std::string> names;
  std::set<MetaClassDescription*> built;
  for (int32_t i = 0; i < count; ++i) {
    const ContainerCatalogueEntry& e = list[i];
    SCOPED_TRACE(e.mpName);
    // Places count from 1 and the array from 0: list[0] is place 1, list[82] is place 83.
    EXPECT_EQ(e.mPlace, i + 1);
    names.insert(e.mpName);
    MetaClassDescription* d = e.mpGetter();
    // Keyed by pointer, so a type listed twice adds one entry: 83 places with one repeat leave 82.
    built.insert(d);
    EXPECT_STREQ(d->GetTypeName().c_str(), e.mpName);
    EXPECT_TRUE(d->IsInitialized());
    EXPECT_TRUE(d->HasFlags(eMetaClassFlag_Container));
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(e.mpName)), d);
  }
  EXPECT_EQ(names.size(), 82u);  // Map<int,String> stands twice
  EXPECT_EQ(calls, 83);
  EXPECT_EQ(built.size(), 82u);
  // Indexes 53 and 55 are places 54 and 56, the repeated map; both getters must yield one
  // description, not two of the same name.
  EXPECT_STREQ(list[53].mpName, list[55].mpName);
  EXPECT_EQ(list[53].mpGetter(), list[55].mpGetter());

  // Looks up by the raw 64-bit value, so a change in how names are spelled or hashed shows here
  // even if lookups by name still agree with each other.
  MetaClassDescription* strings = MetaClassDescription::FindBySymbol(2622267307375660852ull);
  ASSERT_NE(strings, nullptr);
  EXPECT_STREQ(strings->GetTypeName().c_str(), "DCArray<String>");
  EXPECT_EQ(MetaClassDescription::FindBySymbol(unused), nullptr);

  // Property-set and handle places: found by the Symbol of their registry
  // name, with the element type the name promises.
  const struct {
    const char* mpName;
    // For a map this is the mapped type, not the key. For the nested list it is the inner
    // List<PropertySet>, one level down.
    MetaClassDescription* mpElement;
  } kByName[] = {
      {"DCArray<Handle<PropertySet>>", GetTypeDescription<Handle<PropertySet>>()},
      {"List<Handle<PropertySet>>", GetTypeDescription<Handle<PropertySet>>()},
      {"DCArray<PropertySet>", GetTypeDescription<PropertySet>()},
      {"Map<String,PropertySet,less<String>>", GetTypeDescription<PropertySet>()},
      {"List<List<PropertySet>>", GetTypeDescription<List<PropertySet>>()},
  };
  for (const auto& row : kByName) {
    typetest::ExpectContainerRow(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), row.mpName, row.mpElement);
  }
}

// The 32-bit key spelled "unsigned int" and "unsigned long": two registry
// entries with their own Symbols, and the same stored bytes.
TEST(ContainerCatalogueTest, GlyphMapsOfBothKeySpellingsAreDistinctTypesWithOneForm) {
  MetaClassDescription* asInt = GetTypeDescription<Map<uint32_t, Font::GlyphInfo>>();
  MetaClassDescription* asLong = GetTypeDescription<Map<ULong32, Font::GlyphInfo>>();
  EXPECT_NE(asInt, asLong);
  EXPECT_STREQ(asInt->GetTypeName().c_str(), "Map<unsignedint,Font::GlyphInfo,less<unsignedint>>");
  EXPECT_STREQ(asLong->GetTypeName().c_str(), "Map<unsignedlong,Font::GlyphInfo,less<unsignedlong>>");
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(asInt->GetTypeName())), asInt);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(asLong->GetTypeName())), asLong);

  Font::GlyphInfo glyph;
  glyph.mTexturePage = 2;
  glyph.mXAdvance = 7.5f;
  Map<uint32_t, Font::GlyphInfo> byInt;
  Map<ULong32, Font::GlyphInfo> byLong;
  // Both maps hold the same glyph under the same number, leaving the key's C++ type as the only
  // difference between the streams.
  byInt[65] = glyph;
  byLong[ULong32(65)] = glyph;
  RecordingMetaStream intStream, longStream;
  ASSERT_EQ(Write(byInt, intStream), eMetaOpResult_Succeeded);
  ASSERT_EQ(Write(byLong, longStream), eMetaOpResult_Succeeded);
  EXPECT_EQ(intStream.bytes, longStream.bytes);
  // Two empty recordings would compare equal as well; this rules that out.
  EXPECT_FALSE(intStream.bytes.empty());
}

// Described instantiations outside the start-up list: each is built on its
// first use under its registry name, with its family's operations; the
// controller set is ordered by address, which is its default order.
TEST(ContainerCatalogueTest, DescribedInstancesOutsideTheStartupListRegisterOnUse) {
  struct Row {
    const char* mpName;
    // Kept as a function pointer so that filling the table does not build the container itself;
    // only the element and key descriptions are requested there.
    MetaClassDescription* (*mpGetter)();
    MetaClassDescription* mpElement;
    MetaClassDescription* mpKey;
  };
  using ControllerSet = Set<Ptr<PlaybackController>, PtrAddressLess<PlaybackController>>;
  const Row kRows[] = {
      {"Map<int,float,less<int>>", &GetTypeDescription<Map<int32_t, float>>, GetTypeDescription<float>(),
       GetTypeDescription<int32_t>()},
      {"Map<unsignedint,SerializedVersionInfo,less<unsignedint>>",
       &GetTypeDescription<Map<uint32_t, SerializedVersionInfo>>, GetTypeDescription<SerializedVersionInfo>(),
       GetTypeDescription<uint32_t>()},
      {"Set<Ptr<PlaybackController>,less<Ptr<PlaybackController>>>", &GetTypeDescription<ControllerSet>,
       GetTypeDescription<Ptr<PlaybackController>>(), nullptr},
  };
  for (const Row& row : kRows) {
    // Must precede the lookup by Symbol: this call registers the type if nothing used it earlier.
    MetaClassDescription* d = row.mpGetter();
    EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
    typetest::ExpectContainerRow(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), row.mpName, row.mpElement,
                                 row.mpKey);
  }

  Map<int32_t, float> weights;
  weights[3] = 0.25f;
  weights[-1] = 2.0f;
  RecordingMetaStream out;
  ASSERT_EQ(Write(weights, out), eMetaOpResult_Succeeded);
  EXPECT_FALSE(out.bytes.empty());
}
