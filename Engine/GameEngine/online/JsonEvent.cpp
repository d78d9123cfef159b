// The JSON reader adapter (JsonEvent.h).
#include "online/JsonEvent.h"

#include <yajl/yajl_parse.h>

#include <cstring>
#include <limits>

#include "core/CallbackGuard.h"

namespace JsonEvent {

bool Event::operator==(const Event& other) const {
  if (mKind != other.mKind) return false;
  switch (mKind) {
    case eKind_Bool: return mValue.mBool == other.mValue.mBool;
    case eKind_Integer: return mValue.mInteger == other.mValue.mInteger;
    case eKind_Double: return mValue.mDouble == other.mValue.mDouble;
    case eKind_String:
    case eKind_MapKey:
      return mText.length() == other.mText.length() && std::memcmp(mText.c_str(), other.mText.c_str(), mText.length()) == 0;
    default: return true;
  }
}

namespace {

// Hands the event to the handler; 0 (stop) only when the body throws.
template <class Fill>
int Emit(void* ctx, int32_t kind, Fill&& fill) {
  return GuardCallback<int>(nullptr, 0, [&] {
    Event event(kind);
    fill(event);
    static_cast<Handler*>(ctx)->HandleEvent(event);
    return 1;
  });
}

int OnNull(void* ctx) { return Emit(ctx, eKind_Null, [](Event&) {}); }
int OnBool(void* ctx, int value) { return Emit(ctx, eKind_Bool, [&](Event& e) { e.mValue.mBool = value != 0; }); }

// Integers beyond 32 bits are a parse error, as the parser's own integer
// type is 32 bits wide.
int OnInteger(void* ctx, long long value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
  return Emit(ctx, eKind_Integer, [&](Event& e) { e.mValue.mInteger = static_cast<int32_t>(value); });
}

int OnDouble(void* ctx, double value) { return Emit(ctx, eKind_Double, [&](Event& e) { e.mValue.mDouble = value; }); }

int OnString(void* ctx, const unsigned char* text, size_t length) {
  return Emit(ctx, eKind_String, [&](Event& e) { e.mText.assign(reinterpret_cast<const char*>(text), static_cast<uint32_t>(length)); });
}

int OnMapKey(void* ctx, const unsigned char* text, size_t length) {
  return Emit(ctx, eKind_MapKey, [&](Event& e) { e.mText.assign(reinterpret_cast<const char*>(text), static_cast<uint32_t>(length)); });
}

int OnMapStart(void* ctx) { return Emit(ctx, eKind_MapStart, [](Event&) {}); }
int OnMapEnd(void* ctx) { return Emit(ctx, eKind_MapEnd, [](Event&) {}); }
int OnArrayStart(void* ctx) { return Emit(ctx, eKind_ArrayStart, [](Event&) {}); }
int OnArrayEnd(void* ctx) { return Emit(ctx, eKind_ArrayEnd, [](Event&) {}); }

const yajl_callbacks kCallbacks = {OnNull,     OnBool,   OnInteger,  OnDouble,     nullptr,   OnString,
                                   OnMapStart, OnMapKey, OnMapEnd,   OnArrayStart, OnArrayEnd};

}  // namespace

const yajl_callbacks* GetCallbacks() { return &kCallbacks; }

bool ParseText(Handler& handler, const char* text, size_t length, String* error) {
  yajl_handle parser = yajl_alloc(&kCallbacks, nullptr, &handler);
  if (!parser) {
    if (error) *error = String("out of memory");
    return false;
  }
  yajl_config(parser, yajl_allow_comments, 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  yajl_status status = yajl_parse(parser, bytes, length);
  if (status == yajl_status_ok) status = yajl_complete_parse(parser);
  if (status != yajl_status_ok && error) {
    unsigned char* message = yajl_get_error(parser, 1, bytes, length);
    *error = message ? String(reinterpret_cast<const char*>(message)) : String("parse error");
    if (message) yajl_free_error(parser, message);
  }
  yajl_free(parser);
  return status == yajl_status_ok;
}

}  // namespace JsonEvent
