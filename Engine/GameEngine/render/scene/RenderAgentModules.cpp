#include "render/scene/RenderAgentModules.h"

#include "render/scene/AfterEffect.h"
#include "render/scene/LightProbe.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderObject_Text.h"
#include "render/scene/RenderObject_Viewport.h"
#include "scene/AgentModules.h"

void RegisterRenderAgentModules() {
  SetAgentModuleCreateFunction(eStep_Renderable, &RenderObject_Mesh::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Text, &RenderObject_Text::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_MoviePlayer, &MoviePlayer::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_Viewport, &RenderObject_Viewport::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_AfterEffect, &AfterEffect::CreateForAgent);
  SetAgentModuleCreateFunction(eStep_LightProbe, &LightProbe::CreateForAgent);
}
