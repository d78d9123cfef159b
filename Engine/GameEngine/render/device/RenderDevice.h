// RenderDevice: the engine's single Direct3D 9 device for the game window.
//
// It creates the Direct3D object and the device, probes what the adapter
// supports into a capability word and format tables every render component
// reads, binds the display preferences, switches between windowed and full
// screen, presents frames, resets the device (resize, mode switch, lost
// device) with every render resource kept, applies render-state blocks
// through a cache, binds render targets and viewports, and keeps the game
// viewport: the part of the window the game draws into, letter- or
// pillar-boxed when an aspect ratio is locked.
//
// The render thread owns the device: the main thread's device work at
// creation, reset and shutdown is handed to it and waited for
// (RenderThread::RunOnRenderThread). Without multithreading the main thread
// owns it.
//
// Ownership: global state from CreateDevice to Shutdown. Threads: creation,
// reset, shutdown, the window modes and the preferences on the main thread;
// present, states, targets and clears on the thread that owns the device.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "containers/DCArray.h"
#include "core/Color.h"
#include "core/Vector.h"
#include "render/device/R7RenderStateBlock.h"

class PropertySet;
class R7Texture;
struct RenderSurfaceRef;
struct RenderViewport;
struct RenderClear;

class RenderDevice {
 public:
  static constexpr float kDefaultAspect = 16.0f / 9.0f;
  static constexpr int32_t kMaxFailedResets = 10;          // consecutive failed resets before the fatal report

  // Capability word bits.
  enum Capability : int32_t {
    eCap_HardwareShadowDepth = 0, eCap_ReadableDepth = 1, eCap_INTZ = 2, eCap_NullTarget = 3, eCap_DepthBounds = 4,
    eCap_DepthGradients = 5, eCap_HighQuality = 6, eCap_Always7 = 7, eCap_MipLinear = 8, eCap_Anisotropy = 9,
    eCap_BorderAddress = 10, eCap_Always11 = 11, eCap_VertexShader3 = 12, eCap_VertexTextures = 13,
    eCap_FourTargets = 16, eCap_IndependentTargetDepths = 17, eCap_D3D9Ex = 19,
  };

  // --- Creation, reset, present, shutdown -------------------------------------------------------
  static bool CreateDevice(HWND window);                   // create, or reset when a device exists
  static void Present();                                   // device thread, after a drawn frame
  static void HandleDeviceReset();                         // main thread, once per frame
  static void Shutdown();
  // A restart that keeps the device starts with no pushed render targets
  // and no dummy colour surfaces; runs where the device lives.
  static void ClearRunLists();
  static void EvictManagedResources();
  static uint32_t ReleaseMemory(uint32_t bytes);           // main thread: reusable render memory, up to bytes
  static bool IsDeviceReady();
  static bool IsResetRequested();
  static void RequestReset();
  static IDirect3DDevice9* GetDevice();                    // null without a device
  static IDirect3D9* GetDirect3D();
  static HWND GetGameWindowHandle();
  static int32_t GetPresentCount();                        // presents since start (tests, capture)

  // --- Capabilities and format tables ---------------------------------------------------------------
  static void SetCapability(int32_t bit);
  static void ClearCapability(int32_t bit);                // tests: a device without it
  static bool HasCapability(int32_t bit);
  static uint32_t GetCapabilities();
  static bool IsPlainD3D9();                               // true: bit 19 clear
  static const D3DCAPS9& GetCaps();
  static D3DFORMAT GetSurfaceD3DFormat(int32_t surfaceFormat);   // the device's table; UNKNOWN outside 0..128
  static D3DFORMAT GetDummyColorFormat();
  static D3DTEXTUREADDRESS GetTextureAddress(int32_t mode);      // the sampler word's modes 0..2
  static int32_t VertexTypeSubstitution(int32_t type);           // 12 entries

  // --- Window modes and sizes (main thread) ---------------------------------------------------------
  static bool IsWindowed();
  static void SetWindowed(bool windowed);                  // the "Windowed" callback; resets on a change
  static void ToggleFullscreen(bool storePreference);
  static void SetWindowSizePref(const Vector2& size);
  static void SetFullscreenSizePref(const Vector2& size);
  static Vector2 GetWindowSizePref();
  static Vector2 GetFullscreenSizePref();
  static void GetDisplayModes(DCArray<Vector2>& modes);
  static bool IsDisplayModeSupported(int32_t width, int32_t height);
  static void ChooseClosestDisplayMode(float& width, float& height);
  static void ApplyWindowedStyle();
  static void ApplyFullscreenStyle();
  static void SetDepthBounds(uint32_t zMin, uint32_t zMax);

  // --- Game viewport ---------------------------------------------------------------------------------
  static void SetWindowSize(int32_t width, int32_t height);      // the back buffer's size; 0 x 0 forgets it
  static void GetWindowSize(int32_t& width, int32_t& height);    // the game window's client size until set
  static void GetViewportSize(int32_t& width, int32_t& height);
  static void GetViewportOffset(int32_t& x, int32_t& y);         // (window - viewport) / 2, whole pixels
  static void GetViewportRect(float rect[4]);                    // size and offset over the window size
  static float GetViewportAspect();                              // the default aspect while empty
  static void SetAspectLock(bool locked);                        // requests a reset on a change
  static bool IsAspectLocked();
  static void SetLockedAspect(float aspect);
  static float GetDefaultAspect() { return kDefaultAspect; }
  // Tests and tools without a device: a fixed game viewport; 0 x 0 forgets it.
  static void SetViewportSize(int32_t width, int32_t height);

  // --- States (device thread) -------------------------------------------------------------------------
  static void ApplyRenderStateBlock(const R7RenderStateBlock& block);
  static void ResetStateCache();                            // the next block sets every state

  // --- Targets, viewports, clears (device thread) --------------------------------------------------------
  struct RenderTargetStackEntry;                           // one pushed binding (RenderTargetStackEntry.h)
  static void BindRenderTargets(const RenderSurfaceRef& targets, const RenderClear& clear, bool bindColor,
                                bool bindDepth, bool doClear);
  static void BindRenderTargetsAndClear(const RenderSurfaceRef& targets, const RenderClear& clear);
  static void BindColorTargets(const RenderSurfaceRef& targets, const RenderClear& clear);
  static void UnbindColorTargets(uint32_t keepMask);
  static void BindBackBuffer(const RenderClear& clear);
  static void PushRenderTargets(const RenderSurfaceRef& targets, const RenderClear& clear);
  static void PopRenderTargets();
  static IDirect3DSurface9* GetDummyColorSurface(int32_t width, int32_t height);  // with a reference
  static void ReleaseDummyColorSurfaces();
  static void Clear(const RenderClear& clear);
  static void SetViewport(const RenderViewport& viewport);
  static void SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ);
  static bool BeginScene();
  static void EndScene();
  // Draws with the bound streams; the engine's primitive types (DynamicDrawData.h).
  static void Draw(int32_t primitiveType, int32_t startVertex, int32_t primitiveCount);
  static void DrawIndexed(int32_t primitiveType, int32_t minVertexIndex, int32_t vertexCount, int32_t startIndex,
                          int32_t primitiveCount);                 // base vertex index 0
  static R7Texture* GetBackBufferTexture();
  static R7Texture* GetDepthTexture();
  static bool IsBackBufferBound();

  // The provisional frame: the back buffer cleared black and the game
  // viewport cleared to the background colour. True: drawn.
  static bool DrawBackgroundFrame(const Color& background);

  // --- Preferences and features (Render preferences) ------------------------------------------------------
  struct RenderPrefs {
    bool mbRegistered = false;
    bool mbLegacyLightLimits = false;                       // read by the light collection
    bool mbExtendedSpecular = false;
    bool mbForceLoadFullTextures = false;
    bool mbEnableBrushOutline = false;
    bool mbGammaCorrect = false;                            // linear-light rendering, sRGB writes
    static void Bind();                                     // at render-system start-up
    static void Unbind();                                   // at shutdown
    static void BindDeviceKeys(PropertySet& preferences);   // at the first device creation
  };
  static RenderPrefs& GetRenderPrefs();
  static Color GetBackgroundColor();                        // alpha 0; linear under "Gamma Correct"
  static void SetBackgroundColor(const Color& color);       // the "Background Color" callback
  static bool GetFXAntiAliasing();
  static int32_t GetFXAntiAliasingType();
  static int32_t GetFXBrushQuality();
  static int32_t GetTextureQuality();
  static void SetTextureQuality(int32_t quality);           // the "Texture Quality" callback
  static void SetGamma(float gamma);
  static float GetGamma();
  static bool IsGammaChanged();

  enum RenderFeature : int32_t {
    eFeature_NormalMap = 0, eFeature_Shadows, eFeature_ShadowsHQ, eFeature_DOF, eFeature_Glow,
    eFeature_MotionBlur, eFeature_Brush, eFeature_LowResAlpha, eFeature_LinearDepth, eFeature_Count,
  };
  static void InitRenderFeatures();
  static void ShutdownRenderFeatures();
  static bool IsFeatureEnabled(int32_t index);
  static int32_t FindRenderFeature(const Symbol& name);
  static void SetRenderFeatureEnabled(int32_t index, bool enabled);
  static void ResetRenderFeatureMasks(uint32_t masks[2]);
  static int32_t GetQualityLevel();                         // the effect manager's level (0 high, 1 low)

  // --- Effects (main thread) --------------------------------------------------------------------------------
  // After the device and the static white and black textures: the parameter
  // catalogue, the effect-table hash, the effect manager and the quality
  // level. True at once when the manager exists; false when it cannot start.
  static bool InitEffects();
  // Unloads the cached effect binaries and deletes the manager.
  static void ShutdownEffects();
  // Lets go of every object-cache handle the effect system holds (the
  // preloads queued or recorded), so that the cache can go while the effects
  // stay, as they do across a restart.
  static void ReleaseEffectHandles();
  // After a restart that kept the effects: the samplers' default is the new
  // static black texture, and the device state forgets the textures bound
  // before (their objects are gone).
  static void RefreshEffectDefaults();

  // --- Start-up and tests ----------------------------------------------------------------------------------
  // Where the Direct3D object comes from: the default is D3D9Shim's choice
  // for the window. Tests pass a maker that returns recording objects.
  using Direct3DMaker = IDirect3D9* (*)(HWND window);
  static void SetDirect3DMaker(Direct3DMaker maker);       // null restores the default
  static void SetHeadlessBackBufferSize(int32_t width, int32_t height);  // 0 x 0: from the preferences
};
