// PlatformFolders: where this machine keeps the user's data and scratch files,
// and the concrete locations the resource spaces are made over.
//
// Provisional: start-up makes "<User>/" and "<Temp>/" through the platform
// (KVPlatform::CreateUserLocation and CreateTempLocation, over the documents
// folder); the three Platform*Location functions below are the older stand-ins
// that only the resource-space steps (ResourceSpacesUserStep, ...) still use.
// PlatformGetDocumentsFolder and PlatformGetExecutablePath serve the platform.
//
// The user's data lives in "<data home>/Kestrove Games/<project>/", where the
// data home is $XDG_DATA_HOME (when absolute) or $HOME/.local/share. Scratch
// files live in "<temp>/Kestrove Games-<uid>/<project>/", where the temp
// folder is $TMPDIR (when absolute) or /tmp; the per-user level is made
// private (mode 0700) and is refused when it is a link or belongs to someone
// else, because a shared temp folder lets other users plant names there.
// The project name comes from the preferences and is made into one safe
// folder name first.
//
// Ownership: the locations are registered concrete locations (deleted with
// every other location at shutdown). Threads: main thread (start-up).
#pragma once

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"

String PlatformMakeFolderName(const String& projectName);   // one safe path component; "default" for none
String PlatformGetUserDataFolder(const String& projectName); // absolute, ends with '/'; empty when unknown
String PlatformGetTempFolder(const String& projectName);     // absolute, ends with '/'; empty when unsafe
// The user's documents folder: XDG_DOCUMENTS_DIR of "user-dirs.dirs" in the
// user's config folder, else "$HOME/Documents"; no final '/'; empty without a home.
String PlatformGetDocumentsFolder();
String PlatformGetExecutablePath();                          // the running program's file; empty when unknown

// The location named `name` over the folder (made when missing); false and
// null when the folder is unknown or cannot be used.
bool PlatformCreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name, const String& projectName);
bool PlatformCreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name, const String& projectName);
bool PlatformCreateDiskCacheLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name,
                                     const String& projectName);  // this platform has none: false
