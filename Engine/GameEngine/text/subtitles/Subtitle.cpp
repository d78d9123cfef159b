/*
 * Turns a playing line's contribution into script callbacks and keeps the global list of
 * subtitles. A Display call binds a controller and registers OnControllerEnded on it; Update then
 * compares the controller's contribution with the one stored last time and runs callbacks when it
 * crosses zero. EndDisplay undoes the binding and does what the falling edge would have done if
 * the line was still showing. Callbacks get an id, not a pointer, and may destroy the subtitle, so
 * a member function that goes on using its object after such a call must hold a LifeGuard and test
 * it first.
 */
#include "text/subtitles/Subtitle.h"

#include <cstdint>
#include <new>
#include <vector>

#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "text/language/LanguageDB.h"
#include "text/language/LineTrackFlags.h"
#include "text/render/RenderObject_Text2.h"

namespace {

using SubtitleCallback = MethodOptimizedImpl<Subtitle, void (*)(PlaybackController*)>;

// Both record types use the same two bits, so IsHidden can test the flags of either with one mask.
constexpr uint32_t kLineFlagHideSubtitles = 0x4;  // "Hide Subtitles" of both line records
constexpr uint32_t kLineFlagIsSilent = 0x10;      // "Is Silent" of both line records

// Built before the program's entry, destroyed at its exit.
Callbacks gSubtitleCreateCallbacks;
Callbacks gSubtitleDestroyCallbacks;
Callbacks gSubtitleBeginSequenceCallbacks;
Callbacks gSubtitleEndSequenceCallbacks;

// Wraps before adding, since INT32_MAX + 1 would overflow a signed integer. Starting from 1, it
// never yields 0.
int32_t NextSubtitleIDCandidate(int32_t id) { return id == INT32_MAX ? 1 : id + 1; }

// An id that finds no subtitle counts as not hidden, so the callback functions below still run for
// it.
bool IsSubtitleHidden(int32_t id) {
  const Subtitle* subtitle = Subtitle::FindByID(id);
  return subtitle && subtitle->IsHidden();
}

}  // namespace

// A guard lives on the stack of a member function while it calls out
// (callbacks, scripts). The running guards of every subtitle form one stack;
// a subtitle's destructor marks its own, so the callers return without
// touching the freed object.
struct Subtitle::LifeGuard {
  // Pushes itself on top of the guard that was running. Guards must be scoped locals: the
  // destructor restores mpOuter, which is right only when they end in reverse order.
  explicit LifeGuard(Subtitle* subtitle) : mpSubtitle(subtitle), mpOuter(sLifeGuards) { sLifeGuards = this; }
  ~LifeGuard() { sLifeGuards = mpOuter; }
  LifeGuard(const LifeGuard&) = delete;
  LifeGuard& operator=(const LifeGuard&) = delete;
  // Reads the guard's own stack memory, so it can be asked after the subtitle has been freed.
  bool IsGone() const { return mbGone; }

  Subtitle* mpSubtitle;
  LifeGuard* mpOuter;
  bool mbGone = false;
};

Subtitle::LifeGuard* Subtitle::sLifeGuards = nullptr;
LinkedList<Subtitle, 0> Subtitle::sList;
int32_t Subtitle::sNextID = 1;
Set<String> Subtitle::sOpenSequences;
const String Subtitle::sDialogInstanceKey("dialog_instance");

// --- Life ------------------------------------------------------------------------------------

Subtitle::Subtitle() {
  // Linked while mSubtitleID is still 0. AllocateID hands out ids from 1 up, so its search cannot
  // match this new object.
  sList.InsertBefore(nullptr, this);
  mSubtitleID = AllocateID();
}

// The list node is built fresh, because copied links would claim the other subtitle's place.
// mLastContribution is copied, so while the line keeps showing, the copy's first Update sees no
// rising edge and runs no create callbacks.
Subtitle::Subtitle(const Subtitle& other)
    : Periodic(other),
      ListNode<Subtitle, 0>(),
      mpDisplayAgent(other.mpDisplayAgent),
      mpController(other.mpController),
      mhLanguageResource(other.mhLanguageResource),
      mhLanguageRes(other.mhLanguageRes),
      mDlgInstanceID(other.mDlgInstanceID),
      mbAdvanceToEnd(other.mbAdvanceToEnd),
      mSequenceName(other.mSequenceName),
      mFlags(other.mFlags),
      mLastContribution(other.mLastContribution) {
  sList.InsertBefore(nullptr, this);
  mSubtitleID = AllocateID();
}

Subtitle::~Subtitle() {
  // Done while the subtitle is still in sList, so that a destroy callback can look it up by the id
  // it receives.
  EndDisplay();
  // The whole stack is searched, as several guards may watch one subtitle: Update runs a callback,
  // for example, which calls EndDisplay on the same object.
  for (LifeGuard* guard = sLifeGuards; guard; guard = guard->mpOuter) {
    if (guard->mpSubtitle == this) guard->mbGone = true;
  }
  sList.Remove(this);
}

// --- Display ---------------------------------------------------------------------------------

void Subtitle::DisplayLanguageResource(const Ptr<PlaybackController>& controller,
                                       const Handle<LanguageResource>& line) {
  // DisplayCommon may end an earlier display, whose callbacks can destroy this object. The new
  // line is stored only afterwards, so those callbacks still read the text of the old line.
  LifeGuard guard(this);
  DisplayCommon(controller);
  if (guard.IsGone()) return;
  mhLanguageResource = line;
  mhLanguageRes = HandleBase();
}

// Mirrors DisplayLanguageResource. Clearing the other handle matters here, because the queries
// look at mhLanguageResource first and would go on answering for the old line.
void Subtitle::DisplayLanguageRes(const Ptr<PlaybackController>& controller, const Handle<LanguageRes>& line) {
  LifeGuard guard(this);
  DisplayCommon(controller);
  if (guard.IsGone()) return;
  mhLanguageRes = line;
  mhLanguageResource = HandleBase();
}

// Ends an earlier display, then binds the new controller. A null controller leaves the subtitle
// undisplayed with no dialog instance.
void Subtitle::DisplayCommon(const Ptr<PlaybackController>& controller) {
  const Ptr<PlaybackController> newController = controller;  // the caller's Ptr may be ours
  if (mpController) {
    // Asked to display twice: the previous display ends first.
    LifeGuard guard(this);
    EndDisplay();
    if (guard.IsGone()) return;
  }
  mpController = newController;
  mDlgInstanceID = -1;
  if (!mpController) return;
  mpController->mFinishedCallbacks.AddCallback(new SubtitleCallback(this, &Subtitle::OnControllerEnded));
  // The controller carries the dialog instance's id as object data under this key; without that
  // tag mDlgInstanceID stays -1.
  const DialogInstance::InstanceID* tag =
      mpController->GetObjData<DialogInstance::InstanceID>(Symbol(sDialogInstanceKey));
  if (tag) mDlgInstanceID = tag->mID;
}

void Subtitle::OnControllerEnded(PlaybackController*) { EndDisplay(); }

// Can be called with nothing displayed: each step first tests whether it has something to undo.
// The line handles stay set, because HasDisplayText and the callbacks still need the text.
void Subtitle::EndDisplay() {
  LifeGuard guard(this);
  BindDisplayAgent(nullptr);
  if (mpController) {
    // The temporary names the same object and method that DisplayCommon registered. It is removed
    // before the controller is released, so a controller that others keep alive no longer calls
    // this subtitle.
    mpController->mFinishedCallbacks.RemoveCallback(SubtitleCallback(this, &Subtitle::OnControllerEnded));
    mpController = nullptr;
  }
  if (mLastContribution > 0.0f) {
    // Cleared first: a destroy callback that ends the display again finds the
    // line no longer showing.
    mLastContribution = 0.0f;
    if (HasDisplayText()) CallDestroyCallbacks(mSubtitleID);
    if (guard.IsGone()) return;
  }
  // Independent of whether the line was showing: a closing line that never became audible or
  // visible still ends a sequence opened earlier. The name is missing when Update's falling edge
  // has already closed it.
  if ((mFlags & eSubtitleFlag_EndsSequence) && sOpenSequences.contains(mSequenceName)) CloseSequence(mSubtitleID);
}

// A RenderObject_Text takes precedence; a RenderObject_Text2 is tried only when the node has none.
void SetSubtitleTextObjectController(Agent* agent, const Ptr<PlaybackController>& controller) {
  if (!agent || !agent->GetNode()) return;
  if (RenderObject_Text* text = agent->GetNode()->GetObjData<RenderObject_Text>(Symbol())) {
    text->SetPlaybackController(controller);
    return;
  }
  if (RenderObject_Text2* text = agent->GetNode()->GetObjData<RenderObject_Text2>(Symbol()))
    text->SetPlaybackController(controller);
}

void Subtitle::BindDisplayAgent(const Ptr<Agent>& agent) {
  // Reads as null once the agent is destroyed, and then there is nothing to detach.
  Agent* previous = mpDisplayAgent.Get();
  if (agent.get() == previous) return;
  if (previous) SetSubtitleTextObjectController(previous, nullptr);
  mpDisplayAgent = agent.get();
  if (!agent) return;
  // A controller without a scene takes the agent's; one that already has a scene keeps it.
  if (mpController && !mpController->GetScene()) mpController->SetScene(agent->GetScene());
  SetSubtitleTextObjectController(agent.get(), mpController);
}

void Subtitle::Update() {
  if (!mpController) return;
  const float previous = mLastContribution;
  const float current = mpController->mEffectiveContribution;
  // Stored before the callbacks run, so a callback that ends the display
  // sees whether the line is showing now.
  mLastContribution = current;
  {
    LifeGuard guard(this);
    if (previous <= 0.0f && current > 0.0f) {
      // The sequence opens before the create callbacks and, below, closes after the destroy
      // callbacks, so its begin and end enclose the line's own.
      if (mFlags & eSubtitleFlag_BeginsSequence) OpenSequence(mSubtitleID);
      if (guard.IsGone()) return;
      if (HasDisplayText()) CallCreateCallbacks(mSubtitleID);
    } else if (previous > 0.0f && current <= 0.0f) {
      if (HasDisplayText()) CallDestroyCallbacks(mSubtitleID);
      if (guard.IsGone()) return;
      if (mFlags & eSubtitleFlag_EndsSequence) CloseSequence(mSubtitleID);
    }
    if (guard.IsGone()) return;
  }
  // The controller is tested again because a callback above may have ended the display without
  // destroying the subtitle.
  if (mbAdvanceToEnd && mpController) {
    const Ptr<PlaybackController> line = mpController;
    const Ptr<PlaybackController> root = line->GetRoot();
    // Moves the root, not the line, by the time the line has left. With the line at 1 of 3 seconds
    // and the root at 10, the root goes to 12.
    root->SetTime(root->mTime + (line->mLength - line->mTime));
    root->SetFlag(PlaybackController::eTimeSet);
    line->SetFlag(PlaybackController::eTimeSkipped);
    mbAdvanceToEnd = false;
  }
}

// --- Queries ---------------------------------------------------------------------------------

// A LanguageRes line's text and prefix come from the loaded databases in the
// current game language (the best entry), never from the handle's own
// object: the line is looked up again by its id, following aliases.
String Subtitle::GetLineText() const {
  if (const LanguageResource* line = mhLanguageResource.Get()) return line->mText;
  if (const LanguageRes* own = mhLanguageRes.Get()) {
    LanguageDB* database = nullptr;
    const LanguageRes* line = LanguageDB::FindLanguageResByID(own->mID, &database, true);
    if (line && database) return line->GetText(database->GetLocalizeInfo(), false);
  }
  return String();
}

String Subtitle::GetLinePrefix() const {
  if (const LanguageResource* line = mhLanguageResource.Get()) return line->mPrefix;
  if (const LanguageRes* own = mhLanguageRes.Get()) {
    LanguageDB* database = nullptr;
    const LanguageRes* line = LanguageDB::FindLanguageResByID(own->mID, &database, true);
    if (line && database) return line->GetPrefix(database->GetLocalizeInfo(), false);
  }
  return String();
}

Agent* Subtitle::GetDisplayAgent() const { return mpDisplayAgent.Get(); }

// A line whose text is only "[sighs]" has nothing to display, so it runs no create or destroy
// callbacks, though it can still open or close a sequence.
bool Subtitle::HasDisplayText() const {
  String text = GetLineText();
  text.RemoveBracketedText();
  return !text.empty();
}

// Takes the flags from the handle's own record, unlike the text queries, which look a LanguageRes
// up again. Without a line the answer is false.
bool Subtitle::IsHidden() const {
  uint32_t flags = 0;
  bool isResource = false;
  if (const LanguageResource* line = mhLanguageResource.Get()) {
    flags = line->mFlags.mFlags;
    isResource = true;
  } else if (const LanguageRes* line = mhLanguageRes.Get()) {
    flags = line->mFlags.mFlags;
  } else {
    return false;
  }
  bool hidden = (flags & kLineFlagHideSubtitles) != 0;
  // Timed text and dialog exchanges mark their roots: silent lines show there.
  const bool silentMayShow = mpController && mpController->GetRoot()->HasFlag(PlaybackController::eTextDriven);
  // Flags 0x10 hide the line unless its root is text driven; 0x4 hides it either way.
  if (!silentMayShow && (flags & kLineFlagIsSilent)) hidden = true;
  // Only a LanguageResource line asks its dialog instance; if no such instance is found, the line
  // stays visible.
  if (isResource && !hidden) {
    if (const DialogInstance* instance = DialogManager::GetInstance(mDlgInstanceID))
      hidden = !instance->IsSpoken();
  }
  return hidden;
}

// --- The global state ------------------------------------------------------------------------

int32_t Subtitle::AllocateID() {
  int32_t candidate = sNextID;
  while (FindByID(candidate)) {
    candidate = NextSubtitleIDCandidate(candidate);
    sNextID = candidate;
  }
  sNextID = NextSubtitleIDCandidate(candidate);
  return candidate;
}

Subtitle* Subtitle::FindByID(int32_t id) {
  for (Subtitle* s = sList.GetHead(); s; s = LinkedList<Subtitle, 0>::Next(s)) {
    if (s->mSubtitleID == id) return s;
  }
  return nullptr;
}

// Passing -1 matches showing subtitles that have no dialog instance.
Subtitle* Subtitle::FindActiveByDlgInstanceID(int32_t dlgInstanceID) {
  for (Subtitle* s = sList.GetHead(); s; s = LinkedList<Subtitle, 0>::Next(s)) {
    if (s->mDlgInstanceID == dlgInstanceID && s->mpController && s->mpController->mEffectiveContribution > 0.0f)
      return s;
  }
  return nullptr;
}

// With 3 seconds left on one line and 2 on another, the second is chosen; on a tie the earlier in
// the list wins. Hidden lines take part too. The skip itself waits for that subtitle's Update.
void Subtitle::AdvanceShortestActive() {
  Subtitle* shortest = nullptr;
  float shortestRemaining = 0.0f;
  for (Subtitle* s = sList.GetHead(); s; s = LinkedList<Subtitle, 0>::Next(s)) {
    const PlaybackController* c = s->mpController.get();
    if (!c || c->mEffectiveContribution <= 0.0f) continue;
    const float remaining = c->mLength - c->mTime;
    if (!shortest || remaining < shortestRemaining) {
      shortest = s;
      shortestRemaining = remaining;
    }
  }
  if (shortest) shortest->AdvanceToEnd();
}

void Subtitle::ClearOpenSequences() { sOpenSequences.clear(); }

void Subtitle::EndAllDisplays() {
  // By id: a callback run by one ending may destroy other subtitles.
  std::vector<int32_t> ids;
  for (Subtitle* s = sList.GetHead(); s; s = LinkedList<Subtitle, 0>::Next(s)) ids.push_back(s->mSubtitleID);
  for (int32_t id : ids) {
    // A subtitle destroyed during the pass is no longer found and is passed over.
    if (Subtitle* s = FindByID(id)) s->EndDisplay();
  }
}

// Displays go on; they merely find empty lists. Call EndAllDisplays first if scripts should still
// hear of the endings.
void Subtitle::ClearAllCallbacks() {
  gSubtitleCreateCallbacks.Clear();
  gSubtitleDestroyCallbacks.Clear();
  gSubtitleBeginSequenceCallbacks.Clear();
  gSubtitleEndSequenceCallbacks.Clear();
}

void Subtitle::CallCreateCallbacks(int32_t id) {
  if (IsSubtitleHidden(id)) return;
  // Passes the address of the parameter, not of the member, so the id stays readable if a callback
  // destroys the subtitle.
  gSubtitleCreateCallbacks.CallInt32(&id);
}

void Subtitle::CallDestroyCallbacks(int32_t id) {
  if (IsSubtitleHidden(id)) return;
  gSubtitleDestroyCallbacks.CallInt32(&id);
}

// Emptiness is tested before the insert, which would make it false. The name is recorded even with
// no callbacks registered, so that a later close can match it. No member is touched after the
// call, so no guard is needed.
void Subtitle::OpenSequence(int32_t id) {
  const bool hidden = IsSubtitleHidden(id);
  const bool call = !gSubtitleBeginSequenceCallbacks.IsEmpty() && !hidden && sOpenSequences.empty();
  if (!hidden) sOpenSequences.insert(mSequenceName);
  if (call) gSubtitleBeginSequenceCallbacks.CallInt32(&id);
}

// With A and B open, closing A only removes it; closing B empties the set and runs the end
// callbacks. A name that was not open runs nothing.
void Subtitle::CloseSequence(int32_t id) {
  if (IsSubtitleHidden(id)) return;
  if (sOpenSequences.erase(mSequenceName) != 0 && sOpenSequences.empty()) gSubtitleEndSequenceCallbacks.CallInt32(&id);
}

Callbacks& Subtitle::GetCreateCallbacks() { return gSubtitleCreateCallbacks; }
Callbacks& Subtitle::GetDestroyCallbacks() { return gSubtitleDestroyCallbacks; }
Callbacks& Subtitle::GetBeginSequenceCallbacks() { return gSubtitleBeginSequenceCallbacks; }
Callbacks& Subtitle::GetEndSequenceCallbacks() { return gSubtitleEndSequenceCallbacks; }

void MetaBuilder<Subtitle>::BuildTypeDescription(MetaClassDescription& d) {
  // Room for exactly the three members added below; describing another needs a larger array.
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Subtitle> members(d, sMembers);
  members.Add("mpController", &Subtitle::mpController);
  members.Add("mhLanguageResource", &Subtitle::mhLanguageResource);
  members.Add("mhLanguageRes", &Subtitle::mhLanguageRes);
}

Subtitle* Subtitle::MakeForLineTrack(const AddToChoreContext& context) {
  auto* subtitle = new (std::nothrow) Subtitle();
  if (!subtitle) return nullptr;
  const ChoreResource* track = context.mpResource;
  const uint32_t trackFlags = track ? track->mFlags.mFlags : 0;
  if (trackFlags & LineTrack::kBeginsSequence) subtitle->mFlags |= eSubtitleFlag_BeginsSequence;
  if (trackFlags & LineTrack::kEndsSequence) subtitle->mFlags |= eSubtitleFlag_EndsSequence;
  // The track's own chore comes first, then the one the agent instance is playing. With neither,
  // the sequence name stays empty, and lines without a name share that one entry in
  // sOpenSequences.
  const Chore* chore = track ? track->mpChore.get() : nullptr;
  if (!chore && context.mpAgentInst) {
    ChoreInst* choreInst = context.mpAgentInst->GetChoreInst();
    chore = choreInst ? choreInst->GetChore() : nullptr;
  }
  if (chore) subtitle->mSequenceName = chore->mName;
  return subtitle;
}

// The address in the name differs between live subtitles, so two on one controller do not collide.
// The object must come from new, and the caller must not use it after a refusal.
void Subtitle::GiveToController(PlaybackController& controller) {
  if (!controller.AddObjData(this, Symbol(String::Format("anon%p", static_cast<void*>(this))))) delete this;
}
