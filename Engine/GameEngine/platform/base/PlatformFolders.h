// PlatformFolders: the folders of this machine that the platform starts
// from: the user's documents folder (under which the platform keeps the
// user's data, see Platform_Linux::GetUserDataPath) and the running
// program's file, and the rule that turns a configured name into one safe
// folder name.
//
// Threads: any; nothing here keeps state.
#pragma once

#include "core/String.h"

String PlatformMakeFolderName(const String& projectName);   // one safe path component; "default" for none
// The user's documents folder: XDG_DOCUMENTS_DIR of "user-dirs.dirs" in the
// user's config folder, else "$HOME/Documents"; no final '/'; empty without a home.
String PlatformGetDocumentsFolder();
String PlatformGetExecutablePath();                          // the running program's file; empty when unknown
