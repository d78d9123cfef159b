// Cursor: the cursor list, positions, looks and rollover transitions.
#include "platform/program/Cursor.h"

#include <vector>

#include "handles/HandleDescriptions.h"
#include "platform/base/ProgramServices.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "platform/program/Rollover.h"
#include "render/device/CursorDrawing.h"
#include "render/device/RenderDevice.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

// A cursor's index equals its place in mCursors because Create only appends and no code takes out
// a single cursor; DestroyAll empties the whole list.
struct CursorList {
  CursorList();
  std::vector<Cursor*> mCursors;  // owned; a cursor's index is its place
  bool mbMultipleEnabled = false;
};

// The first call builds the list and so runs the constructor that installs the hooks. Those hooks
// come back here through Cursor::Get, so they may run only once construction has finished:
// entering a local static again while it is being initialised is undefined.
CursorList& Cursors() {
  static CursorList list;
  return list;
}

// What the layers below ask of the cursors (the scene's script functions,
// the cursor drawing), handed over when the list comes into being. Every
// answer reads the list as it is then.
CursorList::CursorList() {
  ProgramServices::CursorQueries queries;
  queries.mGetCount = &Cursor::GetCount;
  queries.mGetPosition = &Cursor::GetPositionOf;
  queries.mSetRolloverCallback = [](int32_t index, bool rolledOn, const String& function) {
    Cursor* cursor = Cursor::Get(index);
    if (cursor == nullptr) return;
    if (rolledOn) {
      cursor->SetRolledOnCallback(function);
    } else {
      cursor->SetRolledOffCallback(function);
    }
  };
  // Both the input mapper and the cursors forget their agent. No rolled-off function is called,
  // because RollOff is not involved.
  queries.mResetRollovers = [] {
    InputMapper::ClearRolloverAgent();
    Cursor::ClearAllRolloverAgents();
  };
  ProgramServices::SetCursorQueries(queries);

  CursorDrawing::Hooks drawing;
  drawing.mpIsVisible = [](int32_t index) {
    const Cursor* cursor = Cursor::Get(index);
    return cursor != nullptr && cursor->IsVisible();
  };
  drawing.mpGetRolledOverAgent = [](int32_t index) -> Agent* {
    const Cursor* cursor = Cursor::Get(index);
    return cursor ? cursor->GetRolledOverAgent() : nullptr;
  };
  drawing.mpRollOn = [](int32_t index, Agent* agent) {
    if (Cursor* cursor = Cursor::Get(index)) cursor->RollOn(agent);
  };
  drawing.mpRollOff = [](int32_t index) {
    if (Cursor* cursor = Cursor::Get(index)) cursor->RollOff();
  };
  drawing.mpGetLook = [](int32_t index, CursorDrawing::Look& look) {
    const Cursor* cursor = Cursor::Get(index);
    // False leaves look as the caller passed it.
    if (cursor == nullptr) return false;
    look.mhTexture = cursor->GetTexture();
    cursor->GetOffset(look.mOffsetX, look.mOffsetY);
    look.mColor = cursor->GetColor();
    look.mSize = cursor->GetSize();
    return true;
  };
  CursorDrawing::SetHooks(drawing);
}

void ViewportOffset(int32_t& x, int32_t& y) { RenderDevice::GetViewportOffset(x, y); }

// The agent as the rollover callbacks' argument.
Ptr<ScriptObject> AgentScriptObject(Agent* agent) {
  return ScriptManager::RetrieveScriptObject(agent, GetTypeDescription<Agent>());
}

}  // namespace

// --- The cursor list ---------------------------------------------------------------------------

int32_t Cursor::GetCount() { return static_cast<int32_t>(Cursors().mCursors.size()); }

Cursor* Cursor::Get(int32_t index) {
  // Indices come from devices, scripts and the drawing hooks, so they are checked here. With two
  // cursors, 0 and 1 are found, while -1 and 2 give null.
  if (index < 0 || index >= GetCount()) return nullptr;
  return Cursors().mCursors[index];
}

Cursor* Cursor::GetFirst() { return Get(0); }

Cursor* Cursor::Create() {
  const int32_t index = GetCount();
  // The count before the append becomes the new index. With 32 cursors the index would be 32, so
  // null is returned and the list stays as it is.
  if (index >= kMaxCount) return nullptr;
  Cursor* cursor = new Cursor(index);
  Cursors().mCursors.push_back(cursor);
  return cursor;
}

void Cursor::CreateFirst() {
  if (GetCount() == 0) Create();
}

// Pointers handed out by Get or Create dangle after this. The count is 0 again, so the next Create
// starts at index 0; the multiple-cursor flag and the installed hooks stay.
void Cursor::DestroyAll() {
  CursorList& list = Cursors();
  for (Cursor* cursor : list.mCursors) delete cursor;
  list.mCursors.clear();
}

void Cursor::SetMultipleEnabled(bool enabled) { Cursors().mbMultipleEnabled = enabled; }

bool Cursor::IsMultipleEnabled() { return Cursors().mbMultipleEnabled; }

void Cursor::UpdateFromDevices() {
  GameWindow* window = GameWindow::GetCurrent();
  if (window == nullptr) return;
  // The device count is asked again after each device: reading one may add another.
  for (int32_t device = 0; device < window->GetMouseCount(); ++device) {
    // The cursor is looked up by the mouse's id, while the position below is read by device
    // number. A device whose id has no cursor is skipped.
    Cursor* cursor = Get(window->GetMouseId(device));
    if (cursor == nullptr || !cursor->IsEnabled()) continue;
    int32_t x = 0, y = 0, offsetX = 0, offsetY = 0;
    window->GetMousePosition(device, x, y);
    ViewportOffset(offsetX, offsetY);
    // The offset is added here and taken off in GetPosition. A device at x = 100 with offset 20
    // stores 120 and reads back 100; if the offset later becomes 30, the same cursor reads 90.
    cursor->mX = x + offsetX;
    cursor->mY = y + offsetY;
  }
}

void Cursor::GetPositionOf(int32_t index, int32_t& x, int32_t& y) {
  x = y = 0;
  if (const Cursor* cursor = Get(index)) cursor->GetPosition(x, y);
}

void Cursor::GetNormalizedPositionOf(int32_t index, float& x, float& y) {
  x = y = 0.0f;
  if (const Cursor* cursor = Get(index)) cursor->GetNormalizedPosition(x, y);
}

void Cursor::ReleaseAllResources() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    Cursor* cursor = Get(i);
    // The current handle becomes empty by copying the cleared default. Size, offset, colour and
    // callback names keep their values.
    cursor->mhDefaultProperties.Clear();
    cursor->mhCurrentProperties = cursor->mhDefaultProperties;
    cursor->mhTexture.Clear();
  }
}

void Cursor::ClearAllRolloverAgents() {
  // The agent is dropped without RollOff, so no script function runs and the cursor keeps its
  // present look.
  for (int32_t i = 0; i < GetCount(); ++i) Get(i)->mpRolledOverAgent = nullptr;
}

void Cursor::ClearAllRolloverCallbacks() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    Cursor* cursor = Get(i);
    // With an empty name, RollOn and RollOff work through the property sets instead of calling a
    // script.
    cursor->mRolledOnCallback = String();
    cursor->mRolledOffCallback = String();
  }
}

// --- One cursor -----------------------------------------------------------------------------------

void Cursor::SetPosition(int32_t x, int32_t y) {
  int32_t currentX = 0, currentY = 0;
  GetPosition(currentX, currentY);
  // An unchanged position returns before the window is asked to move the mouse.
  if (currentX == x && currentY == y) return;
  int32_t offsetX = 0, offsetY = 0;
  ViewportOffset(offsetX, offsetY);
  mX = x + offsetX;
  mY = y + offsetY;
  // The window is given plain client pixels, without the offset. When there is no window, only the
  // stored position changes.
  if (GameWindow* window = GameWindow::GetCurrent()) window->SetMousePosition(mIndex, x, y);
}

void Cursor::GetPosition(int32_t& x, int32_t& y) const {
  int32_t offsetX = 0, offsetY = 0;
  ViewportOffset(offsetX, offsetY);
  x = mX - offsetX;
  y = mY - offsetY;
}

void Cursor::GetNormalizedPosition(float& x, float& y) const {
  x = y = 0.0f;
  if (GameWindow::GetCurrent() == nullptr) return;
  int32_t px = 0, py = 0;
  GetPosition(px, py);
  GameWindow::NormalizePoint(static_cast<float>(px), static_cast<float>(py), x, y);
}

void Cursor::SetProperties(const Handle<PropertySet>& properties) {
  mhDefaultProperties = properties;
  // The default is what RollOff returns to; the current set is the one a rollover may replace.
  mhCurrentProperties = mhDefaultProperties;
  ApplyProperties();
}

// A size, offset or colour whose lookup fails keeps its present value, but the texture is cleared.
// A set holding only a Cursor Size of 48 therefore makes mSize 48, leaves offsets and colour alone
// and removes the texture.
void Cursor::ApplyProperties() {
  PropertySet* set = mhCurrentProperties.Get();  // loads on demand
  if (set == nullptr) return;
  float value = 0.0f;
  if (set->GetKeyValue<float>(Symbol("Cursor Size"), &value, 1)) mSize = value;
  if (set->GetKeyValue<float>(Symbol("Cursor Offset X"), &value, 1)) mOffsetX = value;
  if (set->GetKeyValue<float>(Symbol("Cursor Offset Y"), &value, 1)) mOffsetY = value;
  if (PropertySet::KeyInfo* color = set->GetKeyInfo(Symbol("Cursor Color"), PropertySet::eLookup_Parents)) {
    // The value pointer is untyped, so the type must match before the cast.
    if (color->mValue.GetType() == GetTypeDescription<Color>())
      mColor = *static_cast<const Color*>(color->mValue.GetValuePtr());
  }
  // A texture key of another type, or none, leaves no texture.
  PropertySet::KeyInfo* texture = set->GetKeyInfo(Symbol("Cursor Texture"), PropertySet::eLookup_Parents);
  if (texture && texture->mValue.GetType() == GetTypeDescription<Handle<R7Texture>>())
    mhTexture = *static_cast<const Handle<R7Texture>*>(texture->mValue.GetValuePtr());
  else
    mhTexture.Clear();
}

void Cursor::RollOn(Agent* agent) {
  // A null agent, an agent without a node and a node without a Rollover all end in a null
  // rollover.
  Node* node = agent ? agent->GetNode() : nullptr;
  Rollover* rollover = node ? node->GetObjData<Rollover>(Symbol()) : nullptr;
  if (rollover == nullptr) return;  // no rollover attachment: nothing changes
  // Stored before the callback runs, so GetRolledOverAgent already answers the new agent while the
  // script function executes.
  mpRolledOverAgent = agent;
  // A named function takes the place of the look change: the property sets are not touched on this
  // path.
  if (!mRolledOnCallback.empty()) {
    ScriptManager::CallFunctionWithObjects(mRolledOnCallback, AgentScriptObject(agent), Ptr<ScriptObject>());
    return;
  }
  mhCurrentProperties = rollover->GetCursorProps();
  if (mhCurrentProperties.Get() != nullptr) {  // loads on demand
    ApplyProperties();
  } else {
    // Only the handle goes back. The look was not altered, so nothing needs applying.
    mhCurrentProperties = mhDefaultProperties;
  }
}

void Cursor::RollOff() {
  Agent* agent = mpRolledOverAgent.Get();
  // Null means that no agent was rolled onto or that it has since been destroyed; either way there
  // is no agent to pass to the callback.
  if (agent == nullptr) return;
  if (!mRolledOffCallback.empty()) {
    ScriptManager::CallFunctionWithObjects(mRolledOffCallback, AgentScriptObject(agent), Ptr<ScriptObject>());
  } else {
    mhCurrentProperties = mhDefaultProperties;
    ApplyProperties();
  }
  // Cleared last, so the rolled-off function can still find the agent through GetRolledOverAgent.
  // A second RollOff then returns at once.
  mpRolledOverAgent = nullptr;
}

Agent* Cursor::GetRolledOverAgent() const { return mpRolledOverAgent.Get(); }

// --- Module file -------------------------------------------------------------------------------------

bool WriteCursorModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const float size = 32.0f;
  const float offset = 0.0f;
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  const Handle<R7Texture> noTexture;
  // The key names and value types must match what ApplyProperties looks up. These defaults differ
  // from a new cursor's own fields, which start at size 24 and offset 1.
  set.SetKeyValue<float>(Symbol("Cursor Size"), &size, true);
  set.SetKeyValue<float>(Symbol("Cursor Offset X"), &offset, true);
  set.SetKeyValue<float>(Symbol("Cursor Offset Y"), &offset, true);
  set.SetKeyValue<Color>(Symbol("Cursor Color"), &white, true);
  set.SetKeyValue<Handle<R7Texture>>(Symbol("Cursor Texture"), &noTexture, true);
  return WritePropertySetToLocation(location, String("module_cursor.prop"), set);
}

// --- Segment and box ---------------------------------------------------------------------------------

namespace {

// One bit per side of the box a point lies beyond (strictly): faces are inside.
uint32_t OutCode(const Vector3& p, const Vector3& boxMin, const Vector3& boxMax) {
  // For a box from 0 to 10 on each axis, the point (-1, 5, 12) gives 4 | 32 = 36, and a point with
  // x exactly 10 sets no x bit.
  uint32_t code = 0;
  if (p.x < boxMin.x) code |= 4;
  if (p.x > boxMax.x) code |= 8;
  if (p.y < boxMin.y) code |= 2;
  if (p.y > boxMax.y) code |= 1;
  if (p.z < boxMin.z) code |= 16;
  if (p.z > boxMax.z) code |= 32;
  return code;
}

float Axis(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

// Settles the simple cases by out codes, then intersects the segment with each face plane it
// crosses and keeps the smallest t whose point lies on the face. On false, hit is left unwritten.
bool ClipSegmentToBox(const Vector3& s, const Vector3& e, const Vector3& boxMin, const Vector3& boxMax,
                      Vector3& hit) {
  const uint32_t codeS = OutCode(s, boxMin, boxMax);
  const uint32_t codeE = OutCode(e, boxMin, boxMax);
  if (codeS == 0) {
    hit = s;
    return true;
  }
  if (codeE == 0) {
    hit = e;
    return true;
  }
  // A shared bit puts both ends beyond the same face, so nothing between them can reach the box.
  if ((codeS & codeE) != 0) return false;
  const Vector3 delta = e - s;
  // Only planes with exactly one end beyond them can be crossed. For a box from 0 to 10, s = (-5,
  // 5, 5) and e = (15, 5, 5) give codes 4 and 8, so crossed is 12.
  const uint32_t crossed = codeS ^ codeE;
  // The faces in order: x, y, z; within an axis the minimum face first.
  const struct {
    // Each bit must agree with the one OutCode sets for that face.
    uint32_t mBit;
    int mAxis;
    bool mMinimum;
  } faces[] = {{4, 0, true}, {8, 0, false}, {2, 1, true}, {1, 1, false}, {16, 2, true}, {32, 2, false}};
  // A crossing has t between 0 and 1, so 2 stands for none found.
  float best = 2.0f;
  Vector3 bestPoint;
  for (const auto& face : faces) {
    if ((crossed & face.mBit) == 0) continue;
    const float along = Axis(delta, face.mAxis);
    // Guards the division below.
    if (along == 0.0f) continue;
    const float plane = Axis(face.mMinimum ? boxMin : boxMax, face.mAxis);
    // In the example above the minimum x face gives (0 + 5) / 20 = 0.25 and the maximum face 0.75,
    // so the hit is (0, 5, 5).
    const float t = (plane - Axis(s, face.mAxis)) / along;
    const Vector3 point = s + delta * t;
    bool within = true;
    for (int other = 0; other < 3; ++other) {
      // The face's own axis is left out, since rounding could put the point just off the plane it
      // was computed for.
      if (other == face.mAxis) continue;
      const float c = Axis(point, other);
      within = within && c >= Axis(boxMin, other) && c <= Axis(boxMax, other);
    }
    // The strict comparison keeps the earlier face in the table when two share the same t, as at
    // an edge.
    if (within && t < best) {
      best = t;
      bestPoint = point;
    }
  }
  // Planes can be crossed outside their faces. With the same box, (-4, 8, 5) to (4, 16, 5) meets x
  // = 0 at y = 12 and y = 10 at x = -2, so it misses.
  if (best == 2.0f) return false;
  hit = bestPoint;
  return true;
}
