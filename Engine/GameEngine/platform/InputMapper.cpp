// The input mapper's raw event queue.
#include "platform/InputMapper.h"

namespace {

struct InputQueueState {
  DCArray<InputMapper::RawEvent> mQueue;
  bool mInputEnabled = false;  // false until the window enters Play mode
};

InputQueueState& State() {
  static InputQueueState state;
  return state;
}

}  // namespace

void InputMapper::QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                             InputMapper* target) {
  InputQueueState& state = State();
  if (!state.mInputEnabled) return;
  RawEvent event;
  event.mKey = code;
  event.mType = type;
  event.mX = x;
  event.mY = y;
  event.mController = controller;
  event.mpAgent = agent;
  if (target != nullptr) event.mIMAPFilter.Add(target);
  state.mQueue.Add(event);  // DCArray grows by the larger of 10 and its size
}

void InputMapper::SetInputEnabled(bool enabled) { State().mInputEnabled = enabled; }

bool InputMapper::IsInputEnabled() { return State().mInputEnabled; }

const DCArray<InputMapper::RawEvent>& InputMapper::GetQueue() { return State().mQueue; }

void InputMapper::ClearQueue() { State().mQueue.ClearElements(); }
