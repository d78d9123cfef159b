// Requests that wait for the other side of a sound queue: immediate
// messages, queries with an answer, and the "Synchronize" rendezvous.
//
// An immediate message is posted into a queue's write buffer, published as
// soon as the hand-off is free, and waited for until the consumer has taken
// it. A query also waits for its answer. Every wait has a time limit: when
// the other side does not answer in time the caller gets the neutral answer
// and goes on, and nothing the late side writes can reach a stack frame that
// has gone. The answer therefore lives in a SoundQueryCell on the heap,
// shared by the asker and the message (two references); whichever lets go
// last frees it. The rendezvous gate of "Synchronize" is shared the same way.
//
// Ownership: see each class. Threads: SendSoundMessage and the Send of the
// requests on the queue's producer thread; the answering calls of
// SoundQueryCell and CompleteSoundSynchronize on its consumer thread.
// Nothing throws.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/Symbol.h"

class SoundMessageQueue;
class SyncEvent;

// How long a main-thread request waits for the audio thread by default. The
// audio thread answers within one tick (at most 20 ms plus its work).
inline constexpr double kSoundRequestTimeoutSeconds = 5.0;

// The answer of one query: a completion word (non-zero until answered) and
// the result, 64 bits. The answering side writes the result first and clears
// the completion word last; the asker reads the result only once the word
// reads 0.
class SoundQueryCell {
 public:
  static SoundQueryCell* Create();                  // two references (asker, message); null when out of memory
  void Release();                                   // drops one reference; the last frees the cell

  // Answering side: stores the result, clears the completion word and drops
  // the message's reference. The cell must not be touched afterwards.
  void AnswerFloat(float value);
  void AnswerSymbol(Symbol value);
  void AnswerBool(bool value);

  // Asking side.
  bool IsAnswered() const { return mCompletion.load(std::memory_order_acquire) == 0; }
  float GetFloat() const;                           // 0 until answered
  Symbol GetSymbol() const;                         // empty until answered
  bool GetBool() const;                             // false until answered

 private:
  SoundQueryCell() = default;
  void Complete(uint64_t bits);

  std::atomic<uint32_t> mCompletion{1};
  std::atomic<int32_t> mReferences{2};
  uint64_t mResult = 0;                             // written before the completion word clears
};

// The "Synchronize" rendezvous: the receiver answers, then waits at the gate
// until the sender, having done its work while the receiver is held, opens it.
class SoundSyncGate {
 public:
  static SoundSyncGate* Create();                   // closed; two references (sender, message); null when out of memory
  void Open();                                      // sender: lets the receiver through
  void Pass();                                      // receiver: returns once the gate is open
  void Release();                                   // drops one reference; the last frees the gate

 private:
  SoundSyncGate() = default;

  std::mutex mMutex;
  std::condition_variable mOpened;
  bool mbOpen = false;
  std::atomic<int32_t> mReferences{2};
};

// The handler body of "Synchronize" on either side: answers true, passes the
// gate (waiting while the sender holds it) and drops the message's
// references to the cell and the gate.
void CompleteSoundSynchronize(const uint8_t* payload);

enum class SoundSendResult {
  kTaken,      // posted, published and taken by the consumer in time
  kQueued,     // posted; not taken in time (it goes out with a later flush)
  kNotPosted,  // no room, even after waiting for the consumer: nothing was posted
};

// Posts one message and waits until the consumer has taken it: when the
// write buffer is full, first publishes what it holds once the hand-off is
// free; then publishes the buffer with the message and sets `wake` (when
// given) after each publication. Waits at most `timeoutSeconds` in all.
SoundSendResult SendSoundMessage(SoundMessageQueue& queue, SyncEvent* wake, Symbol kind, const void* payload,
                                 uint32_t size, double timeoutSeconds = kSoundRequestTimeoutSeconds);

// A query with an answer. Put GetCell() first in the payload, then Send.
// Until an answer has come in time the getters give the neutral values.
class SoundQuery {
 public:
  SoundQuery();                                     // makes the cell (null when out of memory: Send fails)
  ~SoundQuery();                                    // drops the asker's reference
  SoundQuery(const SoundQuery&) = delete;
  SoundQuery& operator=(const SoundQuery&) = delete;

  SoundQueryCell* GetCell() const { return mpCell; }
  // True when the message was taken and answered within the time limit.
  bool Send(SoundMessageQueue& queue, SyncEvent* wake, Symbol kind, const void* payload, uint32_t size,
            double timeoutSeconds = kSoundRequestTimeoutSeconds);
  bool IsAnswered() const { return mbAnswered; }
  float GetFloat() const { return mbAnswered ? mpCell->GetFloat() : 0.0f; }
  Symbol GetSymbol() const { return mbAnswered ? mpCell->GetSymbol() : Symbol(); }
  bool GetBool() const { return mbAnswered && mpCell->GetBool(); }

 private:
  SoundQueryCell* mpCell;
  bool mbSent = false;
  bool mbAnswered = false;
};

// The sender's side of "Synchronize": Send posts the request and waits until
// the receiver is held at the gate (true) or the time is up (false). The
// receiver stays held until Open or the destructor, which always opens.
class SoundSynchronizeRequest {
 public:
  SoundSynchronizeRequest();
  ~SoundSynchronizeRequest();                       // opens the gate, drops the sender's references
  SoundSynchronizeRequest(const SoundSynchronizeRequest&) = delete;
  SoundSynchronizeRequest& operator=(const SoundSynchronizeRequest&) = delete;

  bool Send(SoundMessageQueue& queue, SyncEvent* wake, double timeoutSeconds = kSoundRequestTimeoutSeconds);
  void Open();                                      // lets the receiver go on

 private:
  SoundQueryCell* mpCell;
  SoundSyncGate* mpGate;
  bool mbSent = false;
  bool mbOpened = false;
};
