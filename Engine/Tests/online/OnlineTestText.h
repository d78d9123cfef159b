// Texts the online tests compare: an engine string as a standard one, and
// the MD5 of some bytes as 32 lower-case hex digits.
#pragma once

#include <string>

#include "core/String.h"
#include "resources/ResourceMD5.h"

namespace onlinetest {

inline std::string Text(const String& s) { return std::string(s.c_str(), s.length()); }

inline std::string Md5Of(const std::string& bytes) {
  Md5Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return Text(digest.Finish());
}

}  // namespace onlinetest
