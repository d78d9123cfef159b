// D3DX9: the three helper calls the render device layer uses beside the device.
//
// Surface loads work on the processor over the surfaces' bytes on both back
// ends: same-format copies of any format, conversions between uncompressed
// formats, and decoding of DXT1/DXT3/DXT5, ATI1 and ATI2 into uncompressed
// formats. Encoding into a compressed format answers D3DERR_INVALIDCALL and
// leaves the destination untouched. When the sizes differ the copy is
// filtered (an area average when shrinking, nearest pixels when growing).
// Threads: the thread where the surfaces' device is current.
#pragma once

#include "D3D9/D3D9.h"

inline constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;

// The version token at the start of shader byte code (0 for null).
DWORD D3DXGetShaderVersion(const DWORD* function);

// Rectangles null mean whole surfaces; colour keys other than 0 are not supported.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const RECT* destRect, IDirect3DSurface9* source,
                                   const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey);
// `source` holds rows of `sourcePitch` bytes in `sourceFormat`; sourceRect (required) names the part to load.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const RECT* destRect, const void* source,
                                  D3DFORMAT sourceFormat, uint32_t sourcePitch, const RECT* sourceRect, DWORD filter,
                                  D3DCOLOR colorKey);
