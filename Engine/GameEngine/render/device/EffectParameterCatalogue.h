// EffectParameterCatalogue: the process-wide description of the 59 effect
// parameter ids (name, kind, size in floats, default value) and of the 169
// named values inside the parameter buffers (which buffer, type, offset).
//
// Offsets and sizes are counted in floats; the device uploads buffers in
// four-float registers. Like the ids, the layouts are a contract with the
// compiled shaders and never change.
//
// The catalogue is empty until BuildEffectParameterCatalogue runs (the effect
// system's start-up, once the static textures exist): id rows have no name,
// field rows no name and buffer id -1, and the value-type table is zero.
//
// Ownership: static tables, never freed.
// Threads: built once on the main thread before the render thread draws;
// read-only from any thread afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "core/String.h"
#include "render/device/R7EffectParameterType.h"

// What a value is, and what a table slot holding it takes.
enum EffectValueType : int32_t {
  eEffectValue_Buffer = 0,     // a buffer binding
  eEffectValue_Texture = 1,    // a texture binding
  eEffectValue_Float = 2,
  eEffectValue_Float2 = 3,
  eEffectValue_Float3 = 4,
  eEffectValue_Float4 = 5,
  eEffectValue_Float4x4 = 6,
  eEffectValue_Count = 7,
};

struct EffectValueTypeSize {
  int32_t mWords;              // storage words of one value
  int32_t mAlignment;          // in words
};

// One row per id, in id order.
struct EffectParameterIdInfo {
  const char* mpName;
  int32_t mType;               // eEffectValue_Buffer for buffer ids, eEffectValue_Texture for samplers
  int32_t mAnisotropic;        // -1 buffers; 1 the samplers that may filter anisotropically; else 0
  int32_t mSize;               // floats of a buffer; 0 for samplers
  void* mpDefault;             // buffers: a block of mSize floats; samplers: the static black R7Texture (or null)
};

// One named value inside a buffer.
struct EffectParameterField {
  const char* mpName;
  int32_t mBufferId;           // -1 before the catalogue is built
  int32_t mType;               // eEffectValue_Float .. eEffectValue_Float4x4
  int32_t mPrecision;          // 0, 1 or 2: kept for the shader tools, never interpreted here
  int32_t mArrayCount;         // 0 for a single value, else the element count
  int32_t mOffset;             // floats from the start of the buffer
};

constexpr int32_t kEffectParameterFieldCount = 169;
constexpr int32_t kEffectParameterNameLimit = 1024;   // characters of one name in a mask's text

void BuildEffectParameterCatalogue();                                   // fills every table; once at start-up
const EffectParameterIdInfo& GetEffectParameterIdInfo(int32_t id);      // 0..58, not range-checked
EffectValueTypeSize GetEffectValueTypeSize(int32_t type);               // 0..6, not range-checked
const EffectParameterField& GetEffectParameterField(int32_t index);     // 0..168, not range-checked
int32_t FindEffectParameterField(const char* name);                     // exact name, or -1
// The id of a shader's parameter name: a leading "samp_" and the last '.'
// with what follows are dropped; the first id (in id order) whose name begins
// with the rest wins; -1 when none does.
int32_t FindEffectParameterId(const char* name);
// The fixed names of the ids, readable before the catalogue is built (tools
// that write effects use them): the name of an id, null out of range; the
// id of an exact name, or -1.
const char* GetEffectParameterName(int32_t id);
int32_t FindEffectParameterIdByName(const std::string& name);

void EffectParameterMaskFromOffsets(const int32_t offsets[kEffectBufferParameterCount], EffectParameterMask& mask);
int32_t CountEffectParameterIds(const EffectParameterMask& mask);
String EffectParameterMaskToString(const EffectParameterMask& mask);    // "BufferCamera, Sampler_sDiffuseMap"
