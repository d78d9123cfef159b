// Texts the online tests compare and the services' answers they serve: an
// engine string as a standard one, the MD5 of some bytes as 32 lower-case hex
// digits, a JSON object's member names and a bulk answer.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "core/String.h"
#include "resources/ResourceMD5.h"

namespace onlinetest {

inline std::string Text(const String& s) { return std::string(s.c_str(), s.length()); }

inline std::string Md5Of(const std::string& bytes) {
  Md5Digest digest;
  digest.Update(bytes.data(), bytes.size());
  return Text(digest.Finish());
}

// The top-level member names of a JSON object, in text order; empty when it
// is not one.
inline std::vector<std::string> MemberNames(const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.c_str(), json.size());
  std::vector<std::string> names;
  if (document.HasParseError() || !document.IsObject()) return names;
  const rapidjson::Value& object = document;   // const iterators compare unambiguously
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    names.emplace_back(it->name.GetString(), it->name.GetStringLength());
  return names;
}

// A bulk answer: each document K + name, then the manifest with a status per
// listed document.
inline std::string BulkAnswer(const std::string& key, const std::vector<std::pair<std::string, std::string>>& documents,
                              const std::vector<std::pair<std::string, std::string>>& statuses) {
  std::string text = "{";
  for (const auto& [name, value] : documents) text += "\"" + key + name + "\":" + value + ",";
  text += "\"" + key + "manifest\":{\"doclist\":[";
  for (size_t i = 0; i < statuses.size(); ++i) {
    if (i) text += ",";
    text += "{\"doc\":\"" + statuses[i].first + "\",\"status\":\"" + statuses[i].second + "\"}";
  }
  return text + "]}}";
}

}  // namespace onlinetest
