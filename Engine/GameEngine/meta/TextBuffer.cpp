#include "meta/TextBuffer.h"

#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {
constexpr size_t kHeaderSize = sizeof(TextBuffer::Line);

uint8_t* AlignUp(uint8_t* p, size_t alignment) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((value + alignment - 1) & ~(uintptr_t(alignment) - 1));
}
}  // namespace

TextBuffer::TextBuffer(uint32_t size) : mpArea(nullptr), mSize(0), mpCurrent(nullptr) {
  if (size < kMinimumSize) size = kMinimumSize;
  void* area = MainHeap::AllocTagged(eErrorAlloc, size, kLineAlignment);
  if (area == nullptr) return;
  memset(area, 0, size);
  mpArea = static_cast<uint8_t*>(area);
  mSize = size;
  Clear();
}

TextBuffer::~TextBuffer() { MainHeap::Free(mpArea); }

void TextBuffer::Clear() {
  if (mpArea == nullptr) return;
  mpCurrent = nullptr;
  reinterpret_cast<Line*>(mpArea)->mpNext = nullptr;  // forget every older line
  StartLineAtAreaStart(0);
}

void TextBuffer::Append(char c) {
  if (mpCurrent == nullptr) return;
  if (c == '\n') NewLine();
  else AppendToLine(c);
}

void TextBuffer::Append(const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) Append(*text);
}

uint8_t* TextBuffer::LineEnd(const Line* line) {
  return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(line)) + kHeaderSize +
         line->mLength;
}

TextBuffer::Line* TextBuffer::SkipOverlapped(Line* line, const uint8_t* limit) {
  // Chained lines lie in ascending addresses; those that begin before the limit
  // are about to be overwritten and leave the ring. Their headers are still
  // intact here, because nothing has been written past the old line end yet.
  while (line != nullptr && reinterpret_cast<const uint8_t*>(line) < limit) line = line->mpNext;
  return line;
}

void TextBuffer::StartLineAtAreaStart(uint32_t flags) {
  // The line now at the start is overwritten; the oldest line kept after the
  // fresh one is the one that followed it (none when it is the current line).
  Line* atStart = reinterpret_cast<Line*>(mpArea);
  Line* next = atStart == mpCurrent ? nullptr : atStart->mpNext;
  next = SkipOverlapped(next, mpArea + kHeaderSize + 1);
  Line* fresh = atStart;
  fresh->mLength = 1;
  fresh->mFlags = flags;
  fresh->mpChannel = nullptr;
  fresh->mLevel = 0;
  fresh->mpNext = next;
  fresh->Text()[0] = '\0';
  mpCurrent = fresh;
}

void TextBuffer::NewLine() {
  Line* current = mpCurrent;
  uint8_t* place = AlignUp(LineEnd(current), kLineAlignment);
  if (place + kHeaderSize + 1 > AreaEnd()) {
    // No room for a fresh line after this one: the ring wraps.
    current->mpNext = nullptr;
    StartLineAtAreaStart(0);
    return;
  }
  Line* next = SkipOverlapped(current->mpNext, place + kHeaderSize + 1);
  Line* fresh = reinterpret_cast<Line*>(place);
  fresh->mLength = 1;
  fresh->mFlags = 0;
  fresh->mpChannel = nullptr;
  fresh->mLevel = 0;
  fresh->mpNext = next;
  fresh->Text()[0] = '\0';
  current->mpNext = fresh;
  mpCurrent = fresh;
}

void TextBuffer::MoveCurrentLineToStart() {
  Line* old = mpCurrent;
  const uint32_t count = old->GetTextLength();
  const uint32_t flags = old->mFlags;
  old->mFlags |= Line::kMovedFlag;
  // The moved line covers the start of the area up to its end; the lines that
  // begin inside that span leave the ring. The start line is not the old copy
  // (a line at the start is never moved), and the old copy begins after the
  // start line, so the new header does not touch the old text.
  Line* atStart = reinterpret_cast<Line*>(mpArea);
  Line* next = SkipOverlapped(atStart->mpNext, mpArea + kHeaderSize + count + 1);
  Line* fresh = atStart;
  fresh->mLength = count + 1;
  fresh->mFlags = flags;
  fresh->mpChannel = nullptr;
  fresh->mLevel = 0;
  fresh->mpNext = next;
  memmove(fresh->Text(), old->Text(), count);  // the old copy lies higher: a forward-safe move
  fresh->Text()[count] = '\0';
  mpCurrent = fresh;
}

void TextBuffer::AppendToLine(char c) {
  for (;;) {
    Line* current = mpCurrent;
    uint8_t* newEnd = LineEnd(current) + 1;
    if (current->mpNext == nullptr) {
      if (newEnd > AreaEnd()) {
        if (reinterpret_cast<uint8_t*>(current) == mpArea) return;  // the line is full: dropped
        MoveCurrentLineToStart();
        continue;
      }
    } else {
      // Reaching the oldest kept line drops it.
      while (current->mpNext != nullptr && newEnd > reinterpret_cast<uint8_t*>(current->mpNext)) {
        current->mpNext = current->mpNext->mpNext;
      }
      if (current->mpNext == nullptr && newEnd > AreaEnd()) continue;
    }
    char* text = current->Text();
    text[current->mLength - 1] = c;
    text[current->mLength] = '\0';
    ++current->mLength;
    return;
  }
}

void MetaBuilder<TextBuffer::Line>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<TextBuffer::Line> members(d, sMembers);
  members.AddAs<int32_t>("mLength", &TextBuffer::Line::mLength);
}
