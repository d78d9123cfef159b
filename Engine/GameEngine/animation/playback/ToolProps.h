// ToolProps: the slot for editor-only properties that an animation carries.
//
// The run-time engine keeps none of those properties: its serialiser always
// writes "no properties" and, when reading a stream that has them, reads the
// property set that follows and drops it. One byte, written without a size
// block.
//
// A plain value owned by its animation; used by the thread that owns that.
#pragma once

#include "meta/MetaClassDescription.h"

struct ToolProps {
  bool mbHasProps = false;                          // a property set follows in the stream
};

template <> struct MetaTypeName<ToolProps> { static constexpr MetaName kName{"ToolProps"}; };

// Flags 0x400002; member mbHasProps; id 74 (ToolPropsSerialize).
template <> struct MetaBuilder<ToolProps> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// 74: writes '0' (and clears mbHasProps); reading '1' reads and drops the
// property set that follows. Answers 1, or the failed property set's answer.
int32_t ToolPropsSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream);
