// Flags: a 32-bit word of bit flags as a reflected value (property-set flags,
// resource flags, playback flags ...).
//
// Described with one member "mFlags" (as int32) and written without a block.
// It converts only from an int32 (the bits copied); the int32 and uint32
// intrinsics convert from it by copying its word.
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "core/SharedTemplateCode.h"
#include "meta/MetaClassDescription.h"

struct Flags {
  uint32_t mFlags = 0;

  constexpr Flags() = default;
  constexpr explicit Flags(uint32_t bits) : mFlags(bits) {}
  constexpr bool Test(uint32_t bits) const { return (mFlags & bits) != 0; }  // any of the bits
  constexpr void Set(uint32_t bits) { mFlags |= bits; }
  constexpr void Clear(uint32_t bits) { mFlags &= ~bits; }
  constexpr bool operator==(const Flags&) const = default;
};

template <> struct MetaTypeName<Flags> { static constexpr MetaName kName{"Flags"}; };

template <> struct MetaBuilder<Flags> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Flags>())
