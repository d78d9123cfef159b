// The engine's 55 script-function groups, one per source area, and the order in
// which ScriptManager::Initialize registers them. Each area's functions name their
// group with SCRIPT_FUNCTION (script/ScriptFunctionGroup.h). All groups but the
// first make their functions Lua globals; the first adds to Lua's "table" library.
//
// Threads: the groups are filled by static initialisers and read on the main thread.
#pragma once
#include "script/ScriptFunctionGroup.h"

namespace ScriptFunctionGroups {
extern ScriptFunctionGroup gTable;                   //  1: Lua's table library additions
extern ScriptFunctionGroup gActorsAndStyleGuides;    //  2: actors and style guides
extern ScriptFunctionGroup gAgents;                  //  3: agents
extern ScriptFunctionGroup gAnimations;              //  4: animations
extern ScriptFunctionGroup gAudio;                   //  5: audio
extern ScriptFunctionGroup gEventLogs;               //  6: event logs
extern ScriptFunctionGroup gSounds;                  //  7: sounds
extern ScriptFunctionGroup gSoundSystemSetup;        //  8: sound system set-up
extern ScriptFunctionGroup gSoundDiagnostics;        //  9: sound diagnostics and music
extern ScriptFunctionGroup gCameras;                 // 10: cameras
extern ScriptFunctionGroup gChores;                  // 11: chores
extern ScriptFunctionGroup gCursor;                  // 12: cursor
extern ScriptFunctionGroup gLegacyDialogs;           // 13: legacy dialogs
extern ScriptFunctionGroup gInput;                   // 14: input
extern ScriptFunctionGroup gMail;                    // 15: in-game mail
extern ScriptFunctionGroup gEngine;                  // 16: engine-wide functions (tracing, debugging, strings, symbols, tables, engine state)
extern ScriptFunctionGroup gControllers;             // 17: playback controllers
extern ScriptFunctionGroup gProperties;              // 18: property sets
extern ScriptFunctionGroup gResources;               // 19: resources
extern ScriptFunctionGroup gResourceSets;            // 20: resource sets
extern ScriptFunctionGroup gResourceLocations;       // 21: resource locations
extern ScriptFunctionGroup gRollovers;               // 22: rollovers
extern ScriptFunctionGroup gScenes;                  // 23: scenes
extern ScriptFunctionGroup gLightsShadersTextures;   // 24: lights, shaders and textures
extern ScriptFunctionGroup gPhonemesAndLanguage;     // 25: phonemes and language lookups
extern ScriptFunctionGroup gText;                    // 26: text
extern ScriptFunctionGroup gThreads;                 // 27: script threads
extern ScriptFunctionGroup gWalkBoxes;               // 28: walk boxes
extern ScriptFunctionGroup gRendering;               // 29: rendering
extern ScriptFunctionGroup gSubtitles;               // 30: subtitles
extern ScriptFunctionGroup gContainers;              // 31: containers
extern ScriptFunctionGroup gMeshes;                  // 32: meshes
extern ScriptFunctionGroup gGameLogic;               // 33: game logic
extern ScriptFunctionGroup gRules;                   // 34: rules
extern ScriptFunctionGroup gPaths;                   // 35: paths
extern ScriptFunctionGroup gPhotos;                  // 36: photos and texture tests
extern ScriptFunctionGroup gTrace;                   // 37: trace and statistics
extern ScriptFunctionGroup gSql;                     // 38: SQL
extern ScriptFunctionGroup gMath;                    // 39: math and vectors
extern ScriptFunctionGroup gInstall;                 // 40: install record
extern ScriptFunctionGroup gEngineHooks;             // 41: engine hooks
extern ScriptFunctionGroup gPhysics;                 // 42: physics
extern ScriptFunctionGroup gPlatform;                // 43: platform
extern ScriptFunctionGroup gLocalization;            // 44: localisation
extern ScriptFunctionGroup gSaveLoad;                // 45: save and load
extern ScriptFunctionGroup gBundles;                 // 46: bundles
extern ScriptFunctionGroup gNodeDialogs;             // 47: node dialogs
extern ScriptFunctionGroup gIdles;                   // 48: idles
extern ScriptFunctionGroup gStrings;                 // 49: strings and symbols
extern ScriptFunctionGroup gFiles;                   // 50: files
extern ScriptFunctionGroup gParticles;               // 51: particles
extern ScriptFunctionGroup gNetwork;                 // 52: network resources and credentials
extern ScriptFunctionGroup gSyncFs;                  // 53: cloud file synchronisation
extern ScriptFunctionGroup gHttp;                    // 54: HTTP
extern ScriptFunctionGroup gPlayingState;            // 55: playing state, user profile, statistics and achievements

constexpr int32_t kGroupCount = 55;
// The groups in registration order; kGroupCount entries.
const ScriptFunctionGroup* const* GetRegistrationOrder();
}  // namespace ScriptFunctionGroups
