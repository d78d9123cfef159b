// SoundBankBuild: turns a parsed sound description (SoundDescription.h) into
// bank files (Sound/BankFile.h) in memory: one "<name>.bank" per bank and the
// master bank's "<name>.strings.bank". Every bank is read back through the
// library's reader before it is handed out, so a bank the library would
// refuse is never written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Sound/BankFile.h"
#include "SoundDescription.h"

namespace SoundBankBuild {

// The GUID the tool gives an object, from its full path ("event:/sfx/beep").
SoundBank::Guid MakeGuid(const std::string& fullPath);

// The bytes of a bank file from a manifest's JSON text and its blobs.
struct BlobBytes {
  SoundBank::BlobKind mKind = SoundBank::BlobKind::Wave;
  std::vector<uint8_t> mBytes;
};
std::vector<uint8_t> WriteBank(const std::string& manifestJson, const std::vector<BlobBytes>& blobs);

// The JSON text of a manifest (the reader's format).
std::string WriteManifest(const SoundBank::Manifest& manifest);

// File name -> bytes of every bank of the description; false with a reason.
bool Build(const SoundDescription::Description& description, std::map<std::string, std::vector<uint8_t>>& files,
           std::string& error);

// Parses and builds in one step.
bool BuildText(const std::string& text, std::map<std::string, std::vector<uint8_t>>& files, std::string& error);

}  // namespace SoundBankBuild
