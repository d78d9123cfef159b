// MoviePlayer: module creation, key binding, the texture binding and the
// controller reference.
#include "render/scene/MoviePlayer.h"

#include "handles/FunctionBase.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

// F is written as a plain function pointer type whose parameter is the key's value type; the
// target is always a MoviePlayer method.
template <class F>
using PlayerCallback = MethodOptimizedImpl<MoviePlayer, F>;

// This and the key functions below build their symbol on first use. SetAgent and the module file
// writer both go through them, so the keys written are the same ones that are bound.
const Symbol& MovieNameKey() {
  static const Symbol key("Movie name");
  return key;
}
const Symbol& MovieTextureNameKey() {
  static const Symbol key("Movie texture name");
  return key;
}
const Symbol& MovieLoopingKey() {
  static const Symbol key("Movie looping");
  return key;
}
const Symbol& MoviePlayingKey() {
  static const Symbol key("Movie playing");
  return key;
}
const Symbol& MovieVolumeScaleKey() {
  static const Symbol key("Movie volume scale");
  return key;
}

}  // namespace

// The agent pointer is the sole member described to the meta system; texture name, looping, volume
// and controller are left out of the description.
void MetaBuilder<MoviePlayer>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<MoviePlayer> members(d, sMembers);
  members.Add("mpAgent", &MoviePlayer::mpAgent);
}

// --- Life --------------------------------------------------------------------------------------------

MoviePlayer::MoviePlayer() = default;

// Copies the pointers but registers nothing: the copy has no key callbacks of its own, and the
// texture instance still names the source as its player.
MoviePlayer::MoviePlayer(const MoviePlayer& other)
    : mpAgent(other.mpAgent),
      mTextureName(other.mTextureName),
      mbLooping(other.mbLooping),
      mVolumeScale(other.mVolumeScale),
      mpTextureInstance(other.mpTextureInstance),
      mpController(other.mpController) {}

// The test against this matters for copies and replaced players, which may hold an instance that
// names someone else; only its current player may clear it. The callbacks go while mpAgent is
// still set, because the property set is reached through it.
MoviePlayer::~MoviePlayer() {
  // The texture instance would otherwise keep asking a gone player for
  // frames; and the agent's set would keep calling its callbacks.
  if (mpTextureInstance && mpTextureInstance->GetMoviePlayer() == this) mpTextureInstance->SetMoviePlayer(nullptr);
  mpTextureInstance = nullptr;
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpController = nullptr;
  mTextureName = String();
  mpAgent = nullptr;
}

// Does nothing unless the agent has a node and its property set inherits moduleProps. A node that
// already carries a player keeps it, so repeated set-up does not bind a second one.
void MoviePlayer::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->GetObjData<MoviePlayer>(Symbol())) return;
  auto* player = new MoviePlayer;
  player->SetAgent(Ptr<Agent>(agent));
  // SetAgent has already bound the keys and may have claimed a texture instance; if the node
  // refuses the player, the destructor releases both.
  if (!agent->GetNode()->AddObjData(player, Symbol())) delete player;
}

// The old callbacks must be removed before mpAgent is overwritten, or the former agent's set would
// go on calling this player. A null agent, or one without properties, leaves the player unbound.
void MoviePlayer::SetAgent(const Ptr<Agent>& agent) {
  if (mpAgent) {
    if (PropertySet* old = mpAgent->GetAgentProperties()) old->RemoveAllCallbacks(this);
  }
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(MovieNameKey(), new PlayerCallback<void (*)(const String&)>(this, &MoviePlayer::SetMovieName));
  props->AddKeyCallback(MovieTextureNameKey(),
                        new PlayerCallback<void (*)(const String&)>(this, &MoviePlayer::SetMovieTextureName));
  props->AddKeyCallback(MovieLoopingKey(), new PlayerCallback<void (*)(bool)>(this, &MoviePlayer::SetMovieLooping));
  props->AddKeyCallback(MoviePlayingKey(), new PlayerCallback<void (*)(bool)>(this, &MoviePlayer::SetMoviePlaying));
  props->AddKeyCallback(MovieVolumeScaleKey(),
                        new PlayerCallback<void (*)(float)>(this, &MoviePlayer::SetMovieVolumeScale));
  // Delivers the present key values once every key is bound. For the texture name this runs the
  // search for the mesh's texture instance at once.
  props->CallCallbacks(this);
}

// --- Keys --------------------------------------------------------------------------------------------

void MoviePlayer::SetMovieName(const String&) {}

void MoviePlayer::SetMoviePlaying(bool) {}

// Moves the player from one texture instance to another. The old instance is released before the
// search, so a name that matches nothing, or an agent without a mesh object, leaves the player
// with no texture.
void MoviePlayer::SetMovieTextureName(const String& name) {
  if (name == mTextureName) return;
  if (mpTextureInstance) {
    mpTextureInstance->SetMoviePlayer(nullptr);
    mpTextureInstance = nullptr;
  }
  Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
  if (RenderObject_Mesh* mesh = node ? node->GetObjData<RenderObject_Mesh>(Symbol()) : nullptr) {
    if (RenderObject_Mesh::TextureInstance* instance = mesh->FindTextureInstance(Symbol(name))) {
      // Another player bound to the same texture loses it.
      if (MoviePlayer* former = instance->GetMoviePlayer(); former && former != this)
        former->OnTextureInstanceGone(instance);
      // The former player has dropped its pointer by now. If A held the instance and B claims it,
      // A forgets it first and the instance then names B, so A's later destruction does not clear
      // B's binding.
      instance->SetMoviePlayer(this);
      mpTextureInstance = instance;
    }
  }
  // Stored whether or not an instance was found, so setting the same name again returns at the top
  // without a new search.
  mTextureName = name;
}

void MoviePlayer::SetController(const Ptr<PlaybackController>& controller) {
  mpController = controller;  // the Ptr takes the new reference and drops the old; nothing is deleted
}

// Clears the pointer only if it is the instance meant, so a notice about an earlier texture leaves
// the current one bound. It does not call back into the instance, which the caller may be about to
// give to another player.
void MoviePlayer::OnTextureInstanceGone(RenderObject_Mesh::TextureInstance* instance) {
  if (mpTextureInstance == instance) mpTextureInstance = nullptr;
}

// --- Module file ---------------------------------------------------------------------------------------

bool WriteMoviePlayerModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  // Builds the default property set that agents inherit to get a player: empty names, looping and
  // playing off, volume scale 2. The values are named locals because SetKeyValue takes them by
  // address. The result is that of the write.
  PropertySet set;
  const String empty;
  const bool off = false;
  const float volume = 2.0f;
  set.SetKeyValue<String>(MovieNameKey(), &empty, true);
  set.SetKeyValue<String>(MovieTextureNameKey(), &empty, true);
  set.SetKeyValue<bool>(MovieLoopingKey(), &off, true);
  set.SetKeyValue<bool>(MoviePlayingKey(), &off, true);
  set.SetKeyValue<float>(MovieVolumeScaleKey(), &volume, true);
  return WritePropertySetToLocation(location, String(GetAgentModuleFileName(eModule_MoviePlayer)), set);
}
