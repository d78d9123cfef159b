/*
 * Reads and writes meta streams as JSON text by way of a tree of nodes held in memory. When
 * reading, Open loads and parses the whole text with yajl, JsonParseState turns the parser's
 * events into nodes, and the key and value calls then consume the tree, removing values and nodes
 * as they are read. When writing, the same calls grow the tree, and nothing reaches the target
 * stream until Close renders it. mpCurrentNode is the cursor these calls share, so begin and end
 * calls must pair up. A scalar that is missing or does not fit is reported and leaves the caller's
 * variable as it was.
 */
#include "meta/MetaStream_JSON.h"

#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/Base64.h"
#include "core/CallbackGuard.h"
#include "core/MainHeap.h"
#include "meta/SerializedVersionInfo.h"
#include "platform/base/Console.h"
#include "resources/DataStreamBuffer.h"

void MetaBuilder<JSONBuffer>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
}

// --- The document ---------------------------------------------------------------------------

// One value. Integers keep their full 64 bits (mbUnsigned: above INT64_MAX);
// 64-bit integers, raw bytes and non-finite numbers are written as text.
struct MetaStream_JSON::Value {
  // The kind tells which of the fields below holds the value; the others keep their defaults or
  // older contents.
  enum Kind : uint8_t { eBool, eInteger, eDouble, eText };
  Kind mKind = eInteger;
  bool mbBool = false;
  bool mbUnsigned = false;
  // Holds the plain 64 bits. When mbUnsigned is set they must be cast to uint64_t before use, or
  // the number looks negative.
  int64_t mInteger = 0;
  double mDouble = 0.0;
  bool mbSingle = false;  // mDouble holds a float: written as the float's shortest text
  String mText;
  // The order in which the value was parsed, or its position in the written document.
  int32_t mIndex = 0;
  Value* mpNext = nullptr;
};

// One object, array or keyed value of the document. A node owns its values and children, so
// deleting the root frees the whole tree. Keys made by the stream are the decimal text of a
// symbol's CRC, and the root is the node without a parent.
struct MetaStream_JSON::Node {
  String mKey;
  int32_t mIndex = 0;
  Node* mpParent = nullptr;
  Node* mpFirstChild = nullptr;
  Node* mpLastChild = nullptr;
  Node* mpPrev = nullptr;
  Node* mpNext = nullptr;
  int32_t mChildCount = 0;
  Value* mpFirstValue = nullptr;
  Value* mpLastValue = nullptr;
  int32_t mValueCount = 0;
  // The number of the last anonymous element opened here. It does not fall when a read element is
  // removed, which lets it name the next one.
  int32_t mAnonCount = 0;
  // How many begin calls are open on this node; the cursor leaves it when the count returns to 0.
  int32_t mKeyDepth = 0;
  // False just while the version table's key is added, so that it lands in front of the content.
  bool mbAppendAtEnd = true;
  bool mbArray = false;
  // Set on a placeholder that stands in for a key the text does not have. Reads inside it find
  // nothing and report nothing more.
  bool mbMissing = false;
  // Set during parsing while the node's own value array is open: values then go to this node
  // instead of to new children.
  bool mbStreamData = false;

  // Each link is saved before its element is deleted. Deleting a child runs this destructor again,
  // so the recursion goes as deep as the tree.
  ~Node() {
    while (mpFirstValue) {
      Value* v = mpFirstValue;
      mpFirstValue = v->mpNext;
      delete v;
    }
    while (mpFirstChild) {
      Node* c = mpFirstChild;
      mpFirstChild = c->mpNext;
      delete c;
    }
  }

  // A new child keyed `key`, at the end (or at the front when not appending at the end).
  Node* AddChild(const String& key, int32_t index, bool atFront) {
    Node* c = new Node();
    c->mKey = key;
    c->mIndex = index;
    c->mpParent = this;
    // The new node goes to the front if either the caller or this node asks for it. Both ends of
    // the list must be set when it was empty.
    if (atFront || !mbAppendAtEnd) {
      c->mpNext = mpFirstChild;
      if (mpFirstChild) mpFirstChild->mpPrev = c;
      mpFirstChild = c;
      if (!mpLastChild) mpLastChild = c;
    } else {
      c->mpPrev = mpLastChild;
      if (mpLastChild) mpLastChild->mpNext = c;
      mpLastChild = c;
      if (!mpFirstChild) mpFirstChild = c;
    }
    ++mChildCount;
    return c;
  }

  // The node must be a child of this one. It is freed with everything below it, so the cursor has
  // to be moved off it first.
  void RemoveChild(Node* c) {
    if (c->mpPrev) c->mpPrev->mpNext = c->mpNext; else mpFirstChild = c->mpNext;
    if (c->mpNext) c->mpNext->mpPrev = c->mpPrev; else mpLastChild = c->mpPrev;
    --mChildCount;
    delete c;
  }

  // The first match wins when a key occurs twice. The index is not compared.
  Node* FindChild(const String& key) const {
    for (Node* c = mpFirstChild; c; c = c->mpNext) {
      if (c->mKey == key) return c;
    }
    return nullptr;
  }

  // The node takes ownership of the value.
  void AppendValue(Value* v) {
    if (mpLastValue) mpLastValue->mpNext = v; else mpFirstValue = v;
    mpLastValue = v;
    ++mValueCount;
  }

  // The caller becomes the owner and must delete the value. Null means that none is left.
  Value* TakeFirstValue() {
    Value* v = mpFirstValue;
    if (!v) return nullptr;
    mpFirstValue = v->mpNext;
    // Without this, a later AppendValue would link through a value that is already gone.
    if (!mpFirstValue) mpLastValue = nullptr;
    v->mpNext = nullptr;
    --mValueCount;
    return v;
  }
};

namespace {

const char kMissingData[] = "stream data is missing. Assuming it is corrupt";
const char kStreamData[] = "Stream Data";

String KeyText(const Symbol& symbol) {
  return String::Format("%llu", static_cast<unsigned long long>(symbol.GetCRC()));
}

// Element 1 is keyed by the CRC of the text "1", not by the text itself, so writer, parser and
// reader must all use this function's form.
String AnonKey(int32_t number) { return KeyText(Symbol(String::Format("%d", number))); }

// Base64 of the eight bytes of v, most significant first.
String EncodeU64(uint64_t v) {
  uint8_t bytes[8];
  // The shift runs from 56 down to 0. The value 1 becomes seven zero bytes and a 1, which is
  // "AAAAAAAAAAE=" in base64.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  uint32_t length = 0;
  char* text = Base64Encode(bytes, 8, &length);
  String out = text ? String(text, text + length) : String();
  // The encoder's text is released through MainHeap, so it must be copied into the String before
  // this.
  MainHeap::Free(text);
  return out;
}

String EncodeBytes(const void* bytes, uint32_t count) {
  if (count == 0) return String();
  uint32_t length = 0;
  char* text = Base64Encode(bytes, count, &length);
  String out = text ? String(text, text + length) : String();
  MainHeap::Free(text);
  return out;
}

// Decoded bytes of a base64 text; false when the text is not base64: a
// damaged value is never read as other bytes.
bool DecodeText(const String& text, std::vector<uint8_t>& out) {
  out.clear();
  uint32_t count = 0;
  uint8_t* bytes = Base64DecodeStrict(text.c_str(), text.length(), &count);
  if (!bytes) return false;
  // Copied out first, because the decoder's buffer goes back to MainHeap on the next line.
  out.assign(bytes, bytes + count);
  MainHeap::Free(bytes);
  return true;
}

// Integer target T in range of v? Targets of 32 bits or fewer also take the
// other signedness's bit pattern (a uint32 above INT32_MAX is written as the
// negative number of the same bits).
template <class T>
bool IntegerFits(const MetaStream_JSON::Value& v) {
  if constexpr (sizeof(T) == 8) {
    // An int64 takes every value up to INT64_MAX; a uint64 takes any 64-bit pattern.
    return std::is_unsigned_v<T> || !v.mbUnsigned;
  } else {
    if (v.mbUnsigned) return false;
    using S = std::make_signed_t<T>;
    using U = std::make_unsigned_t<T>;
    // For an 8-bit target this accepts -128 to 255. The text 200 read into an int8_t passes and
    // becomes -56 by the cast, and -1 read into a uint8_t becomes 255.
    return v.mInteger >= static_cast<int64_t>(std::numeric_limits<S>::min()) &&
           v.mInteger <= static_cast<int64_t>(std::numeric_limits<U>::max());
  }
}

}  // namespace

// --- Parsing --------------------------------------------------------------------------------

// The parser's state: the stack of containers open (what was current before
// each) so an end always returns to where its start began, whatever the text.
struct JsonParseState {
  // Pushed for every map or array that starts, even one that makes no node, so that each end event
  // has exactly one entry to pop.
  struct Open {
    MetaStream_JSON::Node* mpPrevious;
    MetaStream_JSON::Node* mpStreamData;  // the node whose stream-data flag this array set, or null
  };
  MetaStream_JSON* mpStream;
  MetaStream_JSON::Node* mpCurrent;
  String mPendingKey;
  bool mbKeyPending = false;
  // Counts values over the whole document, across all containers.
  int32_t mNextIndex = 0;
  std::vector<Open> mOpen;

  using Node = MetaStream_JSON::Node;
  using Value = MetaStream_JSON::Value;

  // The key of a new child of the current node.
  String ChildKey() {
    // Array elements have no key in the text, so they are numbered from 1 by position. This gives
    // the same keys that BeginAnonObject looks for.
    if (mpCurrent->mbArray) return AnonKey(mpCurrent->mChildCount + 1);
    return mbKeyPending ? mPendingKey : String();
  }

  // Outside a stream-data array each value gets a child node of its own: {"a":5} becomes a child
  // "a" that holds the single value 5. The key is used up, so it cannot name the next value as
  // well.
  int AddValue(Value* v) {
    v->mIndex = mNextIndex++;
    if (mpCurrent->mbStreamData) {
      mpCurrent->AppendValue(v);
      return 1;
    }
    Node* child = mpCurrent->AddChild(ChildKey(), 0, false);
    child->AppendValue(v);
    mbKeyPending = false;
    mPendingKey = String();
    return 1;
  }

  static JsonParseState* Of(void* ctx) { return static_cast<JsonParseState*>(ctx); }

  bool mbOutOfMemory = false;  // an event could not allocate; the parse was stopped

  // The yajl entry of event F: no exception may unwind through the parser,
  // so an allocation that throws stops the parse and is remembered.
  template <auto F, class... Args>
  static int Guarded(void* ctx, Args... args) {
    return GuardCallback(&Of(ctx)->mbOutOfMemory, 0, [&] { return F(ctx, args...); });
  }

  // A null adds no node and no value, and in an array it takes no element number.
  static int OnNull(void*) { return 1; }
  static int OnBool(void* ctx, int b) {
    Value* v = new Value();
    v->mKind = Value::eBool;
    v->mbBool = b != 0;
    return Of(ctx)->AddValue(v);
  }
  static int OnNumber(void* ctx, const char* text, size_t length) {
    Value* v = new Value();
    std::string s(text, length);
    // A number with a point or an exponent is read as a double even when it is whole, so 5.0 stays
    // a double and 5 an integer.
    const bool integral = s.find_first_of(".eE") == std::string::npos;
    bool done = false;
    if (integral) {
      errno = 0;
      char* end = nullptr;
      const long long i = std::strtoll(s.c_str(), &end, 10);
      if (errno == 0 && end && *end == 0) {
        v->mKind = Value::eInteger;
        v->mInteger = i;
        done = true;
      } else if (s[0] != '-') {
        // errno still holds the range error of the signed attempt. 9223372036854775808 fails there
        // and succeeds here, with mbUnsigned set; 18446744073709551616 fails both and ends up as a
        // double.
        errno = 0;
        const unsigned long long u = std::strtoull(s.c_str(), &end, 10);
        if (errno == 0 && end && *end == 0) {
          v->mKind = Value::eInteger;
          v->mInteger = static_cast<int64_t>(u);
          v->mbUnsigned = true;
          done = true;
        }
      }
    }
    if (!done) {
      v->mKind = Value::eDouble;
      v->mDouble = std::strtod(s.c_str(), nullptr);  // too large: +-HUGE_VAL, caught by the range checks
    }
    return Of(ctx)->AddValue(v);
  }
  static int OnString(void* ctx, const unsigned char* text, size_t length) {
    Value* v = new Value();
    v->mKind = Value::eText;
    v->mText = String(reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(text) + length);
    return Of(ctx)->AddValue(v);
  }
  static int OnMapKey(void* ctx, const unsigned char* text, size_t length) {
    JsonParseState* s = Of(ctx);
    s->mPendingKey = String(reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(text) + length);
    s->mbKeyPending = true;
    return 1;
  }
  // Must run before the current node changes, since it saves the node to return to. False at the
  // depth limit makes the callback return 0, which stops yajl and limits how deep the later
  // recursion can go.
  bool Push(Node* streamData) {
    if (static_cast<int32_t>(mOpen.size()) >= MetaStream_JSON::kMaxParseDepth) return false;
    mOpen.push_back(Open{mpCurrent, streamData});
    return true;
  }
  static int OnStartMap(void* ctx) {
    JsonParseState* s = Of(ctx);
    if (!s->Push(nullptr)) return 0;
    // The outermost map has no key and no array around it, so it makes no child and stands for the
    // root itself.
    if (s->mpCurrent->mbArray || s->mbKeyPending) s->mpCurrent = s->mpCurrent->AddChild(s->ChildKey(), 0, false);
    s->mbKeyPending = false;
    return 1;
  }
  static int OnEndMap(void* ctx) {
    JsonParseState* s = Of(ctx);
    if (s->mOpen.empty()) return 0;
    s->mpCurrent = s->mOpen.back().mpPrevious;
    s->mOpen.pop_back();
    return 1;
  }
  static int OnStartArray(void* ctx) {
    JsonParseState* s = Of(ctx);
    // This array opens no node. Its elements become the own values of the node around it, which is
    // the form RenderNode writes in the full document.
    if (s->mbKeyPending && s->mPendingKey == kStreamData) {
      if (!s->Push(s->mpCurrent)) return 0;
      s->mpCurrent->mbStreamData = true;
      s->mbKeyPending = false;
      return 1;
    }
    if (!s->Push(nullptr)) return 0;
    if (s->mpCurrent->mbArray || s->mbKeyPending) s->mpCurrent = s->mpCurrent->AddChild(s->ChildKey(), 0, false);
    // Set after the cursor has moved, so it marks the new child and not its parent. For an
    // outermost array it marks the root.
    s->mpCurrent->mbArray = true;
    s->mbKeyPending = false;
    return 1;
  }
  static int OnEndArray(void* ctx) {
    JsonParseState* s = Of(ctx);
    if (s->mOpen.empty()) return 0;
    const Open open = s->mOpen.back();
    s->mOpen.pop_back();
    // Clearing the flag lets the keys that follow in the same map make children again.
    if (open.mpStreamData) {
      open.mpStreamData->mbStreamData = false;
      s->mbKeyPending = false;
      s->mPendingKey = String();
    }
    s->mpCurrent = open.mpPrevious;
    return 1;
  }
};

namespace {
using S = JsonParseState;
// With a number callback present, yajl hands over the number's text and does not use the integer
// and double entries. OnNumber can therefore keep all 64 bits.
const yajl_callbacks kCallbacks = {
    &S::OnNull,
    &S::Guarded<&S::OnBool, int>,
    nullptr,
    nullptr,
    &S::Guarded<&S::OnNumber, const char*, size_t>,
    &S::Guarded<&S::OnString, const unsigned char*, size_t>,
    &S::Guarded<&S::OnStartMap>,
    &S::Guarded<&S::OnMapKey, const unsigned char*, size_t>,
    &S::Guarded<&S::OnEndMap>,
    &S::Guarded<&S::OnStartArray>,
    &S::Guarded<&S::OnEndArray>,
};
}  // namespace

// --- Construction ---------------------------------------------------------------------------

MetaStream_JSON::MetaStream_JSON(int32_t documentMode) : mDocumentMode(documentMode) {
  SetFlags(eStreamFlag_VersionsMatch);
  ResetDocument();
}

MetaStream_JSON::~MetaStream_JSON() {
  // Must come before the tree is deleted: closing a stream in write mode still renders it.
  Close();
  delete mpRoot;
  mpRoot = mpCurrentNode = nullptr;
}

// mWritten points at values the old tree owned, so both are dropped together. With mLastIndex at
// -1 the first write, at position 0, counts as an append.
void MetaStream_JSON::ResetDocument() {
  delete mpRoot;
  mpRoot = new Node();
  mpCurrentNode = mpRoot;
  mPos = 0;
  mTextSize = 0;
  mLastIndex = -1;
  mWritten.clear();
  mVersionTable.clear();
}

int32_t MetaStream_JSON::GetStreamType() { return 1; }

void MetaStream_JSON::ReportConsole(const char* format, ...) {
  ConsoleBase* console = ConsoleBase::GetEngineConsole();
  if (!console) return;
  console->SetLevel(0);
  console->SetChannel(nullptr);
  va_list args;
  va_start(args, format);
  console->VPrintf(format, args);
  va_end(args);
}

// --- Opening and closing --------------------------------------------------------------------

bool MetaStream_JSON::OpenByAddress(const ResourceAddress& address, int32_t mode, uint8_t flags) {
  return MetaStream::OpenByAddress(address, mode, flags);  // which opens the stream through Open
}

// Write mode just remembers the stream. Read mode loads and parses everything here, and malformed
// text still returns true, with the error recorded and whatever was parsed before the fault kept.
bool MetaStream_JSON::Open(const Ptr<DataStream>& stream, int32_t mode, uint8_t flags) {
  (void)flags;
  if (!stream || (mode != eMode_Read && mode != eMode_Write)) return false;
  // Closing first lets a document still being written reach its own target before ResetDocument
  // throws the tree away.
  if (mMode != eMode_Closed) Close();
  ResetDocument();
  mName = stream->GetResourceAddress();
  mDocumentName = mName.GetResourceName();
  mbReadFaultReported = false;
  if (mode == eMode_Write) {
    mMode = eMode_Write;
    mpTargetStream = stream;
    return true;
  }
  // The whole text is held at once; a stream larger than any text we accept is refused.
  const uint64_t size = stream->GetSize();
  if (size == 0 || size > 0x7FFFFFFFull) return false;
  std::vector<uint8_t> text;
  try {
    text.resize(size);
  } catch (const std::bad_alloc&) {
    AddError(0, String::Format("out of memory for %llu bytes of JSON text", static_cast<unsigned long long>(size)));
    ReportErrors();
    return false;
  }
  uint64_t done = 0;
  while (done < size) {
    DataStreamOp op;
    op.mpBuffer = text.data() + done;
    // Asks for at most 0x10000000 bytes at a time and accepts short reads. A read that makes no
    // progress ends the loop as a failure, so it cannot run forever.
    op.mSize = static_cast<uint32_t>(std::min<uint64_t>(size - done, 0x10000000u));
    op.mOffset = done;
    if (!stream->Read(op) || op.mProcessed == 0) return false;
    done += op.mProcessed;
  }
  mMode = eMode_Read;
  mTextSize = size;
  ParseText(text.data(), size);
  mpCurrentNode = mpRoot;
  // The table counts only as the first key of the document. Finding it switches the stream to the
  // full mode, whatever mode it was constructed with.
  if (mpRoot->mpFirstChild && mpRoot->mpFirstChild->mKey == KeyText(Symbol("_metaVersionInfo"))) {
    mDocumentMode = eDocument_Full;
    ReadVersionTable();
  }
  return true;
}

bool MetaStream_JSON::ParseText(const uint8_t* text, uint64_t size) {
  JsonParseState state;
  state.mpStream = this;
  state.mpCurrent = mpRoot;
  yajl_handle parser = yajl_alloc(&kCallbacks, nullptr, &state);
  if (!parser) {
    AddError(0, String("the JSON parser could not be made"));
    return false;
  }
  yajl_config(parser, yajl_allow_comments, 1);
  // Strings are taken as raw bytes: text that is not valid UTF-8 does not stop the parse.
  yajl_config(parser, yajl_dont_validate_strings, 1);
  yajl_status status = yajl_parse(parser, text, size);
  // Needed to learn that the text ended too early, because yajl_parse accepts an unfinished
  // document as the start of a longer one.
  if (status == yajl_status_ok) status = yajl_complete_parse(parser);
  if (status != yajl_status_ok && state.mbOutOfMemory) {
    AddError(0, "out of memory while parsing the JSON text");
  } else if (status != yajl_status_ok) {
    // What was built before the fault stays; the reads that miss data report it too.
    unsigned char* message = yajl_get_error(parser, 0, text, size);
    AddError(0, String::Format("malformed JSON: %s", message ? reinterpret_cast<const char*>(message) : "?"));
    if (message) yajl_free_error(parser, message);
  }
  yajl_free(parser);
  return status == yajl_status_ok;
}

// Uses the ordinary reading calls, so the mode must be read and the cursor must stand at the root.
// Ending the key removes the table's node, and the caller's first key is then at the front.
void MetaStream_JSON::ReadVersionTable() {
  BeginKey("_metaVersionInfo", 0);
  int32_t count = 0;
  SerializeInt32(&count);
  BeginKey("DCArray", 0);
  MarkAsArray();
  // The count is untrusted: nothing is reserved from it, and the entries end with the elements.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t token = BeginAnonObject(nullptr);
    // Token 0 means there is no further element, so a count larger than the array costs nothing.
    if (token == 0) break;
    MetaVersionInfo entry;
    SerializeUInt64(&entry.mTypeSymbolCrc);
    SerializeUInt32(&entry.mVersionCrc);
    EndAnonObject(token);
    mVersionTable.push_back(entry);
  }
  EndKey("DCArray");
  EndKey("_metaVersionInfo");
  mpCurrentNode = mpRoot;
}

// Runs at the end of writing, when the types used are known, but puts the table in front, where
// Open expects it.
void MetaStream_JSON::WriteVersionTable() {
  mpCurrentNode = mpRoot;
  // The caller may have left the position on an earlier value. Without this step the count would
  // overwrite that value instead of being appended.
  mPos = mLastIndex + 1;
  // Turned off for this one key. Left off, later children of the root would come out in reverse
  // order.
  mpRoot->mbAppendAtEnd = false;
  BeginKey("_metaVersionInfo", 0);
  mpRoot->mbAppendAtEnd = true;
  int32_t count = static_cast<int32_t>(mVersionTable.size());
  SerializeInt32(&count);
  BeginKey("DCArray", 0);
  MarkAsArray();
  for (MetaVersionInfo& entry : mVersionTable) {
    const int32_t token = BeginAnonObject(&entry);
    SerializeUInt64(&entry.mTypeSymbolCrc);
    SerializeUInt32(&entry.mVersionCrc);
    EndAnonObject(token);
  }
  EndKey("DCArray");
  EndKey("_metaVersionInfo");
}

// Returns the bytes written, or 0 after reading, after a failure or when already closed.
uint64_t MetaStream_JSON::Close() {
  if (mMode == eMode_Closed) return 0;
  if (mMode == eMode_Read) {
    ReportErrors();  // errors the caller left unreported are not lost
    mMode = eMode_Closed;
    return 0;
  }
  if (mDocumentMode == eDocument_Full) WriteVersionTable();
  String text;
  uint64_t result = 0;
  // The whole text is made before the target is touched, so a failed rendering writes nothing.
  if (!Render(text)) {
    AddError(0, String("the document could not be rendered as JSON"));
  } else {
    // The buffer grows with the text: a large document is written whole, never dropped.
    DataStreamOp op;
    op.mpBuffer = const_cast<char*>(text.c_str());
    op.mSize = text.length();
    op.mOffset = 0;
    if (mpTargetStream && mpTargetStream->Write(op) && op.mProcessed == text.length()) {
      result = text.length();
    } else {
      AddError(0, String::Format("%u bytes of JSON could not be written", text.length()));
    }
  }
  ReportErrors();
  mMode = eMode_Closed;
  mpTargetStream = nullptr;
  return result;
}

// --- Rendering ------------------------------------------------------------------------------

int32_t MetaStream_JSON::FormatNumber(double value, bool single, char* buffer, size_t size) {
  // Three bytes are held back for ".0" and the end mark, which leaves to_chars at least one. The
  // value 5.0 comes out as "5", becomes "5.0" and returns 3, while "1e+30" contains an "e" and
  // stays as it is.
  if (size < 4) return -1;
  const std::to_chars_result r = single ? std::to_chars(buffer, buffer + size - 3, static_cast<float>(value))
                                        : std::to_chars(buffer, buffer + size - 3, value);
  if (r.ec != std::errc()) return -1;
  const size_t n = static_cast<size_t>(r.ptr - buffer);
  // Only the n characters written are the number: the buffer holds no end
  // mark, and whatever lies beyond them must not decide the form.
  if (std::string_view(buffer, n).find_first_not_of("0123456789-") == std::string_view::npos) {
    std::memcpy(buffer + n, ".0", 3);  // stays a double when read back
    return static_cast<int32_t>(n + 2);
  }
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

namespace {

bool GenText(yajl_gen g, const String& text) {
  return yajl_gen_string(g, reinterpret_cast<const unsigned char*>(text.c_str()), text.length()) == yajl_gen_status_ok;
}

bool GenValue(yajl_gen g, const MetaStream_JSON::Value& v) {
  using Value = MetaStream_JSON::Value;
  switch (v.mKind) {
    case Value::eBool:
      return yajl_gen_bool(g, v.mbBool) == yajl_gen_status_ok;
    case Value::eInteger: {
      // yajl_gen_integer takes a signed number, so values above INT64_MAX are written as their
      // decimal text.
      if (!v.mbUnsigned) return yajl_gen_integer(g, v.mInteger) == yajl_gen_status_ok;
      const String t = String::Format("%llu", static_cast<unsigned long long>(v.mInteger));
      return yajl_gen_number(g, t.c_str(), t.length()) == yajl_gen_status_ok;
    }
    case Value::eDouble: {
      // The shortest text that reads back as the same value: a float member
      // as a float (3.14159f gives "3.14159"), a double as a double. This
      // replaces the "%g" of older writers, whose six digits lost bits.
      char buffer[40];
      const int32_t n = MetaStream_JSON::FormatNumber(v.mDouble, v.mbSingle, buffer, sizeof buffer);
      return n > 0 && yajl_gen_number(g, buffer, static_cast<size_t>(n)) == yajl_gen_status_ok;
    }
    case Value::eText:
      return GenText(g, v.mText);
  }
  return false;
}

bool RenderNode(yajl_gen g, const MetaStream_JSON::Node& n, bool full) {
  // Children of an array are written without a key; the parser gives them their numbers again by
  // position.
  if (!n.mKey.empty() && n.mpParent && !n.mpParent->mbArray && !GenText(g, n.mKey)) return false;
  // The short form "key":5 for a node with one value and no children, the counterpart of what
  // AddValue builds.
  if (n.mValueCount == 1 && !n.mpFirstChild && !n.mKey.empty()) return GenValue(g, *n.mpFirstValue);
  bool ok = (n.mbArray ? yajl_gen_array_open(g) : yajl_gen_map_open(g)) == yajl_gen_status_ok;
  // The full document keeps a node's own values apart from its children: the values 1 and 2 become
  // "Stream Data":[1,2]. Other modes write just the short form and the children.
  if (ok && full && n.mValueCount > 0) {
    // An array cannot hold a key, so the named value array gets a map of its own as the first
    // element.
    if (n.mbArray) ok = yajl_gen_map_open(g) == yajl_gen_status_ok;
    ok = ok && GenText(g, String(kStreamData)) && yajl_gen_array_open(g) == yajl_gen_status_ok;
    for (const MetaStream_JSON::Value* v = n.mpFirstValue; ok && v; v = v->mpNext) ok = GenValue(g, *v);
    ok = ok && yajl_gen_array_close(g) == yajl_gen_status_ok;
    if (ok && n.mbArray) ok = yajl_gen_map_close(g) == yajl_gen_status_ok;
  }
  for (const MetaStream_JSON::Node* c = n.mpFirstChild; ok && c; c = c->mpNext) ok = RenderNode(g, *c, full);
  return ok && (n.mbArray ? yajl_gen_array_close(g) : yajl_gen_map_close(g)) == yajl_gen_status_ok;
}

}  // namespace

bool MetaStream_JSON::Render(String& text) {
  yajl_gen g = yajl_gen_alloc(nullptr);
  if (!g) return false;
  yajl_gen_config(g, yajl_gen_beautify, 0);
  const bool ok = RenderNode(g, *mpRoot, mDocumentMode == eDocument_Full);
  const unsigned char* buffer = nullptr;
  size_t length = 0;
  // The buffer belongs to the generator, so the text is copied before that is freed. The limit
  // keeps the length within the 32-bit size used for writing.
  if (ok && yajl_gen_get_buf(g, &buffer, &length) == yajl_gen_status_ok && length <= 0xFFFFFFFFu) {
    text = String(reinterpret_cast<const char*>(buffer), reinterpret_cast<const char*>(buffer) + length);
    yajl_gen_free(g);
    return true;
  }
  yajl_gen_free(g);
  return false;
}

// --- Names and versions ---------------------------------------------------------------------

Symbol MetaStream_JSON::GetName() { return mDocumentName; }

// A full document answers from its own table, other modes from the running type. In the second
// case the result lies in mRunningInfo, and the next such call overwrites it.
const MetaVersionInfo* MetaStream_JSON::GetVersionInfo(MetaClassDescription* type) {
  if (!type) return nullptr;
  if (mDocumentMode == eDocument_Full) return FindVersionInfo(type->mHash.GetCRC());
  const SerializedVersionInfo* info = GetSerializedVersionInfo(type);
  if (!info) return nullptr;
  mRunningInfo.mTypeSymbolCrc = info->mTypeSymbolCrc;
  mRunningInfo.mVersionCrc = info->mVersionCrc;
  return &mRunningInfo;
}

// The two lookups call each other, but in opposite modes: GetVersionInfo comes here for a full
// document, and this method goes there for the others, so they cannot loop.
const MetaVersionInfo* MetaStream_JSON::FindVersionInfo(uint64_t typeSymbol) {
  if (mDocumentMode == eDocument_Full) {
    for (const MetaVersionInfo& entry : mVersionTable) {
      if (entry.mTypeSymbolCrc == typeSymbol) return &entry;
    }
    return nullptr;
  }
  MetaClassDescription* type = MetaClassDescription::FindBySymbol(typeSymbol);
  return type ? GetVersionInfo(type) : nullptr;
}

// A type is entered once: asking again returns the first entry, even if the version CRC differs.
// Use the pointer before more types are added, as a growing table may move its entries.
const MetaVersionInfo* MetaStream_JSON::AddVersionInfo(const SerializedVersionInfo& info) {
  for (const MetaVersionInfo& entry : mVersionTable) {
    if (entry.mTypeSymbolCrc == info.mTypeSymbolCrc) return &entry;
  }
  mVersionTable.push_back(MetaVersionInfo{info.mTypeSymbolCrc, info.mVersionCrc});
  return &mVersionTable.back();
}

// --- Positions ------------------------------------------------------------------------------

uint64_t MetaStream_JSON::GetPos() { return static_cast<uint64_t>(static_cast<int64_t>(mPos)); }

// Positions count values, not bytes. When writing, going back makes the next write replace an
// earlier value; when reading, this changes just the counter and not which value comes next.
uint64_t MetaStream_JSON::SetPos(uint64_t pos) {
  mPos = static_cast<int32_t>(pos);
  return GetPos();
}

// A JSON text has no byte blocks. What the block of the key being read still
// holds is the current node's values and child nodes, counted one each: a
// reader asking whether anything is left (to tell an old, empty form from one
// with members) gets the binary stream's answer. A missing key holds nothing.
uint64_t MetaStream_JSON::GetBytesLeftInBlock() {
  const Node* node = mpCurrentNode;
  if (mMode != eMode_Read || !node || node->mbMissing) return 0;
  // An array of three elements answers 3, then 2 after the first has been read and removed.
  return static_cast<uint64_t>(node->mValueCount) + static_cast<uint64_t>(node->mChildCount);
}

// --- Keys -----------------------------------------------------------------------------------

void MetaStream_JSON::BeginKey(const char* name, int32_t index) {
  BeginKeySymbol(name ? Symbol(name) : Symbol(), index);
}

void MetaStream_JSON::EndKey(const char* name) { EndKeySymbol(name ? Symbol(name) : Symbol()); }

// Moves the cursor into the node of a key. Writing makes the node, reading finds it or makes a
// placeholder, so in both cases the matching EndKeySymbol has something to close.
void MetaStream_JSON::BeginKeySymbol(const Symbol& name, int32_t index) {
  if (mMode == eMode_Closed || !mpCurrentNode) return;
  const String key = KeyText(name);
  Node* node = mpCurrentNode;
  // Beginning the key that is already current opens no new node, just one more level on it, and it
  // takes as many end calls to leave.
  if (!(node->mKey == key && node->mIndex == index)) {
    if (mMode == eMode_Write) {
      // Writing does not look for an existing child, so the same key begun twice in a row gives
      // two nodes.
      node = node->AddChild(key, index, false);
    } else if (Node* found = node->FindChild(key)) {
      // Read nodes are removed, so in document order the wanted key is always the first child. Any
      // other place still works and is merely reported.
      if (found != node->mpFirstChild) {
        ReportConsole("JSON key %s of \"%s\" read out of document order\n", key.c_str(),
                      mName.AsString().c_str());
      }
      node = found;
    } else {
      // Reported once, at the outermost missing key; keys begun inside a placeholder stay silent.
      if (!node->mbMissing) {
        ReportConsole("JSON key %s is missing from \"%s\"\n", key.c_str(), mName.AsString().c_str());
        AddError(1, String::Format("key %s is missing; its values keep their defaults", key.c_str()));
      }
      // The placeholder keeps begin and end calls balanced. It is removed again when its key ends.
      node = node->AddChild(key, index, true);
      node->mbMissing = true;
    }
  }
  mpCurrentNode = node;
  ++node->mKeyDepth;
}

// The name is not checked: the call closes whatever node is current.
void MetaStream_JSON::EndKeySymbol(const Symbol&) {
  Node* node = mpCurrentNode;
  if (mMode == eMode_Closed || !node || node->mKeyDepth <= 0) return;  // unbalanced: nothing open here
  // The root has no parent, so the cursor can never leave the tree.
  if (--node->mKeyDepth > 0 || !node->mpParent) return;
  Node* parent = node->mpParent;
  // The cursor must move up before RemoveChild frees the node it stood on.
  mpCurrentNode = parent;
  // Reading consumes the node just read (which is also right when keys came out of order).
  if (mMode == eMode_Read) parent->RemoveChild(node);
}

// Opens the next numbered element and returns its number, which the caller hands to EndAnonObject.
// 0 means that nothing was opened and nothing will be closed.
int32_t MetaStream_JSON::BeginAnonObject(void* pObj) {
  Node* node = mpCurrentNode;
  if (mMode == eMode_Closed || !node) return 0;
  if (!node->mbArray && !node->mpFirstChild && !node->mpFirstValue) return 0;
  const int32_t n = ++node->mAnonCount;
  if (mMode == eMode_Write) {
    BeginKeySymbol(Symbol(String::Format("%d", n)),
                   static_cast<int32_t>(reinterpret_cast<uintptr_t>(pObj)));
    return n;
  }
  Node* first = node->mpFirstChild;
  if (!first) return 0;
  // Looking at the first child is enough, because finished elements are removed: once element 1
  // has ended, element 2 stands in front and mAnonCount has moved on to ask for it.
  if (first->mKey == AnonKey(n)) {
    mpCurrentNode = first;
    ++first->mKeyDepth;
    return n;
  }
  // Taking the number back lets the next call look for the same element again.
  --node->mAnonCount;  // not an element here: the reads go on in this node
  return 0;
}

void MetaStream_JSON::EndAnonObject(int32_t token) {
  if (token != 0) EndKeySymbol(Symbol(String::Format("%d", token)));
}

void MetaStream_JSON::MarkAsArray() {
  if (mpCurrentNode) mpCurrentNode->mbArray = true;
}

// --- Values ---------------------------------------------------------------------------------

MetaStream_JSON::Value* MetaStream_JSON::WriteSlot() {
  // With values 0 to 4 written, position 5 appends to the current node, and position 2 returns the
  // third value, which stays in the node where it was first written. Position 9 gives null. The
  // position advances in all three cases.
  Value* v = nullptr;
  if (mPos == mLastIndex + 1) {
    v = new Value();
    v->mIndex = mPos;
    mpCurrentNode->AppendValue(v);
    // A second, non-owning list in writing order; the node owns the value.
    mWritten.push_back(v);
    mLastIndex = mPos;
  } else if (mPos >= 0 && mPos <= mLastIndex) {
    v = mWritten[static_cast<size_t>(mPos)];  // rewriting a value written earlier
    v->mbUnsigned = false;
  }
  ++mPos;
  return v;
}

// The caller must delete the result. A placeholder gives null without an error, because its
// missing key was already reported.
MetaStream_JSON::Value* MetaStream_JSON::TakeValue(bool reportMissing) {
  Node* node = mpCurrentNode;
  if (!node || node->mbMissing) return nullptr;
  Value* v = node->TakeFirstValue();
  if (!v) {
    if (reportMissing) AddError(0, String(kMissingData));
    return nullptr;
  }
  ++mPos;
  return v;
}

// Reads one value into *value, or leaves it and records why.
template <class T>
void MetaStream_JSON::SerializeScalar(T* value) {
  if (mMode == eMode_Write) {
    if (!mpCurrentNode) return;
    // The slot is taken before the null check, so a null pointer still uses up one position and
    // later values keep theirs.
    Value* v = WriteSlot();
    if (!v || !value) return;
    if constexpr (std::is_same_v<T, bool>) {
      v->mKind = Value::eBool;
      v->mbBool = *value;
    } else if constexpr (std::is_same_v<T, String>) {
      v->mKind = Value::eText;
      v->mText = *value;
    } else if constexpr (std::is_floating_point_v<T>) {
      const double d = static_cast<double>(*value);
      if (std::isfinite(d)) {
        v->mKind = Value::eDouble;
        v->mDouble = d;
        v->mbSingle = std::is_same_v<T, float>;
      } else {  // JSON has no such numbers
        v->mKind = Value::eText;
        v->mText = std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf");
      }
    } else if constexpr (sizeof(T) == 8) {
      v->mKind = Value::eText;
      // Written as text because a JSON reader that keeps numbers as doubles would lose bits above
      // 2^53.
      v->mText = EncodeU64(static_cast<uint64_t>(*value));
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      v->mKind = Value::eInteger;
      // 4294967295 is written as -1, and reading it into a uint32_t brings the same bits back.
      v->mInteger = static_cast<int32_t>(*value);  // the stored files carry the signed 32 bits
    } else {
      v->mKind = Value::eInteger;
      v->mInteger = static_cast<int64_t>(*value);
    }
    return;
  }
  if (mMode != eMode_Read) return;
  // The value is consumed before its kind is checked, so one that does not fit is skipped and the
  // next read gets the next value.
  Value* v = TakeValue(true);
  if (!v) return;
  bool ok = false;
  T result{};
  if constexpr (std::is_same_v<T, String>) {
    if (v->mKind == Value::eText) {
      result = v->mText;
      ok = true;
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v->mKind == Value::eBool) {
      result = v->mbBool;
      ok = true;
    } else if (v->mKind == Value::eInteger) {
      result = v->mInteger != 0;
      ok = true;
    } else if (v->mKind == Value::eDouble) {
      result = v->mDouble != 0.0;
      ok = true;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = 0.0;
    if (v->mKind == Value::eDouble) {
      d = v->mDouble;
      ok = true;
    } else if (v->mKind == Value::eInteger) {
      // The unsigned case needs the cast: 2^63 is stored with the bits of the lowest int64_t and
      // would turn negative.
      d = v->mbUnsigned ? static_cast<double>(static_cast<uint64_t>(v->mInteger)) : static_cast<double>(v->mInteger);
      ok = true;
    } else if (v->mKind == Value::eBool) {
      d = v->mbBool ? 1.0 : 0.0;
      ok = true;
    } else if (v->mKind == Value::eText) {
      ok = true;
      if (v->mText == "nan") d = std::numeric_limits<double>::quiet_NaN();
      else if (v->mText == "inf") d = std::numeric_limits<double>::infinity();
      else if (v->mText == "-inf") d = -std::numeric_limits<double>::infinity();
      else ok = false;
    }
    if constexpr (std::is_same_v<T, float>) {
      // Beyond the float range the value becomes an infinity, never undefined.
      if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        d = d > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
      }
    }
    result = static_cast<T>(d);
  } else {
    // Integer targets.
    if (v->mKind == Value::eText && sizeof(T) == 8) {
      std::vector<uint8_t> bytes;
      // The text must decode to exactly eight bytes, which are put together most significant
      // first, the reverse of EncodeU64.
      if (DecodeText(v->mText, bytes) && bytes.size() == 8) {
        uint64_t u = 0;
        for (uint8_t b : bytes) u = (u << 8) | b;
        result = static_cast<T>(u);
        ok = true;
      }
    } else if (v->mKind == Value::eInteger) {
      if (IntegerFits<T>(*v)) {
        result = static_cast<T>(v->mInteger);
        ok = true;
      }
    } else if (v->mKind == Value::eBool) {
      result = static_cast<T>(v->mbBool ? 1 : 0);
      ok = true;
    } else if (v->mKind == Value::eDouble) {
      // 3.99 becomes 3 and -0.9 becomes 0, so the range is tested on the whole number and not on
      // the fraction.
      const double t = std::trunc(v->mDouble);  // toward zero, as a numeric conversion does
      using Limits = std::numeric_limits<T>;
      // Bounds in long double hold every 64-bit limit exactly.
      const long double lo = sizeof(T) == 8 ? static_cast<long double>(Limits::min())
                                            : static_cast<long double>(std::numeric_limits<std::make_signed_t<T>>::min());
      const long double hi = static_cast<long double>(Limits::max());
      if (std::isfinite(t) && static_cast<long double>(t) >= lo && static_cast<long double>(t) <= hi) {
        // A negative double must go through int64_t, since converting it straight to an unsigned
        // type is undefined. For a uint32_t, -1.0 becomes -1 and then 4294967295.
        result = t < 0 ? static_cast<T>(static_cast<int64_t>(t)) : static_cast<T>(static_cast<uint64_t>(t));
        ok = true;
      }
    }
  }
  // The target is written only on success. With a null target the value is simply skipped.
  if (ok && value) {
    *value = result;
  } else if (!ok) {
    AddError(0, String::Format("a JSON value does not fit its %u-byte target. Assuming it is corrupt",
                               static_cast<uint32_t>(sizeof(T))));
  }
  delete v;
}

void MetaStream_JSON::SerializeFloat(float* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeDouble(double* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeInt32(int32_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeUInt32(uint32_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeInt8(int8_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeUInt8(uint8_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeInt16(int16_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeUInt16(uint16_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeLong(int32_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeULong(uint32_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeInt64(int64_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeUInt64(uint64_t* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeString(String* value) { SerializeScalar(value); }
void MetaStream_JSON::SerializeBool(bool* value) { SerializeScalar(value); }

void MetaStream_JSON::SerializeSymbol(Symbol* value) {
  // Reading starts from the current CRC, so a missing or bad value sets the symbol back to what it
  // already was.
  uint64_t crc = value ? value->GetCRC() : 0;
  SerializeUInt64(&crc);
  if (mMode == eMode_Read && value) value->SetCRC(crc);
}

// --- Raw bytes ------------------------------------------------------------------------------

uint32_t MetaStream_JSON::WriteData(const void* buffer, uint32_t count) {
  // The whole block becomes one base64 value and takes one position, however many bytes it has. An
  // empty block is written as an empty text.
  if (mMode != eMode_Write || !mpCurrentNode || (!buffer && count > 0)) return 0;
  Value* v = WriteSlot();
  if (!v) return 0;
  v->mKind = Value::eText;
  v->mText = EncodeBytes(buffer, count);
  return count;
}

// Takes exactly one value per call. If it decodes to 10 bytes and 4 are wanted, 4 are copied, and
// the next call goes on with the next value. The return value can be less than count.
uint32_t MetaStream_JSON::ReadData(void* buffer, uint32_t count) {
  if (mMode != eMode_Read) return 0;
  Value* v = TakeValue(true);
  if (!v) return 0;
  uint32_t copied = 0;
  std::vector<uint8_t> bytes;
  if (v->mKind == Value::eText && DecodeText(v->mText, bytes)) {
    copied = static_cast<uint32_t>(std::min<size_t>(bytes.size(), count));
    if (copied > 0 && buffer) std::memcpy(buffer, bytes.data(), copied);
    // A null buffer skips the value and reports 0 bytes.
    if (!buffer) copied = 0;
  } else {
    AddError(0, String("a JSON value is not base64 data. Assuming it is corrupt"));
  }
  delete v;
  return copied;
}

// Follows the mode and does nothing on a closed stream.
void MetaStream_JSON::Serialize(void* buffer, uint32_t count) {
  if (mMode == eMode_Read) {
    ReadData(buffer, count);
  } else if (mMode == eMode_Write) {
    WriteData(buffer, count);
  }
}

Ptr<DataStream> MetaStream_JSON::ReadSubStream(uint64_t count) {
  if (mMode != eMode_Read || !mpCurrentNode) return nullptr;
  // The count comes from the data: the buffer is never larger than the values can fill.
  uint64_t available = 0;
  for (const Value* v = mpCurrentNode->mpFirstValue; v; v = v->mpNext) {
    // An upper bound from the text length: 12 characters count as 9 bytes, though with padding
    // they may hold 8 or fewer.
    if (v->mKind == Value::eText) available += v->mText.length() / 4 * 3;
  }
  JSONBuffer* buffer = new JSONBuffer();
  buffer->mBytes.resize(static_cast<size_t>(std::min(count, available)));
  // A refused buffer is deleted here. An accepted one is not, and this method goes on filling it.
  if (!AddObjData(buffer, GetTypeDescription<JSONBuffer>(), Symbol())) {
    delete buffer;
    return nullptr;
  }
  const uint64_t size = buffer->mBytes.size();
  uint64_t filled = 0;
  std::vector<uint8_t> bytes;
  while (filled < size && mpCurrentNode->mpFirstValue) {
    Value* v = TakeValue(false);
    if (v && v->mKind == Value::eText && DecodeText(v->mText, bytes)) {
      // Joins several values into one block and cuts the last to fit: for a size of 10, two values
      // of 8 bytes give 8 and then 2.
      const uint64_t n = std::min<uint64_t>(bytes.size(), size - filled);
      std::memcpy(buffer->mBytes.data() + filled, bytes.data(), static_cast<size_t>(n));
      filled += n;
    } else if (v) {
      AddError(0, String("a JSON value is not base64 data. Assuming it is corrupt"));
    }
    delete v;
  }
  return CreateBufferStream(mName, buffer->mBytes.data(), size);
}
