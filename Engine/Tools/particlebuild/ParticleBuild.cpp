// particlebuild: makes "sprite" and "particle" resources from a small text
// description (ParticleDescription.h) and writes them with the engine's own
// serialiser, each read back through the engine's reader first. A
// "particle" file carries its animations baked into property textures
// (ParticleTextures.h), made on a recording device.
//
// Usage:
//   particlebuild <description> <output folder>
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ParticleDescription.h"
#include "ParticleTextures.h"
#include "ToolObjectFiles.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "particlebuild: %s\n", message.c_str());
  return 1;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  ParticleDescription::Parsed parsed;
  std::string error;
  if (!ParticleDescription::Parse(text.str(), parsed, error)) return Fail(path + ": " + error);
  for (auto& [name, sprite] : parsed.mSprites) {
    ParticleSprite check;
    if (!ToolObjectFiles::ReadBack(*sprite, check, name)) return Fail(path + ": " + name + " does not read back");
    if (!ToolObjectFiles::Write(*sprite, folder + "/" + name)) return Fail("cannot write " + folder + "/" + name);
  }
  for (auto& [name, properties] : parsed.mProperties) {
    if (!ParticleTextures::Bake(*properties, error)) return Fail(path + ": " + name + ": " + error);
    ParticleProperties check;
    if (!ToolObjectFiles::ReadBack(*properties, check, name)) return Fail(path + ": " + name + " does not read back");
    if (!ToolObjectFiles::Write(*properties, folder + "/" + name)) return Fail("cannot write " + folder + "/" + name);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ToolServices services(ToolServices::eWithObjectCache);
  ToolRecordingDevice device;
  if (!device.IsReady()) return Fail("cannot make the recording device");
  if (argc == 3) return Build(argv[1], argv[2]);
  std::fprintf(stderr, "usage: particlebuild <description> <output folder>\n");
  return 1;
}
