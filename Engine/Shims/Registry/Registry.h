// Registry: the per-user settings store, one text file per section.
//
// Each section is a file in "$XDG_CONFIG_HOME/Kestrove Games/" (or
// "$HOME/.config/Kestrove Games/"): one "name=value" line per value, UTF-8,
// with '\\', '=', newline and carriage return escaped. Section and value names
// match without regard to ASCII letter case, as the desktop registry does. A
// section's file name is the lower-cased section with every byte outside
// [a-z0-9._ -] (and a leading '.') written as "%XX", so no section name can
// reach outside the folder. Writes go to a temporary file that is renamed
// over the section's file when complete, so a crash never leaves half a file,
// and the folder is flushed after the rename so a power cut keeps the new
// name. Temporary files that killed writers left behind are removed when the
// folder is first used.
//
// Threads: any thread; calls are serialised by one lock.
#pragma once

#include <string>

bool RegistryWrite(const std::string& section, const std::string& name, const std::string& value);
bool RegistryRead(const std::string& section, const std::string& name, std::string& value);  // false: unchanged
void RegistrySetFolder(const std::string& folder);   // tests: the store's folder; empty: the default
std::string RegistryGetFolder();                     // ends with '/'; empty when no home is known
std::string RegistrySectionFileName(const std::string& section);
