// texbuild: makes textures from a small text description and writes them as
// "d3dtx" files with the engine's own texture code and serialiser, so that a
// game's textures are made without any outside image tool; and fonts
// ("font" files) from a TrueType file (FontBuild.h).
//
// Usage:
//   texbuild <description> <output folder>
//
// The description holds one statement per line ('#' starts a comment):
//   texture <file name> <width> <height> [cube]   ARGB8, 2D unless "cube"
//   mips all|<n>                    the chain length (default all); smaller
//                                   mips are box-filtered from mip 0
//   alpha none|test|blend           the texture's alpha mode (default none)
//   face <n>                        the cube face the pixel statements draw on
//   fill <colour>                   the whole face
//   gradient horizontal|vertical <colour> <colour>   left to right / top to bottom
//   rect <x> <y> <w> <h> <colour>   a filled rectangle (clipped)
//   colour <character> <colour>     what a character of the rows below draws
//   rows <x> <y>                    the lines up to "end" are rows of
//                                   characters drawn from (x, y) down; a
//                                   character without a colour leaves its pixel
// Colours are RRGGBBAA in hexadecimal. Pixel statements draw in order, each
// over what is there.
//
// A font description holds one statement instead:
//   font <file name> <TrueType file> <pixel height> [<page width> <page height>]
//                                   printable ASCII on 256 x 256 pages unless
//                                   sized; a relative TrueType path starts at
//                                   the description's folder
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "FontBuild.h"
#include "ToolObjectFiles.h"
#include "handles/HandleTable.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "texbuild: %s\n", message.c_str());
  return 1;
}

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::vector<Pixel> mPixels;
  Pixel& At(int32_t x, int32_t y) { return mPixels[static_cast<size_t>(y) * mWidth + x]; }
};

struct Description {
  std::string mFileName;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  bool mbCube = false;
  int32_t mMips = 0;  // 0: the whole chain
  int32_t mAlphaMode = eTxNoAlpha;
  std::vector<Image> mFaces;
  bool mbFont = false;
  FontDescription mFont;
};

bool ParseColour(const std::string& text, Pixel& out) {
  if (text.size() != 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0') return false;
  out = Pixel{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
              static_cast<uint8_t>(v)};
  return true;
}

bool ParseInt(const std::string& text, int32_t& out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -100000 || v > 100000) return false;
  out = static_cast<int32_t>(v);
  return true;
}

uint8_t Mix(uint8_t a, uint8_t b, int32_t i, int32_t n) {
  return static_cast<uint8_t>((a * (n - 1 - i) + b * i + (n - 1) / 2) / (n > 1 ? n - 1 : 1));
}

bool ReadDescription(const std::string& path, Description& d, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::map<char, Pixel> palette;
  std::string line;
  int32_t lineNumber = 0, face = 0;
  auto fail = [&](const std::string& message) {
    error = path + ":" + std::to_string(lineNumber) + ": " + message;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string statement = line.substr(0, line.find('#'));
    std::istringstream words(statement);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    if (verb == "font") {
      if (d.mbFont || !d.mFaces.empty()) return fail("a font description holds one \"font\" statement");
      if (w.size() != 4 && w.size() != 6) return fail("font <file name> <TrueType file> <pixel height> [<page width> <page height>]");
      FontDescription& f = d.mFont;
      f.mFileName = w[1];
      f.mTrueTypePath = w[2];
      if (f.mTrueTypePath[0] != '/') {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) f.mTrueTypePath = path.substr(0, slash + 1) + f.mTrueTypePath;
      }
      if (!ParseInt(w[3], f.mPixelHeight) || f.mPixelHeight < 4 || f.mPixelHeight > 256)
        return fail("bad pixel height " + w[3]);
      if (w.size() == 6 && (!ParseInt(w[4], f.mPageWidth) || !ParseInt(w[5], f.mPageHeight) || f.mPageWidth < 16 ||
                            f.mPageHeight < 16 || f.mPageWidth > 4096 || f.mPageHeight > 4096))
        return fail("bad page size " + w[4] + " x " + w[5]);
      d.mbFont = true;
      continue;
    }
    if (d.mbFont) return fail("a font description holds one \"font\" statement");
    if (verb == "texture") {
      if (w.size() < 4 || w.size() > 5) return fail("texture <file name> <width> <height> [cube]");
      d.mFileName = w[1];
      if (!ParseInt(w[2], d.mWidth) || !ParseInt(w[3], d.mHeight) || d.mWidth < 1 || d.mHeight < 1 ||
          d.mWidth > 4096 || d.mHeight > 4096)
        return fail("bad size " + w[2] + " x " + w[3]);
      d.mbCube = w.size() == 5 && w[4] == "cube";
      if (w.size() == 5 && !d.mbCube) return fail("unknown layout \"" + w[4] + "\"");
      if (d.mbCube && d.mWidth != d.mHeight) return fail("a cube's faces are square");
      Image image;
      image.mWidth = d.mWidth;
      image.mHeight = d.mHeight;
      image.mPixels.resize(static_cast<size_t>(d.mWidth) * d.mHeight);
      d.mFaces.assign(d.mbCube ? 6 : 1, image);
      continue;
    }
    if (d.mFaces.empty()) return fail("\"texture\" must come first");
    Image& image = d.mFaces[static_cast<size_t>(face)];
    Pixel c;
    if (verb == "mips") {
      if (w.size() != 2 || (w[1] != "all" && (!ParseInt(w[1], d.mMips) || d.mMips < 1)))
        return fail("mips all|<count>");
      if (w[1] == "all") d.mMips = 0;
    } else if (verb == "alpha") {
      static const std::map<std::string, int32_t> kModes = {
          {"none", eTxNoAlpha}, {"test", eTxAlphaTest}, {"blend", eTxAlphaBlend}};
      if (w.size() != 2 || !kModes.count(w[1])) return fail("alpha none|test|blend");
      d.mAlphaMode = kModes.at(w[1]);
    } else if (verb == "face") {
      if (w.size() != 2 || !ParseInt(w[1], face) || face < 0 || face >= static_cast<int32_t>(d.mFaces.size()))
        return fail("no such face");
    } else if (verb == "fill") {
      if (w.size() != 2 || !ParseColour(w[1], c)) return fail("fill <RRGGBBAA>");
      for (Pixel& p : image.mPixels) p = c;
    } else if (verb == "gradient") {
      Pixel e;
      if (w.size() != 4 || (w[1] != "horizontal" && w[1] != "vertical") || !ParseColour(w[2], c) ||
          !ParseColour(w[3], e))
        return fail("gradient horizontal|vertical <RRGGBBAA> <RRGGBBAA>");
      const bool across = w[1] == "horizontal";
      const int32_t n = across ? image.mWidth : image.mHeight;
      for (int32_t y = 0; y < image.mHeight; ++y) {
        for (int32_t x = 0; x < image.mWidth; ++x) {
          const int32_t i = across ? x : y;
          image.At(x, y) = Pixel{Mix(c.r, e.r, i, n), Mix(c.g, e.g, i, n), Mix(c.b, e.b, i, n), Mix(c.a, e.a, i, n)};
        }
      }
    } else if (verb == "rect") {
      int32_t x0, y0, rw, rh;
      if (w.size() != 6 || !ParseInt(w[1], x0) || !ParseInt(w[2], y0) || !ParseInt(w[3], rw) || !ParseInt(w[4], rh) ||
          !ParseColour(w[5], c))
        return fail("rect <x> <y> <w> <h> <RRGGBBAA>");
      for (int32_t y = std::max(y0, 0); y < std::min(y0 + rh, image.mHeight); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x0 + rw, image.mWidth); ++x) image.At(x, y) = c;
    } else if (verb == "colour") {
      if (w.size() != 3 || w[1].size() != 1 || !ParseColour(w[2], c)) return fail("colour <character> <RRGGBBAA>");
      palette[w[1][0]] = c;
    } else if (verb == "rows") {
      int32_t x0, y;
      if (w.size() != 3 || !ParseInt(w[1], x0) || !ParseInt(w[2], y)) return fail("rows <x> <y>");
      bool ended = false;
      while (std::getline(in, line)) {
        ++lineNumber;
        if (line == "end") {
          ended = true;
          break;
        }
        for (size_t i = 0; i < line.size(); ++i) {
          const auto found = palette.find(line[i]);
          const int32_t x = x0 + static_cast<int32_t>(i);
          if (found != palette.end() && x >= 0 && x < image.mWidth && y >= 0 && y < image.mHeight)
            image.At(x, y) = found->second;
        }
        ++y;
      }
      if (!ended) return fail("rows without \"end\"");
    } else {
      return fail("unknown statement \"" + verb + "\"");
    }
  }
  if (d.mFaces.empty() && !d.mbFont) {
    error = path + ": no texture";
    return false;
  }
  return true;
}

// The next smaller mip: each texel the rounded mean of the 2x2 texels above
// it (the edge texel again where a side is odd or 1).
Image BoxFilter(const Image& from) {
  Image to;
  to.mWidth = std::max(from.mWidth / 2, 1);
  to.mHeight = std::max(from.mHeight / 2, 1);
  to.mPixels.resize(static_cast<size_t>(to.mWidth) * to.mHeight);
  for (int32_t y = 0; y < to.mHeight; ++y) {
    for (int32_t x = 0; x < to.mWidth; ++x) {
      const int32_t x0 = std::min(2 * x, from.mWidth - 1), x1 = std::min(2 * x + 1, from.mWidth - 1);
      const int32_t y0 = std::min(2 * y, from.mHeight - 1), y1 = std::min(2 * y + 1, from.mHeight - 1);
      const Pixel* p[4] = {&from.mPixels[static_cast<size_t>(y0) * from.mWidth + x0],
                           &from.mPixels[static_cast<size_t>(y0) * from.mWidth + x1],
                           &from.mPixels[static_cast<size_t>(y1) * from.mWidth + x0],
                           &from.mPixels[static_cast<size_t>(y1) * from.mWidth + x1]};
      auto mean = [&](uint8_t Pixel::*channel) {
        return static_cast<uint8_t>((p[0]->*channel + p[1]->*channel + p[2]->*channel + p[3]->*channel + 2) / 4);
      };
      to.mPixels[static_cast<size_t>(y) * to.mWidth + x] = Pixel{mean(&Pixel::r), mean(&Pixel::g), mean(&Pixel::b),
                                                                 mean(&Pixel::a)};
    }
  }
  return to;
}

// The texture is made on a recording device (the processor keeps its
// surfaces), so the tool needs no window or graphics driver.
int Build(const std::string& path, const std::string& folder) {
  Description d;
  std::string error;
  if (!ReadDescription(path, d, error)) return Fail(error);
  if (d.mbFont) return BuildFont(d.mFont, folder, error) ? 0 : Fail(path + ": " + error);

  R7Texture texture;
  R7TextureCreateParams params;
  params.mLayout = d.mbCube ? eTextureLayout_Cube : eTextureLayout_2D;
  params.mFormat = eSurface_ARGB8;
  params.mWidth = static_cast<uint16_t>(d.mWidth);
  params.mHeight = static_cast<uint16_t>(d.mHeight);
  params.mMipCount = static_cast<uint16_t>(d.mMips);
  if (!texture.Create(params)) return Fail("cannot make a " + std::to_string(d.mWidth) + " x " + std::to_string(d.mHeight) + " texture");
  for (size_t face = 0; face < d.mFaces.size(); ++face) {
    Image image = d.mFaces[face];
    for (uint32_t mip = 0; mip < texture.mNumMipLevels; ++mip) {
      if (mip > 0) image = BoxFilter(image);
      R7TextureLock lock;
      R7TextureLockRequest request;
      request.mMip = static_cast<int32_t>(mip);
      request.mFace = static_cast<int32_t>(face);
      request.mbWrite = true;
      if (!texture.LockSurface(lock, request)) return Fail("cannot fill mip " + std::to_string(mip));
      for (int32_t y = 0; y < image.mHeight && y < lock.mRows; ++y) {
        uint8_t* row = lock.mpData + static_cast<size_t>(y) * static_cast<size_t>(lock.mPitch);
        for (int32_t x = 0; x < image.mWidth && x < lock.mBlocksPerRow; ++x) {
          // ARGB8 texels are stored blue, green, red, alpha.
          const Pixel& p = image.At(x, y);
          row[4 * x + 0] = p.b;
          row[4 * x + 1] = p.g;
          row[4 * x + 2] = p.r;
          row[4 * x + 3] = p.a;
        }
      }
      texture.UnlockSurface(lock);
    }
  }
  const size_t slash = d.mFileName.find_last_of('/');
  texture.mName = String((slash == std::string::npos ? d.mFileName : d.mFileName.substr(slash + 1)).c_str());
  texture.mAlphaMode = d.mAlphaMode;
  texture.mColorMode = eTxColorFull;
  texture.mSurfaceGamma = eSurfaceGamma_sRGB;

  const std::string outPath = folder + "/" + d.mFileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (Meta::SerializeObject(&texture, GetTypeDescription<R7Texture>(), nullptr, &writer) != 1)
    return Fail("the texture of " + path + " does not write");
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: texbuild <description> <output folder>\n");
    return 1;
  }
  Thread::InitializeThreadData();
  ToolServices services(ToolServices::eTypesAndHandles);
  ToolRecordingDevice device;
  if (!device.IsReady()) return Fail("cannot make the recording device");
  return Build(argv[1], argv[2]);
}
