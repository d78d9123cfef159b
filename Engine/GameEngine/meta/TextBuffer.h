// TextBuffer: the console's ring of recent text lines in one fixed byte area.
//
// Each line lies in the area as a Line header followed by its text and a zero
// byte. Characters are appended to the current (newest) line; a line break
// closes it and starts a fresh one right after it. When the area is full the
// oldest lines are overwritten: a line is never split across the end of the
// area — a line that reaches the end is moved to the start (its old copy is
// marked kMovedFlag), and a line that already starts at the start keeps only
// what fits and drops further characters until the next line break.
//
// Each line's mpNext names the oldest line still kept after it in memory; the
// current line's mpNext is the oldest line of the whole ring while old lines
// remain after it. Lines are 8-byte aligned so the headers can be read in place.
//
// Ownership: the buffer owns its area (main heap). Threads: one thread at a
// time; the console locks around it. Nothing here throws; when the area cannot
// be allocated every put is ignored and there is no current line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "meta/MetaClassDescription.h"

class TextBuffer {
 public:
  struct Line {
    static constexpr uint32_t kMovedFlag = 0x1000;  // this copy was moved to the start; ignore it

    uint32_t mLength;                               // characters + 1 (a fresh line has 1)
    uint32_t mFlags;                                // kMovedFlag or 0
    const char* mpChannel;                          // console channel, set by the console
    int32_t mLevel;                                 // console level, set by the console
    Line* mpNext;                                   // the oldest line still kept after this one, or null

    char* Text() { return reinterpret_cast<char*>(this + 1); }          // the characters, zero-terminated
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    uint32_t GetTextLength() const { return mLength - 1; }              // characters without terminator
  };

  explicit TextBuffer(uint32_t size);               // a zeroed area of size bytes; a fresh line at its start
  ~TextBuffer();                                    // frees the area

  void Clear();                                     // a fresh line at the start again
  void Append(char c);                              // appends c; '\n' starts a new line
  void Append(const char* text);                    // every character up to the terminating zero

  Line* GetCurrentLine() { return mpCurrent; }      // the newest line, or null without an area
  const uint8_t* GetArea() const { return mpArea; } // the area, or null
  uint32_t GetAreaSize() const { return mSize; }    // bytes of the area

  // Calls visit(const Line&) for every kept line, oldest first, the current line last.
  template <class Visitor>
  void ForEachLine(Visitor&& visit) const;

 private:
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  static constexpr size_t kLineAlignment = alignof(Line);
  static constexpr uint32_t kMinimumSize = sizeof(Line) + 2;  // one character and its terminator

  uint8_t* AreaStart() const { return mpArea; }
  uint8_t* AreaEnd() const { return mpArea + mSize; }
  static uint8_t* LineEnd(const Line* line);        // one past the terminator
  static Line* SkipOverlapped(Line* line, const uint8_t* limit);  // first chained line at or after limit
  void StartLineAtAreaStart(uint32_t flags);        // the fresh current line at the start of the area
  void NewLine();
  void AppendToLine(char c);                        // c into the current line (not a line break)
  void MoveCurrentLineToStart();

  uint8_t* mpArea;
  uint32_t mSize;
  Line* mpCurrent;
};

template <class Visitor>
void TextBuffer::ForEachLine(Visitor&& visit) const {
  if (mpCurrent == nullptr) return;
  // The old lines that lie after the current line, up to the end of the area...
  for (const Line* line = mpCurrent->mpNext; line != nullptr; line = line->mpNext) {
    if ((line->mFlags & Line::kMovedFlag) == 0) visit(*line);
  }
  // ...then the lines from the start of the area up to the current one.
  for (const Line* line = reinterpret_cast<const Line*>(mpArea); line != nullptr;
       line = line->mpNext) {
    if ((line->mFlags & Line::kMovedFlag) == 0) visit(*line);
    if (line == mpCurrent) break;
  }
}

template <> struct MetaTypeName<TextBuffer::Line> { static constexpr MetaName kName{"TextBuffer::Line"}; };

// The argument type of the console's line listeners: one member, "mLength"
// (described as int32); no operations of its own.
template <> struct MetaBuilder<TextBuffer::Line> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
