// Cursor: the pointers the engine draws itself. Each is a tinted, textured
// square at a position in the game window; cursor 0 exists from start-up to
// shutdown, further cursors come with multiple-cursor mode (one per pointing
// device) or from scripts. A cursor carries its look (size, offset, colour,
// texture), read from a property set with the keys of "module_cursor.prop",
// and the names of the Lua functions called when it rolls onto or off an
// agent.
//
// A cursor is a passive record: the input mapper's frame step copies device
// positions in (UpdateFromDevices), the game window's play mode draws the
// visible ones (DebugDraw::DrawCursors, render/device/DebugDraw.h), scripts change
// them (LuaCursor.cpp) and the main loop shows the system pointer from
// cursor 0's position.
//
// Positions are window client pixels (origin top-left, y down). The stored
// position carries the viewport offset that held when it was stored, so
// GetPosition answers the stored value minus the offset that holds now.
//
// Rollover: RollOn takes an agent only when its node carries a Rollover
// attachment (platform/Rollover.h); the cursor then calls its rolled-on Lua
// function with the agent, or takes its look from the attachment's property
// set. RollOff calls the rolled-off function or returns to the default look.
// The rolled-over agent is held weakly, so a destroyed agent reads as none.
//
// Ownership: the cursor list owns its cursors; they are destroyed only by
// DestroyAll (shutdown). The list never shrinks while the engine runs, so a
// cursor pointer stays valid until then.
// Threads: main thread only; no locks.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/String.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/WeakPointer.h"
#include "render/device/R7Texture.h"

class Agent;
class ResourceConcreteLocation;

class Cursor {
 public:
  static constexpr int32_t kMaxCount = 32;           // the most cursors kept (pointing devices told apart)
  static constexpr float kInitialSize = 24.0f;
  static constexpr float kInitialOffset = 1.0f;

  // --- The cursor list (static) -------------------------------------------------------
  static int32_t GetCount();
  static Cursor* Get(int32_t index);                  // null for a negative or too large index
  static Cursor* GetFirst();                          // cursor 0, or null before CreateFirst
  static Cursor* Create();                            // appended with the next index; null at kMaxCount
  static void CreateFirst();                          // cursor 0 when the list is empty
  static void DestroyAll();                           // every cursor destroyed, the list emptied
  static void SetMultipleEnabled(bool enabled);       // one cursor per pointing device
  static bool IsMultipleEnabled();
  static void UpdateFromDevices();                    // device positions into the enabled cursors
  static void GetPositionOf(int32_t index, int32_t& x, int32_t& y);           // (0, 0) for an unknown index
  static void GetNormalizedPositionOf(int32_t index, float& x, float& y);     // (0, 0) for an unknown index
  // Property sets and textures let go. The shutdown does not call it: it
  // destroys the cursors (DestroyAll), which lets go of the same.
  static void ReleaseAllResources();
  static void ClearAllRolloverAgents();               // no cursor is over an agent any more
  static void ClearAllRolloverCallbacks();            // both callback names emptied (Lua shutdown)

  // --- One cursor -----------------------------------------------------------------------
  int32_t GetIndex() const { return mIndex; }
  void SetVisible(bool visible) { mbVisible = visible; }
  bool IsVisible() const { return mbVisible; }
  void SetEnabled(bool enabled) { mbEnabled = enabled; }  // false: it no longer follows its device
  bool IsEnabled() const { return mbEnabled; }
  void SetPosition(int32_t x, int32_t y);             // client pixels; moves its device too
  void GetPosition(int32_t& x, int32_t& y) const;     // client pixels
  void GetNormalizedPosition(float& x, float& y) const;  // fractions of the window; (0, 0) without one
  void SetSize(float size) { mSize = size; }
  float GetSize() const { return mSize; }
  void SetOffset(float x, float y) { mOffsetX = x, mOffsetY = y; }
  void GetOffset(float& x, float& y) const { x = mOffsetX, y = mOffsetY; }
  void SetColor(const Color& color) { mColor = color; }
  const Color& GetColor() const { return mColor; }
  void SetTexture(const Handle<R7Texture>& texture) { mhTexture = texture; }  // not loaded here
  const Handle<R7Texture>& GetTexture() const { return mhTexture; }
  void SetProperties(const Handle<PropertySet>& properties);  // the default look, applied at once
  const Handle<PropertySet>& GetDefaultProperties() const { return mhDefaultProperties; }
  const Handle<PropertySet>& GetCurrentProperties() const { return mhCurrentProperties; }
  void ApplyProperties();                             // the look read again from the current properties
  void SetRolledOnCallback(const String& function) { mRolledOnCallback = function; }
  void SetRolledOffCallback(const String& function) { mRolledOffCallback = function; }
  const String& GetRolledOnCallback() const { return mRolledOnCallback; }
  const String& GetRolledOffCallback() const { return mRolledOffCallback; }
  void RollOn(Agent* agent);                          // the cursor came over agent
  void RollOff();                                     // the cursor left its rolled-over agent
  Agent* GetRolledOverAgent() const;                  // the agent it is over, or null

 private:
  explicit Cursor(int32_t index) : mIndex(index) {}

  int32_t mIndex;
  int32_t mX = 0, mY = 0;                             // client pixels plus the viewport offset when stored
  bool mbVisible = false;
  bool mbEnabled = true;
  Handle<PropertySet> mhDefaultProperties;
  Handle<PropertySet> mhCurrentProperties;
  Handle<R7Texture> mhTexture;
  String mRolledOnCallback;
  String mRolledOffCallback;
  float mSize = kInitialSize;
  Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
  float mOffsetX = kInitialOffset, mOffsetY = kInitialOffset;
  WeakPtr<Agent> mpRolledOverAgent;                   // the agent it is over; null once that agent is gone
};

// Writes "module_cursor.prop" into location: the five look keys with the
// module's defaults (size 32, offsets 0, white, no texture). False when it
// cannot be written.
bool WriteCursorModuleProps(const Ptr<ResourceConcreteLocation>& location);

// Where the segment s -> e first meets the box [boxMin, boxMax] (faces count
// as inside): s when s is inside, else e when e is inside, else the nearest
// face crossing. False when the segment misses the box.
bool ClipSegmentToBox(const Vector3& s, const Vector3& e, const Vector3& boxMin, const Vector3& boxMax,
                      Vector3& hit);
