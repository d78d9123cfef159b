// PlatformInputMapper: the fixed table that translates the button codes of
// console-style controller families (platform codes 0x1100..0x18FF: family
// in the high byte, button in the low byte) into the engine's generic input
// codes, so that one input map serves every controller. A family's confirm
// button gives both a generic button (512) and a left click (768), its cancel
// button 513 and 769, so menus answer the controller as they answer a mouse.
//
// Ownership: one global table, made by Initialize at engine start and
// deleted by Shutdown; without it platform events are dropped and input-code
// names carry no platform suffix.
// Threads: main thread only. Never throws.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

class Agent;

class PlatformInputMapper {
 public:
  struct EventMapping {
    int32_t mPlatformInputCode = 0;
    int32_t mInputCode = 0;
  };

  String mName;                                   // left empty
  DCArray<EventMapping> mEventMappings;           // table order

  static void Initialize();                       // builds the table (129 entries)
  static void Shutdown();                         // deletes it
  static PlatformInputMapper* Get();              // the table, or null

  // Queues one input-mapper event per table entry of the platform code, in
  // table order, with the other arguments unchanged and no target.
  static void QueueEvent(int32_t platformCode, int32_t type, float x, float y, Agent* agent, int32_t controller);
  // Empties out, then appends the platform code of every entry translating to inputCode.
  static void GetPlatformCodes(int32_t inputCode, DArray<int32_t>& out);
  static String GetPlatformInputCodeName(int32_t platformCode);  // "Xbox A"; " - UNKNOWN - " when unnamed
};

template <> struct MetaTypeName<PlatformInputMapper::EventMapping> {
  static constexpr MetaName kName{"PlatformInputMapper::EventMapping"};
};
// Members mPlatformInputCode, mInputCode.
template <> struct MetaBuilder<PlatformInputMapper::EventMapping> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
