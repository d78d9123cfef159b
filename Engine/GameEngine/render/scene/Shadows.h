// Shadows: the frame's shadow work for the main view of the post-effect
// scene, from set-up to application.
//
// Set-up (SetUpSceneShadows) makes one ShadowMap record per shadow: for the
// per-caster light kinds ("Directional shadows", "Point shadows") one depth
// map per caster, for "Directional scene shadows" one cascade per slice of
// the view, for "Gobo Shadows" one projection of the light's spot texture.
// Each depth map gets its own view ("ShadowMap <light>") into a target of its
// own (high quality) or a page of the atlas (low quality). The set-up also
// batches one caster job per caster (one per gobo light) that finds the grid
// cells the shadow can reach (ShadowGrid.h) and hands the batch to the "CPU"
// pool once every light is done.
//
// Application: AddShadowApplyPasses adds the "Apply Shadow <light>" passes
// while the main view's passes are built; FinishSceneShadows, at the end of
// the frame, waits for the jobs, marks in stencil bit 7 where each light may
// shade and records the apply draws over the reached cells only.
//
// Ownership: everything lives in the frame heap (records, cameras, views,
// jobs, results) or on the scratch stack for one light's set-up.
// Threads: main thread; the jobs run on the "CPU" pool and write only their
// results, which are read after ShadowFrameState::mJobs is waited for.
#pragma once

#include <cstdint>

#include "core/JobCounter.h"
#include "core/Matrix4.h"
#include "core/Vector.h"
#include "platform/base/ThreadPool.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/scene/ShadowAtlas.h"
#include "render/scene/ShadowGrid.h"

class Camera;
class LightInstance;
class LinearHeap;
class R7Texture;
class R7VertexArray;
class RenderContext;
class RenderObject_Mesh;
class RenderPass;
class RenderScene;
class RenderView;
class Scene;
class TempBuffer;

constexpr int32_t kShadowMapBorder = 1;          // texels kept clear on every side
constexpr int32_t kShadowMapFormatKey = 12;      // the depth format of every shadow target
constexpr int32_t kShadowGridColumns = 20;
constexpr int32_t kShadowGridRows = 10;
constexpr float kCascadeSplitBlend = 0.4f;       // weight of the logarithmic split
constexpr float kCascadeOverlap = 1.005f;        // a cascade ends 0.5 % past the next one's start
constexpr float kShadowEyeBackOff = 0.7f;        // box diagonals between the light camera and the casters

// One shadow map (or gobo projection) and its apply step.
struct ShadowMap {
  ShadowMap* mpPrev = nullptr;
  ShadowMap* mpNext = nullptr;
  int32_t mApplyEffect = -1;                     // effect type of the apply draw; -1 once released
  RenderView* mpView = nullptr;                  // renders the depth map; null for gobo lights
  RenderPass* mpApplyPass = nullptr;
  ShadowMapAllocation mAllocation;
  R7RenderStateBlock mApplyState;
  R7Texture* mpGoboTexture = nullptr;
  Matrix4 mShadowMatrix;                         // world to map texture coordinates and depth
  Vector3 mLightDirection;
  int32_t mMapSize = 0;
  float mMaxDistanceDepth = -1.0f;               // cascades: the device depth of the shadow's reach
  LightInstance* mpLight = nullptr;
  ShadowGridResult* mpGridResult = nullptr;
  float mNear = 0.0f, mFar = 0.0f;               // the main camera's distances this record shades
  bool mbClearCascadeStencil = false;
};

// The frame's shadow state. The driver clears it every frame and owns the
// counter, which outlives every job of the frame.
struct ShadowFrameState {
  RenderView* mpMainView = nullptr;              // set only when a record was made
  RenderPass* mpClearPass = nullptr;             // "Clear occlusion" (high quality)
  ShadowGridView* mpGridView = nullptr;
  ShadowAtlas* mpAtlas = nullptr;
  int32_t mCount = 0;
  ShadowMap* mpFirst = nullptr;
  ShadowMap* mpLast = nullptr;
  JobCounter mJobs;

  void Append(ShadowMap* map);
};

// Deferred completion callbacks of the frame, run once its jobs are done.
class ShadowJobQueue {
 public:
  using Function = void (*)(void* argument);
  struct Callback {
    Callback* mpPrev;
    Callback* mpNext;
    Function mpFunction;
    void* mpArgument;
  };

  explicit ShadowJobQueue(LinearHeap* heap) : mpHeap(heap) {}
  ~ShadowJobQueue() = default;                   // the counter waits for pending jobs
  void Reset() { mJobs.AddPending(); }           // the queue's own pending count
  bool AddCallback(Function function, void* argument);  // false: no memory
  // Completes the own count, waits, then calls every callback oldest first
  // (each unlinked before it runs).
  void Finish();
  JobCounter& GetJobs() { return mJobs; }
  int32_t GetCount() const { return mCount; }

 private:
  LinearHeap* mpHeap;
  int32_t mCount = 0;
  Callback* mpOldest = nullptr;
  Callback* mpNewest = nullptr;
  JobCounter mJobs;
};

// Jobs go into the batch for the "CPU" pool, or run on the caller when it
// has none; the set-up hands the whole batch over once, at its end.
void SubmitShadowJob(ThreadPool::Batch& batch, JobCounter& counter, ThreadPool::Function entry, void* job);
// Until every job of the counter is done, running the shadow jobs still
// queued on the calling thread.
void WaitForShadowJobs(JobCounter& counter);

// --- Set-up -----------------------------------------------------------------------------------------------
bool SetUpSceneShadows(RenderView* mainView, RenderContext& context, ShadowFrameState& state);
struct ShadowCasterList {
  RenderObject_Mesh** mpCasters = nullptr;       // null-terminated
  int32_t mCount = 0;
};
// The casters for a light, kept in `storage` (scratch stack, or the heap when the stack is full).
ShadowCasterList CollectShadowCasters(Scene* scene, LightInstance* light, TempBuffer& storage);
void SetUpDirectionalShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                             RenderContext& context, LightInstance* light, bool ownTargets);
void SetUpPointShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                       RenderContext& context, LightInstance* light, bool ownTargets);
void SetUpGoboShadow(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene, LightInstance* light);
void SetUpCascadedShadows(ShadowFrameState& state, ThreadPool::Batch& batch, RenderScene* renderScene,
                          RenderContext& context, LightInstance* light, bool ownTargets);

int32_t GetShadowMapSize();                      // 1024 at high quality, 512 at low
int32_t GetShadowApplyEffect();                  // "DirectionalLightShadow" or its "_High" variant
void SetShadowApplyStencil(R7RenderStateBlock& state);
// The caster's world box: centre and corners in cell-corner order.
void GetShadowCasterBox(RenderObject_Mesh* mesh, Vector3& centre, Vector3 corners[8]);
void FitCasterShadowCamera(const Vector3& centre, const Vector3 corners[8], const Vector3& direction, Camera& camera,
                           int32_t mapSize);
void ComputeShadowTextureMatrix(int32_t border, int32_t mapSize, ShadowMap& map, float bias, Camera& lightCamera);
void ComputeGoboTextureMatrix(const Quaternion& rotation, const Vector3& position, Matrix4& out, float spotAngle);
bool CreateShadowMapView(ShadowFrameState& state, Camera* lightCamera, ShadowMap& map, RenderScene* renderScene,
                         RenderContext& context, int32_t mapSize, float boundsMin, float boundsMax, const char* name,
                         bool cascade, bool ownTarget);

// --- Cascades ---------------------------------------------------------------------------------------------------
// Splits of n cascades between near and min(far, maxDistance): start[0..n] and end[0..n].
void ComputeCascadeSplits(int32_t n, float nearDistance, float farDistance, float maxDistance, float* start,
                          float* end);
void SnapShadowBounds(Vector3& lo, Vector3& hi, float texels);
struct ShadowDepthRange {
  float mNear, mFar;
};
ShadowDepthRange ClipCasterDepthRange(const Vector3 corners[8], const Vector3& lo, const Vector3& hi);
void FitCascadeCamera(Camera& mainCamera, const Vector3& centre, const Vector3& casterLo, const Vector3& casterHi,
                      Camera& lightCamera, int32_t mapSize, const Vector3& eye, float sliceNear, float sliceFar);

// --- Application -----------------------------------------------------------------------------------------------
void AddShadowApplyPasses(RenderContext& context, ShadowFrameState& state, bool highQuality);
// The high-quality "Clear occlusion" pass of `main`: empties the occlusion
// target that shadowed draws read. The driver adds it on its own when the
// scene has shadow light sets but the frame made no shadow record.
RenderPass* AddOcclusionClearPass(RenderView* main, RenderContext& context);
void FinishSceneShadows(RenderContext& context, ShadowFrameState& state, bool highQuality);
void MarkShadowLightStencil(RenderPass* pass, Scene* scene, LightInstance* light, float maxDistanceDepth,
                            Camera* camera);
// 4 vertices (x, y, z, u, v) per reached cell; null when count is 0 or without memory.
R7VertexArray* BuildShadowCellQuads(int32_t count, const ShadowGridResult& result, Camera& camera, float near,
                                    float far);
// The same vertices into caller memory (20 floats per quad); answers the quads written.
int32_t WriteShadowCellQuads(float* out, int32_t count, const ShadowGridResult& result, Camera& camera, float near,
                             float far);
