// MoviePlayer: the movie-player module's attachment. An agent whose property
// set inherits "module_movieplayer.prop" gets one player in its node's object
// data. The player follows five keys of the agent's set, attaches itself to
// the texture instance of the agent's mesh that "Movie texture name" names,
// and keeps a counted reference to the chore controller that last drove its
// movie. Movie frames are not decoded: HasMovieFrame answers false, so a
// texture bound to a player keeps drawing its own texture with the "Mesh"
// effect.
//
// The player and its texture instance forget each other when either goes:
// the player's destructor detaches it from the instance, and an instance's
// destructor clears the player's pointer.
//
// Ownership: the node's object data owns the player; the texture instance is
// the mesh's. Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "render/scene/RenderObject_Mesh.h"
#include "scene/SceneForward.h"

class PlaybackController;
class ResourceConcreteLocation;
// The player only holds and drops its controller: the controller's count
// hook (defined with the controller) is all it needs of the class.
void PtrRefCountHook(PlaybackController* controller, int delta);

class MoviePlayer {
 public:
  MoviePlayer();
  // Every field copied; the agent and the controller take a reference each,
  // the texture-instance pointer is copied as it is (the instance still
  // names the original player).
  MoviePlayer(const MoviePlayer& other);
  MoviePlayer& operator=(const MoviePlayer&) = delete;
  ~MoviePlayer();

  // The module's create step: when the agent (with a node) inherits
  // moduleProps and holds no player yet, a new player bound to the agent is
  // put in the node's object data under the empty name.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);

  // Binds the five keys on the agent's set and takes their current values.
  void SetAgent(const Ptr<Agent>& agent);

  // --- Key setters ------------------------------------------------------------------------------
  void SetMovieName(const String& name);               // no effect
  void SetMovieTextureName(const String& name);        // detaches, then attaches the named texture instance
  void SetMovieLooping(bool looping) { mbLooping = looping; }
  void SetMoviePlaying(bool playing);                  // no effect
  void SetMovieVolumeScale(float scale) { mVolumeScale = scale; }

  // The chore's root controller that applied "Movie name" or "Movie
  // playing": the new one gains a reference, the former loses one.
  void SetController(const Ptr<PlaybackController>& controller);

  bool HasMovieFrame() const { return false; }         // no frames are decoded

  // Called by a texture instance that names this player as it goes.
  void OnTextureInstanceGone(RenderObject_Mesh::TextureInstance* instance);

  Ptr<Agent> mpAgent;
  String mTextureName;
  bool mbLooping = false;
  float mVolumeScale = 2.0f;
  RenderObject_Mesh::TextureInstance* mpTextureInstance = nullptr;
  Ptr<PlaybackController> mpController;
};

// Writes "module_movieplayer.prop": "Movie name" "", "Movie texture name" "",
// "Movie looping" false, "Movie playing" false, "Movie volume scale" 2.
bool WriteMoviePlayerModuleProps(const Ptr<ResourceConcreteLocation>& location);

template <> struct MetaTypeName<MoviePlayer> { static constexpr MetaName kName{"MoviePlayer"}; };

// One member, mpAgent; the standard object operations on the main heap.
template <> struct MetaBuilder<MoviePlayer> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
