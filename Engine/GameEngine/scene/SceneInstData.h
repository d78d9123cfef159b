// SceneInstData: the scene agent's attachment that binds the scene keys of
// the agent's property set ("Ambient Color", "Scene Render Priority", "FX
// Tonemap Type" ...) to its scene, so that a key change writes the scene's
// setting at once (and raises the render-dirty bits the setting names).
//
// The scene module's create function makes one for a scene's own agent only
// (never for an agent lent by a referenced scene), when the agent inherits
// "module_scene.prop"; it hangs on the agent's node under the empty name and
// goes with it, removing every binding of the scene from the property set.
//
// The scene audio levels are engine globals the audio keys write. The voice,
// effects, ambience and music levels the sound mixer uses are read again
// from the bottom scene's scene agent (ReadBottomSceneAudioLevel), so a scene
// opened over the main one cannot keep its levels after it closes.
//
// Ownership: the node's object list owns the attachment; the property set
// owns the bindings. Threads: main thread only.
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class SceneInstData {
 public:
  explicit SceneInstData(Agent* sceneAgent);               // binds the keys, then pushes their values
  ~SceneInstData();                                        // removes the scene's bindings
  SceneInstData(const SceneInstData&) = delete;
  SceneInstData& operator=(const SceneInstData&) = delete;

  // The scene module's create function.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static int32_t CountBoundKeys();                         // the keys a scene agent gets bound

  Ptr<Agent> mpAgent;
  Scene* mpScene = nullptr;
};

// The levels the scene audio keys write (negative values are ignored).
struct SceneAudioLevels {
  float mMaster = 1.0f;
  float mVoice = 1.0f;
  float mSfx = 1.0f;
  float mMusic = 1.0f;
  float mAmbient = 1.0f;
  int32_t mReverbPreset = 0;
};
SceneAudioLevels& GetSceneAudioLevels();

// The four levels read from the bottom scene.
enum class SceneAudioBus { eVoice, eSFX, eAmbient, eMusic };
// Reads the bus's "Scene Audio: ..." key of the bottom scene's scene agent
// (with parents) into its level and answers the level; without a scene,
// agent or key (or for a negative value) the level is answered unchanged.
float ReadBottomSceneAudioLevel(SceneAudioBus bus);

template <> struct MetaTypeName<SceneInstData> { static constexpr MetaName kName{"SceneInstData"}; };

// No members, no operations; New answers null, Delete and Destroy unbind.
template <> struct MetaBuilder<SceneInstData> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
