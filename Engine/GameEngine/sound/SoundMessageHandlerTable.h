// SoundMessageHandlerTable: what a consuming side does with each message
// kind it takes from one queue.
//
// An ordered map from kind Symbol (compared as unsigned 64-bit numbers) to a
// handler that takes the table's context (the object that owns the table)
// and a pointer to the payload. The payload lies in the queue's buffer at
// any byte address and is valid only during the call: handlers copy fields
// out and keep nothing. A table is filled once, when its owner is made, from
// a constant list of (kind, handler) pairs, and never changes afterwards.
//
// Ownership: owned by the object that consumes the queue.
// Threads: filled on the owner's thread before the queue runs; Call on the
// consumer's thread. Allocates only while it is filled; never throws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Symbol.h"

class SoundMessageHandlerTable {
 public:
  using Handler = void (*)(void* context, const uint8_t* payload);
  struct Entry {
    Symbol mKind;
    Handler mHandler;
  };

  SoundMessageHandlerTable() = default;
  SoundMessageHandlerTable(const SoundMessageHandlerTable&) = delete;
  SoundMessageHandlerTable& operator=(const SoundMessageHandlerTable&) = delete;

  // Fills the table from a list; false, with the table left empty, when the
  // table was already filled, a handler is null or a kind comes twice.
  bool Fill(void* context, const Entry* entries, int32_t count);
  Handler Find(Symbol kind) const;                  // null when the kind has no handler
  bool Call(Symbol kind, const uint8_t* payload) const;  // false (nothing called) for a kind without one
  int32_t GetCount() const { return static_cast<int32_t>(mEntries.size()); }
  const Entry& GetEntry(int32_t index) const { return mEntries[index]; }  // ascending kinds
  void* GetContext() const { return mpContext; }

 private:
  std::vector<Entry> mEntries;                      // ascending by kind
  void* mpContext = nullptr;
};
