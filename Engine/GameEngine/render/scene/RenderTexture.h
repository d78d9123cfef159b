// RenderTexture: lets a mesh texture show another scene (or its own), drawn
// through a named camera into a custom render target in the same frame.
//
// Each frame the scene driver asks every render texture of every drawn scene
// to set up its view before the scene's own views (Render): the scene and
// camera are found by name (and cached weakly), a view of that camera with a
// colour and a depth target of the texture's size is made, and the found
// scene's render objects are offered the view. A mesh binding the texture
// marks the view drawn (Use); a view no mesh used is discarded by the frame.
// EndFrame forgets the view, so the next frame sets it up again.
//
// Ownership: the mesh texture that names the scene and camera; the view and
// target id live for one frame.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "core/Color.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"

class Camera;
class RenderScene;
class RenderContext;
class RenderView;
class Scene;

class RenderTexture : public ListNode<RenderTexture, 0> {
 public:
  static constexpr int32_t kMinSize = 16;
  static constexpr int32_t kMaxSize = 2048;
  static constexpr int32_t kDefaultSize = 512;

  // The render target a mesh binds: -1 until the texture is set up this frame.
  struct TargetId {
    int32_t mId = -1;
  };

  // Joins the owner scene's render-texture list until destroyed.
  explicit RenderTexture(Scene* owner);
  // One from the "RenderTexture" pool, or null when no block was had; give
  // it back with Destroy (null is ignored).
  static RenderTexture* Create(Scene* owner);
  static void Destroy(RenderTexture* texture);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  void SetSize(int32_t pixels) { mSize = pixels; }
  void SetClearColor(const Color& color) { mClearColor = color; }
  void SetSceneName(const Symbol& name);                     // drops the cached scene and camera
  void SetCameraName(const Symbol& name);                    // drops the cached camera

  // Sets up this frame's view and targets (once per frame); nothing when the
  // scene or the camera cannot be found.
  void Render(RenderScene* renderScene, RenderContext& usage);
  // Marks the view drawn and answers the target a mesh binds.
  const TargetId& Use();
  // After the frame was submitted: the camera's pose becomes its previous
  // one; the view is forgotten and the id cleared.
  void EndFrame();

  // The targets' size for a requested size and a camera aspect: the size
  // clamped to 16..2048 wide, height = width / aspect (at least 16).
  static void GetTargetSize(int32_t size, float aspect, int32_t& width, int32_t& height);

  RenderView* GetView() const { return mpView; }
  const TargetId& GetTargetId() const { return mTarget; }
  int32_t GetSize() const { return mSize; }
  const Color& GetClearColor() const { return mClearColor; }
  const Symbol& GetSceneName() const { return mSceneName; }
  const Symbol& GetCameraName() const { return mCameraName; }
  Scene* GetOwnerScene() const { return mpOwnerScene.get(); }

 private:
  Scene* FindScene(RenderScene* renderScene);
  Camera* FindCamera(Scene* scene);

  RenderView* mpView = nullptr;
  TargetId mTarget;
  Ptr<Scene> mpOwnerScene;
  WeakPtr<Scene> mpCachedScene;
  WeakPtr<Camera> mpCachedCamera;
  Symbol mSceneName;
  Symbol mCameraName;
  Color mClearColor;
  int32_t mSize = kDefaultSize;
};
