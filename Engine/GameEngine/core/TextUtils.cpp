// TextUtils: identifiers, escaping, marked spans, options, tokens, numbers.
#include "core/TextUtils.h"

#include <cstring>

#include "containers/DCArray.h"

namespace {

inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text at p begins with marker, ASCII letters folded. Stops at the first
// differing byte, so it never reads past p's terminator.
bool BeginsWithIgnoreCase(const char* p, const char* marker, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i)
    if (FoldLower(p[i]) != FoldLower(marker[i])) return false;
  return true;
}

// Digit value in radixes up to 36, or 36 for a byte that is no digit.
inline int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// The shared parser: magnitude, sign, overflow and the first unused byte.
struct ParsedNumber {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;
  const char* end = nullptr;  // first byte not used; the start when nothing was
};

ParsedNumber ParseNumber(const char* text, int32_t radix) {
  ParsedNumber result;
  result.end = text;
  if (!text || radix < 0 || radix == 1 || radix > 36) return result;
  const char* p = text;
  while (IsWhiteSpace(*p)) ++p;
  if (*p == '+' || *p == '-') result.negative = (*p++ == '-');
  if ((radix == 0 || radix == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    radix = 16;
  } else if (radix == 0) {
    radix = (p[0] == '0') ? 8 : 10;
  }
  const char* digits = p;
  for (int d; (d = DigitValue(*p)) < radix; ++p) {
    if (result.magnitude > (UINT64_MAX - uint64_t(d)) / uint64_t(radix)) result.overflow = true;
    result.magnitude = result.magnitude * uint64_t(radix) + uint64_t(d);
  }
  if (p != digits) result.end = p;
  return result;
}

}  // namespace

bool IsIdentifierChar(char c, const char* extra) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return true;
  return extra && c != '\0' && std::strchr(extra, c) != nullptr;
}

// --- Identifiers ---------------------------------------------------------------------

// An occurrence of word at pos counts unless the word ends in an identifier
// character and the text goes on with one (so "Angle" is not found in
// "AngleX"). The byte before an occurrence is not examined.
static bool OccurrenceCounts(const String& text, uint32_t pos, const String& word, const char* extra) {
  if (!IsIdentifierChar(word[word.size() - 1], extra)) return true;
  uint32_t after = pos + word.size();
  return after >= text.size() || !IsIdentifierChar(text[after], extra);
}

bool String::FindIdentifier(const String& word) const { return FindIdentifier(word, ""); }

bool String::FindIdentifier(const String& word, const char* extra) const {
  if (word.empty()) return true;
  for (uint32_t pos = find(word); pos != npos; pos = find(word, pos + word.size()))
    if (OccurrenceCounts(*this, pos, word, extra)) return true;
  return false;
}

String& String::ReplaceIdentifier(const String& word, const String& replacement) {
  return ReplaceIdentifier(word, replacement, "");
}

String& String::ReplaceIdentifier(const String& word, const String& replacement, const char* extra) {
  if (word.empty()) return *this;  // an empty word would match between every two bytes
  String with(replacement);        // replacement may be this very string
  uint32_t pos = 0;
  while ((pos = find(word, pos)) != npos) {
    if (OccurrenceCounts(*this, pos, word, extra)) {
      replace(pos, word.size(), with);
      pos += with.size();
    } else {
      pos += word.size();
      while (pos < size() && IsIdentifierChar((*this)[pos], extra)) ++pos;
    }
  }
  return *this;
}

// --- Escaping ---------------------------------------------------------------------------

String& String::EscapeBackslashes() { return ReplaceAll("\\", "\\\\"); }
String& String::EscapeQuotes() { return ReplaceAll("\"", "\\\""); }
String& String::EscapeSpaces() { return ReplaceAll(" ", "%20"); }

// --- Marked spans -------------------------------------------------------------------------

String& String::RemoveDelimited(const char* open, const char* close, bool collapseSpaces) {
  if (!open || !close) return *this;
  for (;;) {
    // Both searched from the start: a closing marker before the first
    // opening one ends the removal.
    uint32_t s = find(open);
    uint32_t e = find(close);
    if (s == npos || e == npos || s >= e) break;
    if (collapseSpaces) {
      const char* data = c_str();
      uint32_t before = 0;
      while (before < s && data[s - before - 1] == ' ') ++before;
      bool afterStop = before < s && data[s - before - 1] == '.';
      uint32_t after = 0;
      while (e + 1 + after < size() && data[e + 1 + after] == ' ') ++after;
      // Leave one space where the span was, two after a full stop.
      int64_t excess = int64_t(before) + after - (afterStop ? 2 : 1);
      if (excess > 0) {
        uint32_t k = uint32_t(excess < before ? excess : before);
        s -= k;
        uint32_t rest = uint32_t(excess - k);
        e += rest < after ? rest : after;
      }
    }
    erase(s, e - s + 1);  // with single-byte markers: the whole closing marker
  }
  return *this;
}

void RemoveSquareBracketText(String& text) { text.RemoveDelimited("[", "]", true).Trim(); }

void RemoveCurlyBracketText(String& text) { text.RemoveDelimited("{", "}", true).Trim(); }

String& String::RemoveBracketedText() {
  RemoveDelimited("[", "]", true);
  RemoveDelimited("{", "}", true);
  return Trim();
}

void FindDelimitedRanges(const char* text, DCArray<Range>& ranges, const char* open, const char* close) {
  ranges.ClearElements();
  if (!text || !open || !close) return;
  uint32_t openLength = uint32_t(std::strlen(open));
  uint32_t closeLength = uint32_t(std::strlen(close));
  if (openLength == 0 || closeLength == 0) return;  // an empty marker marks nothing
  bool inside = false;
  int32_t start = 0;
  for (int32_t i = 0; text[i] != '\0' && i < INT32_MAX; ++i) {
    if (!inside) {
      if (BeginsWithIgnoreCase(text + i, open, openLength)) {
        inside = true;
        start = i;
      }
    } else if (BeginsWithIgnoreCase(text + i, close, closeLength)) {
      ranges.Add(Range{start, int32_t(i + closeLength - 1)});
      inside = false;
    }
  }
}

String RemoveRanges(const char* text, const DCArray<Range>& ranges) {
  String result(text);
  int64_t erased = 0;
  for (const Range& r : ranges) {
    // Spans come from callers; one that does not lie in the text, or that
    // begins inside bytes already erased (overlapping spans, which a closing
    // marker longer than one byte can produce), is skipped.
    int64_t first = int64_t(r.min) - erased;
    if (r.min < 0 || r.max < r.min || first < 0 || first > int64_t(result.size())) continue;
    uint32_t before = result.size();
    result.erase(uint32_t(first), uint32_t(int64_t(r.max) - r.min + 1));
    erased += before - result.size();
  }
  return result;
}

String RemoveDelimitedText(const char* text, const char* open, const char* close) {
  if (!open || !close) return String(text);
  DCArray<Range> ranges;
  FindDelimitedRanges(text, ranges, open, close);
  return RemoveRanges(text, ranges);
}

void String::ExtractDelimitedText(const char* text, DCArray<String>& out, const char* open, const char* close,
                                  DCArray<Range>* ranges) {
  out.ClearElements();
  DCArray<Range> local;
  DCArray<Range>& spans = ranges ? *ranges : local;
  FindDelimitedRanges(text, spans, open, close);
  if (spans.GetSize() == 0) return;
  int64_t openLength = int64_t(std::strlen(open));
  int64_t closeLength = int64_t(std::strlen(close));
  for (const Range& r : spans) {
    // A closing marker may overlap the opening one; that span encloses nothing.
    int64_t count = int64_t(r.max) - r.min + 1 - openLength - closeLength;
    const char* first = text + r.min + openLength;
    out.Add(count > 0 ? String(first, first + count) : String());
  }
}

bool SplitKeyValue(const String& text, String& key, String& value) {
  uint32_t colon = text.find(':');
  String k, v;  // built apart: key or value may be text itself
  bool hasKey = false, hasValue = false;
  if (colon != String::npos) {
    hasKey = colon > 0;
    hasValue = colon + 1 < text.size();
    if (hasKey) k = text.Substr(0, colon);
    if (hasValue) v = text.Substr(colon + 1);
  }
  key = static_cast<String&&>(k.Trim());
  value = static_cast<String&&>(v.Trim());
  return hasKey && hasValue;
}

String JoinKeyValue(const String& key, const String& value) { return key + ":" + value; }

int32_t ParseOptionInt(const char* text, const char* key, const char* open, const char* close) {
  if (!open || !close || !key || *key == '\0') return -1;
  String wanted(key);
  DCArray<String> options;
  String::ExtractDelimitedText(text, options, open, close, nullptr);
  int32_t taken = -1;
  for (const String& option : options) {
    String k, v;
    SplitKeyValue(option, k, v);
    if (!k.EqualsIgnoreCase(wanted)) continue;
    // Neither failure selects a console channel: nothing is written, and a
    // channel left selected would take a later line of this thread that names none.
    if (taken != -1) return -1;  // given twice
    v.Trim();
    // The standard string-to-int reading, clamped to 32 bits.
    int64_t n = ParseInt64(v.c_str(), 10);
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    if (n != 0)
      taken = int32_t(n);
    else if (v == "0")
      taken = 0;
    else
      return -1;
  }
  return taken;
}

// --- Tokens and words ------------------------------------------------------------------------

void TokenizeString(const String& source, DCArray<String>& tokens, const char* delimiters) {
  static const char kDefaultDelimiters[] = " \t\n\r";
  const char* delims = delimiters ? delimiters : kDefaultDelimiters;
  const String text(source);  // tokens may be appended to an array holding source
  uint32_t pos = 0;
  while (pos < text.size()) {
    pos = text.find_first_not_of(delims, pos);
    if (pos == String::npos) break;
    char c = text[pos];
    if (c == '"' || c == '\'') {
      // Quotes group only at the start of a token.
      uint32_t closing = text.find(c, pos + 1);
      if (closing == String::npos) {
        String rest = text.Substr(pos);
        if (!rest.Trim().empty()) tokens.Add(rest);
        break;
      }
      String token = text.Substr(pos + 1, closing - pos - 1);
      token.Trim();
      if (c == '"' || !token.empty()) tokens.Add(token);
      pos = closing + 1;
    } else {
      uint32_t next = text.find_first_of(delims, pos + 1);
      String token = text.Substr(pos, next == String::npos ? String::npos : next - pos);
      if (!token.Trim().empty()) tokens.Add(token);
      if (next == String::npos) break;
      pos = next + 1;
    }
  }
}

int32_t String::CountWords() const {
  int32_t words = 0;
  bool inWord = false;
  for (uint32_t i = 0; i < size(); ++i) {
    bool white = IsWhiteSpace((*this)[i]);
    if (!white && !inWord) ++words;
    inWord = !white;
  }
  return words;
}

// --- Numbers ---------------------------------------------------------------------------------

uint64_t ParseUInt64(const char* text, int32_t radix) {
  ParsedNumber n = ParseNumber(text, radix);
  if (n.overflow) return UINT64_MAX;
  return n.negative ? uint64_t(0) - n.magnitude : n.magnitude;
}

int64_t ParseInt64(const char* text, int32_t radix) {
  ParsedNumber n = ParseNumber(text, radix);
  if (n.negative) {
    if (n.overflow || n.magnitude > uint64_t(INT64_MAX) + 1) return INT64_MIN;
    return n.magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(n.magnitude);
  }
  if (n.overflow || n.magnitude > uint64_t(INT64_MAX)) return INT64_MAX;
  return int64_t(n.magnitude);
}

String UInt64ToString(uint64_t value, int32_t radix) {
  if (radix < 2 || radix > 36) return String();
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char digits[65];  // 64 binary digits and the terminator
  char* p = digits + sizeof digits;
  *--p = '\0';
  do {
    *--p = kDigits[value % uint64_t(radix)];
    value /= uint64_t(radix);
  } while (value != 0);
  return String(p);
}

bool HexToBytes(uint8_t* out, const char* hex, uint32_t count) {
  if (count == 0) return true;
  if (!out || !hex) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // The second byte is read only when the first is a digit, so a text that
    // ends early is never read past its terminator.
    int hi = DigitValue(hex[2 * i]);
    if (hi >= 16) return false;
    int lo = DigitValue(hex[2 * i + 1]);
    if (lo >= 16) return false;
    out[i] = uint8_t(hi * 16 + lo);
  }
  return true;
}

int32_t StringCopyBounded(char* destination, const char* text, int32_t size) {
  if (!destination || size < 1) return 0;
  int32_t n = 0;
  if (text)
    while (n < size - 1 && text[n] != '\0') ++n;
  if (n) std::memcpy(destination, text, size_t(n));
  destination[n] = '\0';
  return n;
}
