// What the "text2" geometry and object tests draw into: the shared text draw
// fixture with the four effects the object draws with.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../../render/scene/TextDrawTestSupport.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"

namespace textrendertest {

// The "text2" object draws with the plain, the textured, the alpha-only and
// the distance-field effect.
class Text2DeviceFixture : public texttest::TextDrawFixture {
 protected:
  Text2DeviceFixture()
      : TextDrawFixture({{eEffect_SceneSimple, 0},
                         {eEffect_SceneSimple_Texture, 0x400},
                         {eEffect_SceneSimple_Texture_AlphaOnly, 0x400},
                         {eEffect_SceneText, 0x400}}) {}
  // Takes an effect away, as a data set without it would.
  void RemoveBinary(int32_t type, uint32_t features) {
    Symbol name;
    ASSERT_TRUE(R7EffectManager::GetEffectName(name, type, features, 0));
    auto it = mBinaries.find(name);
    ASSERT_NE(it, mBinaries.end());
    DropBinary(it->second);
    mBinaries.erase(it);
  }
  static uint32_t Triangles(const RenderInst* inst) {
    uint32_t n = 0;
    for (const RenderDrawRange* r = inst->mpDrawRanges; r; r = r->mpNext) n += r->mPrimitiveCount;
    return n;
  }
};

}  // namespace textrendertest
