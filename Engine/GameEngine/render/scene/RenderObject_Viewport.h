// RenderObject_Viewport: the viewport module's attachment. An agent whose
// property set inherits "module_viewport.prop" shows another camera's
// picture in a rectangle of the screen: each frame the scene render driver
// asks every viewport on the scene's list for its view, which draws the
// named agent's camera into that rectangle. The camera is found by name
// and cached until the name changes or the camera goes.
//
// Ownership: the agent's node owns it as object data under the empty name;
// the agent's property set owns its key callbacks, removed when it goes.
// Threads: main thread only.
#pragma once

#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class RenderContext;
class RenderScene;
class RenderView;

class RenderObject_Viewport {
 public:
  explicit RenderObject_Viewport(Scene* scene);             // appended to the scene's viewport list
  RenderObject_Viewport(const RenderObject_Viewport&) = delete;
  RenderObject_Viewport& operator=(const RenderObject_Viewport&) = delete;
  ~RenderObject_Viewport();                                 // callbacks removed, list left

  // The module's create function: one viewport per agent whose property set
  // inherits moduleProps.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  void Attach(Agent* agent);                                // binds the four keys and takes their values

  // A view of the named camera over the rectangle (kind 3), or null when the
  // camera's agent or camera cannot be found; looked up again every frame.
  RenderView* CreateView(RenderScene* scene, RenderContext& context);
  bool IsAgentVisible() const;                              // an agent that is not hidden

  // The key callbacks.
  void SetViewportOrigin(const Vector2& value) { mViewportOrigin = value; }
  void SetViewportSize(const Vector2& value) { mViewportSize = value; }
  void SetViewportRelative(bool value) { mbViewportRelative = value; }
  void SetCameraName(const Symbol& value);                  // a new name drops the cached camera

  Ptr<Scene> mpScene;                                       // no count
  Ptr<Agent> mpAgent;                                       // no count
  WeakPtr<Camera> mpCamera;                                 // cache of the camera found by name
  Vector2 mViewportOrigin;
  Vector2 mViewportSize;
  bool mbViewportRelative = true;                           // kept; the view does not use it
  Symbol mCameraName;
  // No reserved int32 after the name: it was always 0, nothing read it and it
  // is not described, so leaving it out changes nothing stored.
};

template <> struct MetaTypeName<RenderObject_Viewport> { static constexpr MetaName kName{"RenderObject_Viewport"}; };

// Members mViewportOrigin, mViewportSize, mbViewportRelative, mCameraName;
// delete and destroy only (a viewport is made with its scene).
template <> struct MetaBuilder<RenderObject_Viewport> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
