// The photo and texture script functions from Lua: the group's names and
// order, the fixed answers of the photo functions and the collision tests,
// the mip query and the filtering switch on a texture in the cache, and the
// black pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handles/Handle.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Console.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderThread.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using Results = std::vector<std::string>;

TEST(PhotoScriptGroup, RegistersTheElevenFunctionsInOrderAsGlobals) {
  const std::vector<std::string> expected = {
      "Photo_IsSlotUsed",     "Photo_CapturePhoto",    "Photo_IsPhotoReady",  "Photo_SavePhotos",
      "Photo_LoadPhotos",     "Photo_GetPhotoTexture", "TextureGetMipMapping", "TextureSetFiltering",
      "TextureGetPixel",      "TextureTestCollision",  "TextureTestCollision2",
  };
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gPhotos.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ScriptFunctionGroups::gPhotos.GetTableName(), nullptr);
}

class LuaPhotosAndTexturesTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    ScriptFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    ConsoleBase::SetEngineConsole(&mConsole);
  }
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    ScriptFixture::TearDown();  // the Lua state lets go of its handles first
    mHandles.clear();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
  }

  // A texture of the test's, named in the handle table.
  void Name(R7Texture& texture, const char* name) {
    mHandles.emplace_back(
        HandleTable::Get()->CreateHandleForObject(&texture, GetTypeDescription<R7Texture>(), false, Symbol(name)));
  }

  void Rows(const std::vector<std::pair<const char*, Results>>& rows) {
    for (const auto& [lua, results] : rows) EXPECT_EQ(Do(lua), results) << lua;
  }

  ConsoleBase mConsole;
  std::vector<Handle<R7Texture>> mHandles;
};

TEST_F(LuaPhotosAndTexturesTest, PhotoFunctionsAndCollisionTestsAnswerFixedValues) {
  R7Texture sprite;
  Name(sprite, "sprite.d3dtx");
  Rows({
      {"return Photo_IsSlotUsed(1)", {"false"}},
      {"return Photo_IsSlotUsed()", {"false"}},
      {"return Photo_CapturePhoto(1, 'x', {})", {}},
      {"return Photo_IsPhotoReady(true)", {"false"}},
      {"return Photo_SavePhotos('a')", {}},
      {"return Photo_LoadPhotos()", {}},
      {"return Photo_GetPhotoTexture(0) == nil, select('#', Photo_GetPhotoTexture(0))", {"true", "1"}},
      {"return TextureTestCollision('sprite', {x=1, y=2}, {x=0, y=0}, 'sprite', {x=1, y=2}, {x=0, y=0})", {"0"}},
      {"return TextureTestCollision('missing', 5, 'not a vector', nil, nil, {})", {"0"}},
      {"return TextureTestCollision2('sprite', 'sprite', {x=0, y=0}, 3)", {"0"}},
      {"return TextureTestCollision2()", {"0"}},
  });
  EXPECT_EQ(sprite.mSamplerState.mData, R7SamplerStateBlock::kDefault) << "the texture is not touched";
}

TEST_F(LuaPhotosAndTexturesTest, MipQueryFilteringSwitchAndBlackPixel) {
  R7Texture one, many;
  one.mNumMipLevels = 1;
  many.mNumMipLevels = 5;
  Name(one, "one.d3dtx");
  Name(many, "many.d3dtx");
  Rows({
      {"return TextureGetMipMapping('one')", {"false"}},
      {"return TextureGetMipMapping('many.d3dtx')", {"true"}},
      {"return TextureGetMipMapping('missing') == nil, select('#', TextureGetMipMapping('missing'))", {"true", "1"}},
      {"return TextureGetMipMapping() == nil", {"true"}},
  });

  // Clamp addressing on both axes: only the filter field may change.
  many.mSamplerState = R7SamplerStateBlock();
  many.mSamplerState.SetField(R7SamplerStateBlock::eAddressU, 2);
  many.mSamplerState.SetField(R7SamplerStateBlock::eAddressV, 3);
  const uint32_t addressing = many.mSamplerState.mData;
  ASSERT_EQ(many.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 1u);
  EXPECT_EQ(Do("return TextureSetFiltering('many', false)"), Results{});
  EXPECT_EQ(many.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 0u);
  EXPECT_EQ(many.mSamplerState.GetField(R7SamplerStateBlock::eAddressU), 2u);
  EXPECT_EQ(many.mSamplerState.GetField(R7SamplerStateBlock::eAddressV), 3u);
  Do("TextureSetFiltering('many', 1)");  // any value but nil and false is true
  EXPECT_EQ(many.mSamplerState.mData, addressing);
  Do("TextureSetFiltering('many')");  // nil: nearest texel
  EXPECT_EQ(many.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 0u);
  Do("TextureSetFiltering('missing', true) TextureSetFiltering(nil, true)");  // nothing to change, no error

  for (const char* call : {"TextureGetPixel('many', 3, 4)", "TextureGetPixel('missing', -1, 1e9)", "TextureGetPixel()"})
    EXPECT_EQ(Do((std::string("local c = ") + call + " return c.r, c.g, c.b, c.a").c_str()),
              (Results{"0", "0", "0", "1"}))
        << call;
}

// With multithreaded rendering the render thread reads the sampler word
// while it draws: the switch is made when the frame being filled is drawn,
// not while frames before it may still be drawing.
TEST_F(LuaPhotosAndTexturesTest, WithARenderThreadTheFilterChangesWhenTheFrameIsDrawn) {
  RenderThread::Start();
  ASSERT_TRUE(RenderThread::IsMultithreaded());
  {
    R7Texture texture;
    Name(texture, "threaded.d3dtx");
    ASSERT_EQ(texture.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 1u);
    Do("TextureSetFiltering('threaded', false)");
    EXPECT_EQ(texture.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 1u);
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    EXPECT_EQ(texture.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 0u);
    Do("TextureSetFiltering('threaded', true)");
    RenderThread::SubmitFrame();
    RenderThread::WaitForIdle();
    EXPECT_EQ(texture.mSamplerState.GetField(R7SamplerStateBlock::eFilter), 1u);
    RenderThread::Stop();
    mHandles.clear();
  }
}

}  // namespace
