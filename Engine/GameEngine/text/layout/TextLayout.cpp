// Text layout and paging (TextLayout.h).
#include "text/layout/TextLayout.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeText.h"
#include "dialog/dlg/DlgStructs.h"
#include "handles/PropertySet.h"
#include "text/layout/RichTextParser.h"

// Builds the paged layout of a text and tells which page matches how much of it has been shown.
// The setters only mark the layout stale; the page queries call Update first, which parses the
// markup, flows boxes, builds lines and groups them here into pages. pageGlyphStarts then holds
// the first glyph index of each page plus a closing total, so it is one longer than pages. A
// maxLines of 0 or less puts all remaining lines on one page.
bool BuildPage(const std::vector<TextLine>& lines, int32_t first, int32_t maxLines, float leading, TextPage& page) {
  page.lines.clear();
  page.height = 0.0f;
  page.glyphCount = 0;
  const int32_t count = static_cast<int32_t>(lines.size());
  if (first < 0 || first >= count) return false;
  for (int32_t i = first; i < count; ++i) {
    const TextLine& line = lines[static_cast<size_t>(i)];
    page.lines.push_back(line);
    page.glyphCount += line.glyphCount;
    page.height += line.height * leading;
    if (maxLines > 0 && static_cast<int32_t>(page.lines.size()) >= maxLines) break;
  }
  return true;
}

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

bool TextLayout::SetFont(const Handle<Font>& value) {
  if (value == font) return false;
  font = value;
  valid = false;
  return true;
}

bool TextLayout::SetDlg(const Handle<Dlg>& value) {
  if (value == dialog) return false;
  dialog = value;
  dialogTextDirty = true;
  valid = false;
  return true;
}

void TextLayout::Update() {
  if (valid) return;
  pages.clear();
  pageGlyphStarts.ClearElements();
  totalGlyphs = 0;
  // Set before the early returns, so that a missing font or empty text gives an empty layout that
  // is not rebuilt on every query.
  valid = true;  // whatever follows, the layout now matches the settings
  if (!font.IsLoaded()) return;

  TextStyle base;
  base.font = font;
  base.color = color;
  base.imageColor = imageColor;
  base.shadowColor = shadowColor;
  base.kerning = kerning;
  base.skew = skew;
  base.shadowHeight = shadowHeight;
  base.glyphScale = glyphScale;
  base.imageScale = imageScale;

  ElementSpanList spans;
  ParseRichText(GetDisplayText(), base, spans);
  if (spans.empty()) return;

  const bool skipLeading = alignment == eAlign_Left || alignment == eAlign_Centered || alignment == eAlign_Right;
  ElementCursor cursor(spans);
  InlineBoxList boxes;
  // A maxWidth of 0 or less turns wrapping off.
  FlowInlineBoxes(skipLeading, maxWidth > 0.0f, maxWidth, cursor, boxes);

  const bool trim = alignment == eAlign_Centered || alignment == eAlign_Right;
  std::vector<TextLine> lines;
  int32_t taken = 0;
  for (int32_t index = 0;; index += taken) {
    TextLine line;
    // taken counts the closing line break too, so index lands on the first box of the next line.
    if (!BuildLine(boxes, index, trim, leading, line, taken)) break;
    lines.push_back(std::move(line));
  }

  TextPage page;
  for (int32_t index = 0; BuildPage(lines, index, maxLinesPerPage, leading, page);) {
    index += static_cast<int32_t>(page.lines.size());
    totalGlyphs += page.glyphCount;
    pages.push_back(std::move(page));
    page = TextPage();
  }

  int32_t before = 0;
  for (const TextPage& p : pages) {
    pageGlyphStarts.Add(before);
    before += p.glyphCount;
  }
  // Pages of 10, 20 and 5 glyphs give the starts 0, 10, 30 and this closing 35.
  if (!pages.empty()) pageGlyphStarts.Add(totalGlyphs);
}

const TextPage* TextLayout::GetPage(int32_t index) {
  Update();
  return index >= 0 && index < static_cast<int32_t>(pages.size()) ? &pages[static_cast<size_t>(index)] : nullptr;
}

int32_t TextLayout::GetPageCount() {
  Update();
  return static_cast<int32_t>(pages.size());
}

int32_t TextLayout::GetPageForFraction(float fraction) {
  Update();
  const int32_t n = pageGlyphStarts.GetSize();
  if (n == 0) return -2;
  if (totalGlyphs <= 0) return n - 2;  // no glyphs: fully shown
  int32_t i = 0;
  const float total = static_cast<float>(totalGlyphs);
  while (i < n && !(static_cast<float>(pageGlyphStarts[i]) / total > fraction)) ++i;
  // The loop stops at the first start beyond fraction, so the page before it holds that point.
  // With starts 0, 10, 30, 35, a fraction of 0.5 stops at 30 (0.857) and gives page 1; 1.0 runs
  // past the end and is clamped to page 2.
  const int32_t page = i - 1;
  return page < 0 ? 0 : (page > n - 2 ? n - 2 : page);
}

float TextLayout::GetPageStartFraction(int32_t page) {
  Update();
  const int32_t n = pageGlyphStarts.GetSize();
  // Tested before the negative case, so a layout without pages gives 1.0 even for the -2 that
  // GetPageForFraction returns.
  if (page >= n - 1 || totalGlyphs <= 0) return 1.0f;  // past the last page, or no glyphs: fully shown
  if (page < 0) return 0.0f;
  return static_cast<float>(pageGlyphStarts[page]) / static_cast<float>(totalGlyphs);
}

String TextLayout::GetDisplayText() {
  if (dialogTextDirty) {
    dialogTextDirty = false;
    dialogText.Clear();
    DlgManager* manager = DlgManager::Get();  // none while node dialogs are off: the plain text
    if (manager && dialog.IsLoaded() && !dialogNodeName.empty()) {
      const HandleLock<Dlg> lock(dialog);
      const Ptr<DlgContext> context(new DlgContext(dialog, DlgContext::eModeText, manager, Ptr<PropertySet>()));
      DlgNodeCriteria criteria;
      criteria.AddClassID(DlgNodeText::kClassID);
      DlgStructs::DlgObjIDAndDlg found;
      manager->EvaluateToNodeByName(found, context, dialog, criteria, Symbol(dialogNodeName.c_str()), true);
      // The evaluation may end in another dialog; when it names none, the node is looked up in
      // this one.
      const Dlg* owner = found.mDlg.IsNull() ? dialog.Get() : found.mDlg.Get();
      DlgNode* node = owner ? owner->FindNode(found.mID) : nullptr;
      // The class check makes the cast valid; any other outcome leaves dialogText empty, and the
      // plain text is used.
      if (node && node->GetClassID() == DlgNodeText::kClassID)
        dialogText = static_cast<DlgNodeText*>(node)->mLangResProxy.GetText(true);
    }
  }
  return dialogText.empty() ? text : dialogText;
}
