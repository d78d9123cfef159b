// RenderModuleKeys: the key texts of the render modules.
#include "render/scene/RenderModuleKeys.h"

// Turns the fixed key texts of the render modules into one shared table of Symbols. The name
// arrays run parallel to the Symbol arrays: Get walks each pair with one index, so entry i of a
// text array becomes entry i of its Symbol array. The first call to Get builds the table and later
// calls return the same object. When a key is added, its count in the header has to change too: an
// extra text does not compile, while a missing one leaves a null pointer at the end that Get would
// pass to Symbol.
const char* const RenderModuleKeys::kMovieKeyNames[kMovieKeyCount] = {
    "Movie name", "Movie texture name", "Movie looping", "Movie playing", "Movie volume scale",
    "Movie Capture Options",
};

// A text's place here is its index in mMesh: "D3D Mesh" is 0, "D3D Mesh List" 1, "Camera Facing"
// 2. A text inserted in the middle shifts the index of each one after it.
const char* const RenderModuleKeys::kMeshKeyNames[kMeshKeyCount] = {
    "D3D Mesh", "D3D Mesh List", "Camera Facing", "Camera Facing Type", "Render Global Scale",
    "Render Axis Scale", "Render Layer", "Render Depth Test", "Render Depth Write", "Render Depth Write Alpha",
    "Render 3D Alpha", "Render Vertex Shader", "Render Texture Overrides", "Render LightMap Overrides",
    "Render Lighting Groups", "Render Shadow Cast Group", "Render Shadow Receive Group", "Render Constant Alpha",
    "Render Constant Alpha Multiply", "Render Color Write", "Render Force As Alpha", "Render Depth Test Function",
    "Render Share Skeleton With Agent", "Render Cull", "Cast Shadow", "High Quality Shadow", "Receive Shadows",
    "Receive Shadows Decal", "Receive Shadows Doublesided", "Receive Shadow Intensity", "Fog Override settings",
    "Fog Mesh Enabled", "Fog Mesh Color", "Fog Mesh Near Plane", "Fog Mesh Far Plane", "Render Sorted Alpha Ref",
    "Render FX Color Enabled", "Motion Blur Enabled", "Render Emission Color", "Render Color Correction",
    "Render Ambient Occlusion", "Render Ambient Occlusion Falloff", "Render Ambient Occlusion Lightmap",
    "Render Diffuse Color", "Render Specular Color", "Render Specular Intensity", "Render Outline Modify Size",
    "Render Outline Min Size", "Render Outline Max Size", "Render Static", "Render Mask Test", "Render Mask Write",
    "Render Disable Light Bake", "Render Brush Scale", "Render Brush Near Detail Bias",
    "Render Brush Far Detail Bias", "Render Brush Scale By Vertex", "Render Brush Force Enable",
    "Render Rim Bump Scale", "Render LightEnv Reflection Enable", "Render LightEnv Enable", "Render LightEnv Node",
    "Render Auto Focus Enable", "Render LightEnv Intensity", "Render LightEnv Reflection Intensity",
};

// In the order the text render object binds them.
const char* const RenderModuleKeys::kTextKeyNames[kTextKeyCount] = {
    "Runtime: Visible", "Text Color", "Text Font", "Text Scale", "Non-Proportional Text Scale", "Text Kerning",
    "Text Leading", "Text Skew", "Text String", "Text Alignment Horizontal", "Text Alignment Vertical",
    "Text Background", "Text Background Color", "Text Shadow Color", "Text Shadow Height", "Text Width",
    "Text Min Width", "Text Min Height", "Text Extrude X", "Text Extrude Y", "Text Offset", "Text Confine",
    "Text Reference Screen Size", "Text Max Lines To Display", "Text Playback Speed", "Text Percent To Display",
    "Text Render Layer", "Text Dialog File", "Text Dialog Text Resource", "Text Dialog 2.0 File",
    "Text Dialog 2.0 Node Name", "Text World Space Z", "Text Alpha Multiply", "Text Background Alpha Multiply",
};

// The reference is to a static object, so a caller may hold it instead of calling again.
const RenderModuleKeys& RenderModuleKeys::Get() {
  // The lambda fills a local table and returns it, which lets sKeys itself be const. The language
  // runs this initialiser once, even if two threads arrive together.
  static const RenderModuleKeys sKeys = [] {
    RenderModuleKeys k;
    for (int32_t i = 0; i < kMovieKeyCount; ++i) k.mMovie[i] = Symbol(kMovieKeyNames[i]);
    for (int32_t i = 0; i < kMeshKeyCount; ++i) k.mMesh[i] = Symbol(kMeshKeyNames[i]);
    for (int32_t i = 0; i < kTextKeyCount; ++i) k.mText[i] = Symbol(kTextKeyNames[i]);
    // The keys from here on have members of their own instead of array slots, so their texts
    // appear only in these assignments. The spaces and the dash are part of the key: a changed
    // text makes a different Symbol, which no longer finds values stored under the old one.
    k.mLightProbeExtentsMin = Symbol("LightProbe - Extents Min");
    k.mLightProbeExtentsMax = Symbol("LightProbe - Extents Max");
    k.mLightProbeEnableProbes = Symbol("LightProbe - Enable Probes");
    k.mLightProbeExtentsReflection = Symbol("LightProbe - Extents Reflection");
    k.mViewportOrigin = Symbol("Viewport Origin");
    k.mViewportSize = Symbol("Viewport Size");
    k.mViewportCamera = Symbol("Viewport Camera");
    k.mViewportRelative = Symbol("Viewport Relative");
    k.mSelectable = Symbol("Selectable");
    return k;
  }();
  return sKeys;
}
