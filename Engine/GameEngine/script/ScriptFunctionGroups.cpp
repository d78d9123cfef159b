/*
 * Defines the groups that gather the engine's script functions, and fixes the order in which they
 * are handed out. Before the program's entry, static registration records append themselves to
 * these groups; later, GetRegistrationOrder gives access to the filled lists so that each can be
 * registered with Lua. The anchors serve the link alone and play no part in registration. Anchors
 * and groups do not pair off: there are 49 anchors and 55 groups, so a new area file does not by
 * itself call for a new group.
 */
#include "script/ScriptFunctionGroups.h"

// Each file that registers script functions defines one anchor; naming them
// here keeps the linker from leaving such a file (and so its registrations)
// out of a program that links the engine library.
extern const bool kScriptAreaLinked_Threads;
// A const at namespace scope is private to its file by default, so the defining file must make its
// anchor extern as well, or the reference from here stays unresolved.
extern const bool kScriptAreaLinked_Engine;
extern const bool kScriptAreaLinked_Input;
extern const bool kScriptAreaLinked_TextBoxes;
extern const bool kScriptAreaLinked_Containers;
extern const bool kScriptAreaLinked_ActorsAndStyleGuides;
extern const bool kScriptAreaLinked_Cursor;
extern const bool kScriptAreaLinked_ResourceSets;
extern const bool kScriptAreaLinked_Resources;
extern const bool kScriptAreaLinked_Files;
// A declaration alone creates no reference; an anchor takes effect only once its address also
// stands in kScriptAreaAnchors below.
extern const bool kScriptAreaLinked_Strings;
extern const bool kScriptAreaLinked_Math;
extern const bool kScriptAreaLinked_Trace;
extern const bool kScriptAreaLinked_Platform;
extern const bool kScriptAreaLinked_Install;
extern const bool kScriptAreaLinked_PlayingState;
extern const bool kScriptAreaLinked_Scenes;
extern const bool kScriptAreaLinked_Agents;
extern const bool kScriptAreaLinked_AgentPlacement;
extern const bool kScriptAreaLinked_AgentQueries;
extern const bool kScriptAreaLinked_Properties;
extern const bool kScriptAreaLinked_Rollovers;
extern const bool kScriptAreaLinked_Cameras;
extern const bool kScriptAreaLinked_Photos;
extern const bool kScriptAreaLinked_Controllers;
// Only the addresses are used in this file, so whether an anchor holds true or false makes no
// difference here.
extern const bool kScriptAreaLinked_Animations;
extern const bool kScriptAreaLinked_Rendering;
extern const bool kScriptAreaLinked_Shaders;
extern const bool kScriptAreaLinked_Meshes;
extern const bool kScriptAreaLinked_Chores;
extern const bool kScriptAreaLinked_Idles;
extern const bool kScriptAreaLinked_Localization;
extern const bool kScriptAreaLinked_Subtitles;
extern const bool kScriptAreaLinked_Language;
// These names are declared in the global namespace; an anchor defined inside another namespace
// would be a different object and the link would fail.
extern const bool kScriptAreaLinked_NodeDialogs;
extern const bool kScriptAreaLinked_Text;
extern const bool kScriptAreaLinked_LegacyDialogs;
extern const bool kScriptAreaLinked_EventLogs;
extern const bool kScriptAreaLinked_Particles;
extern const bool kScriptAreaLinked_Rules;
extern const bool kScriptAreaLinked_SaveLoad;
extern const bool kScriptAreaLinked_Physics;
extern const bool kScriptAreaLinked_WalkBoxes;
extern const bool kScriptAreaLinked_PathAgents;
extern const bool kScriptAreaLinked_Mail;
extern const bool kScriptAreaLinked_SyncFs;
extern const bool kScriptAreaLinked_Network;
extern const bool kScriptAreaLinked_Http;
extern const bool kScriptAreaLinked_Sound;
// Nothing reads this array, so without the attribute the compiler could drop it, and the
// references to the anchors with it. The functions of an area file left out that way would be
// absent from Lua without any build error.
[[gnu::used]] static const bool* const kScriptAreaAnchors[] = {
    &kScriptAreaLinked_Threads,
    &kScriptAreaLinked_Engine,
    &kScriptAreaLinked_Input,
    &kScriptAreaLinked_TextBoxes,
    &kScriptAreaLinked_Containers,
    &kScriptAreaLinked_ActorsAndStyleGuides,
    &kScriptAreaLinked_Cursor,
    &kScriptAreaLinked_ResourceSets,
    &kScriptAreaLinked_Resources,
    &kScriptAreaLinked_Files,
    &kScriptAreaLinked_Strings,
    &kScriptAreaLinked_Math,
    &kScriptAreaLinked_Trace,
    &kScriptAreaLinked_Platform,
    &kScriptAreaLinked_Install,
    &kScriptAreaLinked_PlayingState,
    &kScriptAreaLinked_Scenes,
    &kScriptAreaLinked_Agents,
    &kScriptAreaLinked_AgentPlacement,
    &kScriptAreaLinked_AgentQueries,
    &kScriptAreaLinked_Properties,
    &kScriptAreaLinked_Rollovers,
    &kScriptAreaLinked_Cameras,
    &kScriptAreaLinked_Photos,
    &kScriptAreaLinked_Controllers,
    &kScriptAreaLinked_Animations,
    &kScriptAreaLinked_Rendering,
    &kScriptAreaLinked_Shaders,
    &kScriptAreaLinked_Meshes,
    &kScriptAreaLinked_Chores,
    &kScriptAreaLinked_Idles,
    &kScriptAreaLinked_Localization,
    &kScriptAreaLinked_Subtitles,
    &kScriptAreaLinked_Language,
    &kScriptAreaLinked_NodeDialogs,
    &kScriptAreaLinked_Text,
    &kScriptAreaLinked_LegacyDialogs,
    &kScriptAreaLinked_EventLogs,
    &kScriptAreaLinked_Particles,
    &kScriptAreaLinked_Rules,
    &kScriptAreaLinked_SaveLoad,
    &kScriptAreaLinked_Physics,
    &kScriptAreaLinked_WalkBoxes,
    &kScriptAreaLinked_PathAgents,
    &kScriptAreaLinked_Mail,
    &kScriptAreaLinked_SyncFs,
    &kScriptAreaLinked_Network,
    &kScriptAreaLinked_Http,
    &kScriptAreaLinked_Sound,
};

namespace ScriptFunctionGroups {

// Constant-initialised, so that registrations in any file may reach them before
// the program's entry.
constinit ScriptFunctionGroup gTable("table");
// A null table name makes RegisterWithLua set the group's functions as globals; gTable is the one
// group here that fills a table instead.
constinit ScriptFunctionGroup gActorsAndStyleGuides(nullptr);
constinit ScriptFunctionGroup gAgents(nullptr);
constinit ScriptFunctionGroup gAnimations(nullptr);
constinit ScriptFunctionGroup gAudio(nullptr);
constinit ScriptFunctionGroup gEventLogs(nullptr);
// constinit turns a constructor that needs run-time work into a compile error. Such a constructor
// could run after some registrations and reset mpFirst and mpLast to null, losing the records
// already linked.
constinit ScriptFunctionGroup gSounds(nullptr);
constinit ScriptFunctionGroup gSoundSystemSetup(nullptr);
constinit ScriptFunctionGroup gSoundDiagnostics(nullptr);
constinit ScriptFunctionGroup gCameras(nullptr);
constinit ScriptFunctionGroup gChores(nullptr);
constinit ScriptFunctionGroup gCursor(nullptr);
constinit ScriptFunctionGroup gLegacyDialogs(nullptr);
constinit ScriptFunctionGroup gInput(nullptr);
constinit ScriptFunctionGroup gMail(nullptr);
constinit ScriptFunctionGroup gEngine(nullptr);
constinit ScriptFunctionGroup gControllers(nullptr);
constinit ScriptFunctionGroup gProperties(nullptr);
constinit ScriptFunctionGroup gResources(nullptr);
constinit ScriptFunctionGroup gResourceSets(nullptr);
// The groups are constinit but not const, because registrations write the head and tail of the
// list.
constinit ScriptFunctionGroup gResourceLocations(nullptr);
constinit ScriptFunctionGroup gRollovers(nullptr);
constinit ScriptFunctionGroup gScenes(nullptr);
constinit ScriptFunctionGroup gLightsShadersTextures(nullptr);
constinit ScriptFunctionGroup gPhonemesAndLanguage(nullptr);
constinit ScriptFunctionGroup gText(nullptr);
constinit ScriptFunctionGroup gThreads(nullptr);
constinit ScriptFunctionGroup gWalkBoxes(nullptr);
constinit ScriptFunctionGroup gRendering(nullptr);
constinit ScriptFunctionGroup gSubtitles(nullptr);
constinit ScriptFunctionGroup gContainers(nullptr);
constinit ScriptFunctionGroup gMeshes(nullptr);
constinit ScriptFunctionGroup gGameLogic(nullptr);
constinit ScriptFunctionGroup gRules(nullptr);
constinit ScriptFunctionGroup gPaths(nullptr);
constinit ScriptFunctionGroup gPhotos(nullptr);
constinit ScriptFunctionGroup gTrace(nullptr);
// A group that receives no registrations keeps a null mpFirst, so registering it sets nothing in
// Lua.
constinit ScriptFunctionGroup gSql(nullptr);
constinit ScriptFunctionGroup gMath(nullptr);
constinit ScriptFunctionGroup gInstall(nullptr);
constinit ScriptFunctionGroup gEngineHooks(nullptr);
constinit ScriptFunctionGroup gPhysics(nullptr);
constinit ScriptFunctionGroup gPlatform(nullptr);
constinit ScriptFunctionGroup gLocalization(nullptr);
constinit ScriptFunctionGroup gSaveLoad(nullptr);
constinit ScriptFunctionGroup gBundles(nullptr);
constinit ScriptFunctionGroup gNodeDialogs(nullptr);
constinit ScriptFunctionGroup gIdles(nullptr);
constinit ScriptFunctionGroup gStrings(nullptr);
constinit ScriptFunctionGroup gFiles(nullptr);
constinit ScriptFunctionGroup gParticles(nullptr);
constinit ScriptFunctionGroup gNetwork(nullptr);
constinit ScriptFunctionGroup gSyncFs(nullptr);
constinit ScriptFunctionGroup gHttp(nullptr);
// A new group needs both a definition here and an entry in kOrder; with the definition alone, its
// functions would be gathered but never reached through the order.
constinit ScriptFunctionGroup gPlayingState(nullptr);

// The pointer carries no length, so a caller walks exactly kGroupCount entries. The groups are
// const through it: a caller can register or count them but not append.
const ScriptFunctionGroup* const* GetRegistrationOrder() {
  // Groups without a table share Lua's globals, so if two of them register the same name, the one
  // listed later wins. The array size must match the list: a smaller kGroupCount does not compile,
  // while a larger one leaves null entries at the end for the caller to trip over.
  static const ScriptFunctionGroup* const kOrder[kGroupCount] = {
      &gTable,
      &gActorsAndStyleGuides,
      &gAgents,
      &gAnimations,
      &gAudio,
      &gEventLogs,
      &gSounds,
      &gSoundSystemSetup,
      &gSoundDiagnostics,
      &gCameras,
      &gChores,
      &gCursor,
      &gLegacyDialogs,
      &gInput,
      &gMail,
      &gEngine,
      &gControllers,
      &gProperties,
      &gResources,
      &gResourceSets,
      &gResourceLocations,
      &gRollovers,
      &gScenes,
      &gLightsShadersTextures,
      &gPhonemesAndLanguage,
      &gText,
      &gThreads,
      &gWalkBoxes,
      &gRendering,
      &gSubtitles,
      &gContainers,
      &gMeshes,
      &gGameLogic,
      &gRules,
      &gPaths,
      &gPhotos,
      &gTrace,
      &gSql,
      &gMath,
      &gInstall,
      &gEngineHooks,
      &gPhysics,
      &gPlatform,
      &gLocalization,
      &gSaveLoad,
      &gBundles,
      &gNodeDialogs,
      &gIdles,
      &gStrings,
      &gFiles,
      &gParticles,
      &gNetwork,
      &gSyncFs,
      &gHttp,
      &gPlayingState,
  };
  // The array is static, so the pointer stays valid for the whole run and each call answers the
  // same one.
  return kOrder;
}

}  // namespace ScriptFunctionGroups
