// DFA<T>: a deterministic machine over named states. Each state has
// transitions keyed by an input category, an accepting flag and an optional
// entry action that runs whenever a step enters the state. An input is turned
// into its category by the machine's classifier (the input itself when there
// is none).
//
// The machine holds only what never changes once it is built: its states,
// the name of its start state and its classifier. A walk keeps its own
// position in a DFA<T>::Cursor (current state, accepting flag, the user data
// handed to the classifier and the entry actions), so one built machine
// serves any number of walks at once, on any threads.
//
// Ownership: the machine owns its states by value. Building (AddState,
// AddTransition, SetInitialState, SetClassifier) is one thread's business
// and must be finished before the machine is shared; walking never writes
// into the machine. Nothing here throws or locks; building allocates.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

template <class T>
class DFA {
 public:
  using EntryAction = void (*)(const T& input, void* pUserData);
  using Classifier = void (*)(const T& input, T& category, void* pUserData);

  // One named state. Copies copy every member.
  template <class U>
  struct State {
    Map<U, U> mTransitions;                         // category -> name of the next state
    U mName;
    bool mbAccepting = false;
    void (*mpEntryAction)(const U& input, void* pUserData) = nullptr;  // none by default
  };

  // The position of one walk over a machine.
  struct Cursor {
    T mCurrentState;                                // name of the state the walk is in
    void* mpUserData = nullptr;                     // handed to the classifier and entry actions
    bool mbAccepting = false;                       // accepting flag of the current state
  };

  DFA() = default;                                  // no states; start name empty; no classifier

  // Adds a state without transitions; nothing happens when the name is taken.
  void AddState(const T& name, bool accepting, EntryAction action);
  // Sets the from state's transition on the category to the to state,
  // replacing an earlier one; false (nothing changed) when from is missing.
  bool AddTransition(const T& from, const T& category, const T& to);
  const State<T>* FindState(const T& name) const;   // the state of that name, or null
  int32_t GetNumStates() const { return static_cast<int32_t>(mStates.size()); }

  void SetInitialState(const T& name) { mInitialState = name; }
  const T& GetInitialState() const { return mInitialState; }
  void SetClassifier(Classifier classifier) { mpClassifier = classifier; }

  // Puts the cursor at the start state with the user data; the accepting
  // flag is the start state's (false when there is no such state).
  void Start(Cursor& cursor, void* pUserData) const;
  // One step on the input: from the cursor's state along the transition on
  // the input's category. False, the cursor unchanged, when the cursor's
  // state is missing or has no such transition; else the cursor moves, the
  // entered state's action runs with the input as fed, and the answer is true.
  bool FeedToken(Cursor& cursor, const T& input) const;
  // Whether any input could still move the cursor: its state exists and has
  // a transition. Once false, the walk's outcome is settled.
  bool CanMove(const Cursor& cursor) const;

 private:
  Map<T, State<T>> mStates;                         // every state by name
  T mInitialState;                                  // name of the start state
  Classifier mpClassifier = nullptr;                // none: an input is its own category
};

template <class T>
void DFA<T>::AddState(const T& name, bool accepting, EntryAction action) {
  if (mStates.find(name) != mStates.end()) return;
  State<T>& state = mStates[name];
  state.mName = name;
  state.mbAccepting = accepting;
  state.mpEntryAction = action;
}

template <class T>
bool DFA<T>::AddTransition(const T& from, const T& category, const T& to) {
  auto it = mStates.find(from);
  if (it == mStates.end()) return false;
  it->second.mTransitions[category] = to;
  return true;
}

template <class T>
const typename DFA<T>::template State<T>* DFA<T>::FindState(const T& name) const {
  auto it = mStates.find(name);
  return it == mStates.end() ? nullptr : &it->second;
}

template <class T>
void DFA<T>::Start(Cursor& cursor, void* pUserData) const {
  cursor.mCurrentState = mInitialState;
  cursor.mpUserData = pUserData;
  const State<T>* start = FindState(mInitialState);
  cursor.mbAccepting = start && start->mbAccepting;
}

template <class T>
bool DFA<T>::CanMove(const Cursor& cursor) const {
  const State<T>* current = FindState(cursor.mCurrentState);
  return current && !current->mTransitions.empty();
}

template <class T>
bool DFA<T>::FeedToken(Cursor& cursor, const T& input) const {
  const State<T>* current = FindState(cursor.mCurrentState);
  if (!current || current->mTransitions.empty()) return false;  // no need to classify
  T category;
  if (mpClassifier) {
    mpClassifier(input, category, cursor.mpUserData);
  } else {
    category = input;
  }
  auto transition = current->mTransitions.find(category);
  if (transition == current->mTransitions.end()) return false;
  const State<T>* next = FindState(transition->second);
  cursor.mCurrentState = transition->second;
  cursor.mbAccepting = next && next->mbAccepting;
  if (next && next->mpEntryAction) next->mpEntryAction(input, cursor.mpUserData);
  return true;
}

template <> struct MetaTypeName<DFA<String>::State<String>> {
  static constexpr MetaName kName{"DFA<String>::State<String>"};
};

// Registered without members or operations of its own: a state is made,
// copied (transitions, name, flag and action) and destroyed through its
// description, never walked.
template <> struct MetaBuilder<DFA<String>::State<String>> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
