// Frame table templates: the copy a frame takes of a template's layout and
// block values.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/LinearHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/FrameTableTemplate.h"

namespace {

constexpr uint64_t Bit(int32_t id) { return uint64_t(1) << id; }

// Two copies in one frame each own their values: a write into one reaches
// neither the other nor the template, and a later change of the template
// leaves both alone. Ids outside the block set stay for the frame to bind,
// and a block the owner rebound to a buffer stays a buffer in the copies.
TEST(FrameTableTemplateTest, CopiesInOneFrameKeepTheirOwnValues) {
  BuildEffectParameterCatalogue();
  LinearHeap heap(0x1000);
  FrameTableTemplate tpl;
  EffectParameterChain chain;
  EXPECT_EQ(tpl.CopyToFrame(chain, &heap), nullptr);  // not built

  const uint64_t ids = Bit(BufferObject) | Bit(BufferMaterial) | Bit(BufferLights) | Bit(Sampler_sDiffuseMap);
  ASSERT_TRUE(tpl.Build(ids, ~Bit(BufferLights)));
  float* object = tpl.GetBlock(BufferObject);
  float* material = tpl.GetBlock(BufferMaterial);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(tpl.GetBlock(BufferLights), nullptr);
  object[0] = 1.0f;
  material[0] = 2.0f;

  EffectParameterTable* first = tpl.CopyToFrame(chain, &heap);
  EffectParameterTable* second = tpl.CopyToFrame(chain, &heap);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(chain.GetDepth(), 2);
  EXPECT_EQ(chain.mpTable, second);
  for (EffectParameterTable* copy : {first, second}) {
    EXPECT_FALSE(copy->IsOwned());
    EXPECT_NE(copy->GetStorage(), tpl.GetLayout().GetStorage());
    float* block = copy->GetBlock(BufferObject);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, object);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(copy->GetBlock(BufferMaterial)[0], 2.0f);
    EXPECT_EQ(copy->GetKind(copy->FindIndex(BufferLights)), EffectParameterTable::eBinding_None);
    EXPECT_EQ(copy->GetKind(copy->FindIndex(Sampler_sDiffuseMap)), EffectParameterTable::eBinding_None);
  }
  // Each block keeps its length and stays inside its copy's values.
  const EffectParameterTable::Word* slot = first->FindSlot(BufferObject);
  EXPECT_EQ(EffectParameterTable::SlotCount(slot), EffectParameterTable::SlotCount(tpl.GetLayout().FindSlot(BufferObject)));
  EXPECT_EQ(first->GetBlock(BufferMaterial) - first->GetBlock(BufferObject), material - object);
  first->GetBlock(BufferObject)[0] = 5.0f;
  EXPECT_EQ(second->GetBlock(BufferObject)[0], 1.0f);
  EXPECT_EQ(object[0], 1.0f);
  object[0] = 7.0f;
  EXPECT_EQ(first->GetBlock(BufferObject)[0], 5.0f);
  EXPECT_EQ(second->GetBlock(BufferObject)[0], 1.0f);

  auto* buffer = new R7EffectParameterBuffer;
  tpl.GetValuesTable()->SetBuffer(BufferMaterial, buffer, 8);
  EffectParameterTable* third = tpl.CopyToFrame(chain, &heap);
  ASSERT_NE(third, nullptr);
  const int32_t index = third->FindIndex(BufferMaterial);
  EXPECT_EQ(third->GetKind(index), EffectParameterTable::eBinding_Buffer);
  EXPECT_EQ(EffectParameterTable::SlotBuffer(third->GetSlot(index)), buffer);
  EXPECT_EQ(EffectParameterTable::SlotOffset(third->GetSlot(index)), 8);
  EXPECT_EQ(third->GetBlock(BufferObject)[0], 7.0f);
  R7RenderResource::Delete(buffer);
}

}  // namespace
