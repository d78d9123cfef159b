// FontBuild: the "font" half of texbuild: printable ASCII of a TrueType file,
// rasterised with FreeType onto ARGB8 pages (white, the glyph's coverage in
// alpha) and written with the engine's font serialiser.
#pragma once

#include <cstdint>
#include <string>

struct FontDescription {
  std::string mFileName;          // the "font" file written
  std::string mTrueTypePath;      // relative paths start at the description's folder
  int32_t mPixelHeight = 0;       // the em size in pixels
  int32_t mPageWidth = 256;
  int32_t mPageHeight = 256;
};

// Writes <folder>/<file name>; false with `error` set when the TrueType file
// does not load, a glyph does not fit a page, or the file does not write.
bool BuildFont(const FontDescription& d, const std::string& folder, std::string& error);
