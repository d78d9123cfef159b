// Agent: the engine's game object: a named thing in a scene (a character, a
// prop, a camera, a light, the scene itself) with one scene-graph node, three
// property sets and the module attachments that hang on its node.
//
// Global state: the list of all agents, the list of agents whose set-up is
// pending, and the agent set that finds an agent by its name Symbol. Names
// are unique: Agent::Create refuses a name that a live agent holds, and
// SetName refuses to take one, so the set never holds two agents of a name
// and a new agent never empties the property set of a living one.
//
// The property chain of a set-up agent (built by its scene): the agent set
// ("\"A:A\" Agent Properties", embedded in the runtime set) -> the embedded
// transient set -> the runtime set -> the scene record's properties.
//
// Walks over the global lists never hold a raw successor across Lua: set-up
// walks a snapshot of weak references and re-checks each, and an agent that
// is being destroyed cannot be destroyed again from a callback.
//
// Ownership: agents come from the "Agent" pool; they belong to their scenes
// (Ptr<Agent> holds no count) and are deleted by Agent::Destroy. An agent
// holds one count on its node and one lock on each of its two cached
// property sets. Threads: main thread only; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/intrusive/set_hook.hpp>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"

struct TagAgentSet;

using AgentSetHook = boost::intrusive::set_base_hook<boost::intrusive::tag<TagAgentSet>,
                                                     boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                                     boost::intrusive::optimize_size<true>>;

class Agent : public WeakPointerID, public ListNode<Agent, 0>, public ListNode<Agent, 1>, public AgentSetHook {
 public:
  // Keys the agent reads and writes.
  static const Symbol kRuntimeVisibleKey;        // "Runtime: Visible"
  static const Symbol kStartVisibilityKey;       // "Scene: Start Visibility"
  static const Symbol kTransientKey;             // "Scene: Transient"
  static const Symbol kAttachedKey;              // "Scene: Attached"
  static const Symbol kAttachAgentKey;           // "Scene: Attach Agent"
  static const Symbol kAttachNodeKey;            // "Scene: Attach Node"

  // --- Life -------------------------------------------------------------------------------
  // A new pending agent with its node; null (nothing made) when a live agent
  // already holds the name or no memory is left.
  static Ptr<Agent> Create(const String& name, Scene* scene);
  // The cached agent property set of that name, made when missing, emptied
  // and flagged 0x28280. Empty when a live agent other than one named name
  // still holds the set (it is never emptied under its owner).
  static Handle<PropertySet> CreateAgentProperties(const String& name);
  static Symbol MakeAgentPropertiesName(const String& name);   // "\"N:N\" Agent Properties"
  void SetPropertySets(const Handle<PropertySet>& agentProps, const Handle<PropertySet>& runtimeProps);
  void Setup();                                                // callbacks, modules, "OnSetupAgent" hooks
  static void SetupPendingAgents();                            // every pending agent of an active scene
  static void Destroy(Ptr<Agent>& agent);                      // tears down and deletes; clears the Ptr
  void DetachAttachments();                                    // attached agents keep their world place

  // --- Lookup -----------------------------------------------------------------------------
  static Agent* FindAgent(const Symbol& name);                 // the live agent of that name, or null
  // Renames through the scene: the scene agent renames its scene, any other
  // agent has the scene rename its record (and run-time set), which then
  // gives it the name. False (unchanged) when the name is taken.
  bool SetName(const String& name);
  // The agent's own part of a rename: the agent set, the node's name and the
  // attachment keys of the agents hung below it. False when the name is taken.
  bool TakeName(const String& name);
  Node* FindNode(const Symbol& name) const;                    // skeleton nodes, then the node tree
  static LinkedList<Agent, 0>& GetAllAgents();                 // every live agent, oldest first
  static LinkedList<Agent, 1>& GetPendingAgents();             // agents not yet set up
  static bool IsLive(const Agent* agent);                      // still on the list of all agents

  // --- Property sets ----------------------------------------------------------------------
  const Handle<PropertySet>& GetAgentPropertiesHandle() const { return mhAgentProps; }
  PropertySet* GetAgentProperties() const { return mhAgentProps.Get(); }
  const Handle<PropertySet>& GetRuntimePropertiesHandle() const { return mhRuntimeProps; }
  PropertySet* GetRuntimeProperties() const { return mhRuntimeProps.Get(); }
  Handle<PropertySet> GetTransientPropertiesHandle();
  Handle<PropertySet> GetSceneProperties() const;              // the runtime set's first parent by name
  Set<Handle<PropertySet>> GetClassProperties() const;         // its parents, less the transient ones
  Handle<PropertySet> FindLastFlaggedPropertySet() const;      // breadth first, last set flagged 0x1

  // --- Visibility and place ---------------------------------------------------------------
  void SetVisible(bool visible);
  void SetHidden(bool hidden) { SetVisible(!hidden); }
  void SetAttachedAgentsHidden(bool hidden, Node* startNode = nullptr);
  const Transform& GetWorldTransform() const { return mpNode->GetGlobalTransform(); }
  Vector3 GetWorldPosition() const { return mpNode->GetGlobalTransform().mTrans; }
  Quaternion GetWorldRotation() const { return mpNode->GetGlobalTransform().mRot; }

  const String& GetName() const { return mName; }
  const Symbol& GetNameSymbol() const { return mNameSymbol; }
  Node* GetNode() const { return mpNode.get(); }
  Scene* GetScene() const { return mpScene.get(); }
  Camera* GetCamera() const;                                   // the active camera of the agent's scene, or null
  bool IsHidden() const { return mbHidden; }
  bool IsPending() const;                                      // on the pending list
  bool IsBeingDestroyed() const { return mbDestroying; }

  static void* operator new(size_t size) noexcept;             // "Agent" pool
  static void operator delete(void* block, size_t size);

  // Meta-operations of the description.
  static int32_t OnScriptObjectCreated(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* u);   // 18
  static int32_t OnScriptObjectReleased(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* u);  // 19
  static int32_t OnGetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pString);   // 24

  // Described members.
  Callbacks mOnDestroyCallbacks;                               // called with the agent when it is destroyed
  String mName;
  Symbol mNameSymbol;
  Ptr<Node> mpNode;
  Ptr<Scene> mpScene;
  Handle<PropertySet> mhAgentProps;                            // held with one lock
  PropertySet mAgentTransientProps;
  Handle<PropertySet> mhRuntimeProps;                          // held with one lock
  bool mbHidden = false;
  bool mbReferenced = false;                                   // comes from a referenced scene
  int32_t mScriptLockCount = 0;                                // live script wrappers

 private:
  Agent();                                                     // appended to both global lists
  ~Agent() override;
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  void EnsureRuntimeVisible();                                 // set-up step 1
  void ApplyAttachmentKeys();                                  // the "Scene: Attached" keys
  void CallSetupHooks();                                       // the scripts' "OnSetupAgent"
  static void ReleaseAgentProperties(Handle<PropertySet>& props);
  bool InsertIntoAgentSet();                                   // false when the name is taken
  void NoteAgentPropertiesHolder(bool live);                   // keeps the list of renamed holders

  bool mbDestroying = false;
};

template <> struct MetaTypeName<Agent> { static constexpr MetaName kName{"Agent"}; };
template <> struct MetaTypeName<WeakPtr<Agent>> { static constexpr MetaName kName{"WeakPtr<Agent>"}; };

// Members mName, mNameSymbol, mpNode, mpScene, mhAgentProps,
// mAgentTransientProps, mhRuntimeProps, mbHidden, mbReferenced,
// mScriptLockCount; ids 18, 19, 24. Agents are made only by Agent::Create.
template <> struct MetaBuilder<Agent> {
  static constexpr const MetaObjectOperations* kObjectOperations = nullptr;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// A weak agent reference as a member (a navigation camera's target, a
// look-at's host): no flags, no members; a copy shares the weak slot, a
// destroyed reference lets go of it.
template <> struct MetaBuilder<WeakPtr<Agent>> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
