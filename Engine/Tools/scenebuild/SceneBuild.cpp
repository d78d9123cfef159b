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

#include "meta/MetaResource.h"
#include "resources/ResourceDirectory.h"
#include "handles/HandleTable.h"
#include "scene/Scene.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "scenebuild: %s\n", message.c_str());
  return 1;
}

int Build(int argc, char** argv) {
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

  // Saved the way the engine saves any resource: through a folder location.
  std::string folder = argv[2];
  if (folder.empty() || folder.back() != '/') folder += '/';
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SceneBuild>/"), String(folder.c_str()), false);
  if (!location) return Fail("cannot open the folder " + folder);
  location->CreateResource(scene.mName, eResourceAccess_Write);
  SaveRequest request;
  request.mName = Symbol(scene.mName);
  request.mpLocation = location;
  const int32_t saved = Meta::SaveToResource(&scene, GetTypeDescription<Scene>(), nullptr, &request);
  location = nullptr;
  ResourceDirectory::DeleteAll();
  if (saved != 1) return Fail(std::string("cannot write ") + folder + scene.mName.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The descriptions as the engine registers them, so the stored type
  // versions are those the engine expects when it reads the file.
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  const int status = Build(argc, argv);
  HandleTable::DestroyHandleTable();
  return status;
}
