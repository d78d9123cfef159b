// Text layout and paging (TextLayout.h).
#include "text/layout/TextLayout.h"

#include "dialog/dlg/Dlg.h"

// TODO(text): layout, paging and the dialog's line
bool BuildPage(const std::vector<TextLine>&, int32_t, int32_t, float, TextPage& page) {
  page = TextPage();
  return false;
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
void TextLayout::Update() { valid = true; }
const TextPage* TextLayout::GetPage(int32_t index) {
  Update();
  return index >= 0 && index < GetPageCount() ? &pages[static_cast<size_t>(index)] : nullptr;
}
int32_t TextLayout::GetPageCount() {
  Update();
  return static_cast<int32_t>(pages.size());
}
int32_t TextLayout::GetPageForFraction(float) { return -2; }
float TextLayout::GetPageStartFraction(int32_t) { return 1.0f; }
String TextLayout::GetDisplayText() { return text; }
