// Rect's description: four int32 edges without a block of their own, in the
// order left, right, top, bottom, whatever order the record keeps them in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "render/device/Rect.h"
#include "support/RecordingMetaStream.h"
#include "types/EngineTypeRegistration.h"

namespace {

TEST(Rect, DescribedWithoutABlockAsLeftRightTopBottom) {
  RegisterEngineTypes();
  MetaClassDescription* d = GetTypeDescription<Rect>();
  EXPECT_STREQ(d->GetTypeName().c_str(), "Rect");
  EXPECT_TRUE(d->HasFlags(eMetaClassFlag_NoBlock));
  Rect rect{1, 2, 3, 4};  // left 1, top 2, right 3, bottom 4
  RecordingMetaStream stream;
  ASSERT_EQ(Meta::SerializeObject(&rect, d, nullptr, &stream), eMetaOpResult_Succeeded);
  EXPECT_EQ(stream.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));
}

}  // namespace
