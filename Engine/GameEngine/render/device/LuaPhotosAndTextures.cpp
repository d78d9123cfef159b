// The photo and texture script functions (group "photos and texture tests",
// Lua globals). The in-game photo feature is not part of this engine, so its
// functions and the two texture collision tests answer fixed values and do
// no work; only the mip query and the filtering switch look at a texture, and
// the pixel query always answers black without reading one.
//
// Every function reads its arguments, clears the stack and pushes exactly its
// results. None raises a Lua error: a texture that is missing or does not
// load makes the mip query answer nil and the filtering switch do nothing.
#include "core/Color.h"
#include "core/Vector.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Photos = true;

namespace {

using ScriptFunctionGroups::gPhotos;

int AnswerFalse(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  return 1;
}

int AnswerNothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int AnswerNil(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int PhotoIsSlotUsed(lua_State* L) { return AnswerFalse(L); }
int PhotoCapturePhoto(lua_State* L) { return AnswerNothing(L); }
int PhotoIsPhotoReady(lua_State* L) { return AnswerFalse(L); }
int PhotoSavePhotos(lua_State* L) { return AnswerNothing(L); }
int PhotoLoadPhotos(lua_State* L) { return AnswerNothing(L); }
int PhotoGetPhotoTexture(lua_State* L) { return AnswerNil(L); }

// TextureGetMipMapping(texture): whether the texture has more than one mip
// level; nil when it does not load.
int TextureGetMipMapping(lua_State* L) {
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 1);
  lua_settop(L, 0);
  R7Texture* object = texture.GetHandleObjectPointer();
  if (!object) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushboolean(L, object->mNumMipLevels > 1 ? 1 : 0);
  return 1;
}

// Sets the filter field of a texture's sampler word; the argument is null
// for nearest-texel sampling.
bool ApplyTextureFilter(void* argument, R7RenderResource* object) {
  static_cast<R7Texture*>(object)->mSamplerState.SetField(R7SamplerStateBlock::eFilter, argument ? 1u : 0u);
  return true;
}
RenderFrameUpdateList::PlainFunction gApplyTextureFilter(&ApplyTextureFilter);

// TextureSetFiltering(texture, on): filtered or nearest-texel sampling; only
// the filter field of the texture's sampler word changes. The render thread
// reads that word while it draws the frames in flight: with multithreaded
// rendering the change goes with the frame being filled and is made when
// that frame is drawn, as other render state is.
int TextureSetFiltering(lua_State* L) {
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 1);
  const bool filter = ScriptArguments::BoolArg(L, 2);
  lua_settop(L, 0);
  R7Texture* object = texture.GetHandleObjectPointer();
  if (!object) return 0;
  void* argument = filter ? object : nullptr;
  if (RenderFrameUpdateList* updates = RenderThread::IsMultithreaded() ? RenderThread::GetFrameUpdateList() : nullptr) {
    // No room to queue it (out of frame memory): the switch is not made.
    updates->QueueCallback(object, &gApplyTextureFilter, argument, false);
    return 0;
  }
  ApplyTextureFilter(argument, object);
  return 0;
}

// TextureGetPixel(texture, x, y): always opaque black; the texture is not read.
int TextureGetPixel(lua_State* L) {
  lua_settop(L, 0);
  PushColorToScript(L, Color(0.0f, 0.0f, 0.0f, 1.0f));
  return 1;
}

// Reads a vector argument as the collision tests do: anything that is no
// vector is reported by the reader and counts as (0, 0).
void ReadVector2(lua_State* L, int index) {
  Vector2 value(0.0f, 0.0f);
  GetVector2FromScriptArg(L, index, value);
}

// TextureTestCollision(textureA, positionA, offsetA, textureB, positionB, offsetB): 0.
int TextureTestCollision(lua_State* L) {
  (void)GetHandleFromScriptArg<R7Texture>(L, 1);
  ReadVector2(L, 2);
  ReadVector2(L, 3);
  (void)GetHandleFromScriptArg<R7Texture>(L, 4);
  ReadVector2(L, 5);
  ReadVector2(L, 6);
  lua_settop(L, 0);
  lua_pushinteger(L, 0);
  return 1;
}

// TextureTestCollision2(textureA, textureB, vector, number): 0.
int TextureTestCollision2(lua_State* L) {
  (void)GetHandleFromScriptArg<R7Texture>(L, 1);
  (void)GetHandleFromScriptArg<R7Texture>(L, 2);
  ReadVector2(L, 3);
  lua_settop(L, 0);
  lua_pushinteger(L, 0);
  return 1;
}

SCRIPT_FUNCTION(gPhotos, "Photo_IsSlotUsed", PhotoIsSlotUsed);
SCRIPT_FUNCTION(gPhotos, "Photo_CapturePhoto", PhotoCapturePhoto);
SCRIPT_FUNCTION(gPhotos, "Photo_IsPhotoReady", PhotoIsPhotoReady);
SCRIPT_FUNCTION(gPhotos, "Photo_SavePhotos", PhotoSavePhotos);
SCRIPT_FUNCTION(gPhotos, "Photo_LoadPhotos", PhotoLoadPhotos);
SCRIPT_FUNCTION(gPhotos, "Photo_GetPhotoTexture", PhotoGetPhotoTexture);
SCRIPT_FUNCTION(gPhotos, "TextureGetMipMapping", TextureGetMipMapping);
SCRIPT_FUNCTION(gPhotos, "TextureSetFiltering", TextureSetFiltering);
SCRIPT_FUNCTION(gPhotos, "TextureGetPixel", TextureGetPixel);
SCRIPT_FUNCTION(gPhotos, "TextureTestCollision", TextureTestCollision);
SCRIPT_FUNCTION(gPhotos, "TextureTestCollision2", TextureTestCollision2);

}  // namespace
