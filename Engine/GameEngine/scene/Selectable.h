// Selectable: the attachment that makes an agent clickable and lets it take
// part in triggers. It holds the selection box (an axis-aligned box in the
// agent's own space, without scale) and, on demand and at most once a frame,
// the box's outline on the screen (its screen hull).
//
// Every selectable is on one global list whose order the picking searches
// and the trigger test walk. The order keeps two rules:
//   1. every game-selectable entry comes before every other entry;
//   2. among the game-selectable ones, the blocker entries (the agent's name
//      begins with "blocker", case-sensitive) come first.
// New non-blocker entries go in front of the older non-blocker entries (that
// part runs newest first), blockers keep their order of insertion, entries
// that stop being game-selectable go to the tail in the order they changed.
//
// The selectable follows three keys of its agent's property set: "Extents
// Min", "Extents Max" (the box corners) and "Game Selectable". A selectable
// without an agent (one made through the type description) is never a
// blocker, is skipped by every search and has no hull.
//
// Picking (the searches of the list under a screen point, and the occlusion
// test) is declared here and lives in Picking.cpp.
//
// Ownership: the object list of the agent's node owns the attachment; blocks
// come from the "Selectable" pool. The list owns nothing. Ptr<Selectable>
// holds no count. Threads: main thread only; the list has no lock.
#pragma once

#include <cstdint>
#include "containers/LinkedList.h"
#include "core/BoundingBox.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "scene/PickHit.h"
#include "scene/SceneForward.h"

class Selectable;
inline void PtrRefCountHook(Selectable*, int) {}

class Selectable : public WeakPointerID, public ListNode<Selectable, 0> {
 public:
  static constexpr int32_t kMaxHullPoints = 12;

  Selectable();                                              // empty box, no agent, game-selectable; linked
  Selectable(const Selectable& other);                       // box and flags, no agent; linked as a new one
  Selectable& operator=(const Selectable&) = delete;
  ~Selectable() override;                                    // callbacks removed, unlinked, agent released

  static void* operator new(size_t size) noexcept;           // "Selectable" pool; null when full
  static void operator delete(void* block, size_t size);

  // --- Attachment -----------------------------------------------------------------------------
  // The selectable module's create function: attaches one when moduleProps is
  // among the recursive parents of the agent's property set.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static Selectable* FindForAgent(const Agent* agent);       // the node's attachment, or null
  void SetAgent(const Ptr<Agent>& agent);                    // binds the keys, applies them, widens flat axes
  Agent* GetAgent() const { return mpAgent.get(); }

  // --- Keys -----------------------------------------------------------------------------------
  void SetGameSelectable(bool selectable);                   // moves the entry in the list on a change
  void SetExtentsMin(const Vector3& min) { mBoundingBox.mMin = min; }
  void SetExtentsMax(const Vector3& max) { mBoundingBox.mMax = max; }
  bool IsGameSelectable() const { return mbGameSelectable; }
  const BoundingBox& GetBoundingBox() const { return mBoundingBox; }

  // --- The list -------------------------------------------------------------------------------
  static LinkedList<Selectable, 0>& GetList();               // every selectable, in picking order
  void InsertIntoList();                                     // in front of the first non-blocker entry
  bool IsBlockerEntry() const;                               // game-selectable, agent named "blocker..."

  // --- Screen hull ----------------------------------------------------------------------------
  void UpdateScreenHull();                                   // once per frame; count 0 out of view
  int32_t GetScreenHull(Vector3 out[kMaxHullPoints]);        // updated first; answers the count

  // --- Picking (Picking.cpp) ------------------------------------------------------------------
  // The searches skip hidden agents, hidden scenes, scenes without input or
  // camera and the camera's own agent; with gameOnly they stop at the first
  // entry that is not game-selectable; a scene limits them to that scene.
  static Selectable* FindAtScreenPos(int32_t x, int32_t y, bool gameOnly, const Ptr<Scene>& scene);  // window pixels
  static Selectable* FindAtLogicalScreenPos(float x, float y, bool gameOnly, const Ptr<Scene>& scene);
  static void FindAllAtLogicalScreenPos(PickHitSet& out, float x, float y, bool gameOnly, const Ptr<Scene>& scene);
  bool IsAtScreenPos(int32_t x, int32_t y);                  // this box alone under a window point
  bool IsAtLogicalScreenPos(float x, float y);               // this box alone under a logical point
  static bool IsOccluded(const Ptr<Agent>& agent);           // hidden, or covered by a nearer selectable
  // Where the segment from the camera through a window point first meets
  // this box, in the world (the camera's place when it stands in the box);
  // false without a camera or when the segment misses.
  bool GetPointAtScreenPos(int32_t x, int32_t y, Vector3& world);

  // How a scene's camera is found; by default the scene's active camera.
  // Tools and tests may answer another. Null restores the default; answers
  // the function it replaces.
  using SceneCameraSource = Camera* (*)(Scene* scene);
  static SceneCameraSource SetSceneCameraSource(SceneCameraSource source);
  static Camera* GetSceneCamera(Scene* scene);               // null for a null scene or none
  Camera* GetCamera() const;                                 // the camera of the agent's scene, or null

  // Members in declaration order (after the list links).
  BoundingBox mBoundingBox;                                  // agent space, no scale
  Ptr<Agent> mpAgent;                                        // null until SetAgent
  int32_t mSelectionOrder = 0;                               // reflected only
  bool mbGameSelectable = true;
  int32_t mScreenHullFrame = -1;                             // frame of mScreenHull; -1 never computed
  Vector3 mScreenHull[kMaxHullPoints];                       // closed convex outline (x, y, depth)
  int32_t mScreenHullCount = 0;                              // 0 while out of view

 private:
  void LinkByFlag();                                         // InsertIntoList, or the tail when not selectable
};

// The crossing-number test of the screen point (x, y) against the polygon of
// count vertices (only their x and y are read).
bool PointInPolygon(int32_t count, const Vector3* points, float x, float y);
// The monotone-chain hull of count points sorted by x, then y (only x and y
// are read): a closed polygon, counter-clockwise with y up, edge points
// dropped. out must hold 2 * count + 1 points; answers the output count.
int32_t ConvexHull2D(const Vector3* points, int32_t count, Vector3* out);

template <> struct MetaTypeName<Selectable> { static constexpr MetaName kName{"Selectable"}; };

// Members mbGameSelectable, mSelectionOrder, mBoundingBox; new, delete,
// construct, copy-construct and destroy.
template <> struct MetaBuilder<Selectable> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
