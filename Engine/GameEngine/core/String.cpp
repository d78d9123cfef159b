// String: storage, growth and the plain text operations. The wildcard and
// text-utility members live in Wildcard.cpp and TextUtils.cpp.
#include "core/String.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "core/Crc.h"
#include "core/ScratchStack.h"
#include "core/StringHeap.h"

// Implements a length-counted byte string whose short texts sit inside the object and whose longer
// ones sit in a string-heap buffer; mCapacity alone decides which member of the storage union is
// live. The assign, append, insert, erase and replace overloads check or clamp their positions
// where needed and end in Replace, which handles growth, overlapping sources and the terminator,
// while resize, reserve and the byte-mapping methods work on the storage directly. Because growing
// or reserving can move the text, a pointer from Data() must be fetched again afterwards. The
// searches report npos for no match, and the trimming, path and extension methods combine them
// with Substr, erase and resize.
constinit const String String::EmptyString;

namespace {

// A heap buffer holds capacity + 1 bytes (the terminator).
char* AllocateBuffer(uint32_t bytes) { return static_cast<char*>(StringHeap::Allocate(bytes)); }
void DeallocateBuffer(char* buffer, uint32_t bytes) { StringHeap::Deallocate(buffer, bytes); }

[[noreturn]] void ThrowPosition() { throw std::out_of_range("invalid string position"); }
[[noreturn]] void ThrowLength() { throw std::length_error("string too long"); }

// Fixed ranges instead of tolower keep the result independent of the C locale, and bytes from 0x80
// up pass through unchanged.
inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }
inline bool IsTrimByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Null counts as length 0, which is how the const char* overloads accept a null text: the pointer
// travels on with n = 0 and is not read.
inline uint32_t TextLength(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }

// The capacity to grow to when n bytes of text must fit and n > old capacity:
// n with its low four bits set, or one and a half times the old capacity when
// that is larger, never above the largest size.
uint32_t GrowthCapacity(uint32_t n, uint32_t oldCapacity) {
  uint32_t c = n | 15u;
  // Setting the low bits can overshoot only for n from 0xFFFFFFF0 up, where c becomes 0xFFFFFFFF;
  // the exact size is used then, so that capacity + 1 still fits 32 bits.
  if (c > String::kMaxSize) return n;
  // Compares one and a half times the old capacity with c without a product that could overflow.
  // Appending byte by byte gives 15, 31, 47, 70, 105: at n = 48 with old capacity 47, c is 63, 23
  // > 21 holds, and 47 + 23 = 70 wins.
  if (oldCapacity / 2 > c / 3) {
    // The sum is taken in 64 bits because it can pass 2^32 for a large old capacity; the clamp
    // below then works on the true value.
    uint64_t grown = uint64_t(oldCapacity) + oldCapacity / 2;
    c = grown > String::kMaxSize ? String::kMaxSize : uint32_t(grown);
  }
  return c;
}

// A heap buffer for at least n bytes of text: the growth capacity first, the
// exact size as a retry. Capacity is returned through *capacity.
char* AllocateForGrowth(uint32_t n, uint32_t oldCapacity, uint32_t* capacity) {
  uint32_t c = GrowthCapacity(n, oldCapacity);
  char* buffer = AllocateBuffer(c + 1);
  if (!buffer) {
    // c must follow the retry, since the caller stores it as the capacity and the buffer is later
    // released with that size plus one.
    c = n;
    buffer = AllocateBuffer(c + 1);
    if (!buffer) throw std::bad_alloc();
  }
  *capacity = c;
  return buffer;
}

}  // namespace

// --- Construction ------------------------------------------------------------

String::String(const char* text) { assign(text); }

String::String(const char* first, const char* last) {
  // Two equal pointers, null included, leave the default empty inline value.
  if (first != last) assign(first, uint32_t(last - first));
}

String::String(const String& other) { assign(other.Data(), other.mSize); }

// Copying the whole union carries over either the inline bytes or the heap pointer. The source is
// then reset to inline, so its destructor does not free the buffer that now belongs here.
String::String(String&& other) noexcept : mStorage(other.mStorage), mSize(other.mSize), mCapacity(other.mCapacity) {
  other.mStorage.mInline[0] = '\0';
  other.mSize = 0;
  other.mCapacity = kInlineCapacity;
}

String::String(int value) {
  char text[16];
  // The longest result, "-2147483648", takes 11 characters and the terminator, so 16 bytes
  // suffice.
  int n = std::snprintf(text, sizeof text, "%d", value);
  assign(text, uint32_t(n));
}

String::String(uint32_t value) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%u", value);
  assign(text, uint32_t(n));
}

String::String(uint64_t value) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  if (n > 0 && n < int(sizeof text)) assign(text, uint32_t(n));
}

String::String(float value) {
  char text[64];  // FLT_MAX prints as 39 digits and six decimals
  int n = std::snprintf(text, sizeof text, "%f", double(value));
  if (n > 0 && n < int(sizeof text)) assign(text, uint32_t(n));
}

String::~String() { FreeHeap(); }

// Releases the buffer but leaves mpHeap and mCapacity as they were, so a caller that goes on using
// the object must set new storage at once. The size passed has to be the allocated one, terminator
// included.
void String::FreeHeap() {
  if (mCapacity > kInlineCapacity) DeallocateBuffer(mStorage.mpHeap, mCapacity + 1);
}

String& String::operator=(const String& other) {
  // An existing buffer that is large enough is reused, because assign goes through Replace and
  // allocates only when the text exceeds the capacity.
  if (this != &other) assign(other.Data(), other.mSize);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would free the buffer and then keep the pointer to it.
  if (this != &other) {
    FreeHeap();
    mStorage = other.mStorage;
    mSize = other.mSize;
    mCapacity = other.mCapacity;
    other.mStorage.mInline[0] = '\0';
    other.mSize = 0;
    other.mCapacity = kInlineCapacity;
  }
  return *this;
}

String& String::operator=(const char* text) { return assign(text); }

// --- The one editing primitive -------------------------------------------------

bool String::Overlaps(const char* p) const {
  const char* begin = Data();
  // std::less_equal gives a total order even for pointers into unrelated objects, which the
  // built-in comparison does not promise. The range includes the terminator's byte at begin +
  // mCapacity.
  std::less_equal<const char*> le;
  return le(begin, p) && le(p, begin + mCapacity);
}

// Replaces count bytes at pos (both already in range) by n bytes. A source
// inside this string's own storage is copied out first, so every edit works
// on overlapping bytes.
void String::Replace(uint32_t pos, uint32_t count, const char* bytes, uint32_t n) {
  // Computed in 64 bits so that an oversized result is seen by the check below instead of wrapping
  // to a small number.
  uint64_t newSize = uint64_t(mSize) - count + n;
  if (newSize > kMaxSize) ThrowLength();
  if (n > 0 && Overlaps(bytes)) {
    // The copy has storage of its own, so the nested call does not take this branch again. This is
    // what lets a string be appended to itself or assigned from its own tail.
    String copy(bytes, bytes + n);
    Replace(pos, count, copy.Data(), n);
    return;
  }
  // Bytes behind the replaced range. Replacing 2 bytes at 1 of "abcdef" by "XYZ" gives tail = 3
  // and newSize = 7: "def" moves from 3 to 4, then "XYZ" lands at 1, for "aXYZdef".
  uint32_t tail = mSize - pos - count;
  if (newSize > mCapacity) {
    uint32_t capacity;
    // Allocation comes before any change, so a std::bad_alloc leaves the string as it was.
    char* buffer = AllocateForGrowth(uint32_t(newSize), mCapacity, &capacity);
    const char* old = Data();
    std::memcpy(buffer, old, pos);
    if (n) std::memcpy(buffer + pos, bytes, n);
    std::memcpy(buffer + pos + n, old + pos + count, tail);
    // Old storage may go only after head and tail are copied. The same holds for setting mpHeap
    // below: for an inline text it overwrites the very bytes that old points at.
    FreeHeap();
    mStorage.mpHeap = buffer;
    mCapacity = capacity;
  } else {
    char* data = Data();
    // The tail moves before the new bytes are written, since a longer replacement would otherwise
    // overwrite it; memmove is needed because the two tail ranges can overlap.
    if (n != count) std::memmove(data + pos + n, data + pos + count, tail);
    if (n) std::memcpy(data + pos, bytes, n);
  }
  mSize = uint32_t(newSize);
  Data()[mSize] = '\0';
}

// --- Standard operations ---------------------------------------------------------

String& String::assign(const String& other) {
  if (this != &other) assign(other.Data(), other.mSize);
  return *this;
}

String& String::assign(const char* text) { return assign(text, TextLength(text)); }

String& String::assign(const char* bytes, uint32_t n) {
  Replace(0, mSize, bytes, n);
  return *this;
}

String& String::append(const String& other) { return append(other.Data(), other.mSize); }

String& String::append(const char* text) { return append(text, TextLength(text)); }

String& String::append(const char* bytes, uint32_t n) {
  Replace(mSize, 0, bytes, n);
  return *this;
}

String& String::append(uint32_t count, char c) {
  // Checked in 64 bits first: a wrapped 32-bit sum would look like a smaller size to resize and
  // cut the text.
  if (uint64_t(mSize) + count > kMaxSize) ThrowLength();
  resize(mSize + count, c);
  return *this;
}

void String::push_back(char c) { Replace(mSize, 0, &c, 1); }

String& String::insert(uint32_t pos, const String& text) { return insert(pos, text.Data(), text.mSize); }

String& String::insert(uint32_t pos, const char* text) { return insert(pos, text, TextLength(text)); }

String& String::insert(uint32_t pos, const char* bytes, uint32_t n) {
  // pos equal to the size is allowed and inserts at the end.
  if (pos > mSize) ThrowPosition();
  Replace(pos, 0, bytes, n);
  return *this;
}

String& String::erase(uint32_t pos, uint32_t count) {
  if (pos > mSize) ThrowPosition();
  // Clamps npos and other large counts to the rest of the text. The subtraction cannot wrap after
  // the position check, whereas pos + count could.
  if (count > mSize - pos) count = mSize - pos;
  Replace(pos, count, nullptr, 0);
  return *this;
}

String& String::replace(uint32_t pos, uint32_t count, const String& text) {
  return replace(pos, count, text.Data(), text.mSize);
}

String& String::replace(uint32_t pos, uint32_t count, const char* text) {
  return replace(pos, count, text, TextLength(text));
}

String& String::replace(uint32_t pos, uint32_t count, const char* bytes, uint32_t n) {
  if (pos > mSize) ThrowPosition();
  if (count > mSize - pos) count = mSize - pos;
  Replace(pos, count, bytes, n);
  return *this;
}

void String::resize(uint32_t n, char c) {
  // Cutting keeps the buffer and capacity, even when the remaining text would fit inline.
  if (n <= mSize) {
    mSize = n;
    Data()[n] = '\0';
    return;
  }
  uint32_t old = mSize;
  // This can move the text either way: to a larger buffer, or from the heap back inline when n is
  // at most 15. Hence Data() is read again below.
  reserve(n);
  std::memset(Data() + old, c, n - old);
  mSize = n;
  Data()[n] = '\0';
}

void String::reserve(uint32_t n) {
  if (n > kMaxSize) ThrowLength();
  // A request below the current size does nothing. A request from the size up to 15 brings a heap
  // text back inline; other requests within the capacity change nothing.
  if (n < mSize) return;
  if (n > mCapacity) {
    uint32_t capacity;
    char* buffer = AllocateForGrowth(n, mCapacity, &capacity);
    // mSize + 1 bytes include the terminator, so the text is complete in the new buffer without
    // another write.
    std::memcpy(buffer, Data(), mSize + 1);
    FreeHeap();
    mStorage.mpHeap = buffer;
    mCapacity = capacity;
  } else if (n <= kInlineCapacity && mCapacity > kInlineCapacity) {
    // Back inline: the text fits the value itself again.
    char* heap = mStorage.mpHeap;
    uint32_t heapCapacity = mCapacity;
    // The inline bytes share the union with the heap pointer, so this copy destroys mpHeap;
    // pointer and capacity were saved beforehand for the release below.
    std::memcpy(mStorage.mInline, heap, mSize + 1);
    mCapacity = kInlineCapacity;
    DeallocateBuffer(heap, heapCapacity + 1);
  }
}

void String::Clear() {
  mSize = 0;
  Data()[0] = '\0';
}

String String::Substr(uint32_t pos, uint32_t count) const {
  if (pos > mSize) ThrowPosition();
  if (count > mSize - pos) count = mSize - pos;
  const char* data = Data();
  return String(data + pos, data + pos + count);
}

// --- Searching -----------------------------------------------------------------

uint32_t String::find(const String& text, uint32_t pos) const { return find(text.Data(), pos, text.mSize); }

uint32_t String::find(const char* text, uint32_t pos) const { return find(text, pos, TextLength(text)); }

uint32_t String::find(const char* bytes, uint32_t pos, uint32_t n) const {
  if (pos > mSize) return npos;
  // An empty search text matches at pos itself, the end of the text included.
  if (n == 0) return pos;
  if (n > mSize - pos) return npos;
  const char* data = Data();
  const char* last = data + mSize - n;  // last possible start
  for (const char* p = data + pos; p <= last; ++p) {
    // memchr jumps to the next candidate for the first byte and looks only at starts where n bytes
    // still fit, so memcmp stays within the text. Finding "ab" in "aabab" rejects start 0 and
    // returns 1.
    p = static_cast<const char*>(std::memchr(p, bytes[0], size_t(last - p) + 1));
    if (!p) return npos;
    if (std::memcmp(p, bytes, n) == 0) return uint32_t(p - data);
  }
  return npos;
}

uint32_t String::find(char c, uint32_t pos) const { return find(&c, pos, 1); }

uint32_t String::rfind(const String& text, uint32_t pos) const { return rfind(text.Data(), pos, text.mSize); }

uint32_t String::rfind(const char* text, uint32_t pos) const { return rfind(text, pos, TextLength(text)); }

uint32_t String::rfind(const char* bytes, uint32_t pos, uint32_t n) const {
  if (n > mSize) return npos;
  // Last start at which n bytes fit; pos, npos by default, can only lower it. An empty search text
  // therefore matches at the smaller of pos and the size.
  uint32_t start = mSize - n;
  if (pos < start) start = pos;
  const char* data = Data();
  // Starting one above and decrementing in the test lets the unsigned index visit 0 and then stop
  // without a wrapped access.
  for (uint32_t i = start + 1; i-- > 0;) {
    if (n == 0 || std::memcmp(data + i, bytes, n) == 0) return i;
  }
  return npos;
}

uint32_t String::rfind(char c, uint32_t pos) const { return rfind(&c, pos, 1); }

uint32_t String::find_first_of(const char* set, uint32_t pos) const {
  uint32_t setSize = TextLength(set);
  const char* data = Data();
  for (uint32_t i = pos; i < mSize; ++i)
    if (setSize && std::memchr(set, data[i], setSize)) return i;
  return npos;
}

uint32_t String::find_first_of(const String& set, uint32_t pos) const { return find_first_of(set.c_str(), pos); }

uint32_t String::find_first_not_of(const char* set, uint32_t pos) const {
  // An empty or null set matches no byte here, whereas find_first_not_of with such a set returns
  // pos when it lies inside the text.
  uint32_t setSize = TextLength(set);
  const char* data = Data();
  for (uint32_t i = pos; i < mSize; ++i)
    if (!setSize || !std::memchr(set, data[i], setSize)) return i;
  return npos;
}

uint32_t String::find_first_not_of(const String& set, uint32_t pos) const {
  return find_first_not_of(set.c_str(), pos);
}

uint32_t String::find_last_not_of(const char* set, uint32_t pos) const {
  // Has to come first, as mSize - 1 would wrap on an empty text.
  if (mSize == 0) return npos;
  uint32_t setSize = TextLength(set);
  uint32_t start = pos < mSize ? pos : mSize - 1;
  const char* data = Data();
  for (uint32_t i = start + 1; i-- > 0;)
    if (!setSize || !std::memchr(set, data[i], setSize)) return i;
  return npos;
}

uint32_t String::find_last_not_of(const String& set, uint32_t pos) const {
  return find_last_not_of(set.c_str(), pos);
}

// --- Comparison ------------------------------------------------------------------

static int CompareBytes(const char* a, uint32_t na, const char* b, uint32_t nb) {
  uint32_t common = na < nb ? na : nb;
  // The common prefix decides first; if it is equal, the shorter text sorts first, so "ab" against
  // "abc" gives -1.
  int r = common ? std::memcmp(a, b, common) : 0;  // memcmp compares as unsigned char
  if (r != 0) return r < 0 ? -1 : 1;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

int String::compare(const String& other) const { return CompareBytes(Data(), mSize, other.Data(), other.mSize); }

int String::compare(const char* text) const { return CompareBytes(Data(), mSize, text ? text : "", TextLength(text)); }

bool String::operator==(const String& other) const {
  return mSize == other.mSize && std::memcmp(Data(), other.Data(), mSize) == 0;
}

bool String::operator==(const char* text) const {
  // The size test lets a null text equal only an empty string, and the mSize == 0 test then keeps
  // null away from memcmp.
  return mSize == TextLength(text) && (mSize == 0 || std::memcmp(Data(), text, mSize) == 0);
}

bool String::EqualsIgnoreCase(const String& other) const {
  if (mSize != other.mSize) return false;
  const char* a = Data();
  const char* b = other.Data();
  for (uint32_t i = 0; i < mSize; ++i)
    if (FoldLower(a[i]) != FoldLower(b[i])) return false;
  return true;
}

bool String::ContainsIgnoreCase(const String& other) const {
  uint32_t n = other.mSize;
  if (n == 0) return true;
  if (n > mSize) return false;
  const char* a = Data();
  const char* b = other.Data();
  // Tries each start where n bytes still fit, folding both sides; the early returns above
  // guarantee 1 <= n <= mSize.
  for (uint32_t i = 0; i + n <= mSize; ++i) {
    uint32_t k = 0;
    while (k < n && FoldLower(a[i + k]) == FoldLower(b[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

bool String::StartsWith(const String& other) const {
  return other.mSize <= mSize && std::memcmp(Data(), other.Data(), other.mSize) == 0;
}

bool String::EndsWith(const String& other) const {
  // An empty text ends with nothing, not even an empty suffix, unlike StartsWith; a non-empty text
  // does end with an empty one.
  if (mSize == 0 || other.mSize > mSize) return false;
  return std::memcmp(Data() + mSize - other.mSize, other.Data(), other.mSize) == 0;
}

bool String::Contains(const String& other) const { return find(other) != npos; }

bool String::HasPathSeparator() const { return find_first_of("\\/") != npos; }

// --- Concatenation -----------------------------------------------------------------

String String::operator+(const char* text) const {
  String result(*this);
  result.append(text);
  return result;
}

String operator+(const String& a, const String& b) {
  uint64_t total = uint64_t(a.size()) + b.size();
  if (total > String::kMaxSize) throw std::length_error("string too long");
  String result;
  // One reservation covers both appends, so at most one buffer is allocated; a total of up to 15
  // stays inline.
  result.reserve(uint32_t(total));
  result.append(a);
  result.append(b);
  return result;
}

// --- Case, trimming, removing, replacing --------------------------------------------

String& String::ToLower() {
  char* data = Data();
  for (uint32_t i = 0; i < mSize; ++i) data[i] = FoldLower(data[i]);
  return *this;
}

String& String::ToUpper() {
  char* data = Data();
  for (uint32_t i = 0; i < mSize; ++i) data[i] = FoldUpper(data[i]);
  return *this;
}

String& String::Trim() {
  const char* data = Data();
  uint32_t end = mSize;
  while (end > 0 && IsTrimByte(data[end - 1])) --end;
  uint32_t begin = 0;
  while (begin < end && IsTrimByte(data[begin])) ++begin;
  // The end is cut before the front is erased, so begin remains a valid index and fewer bytes
  // move. " ab \n" gives end = 3 and begin = 1: first " ab", then "ab". A text of white space
  // alone has end = 0 and becomes empty.
  resize(end);
  if (begin) erase(0, begin);
  return *this;
}

String& String::TrimLineEnds() {
  const char* data = Data();
  uint32_t end = mSize;
  while (end > 0 && (data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
  resize(end);
  return *this;
}

String& String::RemoveSpaces() { return RemoveChars(String(" ")); }

String& String::RemoveChars(const String& set) {
  // Filters in place; the scan ends at the first zero byte, which also ends
  // the result.
  char* data = Data();
  // Write position; it never passes i, so no unread byte is overwritten.
  uint32_t out = 0;
  for (uint32_t i = 0; i < mSize && data[i] != '\0'; ++i) {
    if (set.mSize && std::memchr(set.Data(), data[i], set.mSize)) continue;
    data[out++] = data[i];
  }
  resize(out);
  return *this;
}

String& String::StripQualifiers() {
  uint32_t colon = rfind(':');
  if (colon != npos) erase(0, colon + 1);
  // Searches the text already shortened at the colon: "a:b|c" becomes "b|c" and then "c", while in
  // "x|y:z" the bar has gone with the first cut.
  uint32_t bar = rfind('|');
  if (bar != npos) erase(0, bar + 1);
  return *this;
}

String& String::ReplaceAll(const String& from, const String& to) {
  if (from.empty()) return *this;  // would match everywhere forever
  uint32_t pos = 0;
  while ((pos = find(from, pos)) != npos) {
    replace(pos, from.mSize, to);
    // Continues behind the inserted text, so a replacement that contains the searched text is not
    // expanded again: replacing "a" by "aa" in "ba" gives "baa" and stops.
    pos += to.mSize;
  }
  return *this;
}

static void MapBytes(char* data, uint32_t n, const char* from, char to) {
  // strchr also finds the terminator of from, so without the second test a zero byte inside the
  // text would be mapped too.
  for (uint32_t i = 0; i < n; ++i)
    if (std::strchr(from, data[i]) && data[i] != '\0') data[i] = to;
}

String& String::SlashesToBackslashes() {
  MapBytes(Data(), mSize, "/", '\\');
  return *this;
}

String& String::BackslashesToSlashes() {
  MapBytes(Data(), mSize, "\\", '/');
  return *this;
}

String& String::SpacesToUnderscores() {
  MapBytes(Data(), mSize, " ", '_');
  return *this;
}

String& String::MakeFileNameSafe() {
  // Both slashes are left alone, so folders in a path survive; "a: b?" becomes "a__b_".
  MapBytes(Data(), mSize, ":\"<> *?", '_');
  return *this;
}

// --- Paths and extensions -------------------------------------------------------------

String String::FileName() const {
  // Separators are tried in order of rank, not by position: '!' wins even if a slash follows it,
  // so "pack!dir/a.txt" gives "dir/a.txt".
  uint32_t cut = rfind('!');
  if (cut == npos) cut = rfind('\\');
  if (cut == npos) cut = rfind('/');
  if (cut == npos) return *this;
  return Substr(cut + 1);
}

String String::FileNameWithoutExtension() const {
  String name = FileName();
  // Looks for the dot in the file name alone, so a dot in a folder name does not cut anything.
  uint32_t dot = name.rfind('.');
  if (dot != npos) name.resize(dot);
  return name;
}

String String::Path() const {
  uint32_t cut = rfind('\\');
  if (cut == npos) cut = rfind('/');
  if (cut == npos) return String();
  return Substr(0, cut + 1);
}

String String::FolderName() const {
  uint32_t cut = rfind('\\');
  if (cut == npos) cut = rfind('/');
  if (cut == npos) return *this;
  // Dropping the last separator and what follows leaves the folder's own path, whose final name is
  // the answer: "a/b/c.txt" gives "a/b", then "b". With no separator the whole text was returned
  // above.
  return Substr(0, cut).FileName();
}

String String::ParentPath() const {
  String copy(*this);
  // Without this cut, Path() would return a text such as "a/b/" unchanged; with it the result is
  // "a/".
  if (!copy.empty() && (copy[copy.size() - 1] == '\\' || copy[copy.size() - 1] == '/'))
    copy.resize(copy.size() - 1);
  return copy.Path();
}

String String::Extension() const {
  uint32_t dot = rfind('.');
  if (dot == npos) return String();
  return Substr(dot + 1);
}

String& String::SetExtension(const char* ext) {
  if (ext && ext[0] == '.') ++ext;
  uint32_t dot = rfind('.');
  if (dot == npos) {
    push_back('.');
    dot = mSize - 1;
  }
  // replace clamps npos to the rest of the text. "a" with ".txt" becomes "a." above and "a.txt"
  // here; a null or empty extension leaves the dot at the end.
  replace(dot + 1, npos, ext ? ext : "");
  return *this;
}

String& String::RemoveExtension() {
  uint32_t dot = rfind('.');
  if (dot != npos) resize(dot);
  return *this;
}

String& String::KeepFirstExtension() {
  uint32_t first = find('.');
  if (first != npos) {
    uint32_t second = find('.', first + 1);
    // "a.b.c" has its second dot at 3 and is cut to "a.b"; a text with fewer than two dots stays
    // as it is.
    if (second != npos) resize(second);
  }
  return *this;
}

// --- Formatting ---------------------------------------------------------------------

String String::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  String result = FormatV(format, args);
  va_end(args);
  return result;
}

// Formats into the free space of the calling thread's scratch stack when the
// text fits there. A text that does not fit, a thread without a scratch
// stack, or a stack that is already locked (a caller is writing into it)
// falls back to formatting straight into the result's own heap buffer.
String String::FormatV(const char* format, va_list args) {
  String result;
  if (!format) return result;
  // Negative means the length is not known yet, which later decides whether a measuring pass is
  // needed.
  int n = -1;
  uint32_t free = ScratchStack::GetFree();
  if (free > 0) {
    if (char* top = static_cast<char*>(ScratchStack::LockTop())) {
      // Unlocked on every way out: the copy into the result may throw
      // std::bad_alloc, and a stack left locked would send every later
      // scratch user of this thread to the heap.
      struct Unlocker {
        ~Unlocker() { ScratchStack::Unlock(); }
      } unlock;
      va_list copy;
      // vsnprintf consumes its argument list, and args may be needed for another pass, so this
      // attempt works on a copy.
      va_copy(copy, args);
      n = std::vsnprintf(top, free, format, copy);
      va_end(copy);
      // n leaves out the terminator, so it must be strictly below free: 100 free bytes hold at
      // most 99 characters.
      if (n >= 0 && uint32_t(n) < free) result.assign(top, uint32_t(n));
      // Leaves on success, or with an empty result on a formatting error. Only a text that was too
      // long goes on, with n already holding its full length, so the measuring pass below is
      // skipped.
      if (n < 0 || uint32_t(n) < free) return result;
    }
  }
  if (n < 0) {
    va_list copy;
    va_copy(copy, args);
    n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return result;
  }
  result.resize(uint32_t(n));
  // resize has provided n bytes plus the terminator's, which matches the size given here; this
  // last pass may use up args itself.
  std::vsnprintf(result.Data(), size_t(n) + 1, format, args);
  return result;
}

// --- Hash and reflection operations --------------------------------------------------

uint32_t String::GetCRC32(bool caseSensitive) const {
  // The leading :: is needed because the member of the same name hides the free function.
  return mSize ? ::GetCRC32(Data(), mSize, caseSensitive) : 0;
}

bool String::MetaEquivalence(const String& a, const String& b) { return a == b; }

uint32_t String::MetaAddToCRC32(const String& value, uint32_t crc) {
  // Continues from the given crc, so several values can be chained; an empty text leaves it
  // unchanged.
  return value.mSize ? CRC32(crc, value.Data(), value.mSize) : crc;
}

void String::MetaToString(const String& value, String* out) {
  if (out) *out = value;
}

void String::MetaFromString(String* target, const String* source) {
  if (!target) return;
  if (source)
    *target = *source;
  else
    target->Clear();
}

// Built straight into the result: a temporary buffer of 2n + 1 bytes would
// hold the same digits only to be copied once more.
String BytesToHexString(const void* bytes, uint32_t n) {
  static const char kDigits[] = "0123456789abcdef";
  if (uint64_t(n) * 2 > String::kMaxSize) throw std::length_error("string too long");
  String result;
  // Holds all digits from the start, so the appends below do not allocate; the check above ensures
  // n * 2 does not wrap.
  result.reserve(n * 2);
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (uint32_t i = 0; i < n; ++i) {
    // The bytes are read as unsigned, so both halves index 0 to 15: 0xAF gives 10 and 15, written
    // as "af".
    char pair[2] = {kDigits[p[i] >> 4], kDigits[p[i] & 15]};
    result.append(pair, 2);
  }
  return result;
}
