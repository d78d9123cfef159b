// soundbuild: makes a game's sound banks from a small text description
// (SoundDescription.h): every bank as "<name>.bank" and the master bank's
// strings bank "<name>.strings.bank", in the library's bank format
// (Sound/BankFile.h), with the sounds synthesised by the tool itself as WAV
// or Ogg Vorbis.
//
// Usage:
//   soundbuild <description> <output folder>
// Each bank is read back through the library's reader before it is written.
// Exit status 0 on success, 1 with a message on standard error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "SoundBankBuild.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundbuild <description> <output folder>\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "soundbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  if (!SoundBankBuild::BuildText(text.str(), files, error)) {
    std::fprintf(stderr, "soundbuild: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : files) {
    const std::string path = std::string(argv[2]) + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "soundbuild: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
