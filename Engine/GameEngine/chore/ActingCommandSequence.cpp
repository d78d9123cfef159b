#include "chore/ActingCommandSequence.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "chore/ActingCommandParser.h"

namespace {

using Context = ActingCommandSequence::Context;

// No direction ever held a phrase longer than this: directions were once cut
// to 511 characters. Longer texts are parsed whole, but a held-back phrase
// that grows past it is dropped, which keeps the work per word bounded.
constexpr uint32_t kMaxPhraseLength = 511;

bool IsDelimiter(char c) { return c == ' ' || c == ','; }

// A base-10 number as the 32-bit library reads it: leading white space, a
// sign, then digits. Numbers are 32 bits wide, so the magnitude saturates
// (and says so) where a 64-bit read would go on.
struct Number {
  uint32_t mMagnitude = 0;
  bool mbNegative = false;
  bool mbOverflow = false;
};

Number ReadNumber(const char* digits) {
  Number n;
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  n.mbNegative = *digits == '-';
  if (*digits == '-' || *digits == '+') ++digits;
  if (*digits < '0' || *digits > '9') return Number();
  errno = 0;
  const unsigned long long value = std::strtoull(digits, nullptr, 10);
  n.mbOverflow = errno == ERANGE || value > 0xFFFFFFFFull;
  n.mMagnitude = n.mbOverflow ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  return n;
}

}  // namespace

Context::Context(const String& text, const String& actor) { Parse(text, actor); }

bool Context::Parse(const String& text, const String& actor) {
  mActor = actor;
  const ActingCommandParser& machine = GetActingCommandParser();
  ActingCommandParser::Cursor cursor;
  machine.Start(cursor, this);

  // Words that fit nowhere are held back: an actor or class name may be a
  // phrase of several words, tried as each further word arrives.
  std::vector<String> pending;
  const char* bytes = text.data();
  const uint32_t size = text.size();
  uint32_t pos = 0;
  while (pos < size) {
    while (pos < size && IsDelimiter(bytes[pos])) ++pos;
    if (pos == size) break;
    const uint32_t start = pos;
    while (pos < size && !IsDelimiter(bytes[pos])) ++pos;
    const String token(bytes + start, bytes + pos);

    bool accepted = machine.FeedToken(cursor, token);
    for (size_t i = 0; !accepted && i < pending.size(); ++i) {
      pending[i] += " ";
      pending[i] += token;
      accepted = machine.FeedToken(cursor, pending[i]);
    }
    if (accepted) {
      pending.clear();
      if (!machine.CanMove(cursor)) break;  // the rest of the text cannot change the outcome
      continue;
    }
    size_t kept = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
      if (pending[i].size() <= kMaxPhraseLength) pending[kept++] = std::move(pending[i]);
    }
    pending.resize(kept);
    pending.push_back(token);
  }
  mbValid = cursor.mbAccepting;
  return mbValid;
}

bool Context::GetIntParam(const String& name, int32_t& out) const {
  auto it = mParams.find(name);
  if (it == mParams.end()) return false;
  const Number n = ReadNumber(it->second.c_str());
  if (n.mbNegative) {
    out = n.mMagnitude >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(n.mMagnitude);
  } else {
    out = n.mMagnitude >= 0x7FFFFFFFu ? INT32_MAX : static_cast<int32_t>(n.mMagnitude);
  }
  return true;
}

bool Context::GetUIntParam(const String& name, uint32_t& out) const {
  auto it = mParams.find(name);
  if (it == mParams.end()) return false;
  const Number n = ReadNumber(it->second.c_str());
  out = n.mbNegative && !n.mbOverflow ? 0u - n.mMagnitude : n.mMagnitude;
  return true;
}

bool Context::GetFloatParam(const String& name, float& out) const {
  auto it = mParams.find(name);
  if (it == mParams.end()) return false;
  out = static_cast<float>(std::strtod(it->second.c_str(), nullptr));
  return true;
}

bool Context::GetStringParam(const String& name, String& out) const {
  auto it = mParams.find(name);
  if (it == mParams.end()) return false;
  out = it->second;
  return true;
}

bool Context::ParamsContainedIn(const Context& other) const {
  for (const auto& [key, value] : mParams) {
    auto it = other.mParams.find(key);
    if (it == other.mParams.end() || it->second != value) return false;
  }
  return true;
}

bool Context::Matches(const Context& other) const {
  if (!mActor.EqualsIgnoreCase(other.mActor)) return false;
  if (mCommand == eCommand_Perform) {
    return other.mCommand == eCommand_Stop && (other.mKind == eKind_NotGiven || other.mKind == mKind) &&
           other.ParamsContainedIn(*this);
  }
  if (mCommand == eCommand_Stop) {
    return other.mCommand == eCommand_Perform && (mKind == eKind_NotGiven || mKind == other.mKind) &&
           ParamsContainedIn(other);
  }
  return false;
}
