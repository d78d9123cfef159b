// R7Texture: the texture resource (extension "d3dtx"): the pixel surfaces of
// one texture with its import settings, sampling state and toon-gradient
// bands, streamed into the device a mip level at a time.
//
// Ownership: loaded textures belong to the object cache like every resource.
// Threads: main thread; the render thread streams the surfaces.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7ToonGradientRegion.h"

// Provisional: the device surfaces, streaming, locking, creation and the
// texture's own operations wait for the render device layer; of the stored
// members only the leading mVersion is described (mSamplerState, the next
// one, has no description yet).
class R7Texture {
 public:
  String mName;                                    // the resource name
  int32_t mVersion = 0;                            // files are written as 5
  DCArray<R7ToonGradientRegion> mToonRegions;      // the toon-gradient bands
};

template <> struct MetaTypeName<R7Texture> { static constexpr MetaName kName{"R7Texture"}; };

// Extension "d3dtx", flag 0x200000; member mVersion.
template <> struct MetaBuilder<R7Texture> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
