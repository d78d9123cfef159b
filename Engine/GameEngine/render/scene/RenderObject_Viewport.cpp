// RenderObject_Viewport: the viewport module.
#include "render/scene/RenderObject_Viewport.h"

#include "handles/FunctionBase.h"
#include "render/scene/RenderModuleKeys.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Ties a viewport's lifetime to an agent and turns the agent's properties into a view of another
// camera. CreateForAgent builds the object, Attach routes four property keys to the setters, and
// CreateView later resolves the stored camera name and asks the render scene for a view. The
// scene's viewport list and the property set's callbacks both point back at the object, so the
// destructor must withdraw it from each.
void DeleteViewport(void* pObj) { delete static_cast<RenderObject_Viewport*>(pObj); }
// Runs the destructor without freeing the memory, which stays the caller's. The null test is
// needed because an explicit destructor call, unlike delete, does not accept null.
void DestroyViewport(void* pObj) {
  if (pObj) static_cast<RenderObject_Viewport*>(pObj)->~RenderObject_Viewport();
}

}  // namespace

const MetaObjectOperations MetaBuilder<RenderObject_Viewport>::kOperations = {
    nullptr, &DeleteViewport, nullptr, nullptr, &DestroyViewport, nullptr};

void MetaBuilder<RenderObject_Viewport>::BuildTypeDescription(MetaClassDescription& d) {
  // Sized for exactly the four Add calls below; another described member needs a larger array.
  static MetaMemberDescription sMembers[4];
  MetaMemberList<RenderObject_Viewport> members(d, sMembers);
  members.Add("mViewportOrigin", &RenderObject_Viewport::mViewportOrigin);
  members.Add("mViewportSize", &RenderObject_Viewport::mViewportSize);
  members.Add("mbViewportRelative", &RenderObject_Viewport::mbViewportRelative);
  members.Add("mCameraName", &RenderObject_Viewport::mCameraName);
}

RenderObject_Viewport::RenderObject_Viewport(Scene* scene) : mpScene(scene) {
  if (scene) scene->AddViewport(this);
}

RenderObject_Viewport::~RenderObject_Viewport() {
  // The callbacks hold a raw this, so they go first; a later property change would otherwise call
  // into a destroyed viewport. mpAgent holds no count, so the agent must still exist here.
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  if (mpScene) mpScene->RemoveViewport(this);
  mpCamera = nullptr;
}

void RenderObject_Viewport::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // A second call for the same agent stops here and keeps the existing viewport.
  if (agent->GetNode()->GetObjData<RenderObject_Viewport>(Symbol())) return;
  auto* viewport = new RenderObject_Viewport(agent->GetScene());
  viewport->Attach(agent);
  // When the node refuses the object nobody owns it. Deleting it also undoes Attach and the scene
  // registration through the destructor.
  if (!agent->GetNode()->AddObjData(viewport, Symbol())) delete viewport;
}

void RenderObject_Viewport::Attach(Agent* agent) {
  mpAgent = agent;
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props) return;
  const RenderModuleKeys& k = RenderModuleKeys::Get();
  props->AddKeyCallback(k.mViewportOrigin, new MethodTypedImpl<RenderObject_Viewport, const Vector2&>(
                                               this, &RenderObject_Viewport::SetViewportOrigin));
  props->AddKeyCallback(k.mViewportSize, new MethodTypedImpl<RenderObject_Viewport, const Vector2&>(
                                             this, &RenderObject_Viewport::SetViewportSize));
  props->AddKeyCallback(k.mViewportCamera, new MethodTypedImpl<RenderObject_Viewport, const Symbol&>(
                                               this, &RenderObject_Viewport::SetCameraName));
  props->AddKeyCallback(k.mViewportRelative, new MethodTypedImpl<RenderObject_Viewport, bool>(
                                                 this, &RenderObject_Viewport::SetViewportRelative));
  // Must follow the four registrations, since it delivers the values already in the property set
  // through them.
  props->CallCallbacks(this);
}

void RenderObject_Viewport::SetCameraName(const Symbol& value) {
  // Setting the same name again keeps the cached camera and saves CreateView a lookup.
  if (value == mCameraName) return;
  mCameraName = value;
  mpCamera = nullptr;
}

bool RenderObject_Viewport::IsAgentVisible() const { return mpAgent && !mpAgent->IsHidden(); }

RenderView* RenderObject_Viewport::CreateView(RenderScene* scene, RenderContext&) {
  Camera* camera = mpCamera.Get();
  // The lookup by name runs only while the cache is empty. A failed lookup stores nothing, so a
  // camera agent that appears later is picked up by a later call.
  if (mpScene && !camera) {
    const Scene::AgentInfo* info = mpScene->FindAgent(mCameraName);
    Agent* agent = info ? info->mpAgent.get() : nullptr;
    if (agent && agent->GetNode()) {
      camera = agent->GetNode()->GetObjData<Camera>(Symbol());
      mpCamera = camera;
    }
  }
  if (!mpScene || !camera || !scene) return nullptr;
  RenderViewDesc desc;
  desc.mpCamera = camera;
  // Size comes before origin: size (0.25, 0.5) at origin (0.7, 0.1) gives {0.25, 0.5, 0.7, 0.1}.
  desc.mViewport[0] = mViewportSize.x;
  desc.mViewport[1] = mViewportSize.y;
  desc.mViewport[2] = mViewportOrigin.x;
  desc.mViewport[3] = mViewportOrigin.y;
  desc.mViewKind = 3;
  return scene->CreateView(desc);
}
