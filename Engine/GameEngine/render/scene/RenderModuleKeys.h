// RenderModuleKeys: the property keys the render modules read, each a
// Symbol made once from its text (keys compare case-insensitively) and kept
// for the life of the program; the modules bind, read and write their keys
// through these. The mesh render object names a key by its text where it
// binds it and finds the Symbol here by that text.
//
// Threads: made on first use (start-up, main thread); read-only afterwards.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

struct RenderModuleKeys {
  static constexpr int32_t kMovieKeyCount = 6;
  static constexpr int32_t kMeshKeyCount = 65;
  static constexpr int32_t kTextKeyCount = 34;

  // "Movie name" ... "Movie volume scale", then "Movie Capture Options".
  Symbol mMovie[kMovieKeyCount];
  // The mesh render object's keys, "D3D Mesh" ... "Render LightEnv Reflection Intensity".
  Symbol mMesh[kMeshKeyCount];
  Symbol mLightProbeExtentsMin, mLightProbeExtentsMax, mLightProbeEnableProbes, mLightProbeExtentsReflection;
  Symbol mViewportOrigin, mViewportSize, mViewportCamera, mViewportRelative;
  Symbol mSelectable;
  // The text render object's keys, "Runtime: Visible" ... "Text Background Alpha Multiply".
  Symbol mText[kTextKeyCount];

  static const RenderModuleKeys& Get();
  static const char* const kMovieKeyNames[kMovieKeyCount];
  static const char* const kMeshKeyNames[kMeshKeyCount];
  static const char* const kTextKeyNames[kTextKeyCount];
};
