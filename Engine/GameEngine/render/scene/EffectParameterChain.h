// EffectParameterChain: the stack of parameter tables an instance sees, the
// newest first: the frame's table (sampler defaults), the scene's, the
// camera's, then the object's own. An effect takes each parameter from the
// newest table that holds it.
//
// A chain is a value {table, parent}: pushing onto a chain that already has a
// table moves the current pair into a node in the frame heap, so copying a
// chain and pushing onto the copy leaves the original unchanged and shares
// its older nodes.
//
// Threads: built on the main thread while the frame is filled, read by the
// render thread when it is drawn.
#pragma once

#include <cstdint>

#include "render/device/R7EffectParameterType.h"
#include "render/scene/RenderFrameHeap.h"

class EffectParameterTable;
class LinearHeap;

struct EffectParameterChain {
  EffectParameterTable* mpTable = nullptr;          // newest; null for an empty chain
  const EffectParameterChain* mpParent = nullptr;   // frame-heap node with the older pair

  bool IsEmpty() const { return mpTable == nullptr; }
  // Pushes a table (null is ignored). False when the heap refused the node.
  bool Push(LinearHeap* heap, EffectParameterTable* table) {
    if (!table) return true;
    if (mpTable) {
      EffectParameterChain* node = NewFrameRecord<EffectParameterChain>(heap, *this);
      if (!node) return false;
      mpParent = node;
    }
    mpTable = table;
    return true;
  }
  // Pushes the other chain's tables, oldest first, so its newest ends on top.
  // Onto an empty chain this is a copy of the other (nodes never change, so
  // they are shared). False (the chain unchanged) when the heap refused.
  bool Merge(LinearHeap* heap, const EffectParameterChain& other);
  // The same for the newest `count` tables of the other chain (which has at
  // least that many), their nodes made in one block.
  bool PushNewest(LinearHeap* heap, const EffectParameterChain& other, int32_t count);
  // Pushes the tables (none null), the first oldest, their nodes made in one
  // block. False (the chain unchanged) when the heap refused.
  bool PushTables(LinearHeap* heap, EffectParameterTable* const* tables, int32_t count);
  int32_t GetDepth() const;                         // tables in the chain

  // Pushes a copy of another table's entries (sharing its storage).
  bool PushCopy(LinearHeap* heap, const EffectParameterTable* table);
  // Pushes a table laid out for the mask, without storage for its buffers.
  EffectParameterTable* PushLayout(LinearHeap* heap, const EffectParameterMask& mask);
};
