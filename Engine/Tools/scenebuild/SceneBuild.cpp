// scenebuild: writes a scene file with the engine's own serialiser from a
// small text description, so that a game's scenes are made by the engine's
// code rather than stored as opaque bytes.
//
// Usage: scenebuild <description> <output folder>
// The description holds one statement per line ('#' starts a comment):
//   scene <file name>                  the scene's name, e.g. courtyard.scene
//   agent <name> <x> <y> <z>           an agent record at that start position
//   hidden <name>                      the agent starts hidden
// The file is written to <output folder>/<file name>. Exit status 0 on
// success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStream.h"
#include "scene/Scene.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "scenebuild: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: scenebuild <description> <output folder>");
  std::ifstream in(argv[1]);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);

  Scene scene;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb, name;
    if (!(words >> verb)) continue;
    if (!(words >> name)) return Fail("line " + std::to_string(number) + ": a name is missing");
    if (verb == "scene") {
      scene.mName = name.c_str();
    } else if (verb == "agent") {
      float x = 0, y = 0, z = 0;
      if (!(words >> x >> y >> z)) return Fail("line " + std::to_string(number) + ": agent needs x y z");
      scene.AddAgentInfo(String(name.c_str()), Handle<PropertySet>(), Vector3(x, y, z), Quaternion(), false);
    } else if (verb == "hidden") {
      Scene::AgentInfo* record = scene.FindAgent(Symbol(name.c_str()));
      if (!record) return Fail("line " + std::to_string(number) + ": no agent " + name);
      const bool visible = false;
      record->mAgentSceneProps.SetKeyValue<bool>(Agent::kStartVisibilityKey, &visible, true);
    } else {
      return Fail("line " + std::to_string(number) + ": unknown statement " + verb);
    }
  }
  if (scene.mName.empty()) return Fail("the description names no scene");

  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(scene.mName)), 0)) return Fail("cannot open a stream");
  if (Meta::SerializeObject(&scene, GetTypeDescription<Scene>(), nullptr, &writer) != 1)
    return Fail("the scene could not be written");
  Ptr<DataStream> data = writer.CloseToDataStream();
  std::vector<char> bytes(data ? static_cast<size_t>(data->GetSize()) : 0);
  if (bytes.empty() || !DataStreamCursor(data).ReadExact(bytes.data(), static_cast<uint32_t>(bytes.size())))
    return Fail("the written scene could not be read back");
  const std::string path = std::string(argv[2]) + "/" + scene.mName.c_str();
  std::ofstream out(path, std::ios::binary);
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return Fail("cannot write " + path);
  return 0;
}
