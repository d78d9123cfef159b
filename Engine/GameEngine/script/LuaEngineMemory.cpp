// Engine-wide script functions: the memory budget, the object cache's
// eviction passes, garbage collection, the console's verbosity, the usage
// preferences, the walk animators' priority scheme and developer aids. See
// LuaEngineFunctions.h for the conventions.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/MainHeap.h"
#include "handles/Handle.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"
#include "script/ScriptHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

namespace LuaEngine {

namespace {

constexpr uint32_t kBytesPerMegabyte = 1048576;
constexpr int32_t kAllHeaps = -1;
constexpr int32_t kQafLineLength = 4095;

// --- The take-sheet export (QafFunc2) -----------------------------------------------------

// The developer folder holding the take sheets and receiving the exports;
// empty (nothing is read or written) unless the developer sets it.
String QafDeveloperFolder() {
  const char* folder = std::getenv("KESTROVE_DEVELOPER_FOLDER");
  if (folder == nullptr || folder[0] != '/') return String();
  String path(folder);
  if (path[path.size() - 1] != '/') path += "/";
  return path;
}

// The cells of a line split at the separator; the text after the last
// separator is not a cell.
std::vector<std::string> SplitCells(const std::string& line, char separator) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t at = line.find(separator); at != std::string::npos; at = line.find(separator, start)) {
    cells.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  return cells;
}

// The text of the line whose id the cell holds in decimal; empty without
// the text layer or such a line.
std::string LocalizedText(const std::string& lineId) {
  String (*getLineText)(int32_t) = ScriptHooks::GetLocalization().mGetLineText;
  if (!getLineText) return std::string();
  return getLineText(static_cast<int32_t>(std::strtol(lineId.c_str(), nullptr, 10))).c_str();
}

void ExportTakeSheet(const String& folder, const char* sheetName) {
  const std::string sheet = sheetName;
  const bool commas = sheet.size() >= 3 && sheet.compare(sheet.size() - 3, 3, "csv") == 0;
  const char separator = commas ? ',' : '\t';
  const size_t nameCell = commas ? 0 : 1;  // the cell naming an entry
  const std::string base = std::string(folder.c_str()) + sheet.substr(0, sheet.rfind('.'));
  FILE* in = std::fopen((std::string(folder.c_str()) + sheet).c_str(), "r");
  if (in == nullptr) return;
  FILE* remap = std::fopen((base + "_remap.txt").c_str(), "w");
  FILE* dialog = std::fopen((base + "_dlog.txt").c_str(), "w");
  std::vector<std::string> header;
  int32_t entry = 0;
  char buffer[kQafLineLength + 1];
  while (remap && dialog && std::fgets(buffer, sizeof(buffer), in)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const std::vector<std::string> cells = SplitCells(line, separator);
    if (!cells.empty() && !cells[0].empty()) {
      header = cells;
      entry = 0;
    }
    const std::string block = header.empty() ? std::string() : header[0];
    if (cells.size() > nameCell && !cells[nameCell].empty()) {
      ++entry;
      std::fprintf(remap, "Remap\t%s\t%s_%d\n", cells[nameCell].c_str(), block.c_str(), entry);
    }
    bool anyLater = false;
    for (size_t i = 1; i < cells.size(); ++i) anyLater = anyLater || !cells[i].empty();
    if (entry <= 0 || !anyLater) continue;
    for (size_t i = 2; i < cells.size(); ++i) {
      if (cells[i].empty()) continue;
      const std::string lineId = i < header.size() ? header[i] : std::string();
      std::fprintf(dialog, "Exchange\t%s_%d\tLine ID\t%s\t%s\t%s\n", block.c_str(), entry, lineId.c_str(),
                   cells[i].c_str(), LocalizedText(lineId).c_str());
    }
  }
  if (dialog) std::fclose(dialog);
  if (remap) std::fclose(remap);
  std::fclose(in);
}

}  // namespace

// An unsigned byte count: a budget of 3 GiB gives 3072.
int luaGetHeapSizeMB(lua_State* L) {
  return ReturnNumber(L, static_cast<double>(MainHeap::GetBudget()) / kBytesPerMegabyte);
}

// Counts of 4096 MiB or more wrap in the 32-bit byte count, as the cache takes it.
int luaMemoryReclaimHeap(lua_State* L) {
  const uint32_t bytes = static_cast<uint32_t>(IntArg(L, 1)) * kBytesPerMegabyte;
  lua_settop(L, 0);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->EvictForSpace(bytes, kAllHeaps, true);
  return 0;
}

int luaMemoryReclaimVram(lua_State* L) {
  const uint32_t bytes = static_cast<uint32_t>(IntArg(L, 1)) * kBytesPerMegabyte;
  lua_settop(L, 0);
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->EvictToBudget(bytes, true);
  return 0;
}

int luaGarbageCollect(lua_State* L) {
  ScriptManager::CollectGarbage(1);
  return ReturnArguments(L);
}

int luaToolModeSet(lua_State* L) { return ReturnNothing(L); }

// The size of the program's own file; 0 when it cannot be opened.
int luaToolModeGet(lua_State* L) {
  long size = 0;
  if (FILE* file = std::fopen(ProgramServices::GetExecutablePath(), "rb")) {
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::fclose(file);
  }
  return ReturnNumber(L, size > 0 ? static_cast<double>(size) : 0.0);
}

int luaConsoleSetVerbosity(lua_State* L) {
  const int32_t level = IntArg(L, 1);
  lua_settop(L, 0);
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) console->SetVerbosity(level);
  return 0;
}

// Not saved here: the engine saves its preferences at shutdown.
int luaUpdateUsagePrefs(lua_State* L) {
  Handle<PropertySet> prefs{ResourceAddress(String("prefs.prop"))};
  if (PropertySet* set = prefs.Get()) {
    const float total = FrameTimer::Get().GetTotalTime();
    set->SetKeyValue<float>(Symbol("Usage Session Execution Time"), &total, true);
  }
  return ReturnArguments(L);
}

int luaWalkAnimatorUseCurrentPriorities(lua_State* L) {
  if (ScriptHooks::GetWalkAnimators().mUseCurrentPriorities) ScriptHooks::GetWalkAnimators().mUseCurrentPriorities();
  return ReturnArguments(L);
}

int luaWalkAnimatorUsePrioritiesVer2(lua_State* L) {
  if (ScriptHooks::GetWalkAnimators().mUsePrioritiesVer2) ScriptHooks::GetWalkAnimators().mUsePrioritiesVer2();
  return ReturnArguments(L);
}

int luaValidateR7Object(lua_State* L) {
  Ptr<ScriptObject> object;
  if (!lua_isnil(L, 1) && !lua_isnone(L, 1)) GetScriptObjectFromScriptArg(object, L, 1, true);
  return ReturnBool(L, object != nullptr);
}

int luaLuaSetTrace(lua_State* L) { return ReturnNothing(L); }
int luaLuaNotTrace(lua_State* L) { return ReturnNothing(L); }
int luaLuaSTFU(lua_State* L) { return ReturnNothing(L); }
int luaPrint(lua_State* L) { return ReturnNothing(L); }
int luaDbgSetAssertLevel(lua_State* L) { return ReturnNothing(L); }
int luaDbgSetFakeSlowIOFactors(lua_State* L) { return ReturnNothing(L); }
int luaDbgTracePropChanges(lua_State* L) { return ReturnNothing(L); }
int luaResetSourceSafe(lua_State* L) { return ReturnArguments(L); }
int luaSetSourceSafeNoToAll(lua_State* L) { return ReturnArguments(L); }
int luaQafFunc(lua_State* L) { return ReturnArguments(L); }
int luaQafFunc3(lua_State* L) { return ReturnArguments(L); }

// Exports the eight take sheets of the developer folder (environment
// variable KESTROVE_DEVELOPER_FOLDER, an absolute path) into remap and
// dialog-editor files beside them. Without the folder nothing is read or
// written; a sheet that cannot be opened is skipped.
int luaQafFunc2(lua_State* L) {
  static const char* const kSheets[] = {
      "takes1.csv", "takes2.csv", "takes3.csv", "takes4.csv",
      "takes5.txt", "takes6.txt", "takes7.txt", "takes8.txt",
  };
  const String folder = QafDeveloperFolder();
  if (!folder.empty()) {
    for (const char* sheet : kSheets) ExportTakeSheet(folder, sheet);
  }
  return ReturnArguments(L);
}

}  // namespace LuaEngine
