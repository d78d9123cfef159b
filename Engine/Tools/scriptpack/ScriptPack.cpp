// scriptpack: compiles Lua source with the engine's own Lua (32-bit float
// numbers, line information kept) and writes it as an engine script file:
// signature, enciphered whole 8-byte blocks, plain tail, with the engine's
// key setting.
//
//   scriptpack IN.lua OUT.lua     one file
//   scriptpack --dir SRC OUT      every .lua file under SRC, same relative paths under OUT
//
// Source that does not compile is refused with Lua's message and exit status 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "script/ScriptFile.h"

namespace fs = std::filesystem;

namespace {

bool PackFile(const fs::path& in, const fs::path& out) {
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "scriptpack: cannot read %s\n", in.c_str());
    return false;
  }
  const std::string source((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> packed;
  String error;
  std::string chunkName("@");
  chunkName.append(in.filename().string());
  if (!ScriptFile::CompileAndEncipher(source.data(), source.size(), chunkName.c_str(), &packed, &error)) {
    std::fprintf(stderr, "scriptpack: %s: %s\n", in.c_str(), error.c_str());
    return false;
  }
  std::error_code ec;
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  std::ofstream output(out, std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  if (!output) {
    std::fprintf(stderr, "scriptpack: cannot write %s\n", out.c_str());
    return false;
  }
  return true;
}

bool PackFolder(const fs::path& source, const fs::path& out) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    std::fprintf(stderr, "scriptpack: %s is not a folder\n", source.c_str());
    return false;
  }
  bool ok = true;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".lua") continue;
    ok = PackFile(entry.path(), out / fs::relative(entry.path(), source)) && ok;
  }
  if (ec) {
    std::fprintf(stderr, "scriptpack: %s: %s\n", source.c_str(), ec.message().c_str());
    return false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--dir") return PackFolder(argv[2], argv[3]) ? 0 : 1;
  if (argc == 3 && argv[1][0] != '-') return PackFile(argv[1], argv[2]) ? 0 : 1;
  std::fprintf(stderr, "usage: scriptpack IN.lua OUT.lua\n       scriptpack --dir SRC OUT\n");
  return 2;
}
