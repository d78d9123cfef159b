// TextLayout: the text of a text render object and every setting that shapes
// it, laid out on demand into pages of lines of inline boxes.
//
// The render object writes the settings directly; whoever changes one clears
// `valid` (and a change of the dialog or of its node name also sets
// `dialogTextDirty`). Update lays out again when `valid` is clear: markup is
// parsed over the base style, words are flowed into boxes (wrapping at
// maxWidth when it is above 0), boxes are gathered into lines and lines into
// pages of maxLinesPerPage (all on one page when 0 or less). With alignment
// left, centred or right the whitespace at the start of a line is dropped;
// centred and right also trim it from the end of each line.
//
// The text can come from a "Text" node of a node dialog, named by the dialog
// and the node's name; when that yields nothing the plain text is shown.
//
// Fractions of the text count glyphs: a text with no glyphs counts as fully
// shown (every page starts at fraction 1 and fraction queries answer the last
// page).
//
// Ownership: the render object owns its layout; pages hold their lines and
// boxes. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/DCArray.h"
#include "core/Color.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "render/device/Font.h"
#include "text/layout/LineBreaking.h"

class Dlg;

struct TextPage {
  float height = 0.0f;                              // line heights x leading, summed
  std::vector<TextLine> lines;
  int32_t glyphCount = 0;
};

// The page of lines[first] on of at most maxLines lines (all when 0 or
// less); false when first is past the lines.
bool BuildPage(const std::vector<TextLine>& lines, int32_t first, int32_t maxLines, float leading, TextPage& page);

class TextLayout {
 public:
  enum Alignment : int32_t { eAlign_Left = 0, eAlign_Centered = 1, eAlign_Right = 2, eAlign_None = 3 };

  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  bool SetFont(const Handle<Font>& font);           // false when equal; else stored, valid cleared
  bool SetDlg(const Handle<Dlg>& dialog);           // the same, and the node's line is looked up again

  void Update();                                    // lays out when not valid
  const TextPage* GetPage(int32_t index);           // null outside the pages
  int32_t GetPageCount();
  int32_t GetPageForFraction(float fraction);       // -2 with no pages
  float GetPageStartFraction(int32_t page);         // 1 past the last page
  String GetDisplayText();                          // the node's line, else the text

  // --- Settings ------------------------------------------------------------------------------------
  float leading = 1.0f;                             // factor on line heights (and again on page heights)
  float maxWidth = 0.0f;                            // wrapping width; 0 or less: none
  int32_t maxLinesPerPage = 0;                      // 0 or less: one page
  int32_t alignment = eAlign_None;
  Handle<Font> font;
  float kerning = 1.0f;
  float skew = 0.0f;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Color imageColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
  float shadowHeight = 0.0f;
  float glyphScale = 1.0f;
  float imageScale = 1.0f;
  String text;                                      // marked-up text

  // --- Layout ----------------------------------------------------------------------------------
  bool valid = false;                               // pages match the settings
  std::vector<TextPage> pages;
  DCArray<int> pageGlyphStarts;                     // each page's first glyph, then the total
  int32_t totalGlyphs = 0;

  // --- Text from a node dialog ---------------------------------------------------------------------
  Handle<Dlg> dialog;
  String dialogNodeName;
  String dialogText;
  bool dialogTextDirty = false;
};
