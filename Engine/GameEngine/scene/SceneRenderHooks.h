// SceneRenderHooks: the points where cameras, lights, scenes and the scene's
// script functions reach the render layer that stands above them: the game
// viewport, the render preferences and features they follow, and the few
// facts of a mesh render object they ask about.
//
// Every hook is null until the render layer fills it (its agent-module
// registration, at start-up). A null hook answers as if there were no render
// device: the viewport is the game window's client area (no offset, the
// default aspect while it is empty), no preference or feature is on, and
// there are no mesh render objects to ask (an empty bounding sphere, no
// shadows received, nothing drawn alpha-blended, no mesh key copied, no
// mesh set up again).
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only; written at start-up (and by tests), read when
// cameras project, lights mix and scripts ask.
#pragma once

#include <cstdint>

#include "core/Sphere.h"

class Agent;
class PropertySet;
class RenderObject_Mesh;
class Symbol;

struct SceneRenderHooks {
  // --- The game viewport, in window pixels ---------------------------------------------------
  void (*mpGetViewportSize)(int32_t& width, int32_t& height) = nullptr;
  void (*mpGetViewportOffset)(int32_t& x, int32_t& y) = nullptr;   // from the window's corner
  float (*mpGetViewportAspect)() = nullptr;                          // the default aspect while empty

  // --- Render preferences and features --------------------------------------------------------
  bool (*mpUsesLegacyLightLimits)() = nullptr;   // lit objects take fewer lights
  bool (*mpIsGammaCorrect)() = nullptr;          // light colours mix in linear light
  bool (*mpIsBrushEnabled)() = nullptr;          // the brush post effect may run

  // --- Mesh render objects --------------------------------------------------------------------
  Sphere (*mpGetMeshWorldBoundingSphere)(const RenderObject_Mesh& mesh) = nullptr;
  bool (*mpMeshReceivesShadows)(const RenderObject_Mesh& mesh) = nullptr;
  // The agent's mesh render object is forced to draw as alpha, or a
  // triangle set of its mesh blends with plain alpha (alpha testing and
  // additive modes do not count); false without such an object.
  bool (*mpMeshDrawsAlphaBlended)(const Agent& agent) = nullptr;
  // The mesh handle found under key `from` in source (own keys, then
  // parents) is stored under key `to` on target, creating it; false, and
  // nothing stored, when source has no mesh handle under that key.
  bool (*mpCopyMeshKey)(PropertySet& source, const Symbol& from, PropertySet& target, const Symbol& to) = nullptr;
  // The agent's mesh render object, when it has one, drops its mesh set-up
  // and builds it again from the same mesh.
  void (*mpResetAgentMesh)(const Agent& agent) = nullptr;
};

SceneRenderHooks& GetSceneRenderHooks();   // the one record

// The game viewport as the hooks give it, or as a null hook answers.
void GetSceneViewportSize(int32_t& width, int32_t& height);
void GetSceneViewportOffset(int32_t& x, int32_t& y);
float GetSceneViewportAspect();
