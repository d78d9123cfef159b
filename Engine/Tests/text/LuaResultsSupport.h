// Lua-driven text tests read a call's results as one line: ShowResults(...)
// gives "count:v1,v2" (strings quoted, tables as "table", everything else
// through tostring), and EvalShown runs "return ShowResults(<expression>)".
#pragma once

#include <string>

#include "containers/DCArray.h"
#include "core/String.h"
#include "script/ScriptManager.h"

namespace textluatest {

constexpr const char* kShowResults = R"LUA(
function ShowResults(...)
  local n = select('#', ...)
  local parts = {}
  for i = 1, n do
    local v = select(i, ...)
    parts[i] = type(v) == "string" and ('"' .. v .. '"') or (type(v) == "table" and "table" or tostring(v))
  end
  return n .. ":" .. table.concat(parts, ",")
end
)LUA";

// Defines ShowResults in the script manager's state.
inline void DefineShowResults() { ScriptManager::DoString(String(kShowResults)); }

inline std::string EvalShown(const std::string& expression) {
  DCArray<String> results = ScriptManager::DoString(String(("return ShowResults(" + expression + ")").c_str()));
  return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<" + std::to_string(results.GetSize()) + ">";
}

}  // namespace textluatest
