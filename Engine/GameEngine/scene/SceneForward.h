// Forward declarations of the scene subsystem's classes and the reference
// hooks of the ones a Ptr holds without counting: agents belong to their
// scenes and scenes to the object cache, so Ptr<Agent> and Ptr<Scene> keep
// no count, and a scene's particle and light-probe sets belong to the scene,
// so Ptr<SceneParticleSet> and Ptr<SceneLightProbeSet> keep none either.
// Included by every header that holds such a Ptr.
#pragma once

class Agent;
class Camera;
class CameraLayer;
class RenderTexture;
class Node;
class RenderObject_Mesh;
class RenderObject_Viewport;
class RenderObjectInterface;
struct RenderObjectSubmitContext;
class Scene;
class SceneLightProbeSet;
class SceneParticleSet;

inline void PtrRefCountHook(Agent*, int) {}
inline void PtrRefCountHook(Scene*, int) {}
inline void PtrRefCountHook(SceneLightProbeSet*, int) {}
inline void PtrRefCountHook(SceneParticleSet*, int) {}
