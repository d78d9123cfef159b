// D3DX stand-ins over the surfaces' CPU bytes (see D3DX9.h).
#include "D3D9/D3DX9.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "D3D9/DeviceCore.h"

using namespace D3D9Shim;

// Effect files keep programs at any byte offset: the word is copied, never read in place.
DWORD D3DXGetShaderVersion(const DWORD* function) {
  // Starting from 0 gives a null pointer the answer 0. Otherwise exactly four bytes are read, so
  // the caller must supply at least that many.
  DWORD version = 0;
  if (function != nullptr) std::memcpy(&version, function, sizeof(version));
  return version;
}

namespace {

// The signs are tested before the casts, because a negative edge cast to uint32_t would turn into
// a huge number. Empty and inverted rectangles fail too, so widths and heights computed from an
// accepted rectangle are at least 1.
bool RectInside(const RECT& rect, uint32_t width, uint32_t height) {
  return rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top &&
         static_cast<uint32_t>(rect.right) <= width && static_cast<uint32_t>(rect.bottom) <= height;
}

// Scales RGBA floats: an area average when shrinking, nearest pixels when growing.
std::vector<float> Resample(const std::vector<float>& in, uint32_t inW, uint32_t inH, uint32_t outW, uint32_t outH) {
  if (inW == outW && inH == outH) return in;
  std::vector<float> out(static_cast<size_t>(outW) * outH * 4, 0.0f);
  for (uint32_t y = 0; y < outH; ++y) {
    // Each output row averages the input rows from y0 up to, not including, y1. Shrinking 5 rows
    // to 2 gives rows 0-1 and then rows 2-4, so no input row is skipped or counted twice. The
    // products are 64-bit so that large sizes do not wrap.
    const uint32_t y0 = static_cast<uint32_t>(static_cast<uint64_t>(y) * inH / outH);
    const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(static_cast<uint64_t>(y + 1) * inH / outH));
    for (uint32_t x = 0; x < outW; ++x) {
      const uint32_t x0 = static_cast<uint32_t>(static_cast<uint64_t>(x) * inW / outW);
      // The floor of one column is what turns growing into nearest-pixel copying. Growing 2
      // columns to 4 gives x0 = 0, 0, 1, 1, and without the max some of these spans would be
      // empty.
      const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(static_cast<uint64_t>(x + 1) * inW / outW));
      float sum[4] = {0, 0, 0, 0};
      for (uint32_t sy = y0; sy < std::min(y1, inH); ++sy) {
        for (uint32_t sx = x0; sx < std::min(x1, inW); ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += in[(static_cast<size_t>(sy) * inW + sx) * 4 + c];
        }
      }
      // Since x0 and y0 lie inside the input and each span holds at least one pixel, this divisor
      // cannot be 0.
      const float count = static_cast<float>((std::min(y1, inH) - y0) * (std::min(x1, inW) - x0));
      for (int c = 0; c < 4; ++c) out[(static_cast<size_t>(y) * outW + x) * 4 + c] = sum[c] / count;
    }
  }
  return out;
}

// Copies a source image (bytes, pitch, format, rectangle) into a rectangle of a surface.
HRESULT LoadInto(SurfaceImpl* destination, const RECT* destRect, const uint8_t* source, D3DFORMAT sourceFormat,
                 uint32_t sourcePitch, const RECT& sourceRect, DWORD colorKey) {
  // These checks run before the destination's bytes are touched. The source rectangle is not
  // checked here, so both callers must pass one that is not empty and has no negative edges.
  if (destination == nullptr || source == nullptr || colorKey != 0 || destination->IsLocked()) {
    return D3DERR_INVALIDCALL;
  }
  const D3DSURFACE_DESC& desc = destination->Desc();
  const RECT target = destRect != nullptr ? *destRect
                                          : RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  if (!RectInside(target, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
  const uint32_t inW = static_cast<uint32_t>(sourceRect.right - sourceRect.left);
  const uint32_t inH = static_cast<uint32_t>(sourceRect.bottom - sourceRect.top);
  const uint32_t outW = static_cast<uint32_t>(target.right - target.left);
  const uint32_t outH = static_cast<uint32_t>(target.bottom - target.top);
  const FormatInfo to = GetFormatInfo(desc.Format);
  const FormatInfo from = GetFormatInfo(sourceFormat);
  // A load over the whole surface needs nothing of what it held: no read-back.
  const bool whole = target.left == 0 && target.top == 0 && outW == desc.Width && outH == desc.Height;
  // Being a lambda, this puts off a possible read-back until the load has passed its checks. A
  // partial load needs the present bytes, because the pixels around the target rectangle must
  // survive. Each path that writes through the pointer ends with WrittenBytes.
  auto destinationBytes = [destination, whole] {
    return whole ? destination->Storage().data() : destination->ReadBytes();
  };

  // Same format and size: the bytes as they are (any format, compressed included).
  if (sourceFormat == desc.Format && inW == outW && inH == outH && to.mBlockBytes != 0) {
    // The copy moves whole blocks, so both rectangles must start on a block edge. With blocks 4
    // pixels wide, a left edge of 8 is block 2, while 6 would be rounded down to block 1 and is
    // refused.
    const uint32_t bw = to.mBlockWidth, bh = to.mBlockHeight;
    if (sourceRect.left % bw || sourceRect.top % bh || target.left % bw || target.top % bh) return D3DERR_INVALIDCALL;
    uint8_t* out = destinationBytes();
    const uint32_t rowBytes = RowPitch(desc.Format, outW), rows = RowCount(desc.Format, outH);
    for (uint32_t row = 0; row < rows; ++row) {
      std::memcpy(out + static_cast<size_t>(target.top / bh + row) * destination->Pitch() +
                      static_cast<size_t>(target.left / bw) * to.mBlockBytes,
                  source + static_cast<size_t>(sourceRect.top / bh + row) * sourcePitch +
                      static_cast<size_t>(sourceRect.left / bw) * from.mBlockBytes,
                  rowBytes);
    }
    destination->WrittenBytes();
    return D3D_OK;
  }
  // Otherwise decode, scale, encode; compressed destinations cannot be encoded.
  if (!CanDecode(sourceFormat) || !CanEncode(desc.Format)) return D3DERR_INVALIDCALL;
  // Compressed sources decode whole blocks: widen the rectangle, then cut it back.
  const uint32_t bx = static_cast<uint32_t>(sourceRect.left) / from.mBlockWidth * from.mBlockWidth;
  // With blocks 4 pixels high, a source top of 6 gives by = 4, and a bottom of 10 gives a decoded
  // height of 6. The loop below then skips the first 6 - 4 = 2 decoded rows.
  const uint32_t by = static_cast<uint32_t>(sourceRect.top) / from.mBlockHeight * from.mBlockHeight;
  const uint32_t bw = static_cast<uint32_t>(sourceRect.right) - bx, bh = static_cast<uint32_t>(sourceRect.bottom) - by;
  std::vector<float> block(static_cast<size_t>(bw) * bh * 4);
  if (!DecodeRect(sourceFormat, source, sourcePitch, bx, by, bw, bh, block.data())) return D3DERR_INVALIDCALL;
  // Resample expects tightly packed rows of inW pixels, so the wanted part is copied out of the
  // wider decoded block, four floats to a pixel.
  std::vector<float> pixels(static_cast<size_t>(inW) * inH * 4);
  for (uint32_t row = 0; row < inH; ++row) {
    std::memcpy(pixels.data() + static_cast<size_t>(row) * inW * 4,
                block.data() + ((static_cast<size_t>(row) + sourceRect.top - by) * bw + (sourceRect.left - bx)) * 4,
                sizeof(float) * 4 * inW);
  }
  const std::vector<float> scaled = Resample(pixels, inW, inH, outW, outH);
  uint8_t* out = destinationBytes();
  EncodeRect(desc.Format, scaled.data(), outW, outH, out, destination->Pitch(), static_cast<uint32_t>(target.left),
             static_cast<uint32_t>(target.top));
  destination->WrittenBytes();
  return D3D_OK;
}

}  // namespace

// Checks the source rectangle against the source surface and leaves the target rectangle, the
// colour key and the destination's lock to LoadInto. The filter argument has no name because it
// has no effect: the sizes alone decide how pixels are scaled.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const RECT* destRect, IDirect3DSurface9* source,
                                   const RECT* sourceRect, DWORD, D3DCOLOR colorKey) {
  SurfaceImpl* from = AsSurface(source);
  SurfaceImpl* to = AsSurface(destination);
  if (from == nullptr || to == nullptr || from->IsLocked()) return D3DERR_INVALIDCALL;
  to->Device()->CheckThread();
  const RECT rect = sourceRect != nullptr ? *sourceRect
                                          : RECT{0, 0, static_cast<int32_t>(from->Desc().Width),
                                                 static_cast<int32_t>(from->Desc().Height)};
  if (!RectInside(rect, from->Desc().Width, from->Desc().Height)) return D3DERR_INVALIDCALL;
  if (from == to) {
    // Loading a surface onto itself: work from a copy of its bytes.
    const std::vector<uint8_t> copy(from->ReadBytes(), from->ReadBytes() + from->Storage().size());
    const HRESULT result = LoadInto(to, destRect, copy.data(), from->Desc().Format, from->Pitch(), rect, colorKey);
    // The result is held in a local so that DoneReading follows ReadBytes whether the load
    // succeeded or failed. The path for two different surfaces does the same.
    to->DoneReading();
    return result;
  }
  const HRESULT result = LoadInto(to, destRect, from->ReadBytes(), from->Desc().Format, from->Pitch(), rect, colorKey);
  from->DoneReading();
  return result;
}

// Raw memory carries no size, so RectInside cannot be used and the edges are tested by hand. The
// caller must guarantee that the source holds rows down to sourceRect->bottom, since nothing here
// can check it.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const RECT* destRect, const void* source,
                                  D3DFORMAT sourceFormat, uint32_t sourcePitch, const RECT* sourceRect, DWORD,
                                  D3DCOLOR colorKey) {
  SurfaceImpl* to = AsSurface(destination);
  if (to == nullptr || sourceRect == nullptr || sourceRect->left < 0 || sourceRect->top < 0 ||
      sourceRect->right <= sourceRect->left || sourceRect->bottom <= sourceRect->top ||
      GetFormatInfo(sourceFormat).mBlockBytes == 0) {
    return D3DERR_INVALIDCALL;
  }
  to->Device()->CheckThread();
  const FormatInfo info = GetFormatInfo(sourceFormat);
  // Rows are measured from the left edge of the image, not of the rectangle, so the pitch must
  // reach the right edge. At 4 bytes a pixel, a right edge of 10 needs a pitch of at least 40.
  if (sourcePitch < RowPitch(sourceFormat, static_cast<uint32_t>(sourceRect->right))) return D3DERR_INVALIDCALL;
  (void)info;
  return LoadInto(to, destRect, static_cast<const uint8_t*>(source), sourceFormat, sourcePitch, *sourceRect,
                  colorKey);
}
