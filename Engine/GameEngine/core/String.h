// String: the engine's one text type.
//
// A growable, length-counted byte string that always carries a terminating
// zero byte and holds UTF-8 by convention (nothing checks the encoding).
// Texts of up to 15 bytes live inside the value; longer texts live in a
// buffer from the string heap. A String owns its buffer: copies get their
// own, moves hand it over.
//
// Threads: a String value is used by one thread at a time; any thread may
// create, grow and destroy strings (the string heap locks itself).
// Failures: a position beyond the size throws std::out_of_range
// ("invalid string position"), a result longer than the largest size throws
// std::length_error ("string too long"), and an allocation that fails even
// at the exact size throws std::bad_alloc. Nothing else throws.
// Case-insensitive operations fold 'A'-'Z' only; bytes 0x80 and above are
// compared unchanged.
#pragma once

#include <cstdarg>
#include <cstdint>

template <typename T> class DCArray;
struct Range;

class String {
 public:
  static constexpr uint32_t npos = 0xFFFFFFFFu;      // "not found" / "to the end"
  static constexpr uint32_t kMaxSize = 0xFFFFFFFEu;  // largest size (2^32 - 2)
  static constexpr uint32_t kInlineCapacity = 15;    // capacity while inline

  static const String EmptyString;  // valid before any initialiser runs

  // --- Construction --------------------------------------------------------
  constexpr String() noexcept {}                   // empty, inline
  String(const char* text);                        // copy of the text; null gives empty
  String(const char* first, const char* last);     // bytes [first, last)
  String(const String& other);                     // own buffer
  String(String&& other) noexcept;                 // takes the buffer; other becomes empty
  explicit String(int value);                      // "-42"
  explicit String(uint32_t value);                 // "42"
  explicit String(uint64_t value);                 // "18446744073709551615"
  explicit String(float value);                    // "%f": 1.5f gives "1.500000"
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);             // null gives empty

  // --- Access --------------------------------------------------------------
  const char* c_str() const { return Data(); }     // always zero-terminated
  const char* data() const { return Data(); }
  uint32_t size() const { return mSize; }          // bytes, terminator not counted
  uint32_t length() const { return mSize; }
  bool empty() const { return mSize == 0; }
  uint32_t capacity() const { return mCapacity; }  // 15 while inline
  char& operator[](uint32_t i) { return Data()[i]; }
  const char& operator[](uint32_t i) const { return Data()[i]; }

  // --- Standard byte-string operations --------------------------------------
  String& assign(const String& other);
  String& assign(const char* text);                // null gives empty
  String& assign(const char* bytes, uint32_t n);
  String& append(const String& other);
  String& append(const char* text);                // null appends nothing
  String& append(const char* bytes, uint32_t n);
  String& append(uint32_t count, char c);
  void push_back(char c);
  String& operator+=(const String& other) { return append(other); }
  String& operator+=(const char* text) { return append(text); }
  String& operator+=(char c) { push_back(c); return *this; }
  String& insert(uint32_t pos, const String& text);
  String& insert(uint32_t pos, const char* text);
  String& insert(uint32_t pos, const char* bytes, uint32_t n);
  String& erase(uint32_t pos = 0, uint32_t count = npos);
  String& replace(uint32_t pos, uint32_t count, const String& text);
  String& replace(uint32_t pos, uint32_t count, const char* text);
  String& replace(uint32_t pos, uint32_t count, const char* bytes, uint32_t n);
  void resize(uint32_t n, char c = '\0');          // grows with c, or cuts
  void reserve(uint32_t n);                        // see the growth rules in String.cpp
  void Clear();                                    // size 0, buffer kept
  String Substr(uint32_t pos = 0, uint32_t count = npos) const;

  uint32_t find(const String& text, uint32_t pos = 0) const;
  uint32_t find(const char* text, uint32_t pos = 0) const;
  uint32_t find(const char* bytes, uint32_t pos, uint32_t n) const;
  uint32_t find(char c, uint32_t pos = 0) const;
  uint32_t rfind(const String& text, uint32_t pos = npos) const;
  uint32_t rfind(const char* text, uint32_t pos = npos) const;
  uint32_t rfind(const char* bytes, uint32_t pos, uint32_t n) const;
  uint32_t rfind(char c, uint32_t pos = npos) const;
  uint32_t find_first_of(const char* set, uint32_t pos = 0) const;
  uint32_t find_first_of(const String& set, uint32_t pos = 0) const;
  uint32_t find_first_not_of(const char* set, uint32_t pos = 0) const;
  uint32_t find_first_not_of(const String& set, uint32_t pos = 0) const;
  uint32_t find_last_not_of(const char* set, uint32_t pos = npos) const;
  uint32_t find_last_not_of(const String& set, uint32_t pos = npos) const;

  int compare(const String& other) const;          // <0, 0, >0; unsigned bytes, shorter first
  int compare(const char* text) const;             // null compares as empty

  // --- Concatenation ---------------------------------------------------------
  String operator+(const char* text) const;        // copy with text appended

  // --- Comparison ------------------------------------------------------------
  bool operator==(const String& other) const;      // exact: same size, same bytes
  bool operator==(const char* text) const;         // exact; null equals empty
  bool operator!=(const String& other) const { return !(*this == other); }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator<(const String& other) const { return compare(other) < 0; }
  bool operator>(const String& other) const { return compare(other) > 0; }
  bool operator<=(const String& other) const { return compare(other) <= 0; }
  bool operator>=(const String& other) const { return compare(other) >= 0; }
  bool EqualsIgnoreCase(const String& other) const;
  bool ContainsIgnoreCase(const String& other) const;  // empty other: true
  bool StartsWith(const String& other) const;      // prefix test; empty other: true
  bool EndsWith(const String& other) const;        // false on an empty text
  bool Contains(const String& other) const;        // empty other: true
  bool HasPathSeparator() const;                   // contains '\' or '/'

  // --- Case, trimming, removing, replacing (in place) -----------------------
  String& ToLower();                               // 'A'-'Z' only
  String& ToUpper();                               // 'a'-'z' only
  String& Trim();                                  // " \t\r\n" at both ends
  String& TrimLineEnds();                          // '\n' and '\r' at the end
  String& RemoveSpaces();                          // every ' '
  String& RemoveChars(const String& set);          // every byte of set
  String& StripQualifiers();                       // up to last ':', then up to last '|'
  String& ReplaceAll(const String& from, const String& to);  // empty from: no change
  String& SlashesToBackslashes();
  String& BackslashesToSlashes();
  String& SpacesToUnderscores();
  String& MakeFileNameSafe();                      // : " < > space * ? become '_'

  // --- Paths and extensions ('\' and '/' separate folders) ------------------
  String FileName() const;                         // after last '!', else '\', else '/'
  String FileNameWithoutExtension() const;
  String Path() const;                             // up to and including last '\' (else '/')
  String FolderName() const;                       // name of the folder holding the item
  String ParentPath() const;                       // Path() without one trailing separator
  String Extension() const;                        // after the last '.'
  String& SetExtension(const char* ext);           // one leading '.' of ext skipped
  String& RemoveExtension();                       // from the last '.'
  String& KeepFirstExtension();                    // from the second '.'

  // --- Formatting --------------------------------------------------------------
  static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static String FormatV(const char* format, va_list args);

  // --- Text utilities (Wildcard.cpp, TextUtils.cpp) --------------------------
  bool WildcardMatch(const String& text) const;    // this is the pattern; whole text
  bool WildcardMatch(const char* text) const;
  bool WildcardNoMatch(const String& text) const;
  bool WildcardNoMatch(const char* text) const;
  bool FindIdentifier(const String& word) const;
  bool FindIdentifier(const String& word, const char* extra) const;
  String& ReplaceIdentifier(const String& word, const String& replacement);
  String& ReplaceIdentifier(const String& word, const String& replacement, const char* extra);
  String& EscapeBackslashes();                     // '\' becomes two
  String& EscapeQuotes();                          // '"' gets a '\' before it
  String& EscapeSpaces();                          // ' ' becomes "%20"
  String& RemoveDelimited(const char* open, const char* close, bool collapseSpaces);
  String& RemoveBracketedText();                   // [..] then {..}, collapsed, trimmed
  static void ExtractDelimitedText(const char* text, DCArray<String>& out, const char* open,
                                   const char* close, DCArray<Range>* ranges);
  int32_t CountWords() const;                      // runs of non-white-space bytes

  // --- Hash ------------------------------------------------------------------------
  // CRC-32 of the bytes from 0; not case sensitive folds 'A'-'Z' first. Empty: 0.
  uint32_t GetCRC32(bool caseSensitive) const;

  // --- Reflection operations (ids 9, 15, 23, 10) -----------------------------------
  // The reflection core wraps these in its operation signature and registers them.
  static bool MetaEquivalence(const String& a, const String& b);       // id 9: the texts are equal
  static uint32_t MetaAddToCRC32(const String& value, uint32_t crc);  // id 15: the bytes, no terminator
  static void MetaToString(const String& value, String* out);         // id 23: its own text; null out ignored
  static void MetaFromString(String* target, const String* source);   // id 10: a copy; null source: empty

 private:
  char* Data() { return mCapacity > kInlineCapacity ? mStorage.mpHeap : mStorage.mInline; }
  const char* Data() const { return mCapacity > kInlineCapacity ? mStorage.mpHeap : mStorage.mInline; }
  bool Overlaps(const char* p) const;
  void Replace(uint32_t pos, uint32_t count, const char* bytes, uint32_t n);
  void FreeHeap();

  union Storage {
    char mInline[16];
    char* mpHeap;
  } mStorage{};
  uint32_t mSize = 0;
  uint32_t mCapacity = kInlineCapacity;
};

String operator+(const String& a, const String& b);  // reserves the summed size

// Two lower-case hexadecimal digits per byte ("%02x"); n = 0 gives empty.
String BytesToHexString(const void* bytes, uint32_t n);
