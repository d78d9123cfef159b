// scenebuild: writes a scene file with the engine's own serialiser from a
// small text description, so that a game's scenes are made by the engine's
// code rather than stored as opaque bytes.
//
// Usage: scenebuild <description> <output folder>
// The description holds one statement per line ('#' starts a comment):
//   scene <file name>                  the scene's name, e.g. courtyard.scene
//   agent <name> <x> <y> <z>           an agent record at that start position
//   hidden <name>                      the agent starts hidden
//   facing <name> <x> <y> <z>          the agent starts turned so that its +Z
//                                      points along that direction (a light's
//                                      direction), with no roll
//   module <props>                     a module's default file, written by the
//                                      engine's own writer of that module
//   float <props> <value> <key ...>    a number key of a property file
//   vector <props> <x> <y> <z> <key ...>  a Vector3 key of a property file
//   vector2 <props> <x> <y> <key ...>  a Vector2 key
//   bool <props> <true|false> <key ...>   a bool key (also 1 or 0)
//   int <props> <value> <key ...>      a 32-bit integer key
//   colour <props> <r> <g> <b> <a> <key ...>  a colour key
//   symbol <props> <word> <key ...>    a Symbol key (the word's text)
//   string <props> <word> <key ...>    a String key; "a quoted text" may hold blanks
//   font <props> <file> <key ...>      a Handle<Font> key naming a font file
//   mesh <props> <file> <key ...>      a Handle<D3DMesh> key naming a mesh file ("D3D Mesh")
//   texture <props> <file> <key ...>   a Handle<R7Texture> key naming a texture file
//                                      ("LightEnv Reflection Texture")
//   skeleton <props> <file> <key ...>  a Handle<Skeleton> key naming a skeleton file
//   halign <props> <0..3> <key ...>    an EnumHTextAlignmentType key (none, left, centred, right)
//   valign <props> <0..3> <key ...>    an EnumVTextAlignmentType key (none, top, middle, bottom)
//   lighttype <props> <0..10> <key ...>   a LightType key ("Light Type": 1 point, 2 local ambient ...)
//   symbols <props> <a,b,...> <key ...>   a Set<Symbol> key ("Light Groups"), names split at commas
//   anim <props> <file> <key ...>      an AnimOrChore key naming an animation or a chore file
//   phonemes <props> <file> <key ...>  a Handle<PhonemeTable> key naming a phoneme table file
//   walkboxes <props> <file> <key ...> a Handle<WalkBoxes> key naming a walk-box file ("Walk Boxes")
//   nodes <props> <a,b,...> <key ...>  a DCArray<Symbol> key ("Footsteps2 - Foot Nodes")
//   footbank <props> <event> <key ...> a footstep bank key whose "Default" material plays the event
//   dialogevent <props> <event> <key ...>  a dialog event name key ("Voice Speaker - Dialog Event")
//   event <props> <event> <key ...>    a sound event name key ("Sound Event Emitter - Event Name")
//   ambience <props> <file> <key ...>  a Handle<SoundAmbience::AmbienceDefinition> key naming an
//                                      ambience file ("Sound Ambience - Definition")
//   banks <props> <a,b,...> <key ...>  a set of sound bank file names ("Voice Speaker - Sound Banks")
//   sprite <props> <file> <key ...>    a Handle<ParticleSprite> key ("Emitter - Sprite")
//   particles <props> <file> <key ...> a Handle<ParticleProperties> key ("Emitter - Properties")
//   affector <props> <1..5> <key ...>  an EnumParticleAffectorType key ("Affector - Type")
//   An <event> is an event's path as the sound banks name it ("event:/sfx/footstep"):
//   the key holds its id, the GUID soundbuild gives that path.
//   parent <name> <props>              the agent's record (or, for a <name> ending in
//                                      ".prop", that property file) inherits the file
// A <props> ending in ".prop" names a property file; any other names an
// agent, whose record takes the key itself (overriding what its files say).
// Property files (e.g. module_camera.prop, which gives an agent that inherits
// it a camera) are written beside the scene; the renderable module's file
// (module_renderable.prop) is always written, with its keys' defaults, unless
// the description writes keys of its own into it. The files go to
// <output folder>/<file name>. Exit status 0 on success, 1 with a message on
// standard error otherwise.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "meta/MetaResource.h"
#include "resources/ResourceDirectory.h"
#include "animation/playback/AnimationNames.h"
#include "animation/skeleton/Skeleton.h"
#include "chore/Style.h"
#include "chore/AnimOrChore.h"
#include "chore/FootSteps.h"
#include "chore/Footsteps2.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "chore/LipSync.h"
#include "chore/PhonemeTable.h"
#include "chore/Procedural_LookAt.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgSystemNames.h"
#include "dialog/dlg/DlgSystemSettings.h"
#include "dialog/dlg/Note.h"
#include "navigation/NavCam.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/PathTo.h"
#include "platform/base/ProgramServices.h"
#include "chore/WalkAnimator.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTable.h"
#include "containers/Set.h"
#include "meta/TextAlignmentType.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/MoviePlayer.h"
#include "render/scene/RenderModuleProps.h"
#include "render/scene/RenderObject_Mesh.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleEmitter.h"
#include "simulation/ParticleResources.h"
#include "text/render/RenderObject_Text2.h"
#include "types/EngineTypeRegistration.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundEventData.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundEventName.h"
#include "sound/VoiceSpeaker.h"
#include "SoundBankBuild.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "scenebuild: %s\n", message.c_str());
  return 1;
}

// The id the sound banks know an event by: the text of the GUID soundbuild
// makes from its path ("event:/sfx/footstep").
Symbol EventId(const std::string& path) {
  return Symbol(SoundBank::FormatGuid(SoundBankBuild::MakeGuid(path)).c_str());
}

// A property file of the description: its set, cached under its name so
// that records can name it as a parent.
struct PropsFile {
  PropertySet* mpSet = nullptr;                        // attached to the handle's record; deleted at the end
  Handle<PropertySet> mHandle;
  bool mbModule = false;                               // written by its module's own writer
};

// The module files the engine has writers for.
struct ModuleWriter {
  const char* mpFileName;
  bool (*mpWrite)(const Ptr<ResourceConcreteLocation>& location);
};
const ModuleWriter kModuleWriters[] = {
    {"module_viewport.prop", &WriteViewportModuleProps},
    {"module_after_effect.prop", &WriteAfterEffectModuleProps},
    {"module_lightprobe.prop", &WriteLightProbeModuleProps},
    {"module_text.prop", &WriteTextModuleProps},
    {"module_text2.prop", &WriteText2ModuleProps},
    {"module_movieplayer.prop", &WriteMoviePlayerModuleProps},
    {"module_renderable.prop", &WriteRenderableModuleProps},
    {"module_style.prop", &Style::WriteDefaultModuleProperties},
    {"module_walk_animator.prop", &WalkAnimator::WriteModuleProperties},
    {"module_footsteps.prop", &FootSteps::WriteModuleProperties},
    {"module_footsteps2.prop", &Footsteps2::WriteModuleProperties},
    {"module_lipsync.prop", &LipSync::WriteModuleProperties},
    {VoiceSpeaker::kModuleFileName, &VoiceSpeaker::WriteModuleProps},
    {SoundEventEmitterInstance::kModuleFileName, &SoundEventEmitterInstance::WriteModuleDefaults},
    {SoundMusicInterface::kModuleFileName, &SoundMusicInterface::WriteModuleProps},
    {SoundAmbienceInterface::kModuleFileName, &SoundAmbienceInterface::WriteModuleProps},
    {InverseKinematics::kModuleFileName, &InverseKinematics::WriteModuleDefaults},
    {InverseKinematicsAttach::kModuleFileName, &InverseKinematicsAttach::WriteModuleDefaults},
    {ParticleEmitter::kModuleFileName,
     [](const Ptr<ResourceConcreteLocation>& l) { return ParticleEmitter::SetupModuleKeys(l.get()); }},
    {ParticleAffector::kModuleFileName,
     [](const Ptr<ResourceConcreteLocation>& l) { return ParticleAffector::WriteModuleProps(l.get()); }},
    {"module_path_to.prop", &PathTo::WriteModuleProperties},
    {"module_nav_cam.prop",
     [](const Ptr<ResourceConcreteLocation>& l) {
       PropertySet set;
       NavCam::WriteModuleProps(set);
       return WritePropertySetToLocation(l, String("module_nav_cam.prop"), set);
     }},
    {"module_procedual_look_at.prop", &Procedural_LookAt::WriteModuleDefaults},
    {"module_dlg_choice_presentation.prop", &Dlg::WriteChoicePresentationModuleProps},
    {"tool_note.prop", &WriteNoteToolProps},
    // The dialog module's writer makes all of its files at once; any of its
    // three files with defaults asks for it.
    {"module_dlgProps_ScriptOutput.prop", &WriteDialogModuleProps},
    {"module_dlgProps_OutputIndex.prop", &WriteDialogModuleProps},
    {"module_dlgProps_OutdatedChore.prop", &WriteDialogModuleProps},
    {"module_transition_map.prop", &AnimationNames::WriteTransitionMapModuleProps},
    {"anim_group_properties.prop",
     [](const Ptr<ResourceConcreteLocation>& l) { return AnimationNames::WriteAnimationGroupProps(l); }},
};

const ModuleWriter* FindModuleWriter(const std::string& fileName) {
  for (const ModuleWriter& writer : kModuleWriters)
    if (fileName == writer.mpFileName) return &writer;
  return nullptr;
}

bool IsPropsFileName(const std::string& name) {
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".prop") == 0;
}

PropsFile& GetPropsFile(std::map<std::string, PropsFile>& files, const std::string& name) {
  PropsFile& file = files[name];
  if (!file.mpSet) {
    file.mpSet = new PropertySet;
    file.mHandle.SetObject(ResourceAddress(Symbol(name.c_str())));
    file.mHandle.GetHandleObjectInfo()->SetObject(file.mpSet);
    file.mHandle.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
  }
  return file;
}

// The rest of the line: a key name may hold blanks ("Field of View").
std::string RestOfLine(std::istringstream& words) {
  std::string rest;
  std::getline(words >> std::ws, rest);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

// The value and key of a bool, int, colour, Symbol, String, Vector2, font,
// mesh, skeleton or alignment statement; false when either is missing or the value does not read.
// A handle key naming the resource file `file`.
template <class T>
void SetHandleKey(PropertySet& set, const Symbol& name, const std::string& file) {
  Handle<T> value;
  value.SetObject(ResourceAddress(Symbol(file.c_str())));
  set.SetKeyValue<Handle<T>>(name, &value, true);
}

// A sound event name key naming the event of that path.
template <int N>
void SetEventKey(PropertySet& set, const Symbol& name, const std::string& path) {
  SoundEventName<N> value;
  value.mEventGuid = EventId(path);
  value.mEventName = Symbol(path.c_str());
  set.SetKeyValue<SoundEventName<N>>(name, &value, true);
}

bool SetTypedKey(const std::string& verb, std::istringstream& words, PropertySet& set) {
  std::string word;
  float f[4] = {};
  int32_t i = 0;
  bool b = false;
  if (verb == "bool") {
    if (!(words >> word) || (word != "true" && word != "false" && word != "1" && word != "0")) return false;
    b = word == "true" || word == "1";
  } else if (verb == "int") {
    if (!(words >> i)) return false;
  } else if (verb == "colour") {
    if (!(words >> f[0] >> f[1] >> f[2] >> f[3])) return false;
  } else if (verb == "vector2") {
    if (!(words >> f[0] >> f[1])) return false;
  } else if (verb == "halign" || verb == "valign") {
    if (!(words >> i) || i < 0 || i > 3) return false;
  } else if (verb == "lighttype") {
    if (!(words >> i) || i < 0 || i > LightType::eLightmapSpecular) return false;
  } else if (verb == "affector") {
    if (!(words >> i) || i < 1 || i > 5) return false;
  } else if (!(words >> word)) {
    return false;
  } else if (verb == "string" && word.front() == '"') {
    // A quoted text runs to the next quote; the key follows it.
    word.erase(0, 1);
    while (word.empty() || word.back() != '"') {
      std::string more;
      if (!(words >> more)) return false;
      word += " " + more;
    }
    word.pop_back();
  }
  const std::string key = RestOfLine(words);
  if (key.empty()) return false;
  const Symbol name(key.c_str());
  if (verb == "bool") {
    set.SetKeyValue<bool>(name, &b, true);
  } else if (verb == "int") {
    set.SetKeyValue<int32_t>(name, &i, true);
  } else if (verb == "colour") {
    const Color colour(f[0], f[1], f[2], f[3]);
    set.SetKeyValue<Color>(name, &colour, true);
  } else if (verb == "vector2") {
    const Vector2 v(f[0], f[1]);
    set.SetKeyValue<Vector2>(name, &v, true);
  } else if (verb == "symbol") {
    const Symbol value(word.c_str());
    set.SetKeyValue<Symbol>(name, &value, true);
  } else if (verb == "font") {
    SetHandleKey<Font>(set, name, word);
  } else if (verb == "mesh") {
    SetHandleKey<D3DMesh>(set, name, word);
  } else if (verb == "texture") {
    SetHandleKey<R7Texture>(set, name, word);
  } else if (verb == "skeleton") {
    SetHandleKey<Skeleton>(set, name, word);
  } else if (verb == "phonemes") {
    SetHandleKey<PhonemeTable>(set, name, word);
  } else if (verb == "sprite") {
    SetHandleKey<ParticleSprite>(set, name, word);
  } else if (verb == "particles") {
    SetHandleKey<ParticleProperties>(set, name, word);
  } else if (verb == "affector") {
    EnumParticleAffectorType value;
    value.mVal = i;
    set.SetKeyValue<EnumParticleAffectorType>(name, &value, true);
  } else if (verb == "walkboxes") {
    SetHandleKey<WalkBoxes>(set, name, word);
  } else if (verb == "anim") {
    // By the file's extension: a chore, or else an animation.
    AnimOrChore value;
    const ResourceAddress address(Symbol(word.c_str()));
    if (word.size() > 6 && word.compare(word.size() - 6, 6, ".chore") == 0) {
      value.mhChore.SetObject(address);
    } else {
      value.mhAnim.SetObject(address);
    }
    set.SetKeyValue<AnimOrChore>(name, &value, true);
  } else if (verb == "nodes") {
    DCArray<Symbol> value;
    std::istringstream names(word);
    for (std::string one; std::getline(names, one, ',');)
      if (!one.empty()) value.Add(Symbol(one.c_str()));
    set.SetKeyValue<DCArray<Symbol>>(name, &value, true);
  } else if (verb == "footbank") {
    Footsteps2::FootstepBank value;
    value.mEventName.mEventGuid = EventId(word);
    value.mEventName.mEventName = Symbol(word.c_str());
    set.SetKeyValue<Footsteps2::FootstepBank>(name, &value, true);
  } else if (verb == "dialogevent") {
    SetEventKey<2>(set, name, word);
  } else if (verb == "event") {
    SetEventKey<0>(set, name, word);
  } else if (verb == "ambience") {
    SetHandleKey<SoundAmbience::AmbienceDefinition>(set, name, word);
  } else if (verb == "banks") {
    VoiceSpeaker::BankSet value;
    std::istringstream names(word);
    for (std::string one; std::getline(names, one, ',');)
      if (!one.empty()) value.insert(FileName<SoundEventBankDummy>(Symbol(one.c_str())));
    set.SetKeyValue<VoiceSpeaker::BankSet>(name, &value, true);
  } else if (verb == "halign") {
    EnumHTextAlignmentType value;
    value.mVal = i;
    set.SetKeyValue<EnumHTextAlignmentType>(name, &value, true);
  } else if (verb == "valign") {
    EnumVTextAlignmentType value;
    value.mVal = i;
    set.SetKeyValue<EnumVTextAlignmentType>(name, &value, true);
  } else if (verb == "lighttype") {
    const LightType value{i};
    set.SetKeyValue<LightType>(name, &value, true);
  } else if (verb == "symbols") {
    Set<Symbol> value;
    std::istringstream names(word);
    for (std::string one; std::getline(names, one, ',');)
      if (!one.empty()) value.insert(Symbol(one.c_str()));
    set.SetKeyValue<Set<Symbol>>(name, &value, true);
  } else {
    const String value(word.c_str());
    set.SetKeyValue<String>(name, &value, true);
  }
  return true;
}

bool Save(const Ptr<ResourceConcreteLocation>& location, const String& name, void* object,
          MetaClassDescription* type) {
  location->CreateResource(name, eResourceAccess_Write);
  SaveRequest request;
  request.mName = Symbol(name);
  request.mpLocation = location;
  return Meta::SaveToResource(object, type, nullptr, &request) == 1;
}

int Build(int argc, char** argv) {
  if (argc != 3) return Fail("usage: scenebuild <description> <output folder>");
  std::ifstream in(argv[1]);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);

  Scene scene;
  std::map<std::string, PropsFile> files;
  // However the build ends: the records go first (their sets name the files
  // as parents), then the files' sets. The handle table drops its records
  // without deleting what they hold, so without this a set would outlive the
  // tool, and the list of its children with it.
  struct Release {
    Scene& mScene;
    std::map<std::string, PropsFile>& mFiles;
    void Run() {
      mScene.DeleteAllAgentInfos();
      for (auto& [fileName, file] : mFiles) {
        HandleObjectInfo* record = file.mHandle.GetHandleObjectInfo();
        if (!record || record->mpObject != file.mpSet) continue;
        record->SetObject(nullptr);
        record->ClearFlags(HandleObjectInfo::eFlag_Loaded);
        delete file.mpSet;
        file.mpSet = nullptr;
      }
      mFiles.clear();
    }
    ~Release() { Run(); }
  } release{scene, files};
  // The set a key statement writes into: a property file's, or an agent
  // record's own; null (after a message) when the agent is unknown.
  auto keysOf = [&](const std::string& name, int number) -> PropertySet* {
    if (IsPropsFileName(name)) return GetPropsFile(files, name).mpSet;
    Scene::AgentInfo* record = scene.FindAgent(Symbol(name.c_str()));
    if (!record) Fail("line " + std::to_string(number) + ": no agent " + name);
    return record ? &record->mAgentSceneProps : nullptr;
  };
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
    } else if (verb == "facing") {
      Scene::AgentInfo* record = scene.FindAgent(Symbol(name.c_str()));
      if (!record) return Fail("line " + std::to_string(number) + ": no agent " + name);
      Vector3 d;
      if (!(words >> d.x >> d.y >> d.z) || d.LengthSquared() <= 0.0f)
        return Fail("line " + std::to_string(number) + ": facing needs a direction x y z");
      Quaternion turn;
      turn.SetDirection(d * (1.0f / d.Length()));
      record->mAgentSceneProps.SetKeyValue<Quaternion>(Scene::kStartQuaternionKey, &turn, true);
    } else if (verb == "module") {
      if (!FindModuleWriter(name)) return Fail("line " + std::to_string(number) + ": no writer for " + name);
      GetPropsFile(files, name).mbModule = true;
    } else if (verb == "float" || verb == "vector") {
      Vector3 v;
      if (!(words >> v.x) || (verb == "vector" && !(words >> v.y >> v.z)))
        return Fail("line " + std::to_string(number) + ": " + verb + " needs its value");
      const std::string key = RestOfLine(words);
      if (key.empty()) return Fail("line " + std::to_string(number) + ": a key name is missing");
      PropertySet* set = keysOf(name, number);
      if (!set) return 1;
      if (verb == "float") {
        set->SetKeyValue<float>(Symbol(key.c_str()), &v.x, true);
      } else {
        set->SetKeyValue<Vector3>(Symbol(key.c_str()), &v, true);
      }
    } else if (verb == "vector2" || verb == "bool" || verb == "int" || verb == "colour" || verb == "symbol" ||
               verb == "string" || verb == "font" || verb == "mesh" || verb == "texture" || verb == "skeleton" ||
               verb == "halign" || verb == "valign" || verb == "lighttype" || verb == "symbols" || verb == "anim" ||
               verb == "phonemes" || verb == "walkboxes" || verb == "nodes" || verb == "footbank" ||
               verb == "dialogevent" || verb == "event" || verb == "ambience" || verb == "banks" ||
               verb == "sprite" || verb == "particles" || verb == "affector") {
      PropertySet* set = keysOf(name, number);
      if (!set) return 1;
      if (!SetTypedKey(verb, words, *set))
        return Fail("line " + std::to_string(number) + ": " + verb + " needs its value and a key name");
    } else if (verb == "parent") {
      // An agent's record, or a property file (which agents made by script inherit).
      PropertySet* child = nullptr;
      if (IsPropsFileName(name)) {
        child = GetPropsFile(files, name).mpSet;
      } else if (Scene::AgentInfo* record = scene.FindAgent(Symbol(name.c_str()))) {
        child = &record->mAgentSceneProps;
      }
      if (!child) return Fail("line " + std::to_string(number) + ": no agent " + name);
      std::string props;
      if (!(words >> props) || props == name)
        return Fail("line " + std::to_string(number) + ": parent needs another property file");
      child->AddParent(GetPropsFile(files, props).mHandle, false, true, false, false);
    } else {
      return Fail("line " + std::to_string(number) + ": unknown statement " + verb);
    }
  }
  if (scene.mName.empty()) return Fail("the description names no scene");
  for (auto& [fileName, file] : files) {
    if (file.mbModule && file.mpSet->GetNumKeys(false) > 0)
      return Fail(fileName + " holds its module's defaults: give the agents their own keys instead");
  }

  // Saved the way the engine saves any resource: through a folder location.
  std::string folder = argv[2];
  if (folder.empty() || folder.back() != '/') folder += '/';
  // A module's writer merges into a file that is there; gone before the
  // folder is listed, the file is written afresh with exactly the defaults.
  for (auto& [fileName, file] : files) {
    if (file.mbModule) std::remove((folder + fileName).c_str());
  }
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<SceneBuild>/"), String(folder.c_str()), false);
  if (!location) return Fail("cannot open the folder " + folder);
  bool saved = Save(location, scene.mName, &scene, GetTypeDescription<Scene>());
  std::string failed = scene.mName.c_str();
  for (auto& [fileName, file] : files) {
    if (!saved) break;
    failed = fileName;
    if (file.mbModule) {
      saved = FindModuleWriter(fileName)->mpWrite(location);
    } else {
      saved = Save(location, String(fileName.c_str()), file.mpSet, GetTypeDescription<PropertySet>());
    }
  }
  if (saved && files.find("module_renderable.prop") == files.end()) {
    PropertySet renderable;
    FillRenderableModuleProps(renderable);
    saved = Save(location, String("module_renderable.prop"), &renderable, GetTypeDescription<PropertySet>());
    failed = "module_renderable.prop";
  }
  release.Run();
  location = nullptr;
  ResourceDirectory::DeleteAll();
  if (!saved) return Fail("cannot write " + folder + failed);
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
