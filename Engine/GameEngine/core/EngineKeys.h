// EngineKeys: the engine's two built-in secrets, read through one place so that a
// project can replace them:
//   - the key text of the shared block cipher (Blowfish::InitSharedInstance,
//     Blowfish::ResetToEngineKey);
//   - the key of the script text hash (the HMAC-SHA-256 behind TamrickHashString):
//     64 lower-case hexadecimal characters used as 64 bytes of text.
// Each answers its built-in default until a value is set; EngineKeys.cpp holds the
// only copy of each default. The engine's start-up sets both from the project settings
// (GameEngine::ApplyEngineKeys: the preferences "Engine Cipher Key" and "Script
// Hash Key", docs/scripts.md), or restores the defaults when the project names none.
// Key bytes are never written to a log, a console line or an error message, and
// callers must not do so.
//
// Threads: set on the main thread during start-up, before a hash is taken and
// before the shared cipher is used with a project's key; any thread may read
// afterwards. A pointer that a getter answers stays valid until the next call of
// the matching setter.
#pragma once

#include <cstdint>

const char* GetEngineCipherKey();                          // zero-terminated key text
void SetEngineCipherKey(const char* key);                  // null restores the default
const uint8_t* GetTextHashKey(uint32_t* length);           // key bytes; their count into *length
void SetTextHashKey(const void* key, uint32_t length);     // null restores the default
