/*
 * Carries requests across a sound queue and bounds how long the sender waits for them. Plain
 * messages, queries and the rendezvous all go through SendBy, which posts, publishes and waits for
 * the hand-off. Queries and the rendezvous then wait on a reference-counted cell until the
 * consumer answers or the same deadline passes. The sender also drops the message's references
 * when no message went out.
 */
#include "sound/SoundMessageRequest.h"

#include <cstring>
#include <new>

#include "core/SyncEvent.h"
#include "sound/SoundMessageBackoff.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessageQueue.h"

// ---- SoundQueryCell ------------------------------------------------------

SoundQueryCell* SoundQueryCell::Create() { return new (std::nothrow) SoundQueryCell(); }

void SoundQueryCell::Release() {
  if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void SoundQueryCell::Complete(uint64_t bits) {
  mResult = bits;
  mCompletion.exchange(0, std::memory_order_acq_rel);  // the last write of an answer
  // Comes last because it may free the cell: an asker that timed out can already have dropped its
  // own reference.
  Release();
}

// The float travels as its bit pattern in the low 32 bits, so 1.0f is stored as 0x3F800000 and
// GetFloat copies the same bits back.
void SoundQueryCell::AnswerFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Complete(bits);
}
void SoundQueryCell::AnswerSymbol(Symbol value) { Complete(value.GetCRC()); }
void SoundQueryCell::AnswerBool(bool value) { Complete(value ? 1 : 0); }

float SoundQueryCell::GetFloat() const {
  if (!IsAnswered()) return 0.0f;
  const uint32_t bits = static_cast<uint32_t>(mResult);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
Symbol SoundQueryCell::GetSymbol() const { return IsAnswered() ? Symbol(mResult) : Symbol(); }
bool SoundQueryCell::GetBool() const { return IsAnswered() && mResult != 0; }

// ---- SoundSyncGate -------------------------------------------------------

SoundSyncGate* SoundSyncGate::Create() { return new (std::nothrow) SoundSyncGate(); }

void SoundSyncGate::Open() {
  {
    // Setting the flag under the mutex keeps Pass from missing the notification between testing
    // the flag and going to sleep.
    std::lock_guard<std::mutex> lock(mMutex);
    mbOpen = true;
  }
  mOpened.notify_all();
}

void SoundSyncGate::Pass() {
  std::unique_lock<std::mutex> lock(mMutex);
  mOpened.wait(lock, [this] { return mbOpen; });
}

void SoundSyncGate::Release() {
  if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CompleteSoundSynchronize(const uint8_t* payload) {
  const SoundMsgSynchronize message = ReadSoundPayload<SoundMsgSynchronize>(payload);
  // The answer must go out before Pass: the sender's Send waits for it while the gate is still
  // closed. Pass itself has no time limit.
  if (message.mpReply) message.mpReply->AnswerBool(true);
  if (message.mpGate) {
    message.mpGate->Pass();
    message.mpGate->Release();
  }
}

// ---- Sending -------------------------------------------------------------

namespace SoundMessageRequestDetail {

// All the waits share one deadline, so a slow first wait shortens the later ones.
SoundSendResult SendBy(SoundMessageQueue& queue, SyncEvent* wake, Symbol kind, const void* payload, uint32_t size,
                       SpinWaitBackoff::Clock::time_point deadline) {
  auto handOffFree = [&queue] { return queue.IsHandOffFree(); };
  if (!queue.GetWriteBuffer().Post(kind, payload, size)) {
    // Full: publish what the buffer holds, which brings back an empty one.
    if (!SpinWaitBackoff::WaitUntil(handOffFree, deadline)) return SoundSendResult::kNotPosted;
    queue.Flush();
    if (wake) wake->Set();
    // The buffer is empty by now, so a second refusal is not for lack of waiting.
    if (!queue.GetWriteBuffer().Post(kind, payload, size)) return SoundSendResult::kNotPosted;
  }
  if (!SpinWaitBackoff::WaitUntil(handOffFree, deadline)) return SoundSendResult::kQueued;
  queue.Flush();
  if (wake) wake->Set();
  // A free hand-off shows that the buffer was taken, not that its handlers have run; Take clears
  // the word before Dispatch calls any.
  if (!SpinWaitBackoff::WaitUntil(handOffFree, deadline)) return SoundSendResult::kQueued;
  return SoundSendResult::kTaken;
}

}  // namespace SoundMessageRequestDetail

SoundSendResult SendSoundMessage(SoundMessageQueue& queue, SyncEvent* wake, Symbol kind, const void* payload,
                                 uint32_t size, double timeoutSeconds) {
  return SoundMessageRequestDetail::SendBy(queue, wake, kind, payload, size, SpinWaitBackoff::DeadlineIn(timeoutSeconds));
}

SoundQuery::SoundQuery() : mpCell(SoundQueryCell::Create()) {}

SoundQuery::~SoundQuery() {
  if (mpCell == nullptr) return;
  if (!mbSent) mpCell->Release();  // the reference kept for a message that never went
  mpCell->Release();
}

bool SoundQuery::Send(SoundMessageQueue& queue, SyncEvent* wake, Symbol kind, const void* payload, uint32_t size,
                      double timeoutSeconds) {
  if (mpCell == nullptr || mbSent) return false;
  // Set before posting, so the destructor drops just the asker's reference; the refusal path below
  // drops the message's.
  mbSent = true;
  const auto deadline = SpinWaitBackoff::DeadlineIn(timeoutSeconds);
  const SoundSendResult sent = SoundMessageRequestDetail::SendBy(queue, wake, kind, payload, size, deadline);
  if (sent == SoundSendResult::kNotPosted) {
    mpCell->Release();  // the reference the message would have held
    return false;
  }
  // A queued message may still be taken and answered before the deadline.
  SoundQueryCell* cell = mpCell;
  // With a 5 second limit, 2 seconds spent in SendBy leave 3 for the answer. One arriving later
  // leaves mbAnswered false, so the getters stay neutral.
  mbAnswered = SpinWaitBackoff::WaitUntil([cell] { return cell->IsAnswered(); }, deadline);
  return mbAnswered;
}

SoundSynchronizeRequest::SoundSynchronizeRequest()
    : mpCell(SoundQueryCell::Create()), mpGate(SoundSyncGate::Create()) {
  // Both or neither: a request with one of them could never complete.
  if (mpCell == nullptr || mpGate == nullptr) {
    // Two releases, because Create counts a message's reference and no message will exist.
    if (mpCell) {
      mpCell->Release();
      mpCell->Release();
    }
    if (mpGate) {
      mpGate->Release();
      mpGate->Release();
    }
    mpCell = nullptr;
    mpGate = nullptr;
  }
}

SoundSynchronizeRequest::~SoundSynchronizeRequest() {
  // Opening comes first and also covers a Send that timed out: its message may still be handled
  // later, and the receiver would otherwise wait in Pass forever.
  Open();
  if (mpCell == nullptr) return;
  if (!mbSent) {
    // The references kept for a message that never went.
    mpCell->Release();
    mpGate->Release();
  }
  mpCell->Release();
  mpGate->Release();
}

void SoundSynchronizeRequest::Open() {
  if (mbOpened) return;
  mbOpened = true;
  if (mpGate) mpGate->Open();
}

bool SoundSynchronizeRequest::Send(SoundMessageQueue& queue, SyncEvent* wake, double timeoutSeconds) {
  // An opened gate never closes again, so a request opened early could not hold the receiver and
  // is refused.
  if (mpCell == nullptr || mpGate == nullptr || mbOpened || mbSent) return false;
  mbSent = true;
  const auto deadline = SpinWaitBackoff::DeadlineIn(timeoutSeconds);
  const SoundMsgSynchronize payload{mpCell, mpGate};
  const SoundSendResult sent = SoundMessageRequestDetail::SendBy(queue, wake, SoundMessageKind::kSynchronize,
                                                                 &payload, sizeof payload, deadline);
  if (sent == SoundSendResult::kNotPosted) {
    // Drop the references the message would have held.
    mpCell->Release();
    mpGate->Release();
    return false;
  }
  SoundQueryCell* cell = mpCell;
  return SpinWaitBackoff::WaitUntil([cell] { return cell->IsAnswered(); }, deadline);
}
