// RenderObject_Mesh: the render object that draws the meshes of one agent:
// a base mesh ("D3D Mesh") and any number of further meshes ("D3D Mesh
// List"), each a MeshInstance of a D3DMesh. All instances share one set of
// texture instances (14 texture slots) and one list of light-group
// instances. About sixty agent properties steer how it draws; their setters
// compare, store and mark dirty bits, and the next preparation or draw
// rebuilds by those bits.
//
// Dirty bits: 1 object parameters, 2 material, 4 texture parameters, 8
// lights and shadows, 0x10 render state, 0x20 effect features, 0x40 light
// groups, 0x80 light environment.
//
// Light groups keep the meshes they light and the meshes that cast or
// receive their shadows in sets of Ptr<RenderObject_Mesh> (no count).
//
// Ownership: the agent's node (object data under the empty name); the
// object owns its instances, texture and light-group instances and its
// object parameter buffer; it holds handles on meshes, textures and property
// sets, weak pointers on light groups and on the last motion-blur camera.
// Threads: main thread only; the render thread sees only what RenderFrame
// records into the frame.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/SArray.h"
#include "containers/Set.h"
#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/Frustum.h"
#include "core/Matrix4.h"
#include "core/Sphere.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/MetaClassDescription.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/EnumRenderMask.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/SharedParameterBlockCache.h"
#include "render/scene/CameraFacingTypes.h"
#include "render/scene/BlendMode.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/FrameTableTemplate.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/EnumMeshDebugRenderType.h"
#include "render/scene/LightGroupInstance.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/ZTestFunction.h"

class SkeletonInstance;
#include "scene/Node.h"
#include "scene/SceneForward.h"

class AnimationValueInterfaceBase;
class LightInstance;
class MoviePlayer;
class PlaybackController;
class Skeleton;
class R7Effect;
class R7EffectBinary;
class RenderView;
class R7EffectParameterBuffer;
class R7Texture;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;
class LinearHeap;
struct RenderInst;
struct LightProbeSample;
// The object holds its texture and vertex mixers and its mesh instances'
// skeletons by reference; the mixers' count hook is defined with the
// animated values.
void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta);

class RenderObject_Mesh : public NodeListener, public RenderObjectInterface {
 public:
  static constexpr int32_t kTextureSlotCount = 14;
  static constexpr int32_t kEffectSlotCount = 9;
  static constexpr int32_t kVertexArrayCount = 6;

  enum DirtyBit : uint32_t {
    eDirty_Object = 0x1,
    eDirty_Material = 0x2,
    eDirty_Texture = 0x4,
    eDirty_Lights = 0x8,
    eDirty_RenderState = 0x10,
    eDirty_Effects = 0x20,
    eDirty_LightGroups = 0x40,
    eDirty_LightEnv = 0x80,
  };

  // Effect slots of a triangle set.
  enum EffectSlot : int32_t {
    eEffectSlot_Mesh = 0, eEffectSlot_PreZ, eEffectSlot_GBuffer, eEffectSlot_ToonOutline,
    eEffectSlot_ToonOutlineGBuffer, eEffectSlot_ShadowMap, eEffectSlot_Glow, eEffectSlot_DynamicLightMap,
    eEffectSlot_Velocity,
  };

  // One view that sees the object this frame (frame memory).
  struct ViewEntry {
    RenderView* mpView = nullptr;
    Plane mPlanes[6];                                      // the view's frustum in object space
    EffectParameterChain mChain;                           // the entry's own table (fog, camera facing)
    float mDepth = 0.0f;                                   // camera-space depth of the sphere centre
    uint32_t mVariance = 0;                                // "_DEPTH", "_FOG"
    bool mbCullTest = false;                               // the view tests visibility
    // The local-transform palettes of the mesh instance being recorded, one
    // "BufferSkinning" table per palette for this view's camera; null when
    // the mesh has none.
    EffectParameterTable** mpLocalTransformTables = nullptr;
  };

  // What every instance of the object shares in one frame.
  struct FrameRecord {
    int32_t mShadowIndex = -1;
    int32_t mMainEntry = -1;
    bool mbVelocity = false;
    bool mbBrush = false;
    bool mbLinearDepth = false;
    EffectParameterTable* mpObjectTable = nullptr;         // the object's table of the frame
    // The inverse of the skeleton's "root" bone matrix when the drawing
    // matrix holds that matrix: skinned bones are packed relative to it, so
    // the root is not applied twice. Null otherwise.
    const Matrix4* mpRootInverse = nullptr;
  };

  // The run-time state of one triangle set of a mesh instance.
  struct TriangleSetInstance {
    TriangleSetInstance();
    TriangleSetInstance(const TriangleSetInstance& other);
    TriangleSetInstance& operator=(const TriangleSetInstance& other);
    ~TriangleSetInstance();

    Handle<R7EffectBinary> mEffects[kEffectSlotCount];     // the nine effect slots
    uint32_t mFeatures = 0;                                 // R7EffectFeatures
    // What the effects in mEffects were chosen from (0: none chosen): a new
    // choice from the same features, quality and modes names the same
    // effects, and the first drawn frame makes it twice for every set.
    uint64_t mEffectChoice = 0;
    uint32_t mAlphaFlags = 0;                               // of the resolved blend mode
    int32_t mAllowedVariance = -1;                          // R7EffectVariance bits the set may use
    float mSpecularFactors[3] = {};
    // References into the shared parameter-block cache: {page, slot}, none
    // until the set's first draw. A copy starts without them and takes its
    // own on its first draw; they are given back when the set goes.
    SharedParameterBlockCache::Handle mMaterialBlock;
    SharedParameterBlockCache::Handle mTextureBlock;
    SharedParameterBlockCache::Handle mOutlineBlock;
    EffectParameterTable mParameters;                       // buffers and samplers owned by the set
    uint64_t mParameterMask = 0;                            // required parameters (ids as bits)
    // Texture slots whose sampler the set binds (bit n: slot n); every slot
    // until the set is set up.
    uint32_t mTextureSlots = (1u << kTextureSlotCount) - 1;
    R7RenderStateBlock mRenderState;
    int32_t mLightGroupInstanceIndex = -1;
    uint32_t mDirty = 0xFF;
    // The set's table as every frame copies it: the material and texture
    // blocks are rewritten only when their dirty bits (2, 4) are set or the
    // layout changes. Not copied with the record.
    FrameTableTemplate mFrameTable;
    bool mbFrameTableLinear = false;                        // colour space of its material block
    bool mbFrameTableShared = false;                        // laid out for the shared blocks

    void ReleaseSharedBlocks();                              // gives the three references back
  };

  // Two mixers of vertex samples, positions then normals; null until an
  // animated value arrives. The mixers are counted: a copy (an array growing,
  // a copied mesh instance) shares them, and the last holder deletes them.
  struct VertexAnimationInstance {
    Ptr<AnimationValueInterfaceBase> mpPositionsMixer;
    Ptr<AnimationValueInterfaceBase> mpNormalsMixer;
  };

  // The skeleton bone index of each entry of one bone palette.
  struct BonePaletteInstance {
    DCArray<int32_t> mBoneIndices;
  };

  // The mixers of one texture's animated values: one entry per value kind
  // (17 to 31, EntryForKind), each made on the first value of its kind.
  // Pooled ("TextureAnimatedValues"). The mixers are counted, so a copied
  // texture instance shares them and the last holder deletes them.
  struct TextureAnimatedValues {
    static constexpr int32_t kCount = 15;
    static constexpr int32_t kEntryTexture = 13;            // a texture name
    static constexpr int32_t kEntryVisible = 14;            // a bool
    static TextureAnimatedValues* Create();                  // null when the pool has no block
    static void Destroy(TextureAnimatedValues* values);      // null is ignored
    static int32_t EntryForKind(int32_t kind);               // -1 for a kind without an entry
    // The value type an entry mixes fits: float for the UV entries, bool for
    // visibility, Symbol, String or Handle<R7Texture> for the texture.
    static bool AcceptsType(int32_t entry, MetaClassDescription* type);

    Ptr<AnimationValueInterfaceBase> mpMixers[kCount];
  };

  // One texture of the object, shared by every instance that names it. Its
  // look follows the agent's per-texture keys ("<texture> - Move U" and the
  // rest, defaults in the mesh's own property set): each setter compares,
  // stores and marks the owner's dirty bits. Four of the keys make it show a
  // camera's picture through an owned RenderTexture.
  //
  // The key callbacks hold the instance's address: the owner binds them only
  // once every instance of the object is made, and detaches them before the
  // instances go. A copy takes the values and its own render texture, never
  // the bindings.
  struct TextureInstance {
    TextureInstance();
    TextureInstance(const TextureInstance& other);
    TextureInstance& operator=(const TextureInstance& other);
    ~TextureInstance();

    Handle<R7Texture> mhOriginalTexture;                    // restored when an override is cleared
    Symbol mTextureName;                                    // the texture's name
    Symbol mNameSymbol;                                     // prefix of its property keys
    Symbol mLightGroupName;                                 // "default" until light groups are bound
    int32_t mLightGroupInstanceIndex = -1;
    bool mbHidden = false;
    BoundingBox mBoundingBox;                               // the texture's bounds
    Sphere mBoundingSphere;
    float mMaxObjAreaPerUVArea = 0.0f;
    bool mTextureFlags[6] = {};                             // mesh texture flag bits 0, 1, 3, 2, 4, 5
    bool mbLightEnableRim = false;                          // off where the slot has no key for it
    bool mbLocked = false;                                  // overrides leave the instance alone
    Vector3 mTextureScale = Vector3(1.0f, 1.0f, 1.0f);
    int32_t mAlphaMode = -1;                                // -1: the triangle set's
    float mMoveU = 0.0f, mMoveV = 0.0f;
    float mScaleU = 1.0f, mScaleV = 1.0f;
    float mScaleOriginU = 0.0f, mScaleOriginV = 0.0f;
    float mShearU = 0.0f, mShearV = 0.0f;
    float mShearOriginU = 0.0f, mShearOriginV = 0.0f;
    float mRotate = 0.0f;
    float mRotateOriginU = 0.0f, mRotateOriginV = 0.0f;
    float mAlpha = 1.0f;
    float mAlphaRef = -1.0f;                                // negative: the object's sorted alpha reference
    float mGlowIntensity = -1.0f;                           // negative: the triangle set's
    float mBumpScale = 1.0f;
    float mLightIntensityDiffuse = 1.0f;
    float mLightIntensitySpecular = 1.0f;
    float mLightIntensityEmissive = 1.0f;
    float mLightIntensity = 1.0f;
    float mGloss = 1.0f;
    Color mLightColorDiffuse = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color mLightColorSpecular = Color(1.0f, 1.0f, 1.0f, 1.0f);
    RenderTexture* mpRenderTexture = nullptr;               // owned; made by the render keys
    RenderObject_Mesh* mpOwner = nullptr;
    Handle<R7Texture> mhTexture;                            // the texture drawn
    TextureAnimatedValues* mpAnimatedValues = nullptr;      // owned; made by the first animated value
    // mhTexture resolved, with a callback on the texture that clears it when
    // the texture goes; never copied.
    R7Texture* mpTexture = nullptr;

    // The texture drawn: the resolved one, else mhTexture loaded and
    // resolved now; null when it cannot be had.
    R7Texture* GetTexture();
    void OnTextureChanged();                                 // forgets the texture; marks the owner

    void Init(RenderObject_Mesh* owner, const D3DMesh::Texture& texture);
    void MergeTexture(const D3DMesh::Texture& texture);      // a further record of the same texture
    // The keys of this texture's properties for its slot: none for a light
    // map, 30 for a diffuse texture.
    void GetPropertyKeys(int32_t slot, Set<Symbol>& keys) const;
    // Registers a callback per key of the slot on the agent's property set
    // and appends the keys (a key may come twice); no value is pushed.
    void BindProperties(int32_t slot, PropertySet* agentProps, DCArray<Symbol>& keys);
    void Detach(PropertySet* agentProps);                    // removes every callback of the instance

    // --- Setters of the keys (and of the script) ------------------------------------------------
    void SetTexture(const Handle<R7Texture>& texture);       // marks 4, 8 and 0x10
    // "Texture": a handle that names a resource locks the instance on it; an
    // empty one unlocks it and gives back the mesh's own texture.
    void SetTextureOverride(const Handle<R7Texture>& texture);
    void SetHidden(bool hidden);                             // the script's switch: also locks
    void SetVisible(bool visible) { mbHidden = !visible; }   // "Visible": marks nothing
    void SetTextureScale(const Vector3& scale);              // marks 0x12 beyond a tiny change
    void SetAlpha(float value) { Store(mAlpha, value, eDirty_Material); }
    void SetMoveU(float value) { Store(mMoveU, value, eDirty_Texture); }
    void SetMoveV(float value) { Store(mMoveV, value, eDirty_Texture); }
    void SetScaleU(float value) { Store(mScaleU, value, eDirty_Texture); }
    void SetScaleV(float value) { Store(mScaleV, value, eDirty_Texture); }
    void SetScaleOriginU(float value) { Store(mScaleOriginU, value, eDirty_Texture); }
    void SetScaleOriginV(float value) { Store(mScaleOriginV, value, eDirty_Texture); }
    void SetShearU(float value) { Store(mShearU, value, eDirty_Texture); }
    void SetShearV(float value) { Store(mShearV, value, eDirty_Texture); }
    void SetShearOriginU(float value) { Store(mShearOriginU, value, eDirty_Texture); }
    void SetShearOriginV(float value) { Store(mShearOriginV, value, eDirty_Texture); }
    void SetRotate(float value) { Store(mRotate, value, eDirty_Texture); }
    void SetRotateOriginU(float value) { Store(mRotateOriginU, value, eDirty_Texture); }
    void SetRotateOriginV(float value) { Store(mRotateOriginV, value, eDirty_Texture); }
    void SetBumpScale(float value) { Store(mBumpScale, value, eDirty_Material); }
    void SetLightIntensityEmissive(float value) { Store(mLightIntensityEmissive, value, eDirty_Material); }
    void SetAlphaMode(const BlendMode& value);
    void SetAlphaRef(float value) { Store(mAlphaRef, value, eDirty_Material | eDirty_RenderState); }
    void SetGlowIntensity(float value) { Store(mGlowIntensity, value, eDirty_Material); }
    void SetLightIntensity(float value) { Store(mLightIntensity, value, eDirty_Material); }
    void SetLightIntensityDiffuse(float value) { Store(mLightIntensityDiffuse, value, eDirty_Material); }
    void SetLightIntensitySpecular(float value) { Store(mLightIntensitySpecular, value, eDirty_Material); }
    void SetLightEnableRim(bool value);
    void SetLightColorDiffuse(const Color& value);           // red, green and blue only
    void SetLightColorSpecular(const Color& value);
    void SetGloss(float value) { Store(mGloss, value, eDirty_Material); }
    void SetRenderScene(const Symbol& value);
    void SetRenderCamera(const Symbol& value);
    void SetRenderSize(int32_t value);
    void SetRenderClearColor(const Color& value);


    // The movie player attached to this texture, not owned. A copy of the
    // instance starts without one (the player knows the original only), and
    // an instance that goes clears the player's pointer to it.
    struct MoviePlayerLink {
      MoviePlayer* mpPlayer = nullptr;
      MoviePlayerLink() = default;
      MoviePlayerLink(const MoviePlayerLink&) {}
      MoviePlayerLink& operator=(const MoviePlayerLink&) { return *this; }
    };
    MoviePlayerLink mMoviePlayer;
    // A new player changes the effect choice of the texture's sets.
    void SetMoviePlayer(MoviePlayer* player) {
      if (player == mMoviePlayer.mpPlayer) return;
      mMoviePlayer.mpPlayer = player;
      MarkOwner(eDirty_Texture | eDirty_Effects);
    }
    MoviePlayer* GetMoviePlayer() const { return mMoviePlayer.mpPlayer; }
    bool HasMovieFrame() const;                              // the player's answer; false without one

   private:
    void OnTextureDestroyed(R7Texture* texture) { (void)texture; OnTextureChanged(); }
    void ForgetTexture();                                    // drops the callback and mpTexture
    void Store(float& member, float value, uint32_t bits);
    void MarkOwner(uint32_t bits);
    // The render texture, made when a render key leaves its default; null
    // while every render key holds its default (or no block was had).
    RenderTexture* RenderTextureFor(bool nonDefault);
  };

  // One drawn mesh.
  struct MeshInstance {
    MeshInstance();
    MeshInstance(const MeshInstance& other);
    MeshInstance& operator=(const MeshInstance& other);
    ~MeshInstance();

    void SetVisible(bool visible) { mbVisible = visible; }  // the mesh's "Visible" key
    void OnMeshDestroyed(D3DMesh* mesh);                    // the arrays go; rebuilt before the next draw
    // Maps the mesh's palette entries and bones to the skeleton's joints;
    // nothing when bound to that skeleton already.
    void BindSkeleton(const Handle<Skeleton>& skeleton);
    // Grows the box by the bounding sphere of every palette entry with
    // vertices, moved by its bone; answers the number of entries used.
    int32_t GetBoneBounds(SkeletonInstance& skeleton, BoundingBox& box);
    // Mixes the vertex-animation values into the animated samples, starting
    // from the mesh's base samples; sets mbPositionsAnimated and
    // mbNormalsAnimated when a mixer had a say this frame. With an upload
    // list, the animated samples are queued for the dynamic position and
    // normal streams that vertex-array variants 2 and 3 draw.
    void UpdateVertexAnimation(RenderFrameUpdateList* updates = nullptr);
    // The dynamic position and normal streams of the mesh's animated
    // vertices; nothing when they exist or the mesh animates no vertex.
    void CreateAnimatedStreams(const D3DMesh& mesh);
    D3DMesh* GetMesh() const;                               // the loaded mesh, or null
    // Builds the triangle-set and vertex-animation instances and binds the
    // mesh's "Visible" key (appended to keys); nothing when set up already.
    void Setup(RenderObject_Mesh& owner, DCArray<Symbol>& keys);
    void Release();                                         // back to a bare handle (kept)
    // Takes the instance's callback off the mesh that holds it; nothing
    // when none does.
    void ForgetMeshCallback();
    // The callback, the vertex arrays and the animated, vertex-lighting and
    // own default streams go.
    void DropDeviceData();
    void DropDefaultStreams();                              // the own default streams go
    // Vertex-array variant 4: variant 0 with the vertex-lighting stream
    // taking over the colour slot; nothing without either.
    void BuildVertexLightingArray();
    // Makes the texture of every texture instance the mesh names present
    // (loaded now), so the first frame does not wait for them.
    void TouchTextures();

    RenderObject_Mesh* mpOwner = nullptr;
    Sphere mBoundingSphere;
    BoundingBox mBoundingBox;
    Handle<D3DMesh> mhD3DMesh;
    HandleLock<PropertySet> mhSceneProperties;
    HandleLock<PropertySet> mhMeshProperties;
    DCArray<int32_t> mTextureIndices[kTextureSlotCount];   // per slot: index of the object's texture instance
    DCArray<TriangleSetInstance> mTriangleSets;
    DCArray<VertexAnimationInstance> mVertexAnimationInstances;
    // This frame's animated vertices (positions, normals) of the mesh's
    // animated range; shared with the mesh's base samples until written.
    Ptr<R7VertexSampleDataBase> mpAnimatedPositionSamples;
    Ptr<R7VertexSampleDataBase> mpAnimatedNormalSamples;
    DCArray<BonePaletteInstance> mBonePaletteInstances;
    DCArray<int32_t> mBoneIndices;
    Handle<Skeleton> mhSkeleton;                            // the skeleton the two maps were built for
    // Owned; the animated vertices as drawn (attribute 0 resp. 2, three
    // floats each, dynamic), filled through the frame's upload list.
    R7VertexBuffer* mpAnimatedPositions = nullptr;
    R7VertexBuffer* mpAnimatedNormals = nullptr;
    // Owned; per-vertex light colours (attribute 5, four bytes each), one
    // per vertex of the mesh's position stream; made by
    // EnsureVertexLightStream while some light of the object is a vertex
    // light, and kept across reloads of the mesh's buffers.
    R7VertexBuffer* mpVertexLightingStream = nullptr;
    // Owned; default colour and attribute-6 streams of the mesh's size, made
    // by BuildVertexArrays for a mesh with more vertices than the shared ones
    // hold, for the slots its arrays fill with a default; null otherwise.
    R7VertexBuffer* mpDefaultColorStream = nullptr;
    R7VertexBuffer* mpDefaultFloatStream = nullptr;
    R7VertexArray* mVertexArrays[kVertexArrayCount] = {};
    // The mesh whose mOnDestroyed holds this instance's callback, while it
    // does: the mesh clears it when it tells the instance.
    D3DMesh* mpNotifyingMesh = nullptr;
    bool mbVertexArraysDirty = true;
    bool mbPositionsAnimated = false;
    bool mbNormalsAnimated = false;
    bool mbDeformable = false;
    bool mbSetUp = false;
    bool mbVisible = true;
  };

  explicit RenderObject_Mesh(Scene* scene = nullptr);
  RenderObject_Mesh(const RenderObject_Mesh&) = delete;
  RenderObject_Mesh& operator=(const RenderObject_Mesh&) = delete;
  ~RenderObject_Mesh() override;
  static void* operator new(size_t size) noexcept;          // the "RenderObject_Mesh" pool
  static void operator delete(void* block, size_t size);

  // --- The renderable module -----------------------------------------------------------------------
  // One object per agent whose property set inherits moduleProps (searched
  // through parents of parents), attached to the agent's node.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  void AttachToAgent(Agent* agent);                         // binds the keys and takes their values
  void OnNodeChanged() override { mTransformState = 2; }

  // --- Render-object interface ----------------------------------------------------------------------
  void Update(void* argument) override { (void)argument; PrepareToDraw(); }
  void RenderFrame(RenderObjectSubmitContext* context) override;
  MetaClassDescription* GetMetaClassDescription() const override;
  void* GetObject() override { return this; }

  // --- Queries (each prepares the object first) ---------------------------------------------------
  TextureInstance* FindTextureInstance(const Symbol& name);
  TextureInstance* FindTextureInstance(const Handle<R7Texture>& texture);
  int32_t GetTextureInstanceCount(int32_t slot);
  TextureInstance* GetTextureInstance(int32_t slot, int32_t index);
  bool IsShadowCasterFor(LightInstance* light);
  bool IsShadowReceiverFor(LightInstance* light);
  bool IsLitBy(LightInstance* light);
  // The shared skeleton agent's instance when that agent exists, else the
  // own agent's; null when there is none.
  SkeletonInstance* GetSkeletonInstance() const;
  void GetWorldBoxCorners(Vector3& centre, Vector3 corners[8]);
  float GetAverageVertexAlpha();
  // The mean of per-mesh means weighted by their vertex counts (0 for none).
  static float CombineAverageAlpha(const float* means, const int32_t* counts, int32_t n);
  static float (*sMeshAverageAlpha)(const D3DMesh& mesh);  // the mean alpha of one mesh's colours
  Sphere GetWorldBoundingSphere() const;
  const Handle<D3DMesh>& GetMeshHandle() const { return mBaseMeshInstance.mhD3DMesh; }
  void AdjustAlphaBuffer(const Vector3&, float, float) {}  // nothing, by design
  // A handle whose object is present, loaded or locked, or whose resource
  // can be found (and has not failed to load).
  static bool RefersToResource(const HandleBase& handle);
  // Adds the handle records of every mesh and texture to `infos`.
  void CollectResources(Set<HandleObjectInfo*>& infos);

  // --- Texture animation ---------------------------------------------------------------------------
  // Takes a value of kinds 17 to 31 for the diffuse texture its name names;
  // false for an unnamed value, an unknown texture, a kind without an entry
  // or a value type the entry does not mix.
  bool AddTextureAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value);
  // Applies the mixed values to the diffuse textures' UV values, texture
  // and visibility; once per frame, before drawing.
  void UpdateTextureAnimation();
  void RemoveAnimationValuesOf(PlaybackController* controller);  // every mixer of the object
  // Takes a value of kind 65 (positions) or 66 (normals) for the vertex
  // animation its name names, in every mesh instance; true when some mesh
  // has a vertex animation of that name.
  bool AddVertexAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value);

  // --- Meshes and preparation -----------------------------------------------------------------------
  void SetMesh(const Handle<D3DMesh>& mesh);
  void SetMeshList(const DCArray<Handle<D3DMesh>>& meshes);
  void PrepareToDraw();
  void UpdateLocalBounds();
  // The animated box from the bones, at most once per frame unless forced;
  // without a bone entry that has vertices the box stays as it was.
  void UpdateSkinnedBounds(SkeletonInstance* skeleton, bool force);
  void PoseSkeleton(SkeletonInstance& skeleton);           // every instance bound to it, then its update
  // The current bone matrix of the skeleton's joint named "root"; null
  // without such a joint or before the skeleton's first update.
  static const Matrix4* FindRootMatrix(const SkeletonInstance& skeleton);
  // For an object not seen last frame: the animated box follows the root's
  // change since the box was last placed, without a walk over the bones.
  void MoveBoundsWithRoot(const SkeletonInstance& skeleton);
  // Asks the frame's update list for the mips each texture needs at the
  // camera's distance; a distance within the last request's band asks again
  // only after a texture change. `touch`: some view sees the object.
  void UpdateTextureStreaming(RenderFrameUpdateList* updates, bool touch, Camera* camera);
  // Stamps every texture not hidden as used (render textures only when asked).
  void TouchTextures(bool includeRenderTextures);
  void UpdateRenderScale();
  void SetLightGroups(const Map<Symbol, Symbol>& groups);
  void SetupLightGroups();
  void ClearLightGroupInstances();
  void UpdateLightGroupBounds();
  void UpdateLightProbeSample(Scene* scene);                 // samples the scene's probes at the light node
  // After the object's lights changed: when some light-group instance has a
  // vertex light, every mesh instance (base first) gets its vertex-lighting
  // stream; mbVertexLighting takes the answer and dirty bit 0x20 is set.
  void UpdateVertexLightStreams();
  // The instance's vertex-lighting stream, made once (no colours written);
  // nothing without the mesh, its index buffer or its position and normal
  // streams.
  void EnsureVertexLightStream(MeshInstance& instance);
  void MergeTextureIntoLightGroupInstance(LightGroupInstance& group, const TextureInstance& texture);
  // Fills the instance's "BufferLights" buffers (without and with a light
  // map, those it has) through the frame's upload list and notes their
  // lighting variances; false when some buffer could not be written.
  bool BuildLightEnvironment(LightGroupInstance& instance, const Matrix4& drawing, bool withEnvironment,
                             RenderFrameUpdateList* updates);
  void ClearTextureInstances();
  int32_t AddTextureInstance(int32_t slot, const D3DMesh::Texture& texture);
  void BuildTextureInstances(DCArray<Symbol>& keys);
  // The light group of textures the map does not name: the group named most
  // often ("default" for an empty map; the first name wins a tie).
  static Symbol ChooseDefaultLightGroup(const Map<Symbol, Symbol>& groups);
  // The parameter mask and specular factors of a new triangle-set instance.
  void SetupTriangleSetParameters(const D3DMesh::TriangleSet& set, TriangleSetInstance& instance);
  // Vertex array, vertex range and draw ranges of one draw of a triangle set.
  void SetupTriangleSetDraw(RenderInst& inst, LinearHeap* heap, MeshInstance& instance, const D3DMesh& mesh,
                            const D3DMesh::TriangleSet& set);
  void ChooseMeshInstanceEffects(MeshInstance& instance);
  void ChooseTriangleSetEffects(MeshInstance& instance, const D3DMesh& mesh, const D3DMesh::TriangleSet& set,
                                TriangleSetInstance& setInstance, const TextureInstance& diffuse);
  void SetTextureOverrides(const Map<String, String>& overrides);
  void SetLightMapOverrides(const Map<String, String>& overrides);
  int32_t UpdateTriangleSetDirtyBits();
  void UpdateWorldTransform(const Transform& transform);

  // --- Drawing ------------------------------------------------------------------------------------
  // The facing rotation of a camera-facing type (0 full, 1 upright, 2 about
  // the object's own up axis); false for any other type (no facing).
  static bool GetCameraFacingMatrix(int32_t type, const Quaternion& camera, const Quaternion& object, Matrix4& out);
  // Object-space culling: the sphere (radius times maxScale) first, then the
  // eight corners of the box against each plane.
  static bool IsOutside(const Plane planes[6], const Sphere& sphere, const BoundingBox& box, float maxScale);
  // Velocity of this frame for the main camera: off for 40 frames after a
  // cut (another camera, or a move or turn past the camera's thresholds
  // since its previous frame).
  bool UpdateVelocity(Camera* camera);
  void BuildVertexArrays(MeshInstance& instance, D3DMesh& mesh);
  void RenderMeshInstance(RenderObjectSubmitContext& context, MeshInstance& instance, const FrameRecord& record,
                          ViewEntry* entries, int32_t entryCount);
  // Per view entry, one "BufferSkinning" table per local-transform palette
  // of the mesh (ViewEntry::mpLocalTransformTables): entries of facing type
  // 0, 1 or 2 turn to the view's camera about their place, turned and
  // scaled with the object, and are expressed in the object's space; any
  // other entry takes its own transform. Nothing without palettes or views.
  void BuildLocalTransformParameters(LinearHeap* heap, const D3DMesh& mesh, ViewEntry* entries, int32_t entryCount);
  void RenderTriangleSet(RenderObjectSubmitContext& context, MeshInstance& instance, D3DMesh& mesh,
                         const D3DMesh::TriangleSet& set, TriangleSetInstance& s, const FrameRecord& record,
                         float* palette, ViewEntry* entries, int32_t entryCount, int32_t order);
  TextureInstance* GetSlotTexture(MeshInstance& instance, const D3DMesh::TriangleSet& set, int32_t slot);
  // The blend mode a draw uses (constant alpha and texture alpha applied).
  int32_t ResolveBlendMode(const D3DMesh::TriangleSet& set, const TextureInstance& diffuse, bool textureHasAlpha) const;
  R7RenderStateBlock BuildRenderState(const D3DMesh::TriangleSet& set, const TextureInstance& diffuse, int32_t mode,
                                      float reference) const;
  R7Effect* GetTriangleSetEffect(TriangleSetInstance& s, int32_t slot, uint32_t variance);

  // --- Property setters -----------------------------------------------------------------------------
  void SetCameraFacing(bool value) { mbCameraFacing = value; }
  void SetCameraFacingType(const CameraFacingTypes& value) { mCamFacingType = value; }
  void SetGlobalScale(float value);
  void SetAxisScale(const Vector3& value);
  void SetZTest(bool value);
  void SetZWrite(bool value);
  void SetZWriteAlpha(bool value) { mbZWriteAlpha = value; }
  void SetZ3DAlpha(bool value) { mbZ3DAlpha = value; }
  void SetShadowCastGroup(const Symbol& value);
  void SetShadowReceiveGroup(const Symbol& value);
  void SetConstantAlpha(float value);
  void SetConstantAlphaMultiply(float value);
  void SetColorWrite(bool value);
  void SetForceAsAlpha(bool value) { mbForceAsAlpha = value; }
  void SetZFunc(const ZTestFunction& value);
  void SetSharedSkeletonAgent(const String& value) { mSharedSkeletonAgentName = Symbol(value.c_str()); }
  void SetCulling(bool value) { mbCulling = value; }
  void SetCastShadows(bool value) { mbCastShadows = value; }
  void SetReceiveShadows(bool value);
  void SetReceiveShadowIntensity(float value);
  void SetMotionBlurEnabled(bool value) { mbMotionBlurEnabled = value; }
  void SetReceiveShadowsDecal(bool value);
  void SetReceiveShadowsDoublesided(bool value);
  void SetFogOverride(bool value);
  void SetFogEnabled(bool value);
  void SetFogColor(const Color& value);
  void SetFogNearPlane(float value);
  void SetFogFarPlane(float value);
  void SetSortedAlphaRef(float value);
  void SetFXColorActive(bool value);
  void SetEmissionColor(const Color& value);
  void SetColorCorrection(float value);
  void SetAmbientOcclusion(float value);
  void SetAmbientOcclusionLightmap(float value);
  void SetAmbientOcclusionFalloff(float value);
  void SetDiffuseColor(const Color& value);
  void SetSpecularColor(const Color& value);
  void SetSpecularIntensity(float value);
  void SetRimBumpScale(float value);
  void SetRenderStatic(bool value) { SetRenderFlags(0x20000, value); }
  void SetRuntimeVisible(bool value) { SetRenderFlags(0x10000, value); }
  void SetMaskWrite(const EnumRenderMaskWrite& value);
  void SetMaskTest(const EnumRenderMaskTest& value);
  void SetDisableLightBake(bool value);
  void SetBrushScale(float value);
  void SetBrushNearDetailBias(float value);
  void SetBrushFarDetailBias(float value);
  void SetBrushScaleByVertex(bool value);
  void SetBrushForceEnable(bool value);
  void SetLightEnvEnable(bool value);
  void SetLightEnvReflectionEnable(bool value);
  void SetLightEnvNode(const Symbol& value);
  void SetLightEnvIntensity(float value);
  void SetLightEnvReflectionIntensity(float value);
  void SetAutoFocusEnable(bool value);
  void SetRenderLayerKey(int32_t value) { SetRenderLayer(value); }

  // --- Members ------------------------------------------------------------------------------------
  MeshInstance mBaseMeshInstance;
  DCArray<MeshInstance> mMeshInstanceList;
  Ptr<Agent> mpAgent;
  SArray<DCArray<TextureInstance>, kTextureSlotCount> mTextureInstances;
  DCArray<LightGroupInstance> mLightGroupInstances;
  DCArray<Symbol> mLightGroupInstanceNames;                 // the group name of each light-group instance
  EffectParameterTable mObjectParameters;
  R7EffectParameterBuffer* mpObjectBuffer = nullptr;
  WeakPtr<LightGroup> mpShadowCastLightGroup;
  WeakPtr<LightGroup> mpShadowReceiveLightGroup;
  int32_t mEffectQuality = 2;
  Sphere mLocalBoundingSphere;
  BoundingBox mLocalBoundingBox;
  BoundingBox mAnimatedBoundingBox;
  bool mbHasDeformableMesh = false;
  bool mbVertexLighting = false;                            // some light is a vertex light
  bool mbDraw = true;
  bool mbCameraFacing = false;
  CameraFacingTypes mCamFacingType;
  bool mbZTest = true;
  bool mbZWrite = true;
  bool mbZWriteAlpha = false;
  bool mbZ3DAlpha = false;
  ZTestFunction mZFunc;
  bool mbColorWrite = true;
  bool mbCulling = true;
  bool mbForceAsAlpha = false;
  bool mbHasGlow = false;
  bool mbHasAlpha = false;
  float mObjectScale = 1.0f;
  Vector3 mAxisScale = Vector3(1.0f, 1.0f, 1.0f);
  Vector3 mRenderScale = Vector3(1.0f, 1.0f, 1.0f);
  float mMaxRenderScale = 1.0f;
  bool mbScaledUp = false;
  Symbol mSharedSkeletonAgentName;
  float mSortedAlphaRef = 0.0f;
  Color mConstantEmission = Color(0.0f, 0.0f, 0.0f, 1.0f);
  Color mDiffuseColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
  Color mSpecularColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
  float mSpecularIntensity = 1.0f;
  float mRimBumpScale = 1.0f;
  EnumRenderMaskWrite mMaskWrite;
  EnumRenderMaskTest mMaskTest;
  bool mbDisableLightBake = false;
  bool mbVisibleLastFrame = true;
  LightProbeSample* mpLightProbeSample = nullptr;
  Map<Symbol, Symbol> mLightGroups;
  Symbol mShadowCastGroup;
  Symbol mShadowReceiveGroup;
  Symbol mLightEnvNode = Symbol("Head");
  Ptr<Node> mpLightEnvNode;
  Vector3 mLightEnvPosition;
  float mLightEnvIntensity = 1.0f;
  float mLightEnvReflectionIntensity = 1.0f;
  bool mbLightEnvEnable = false;
  bool mbLightEnvReflectionEnable = false;
  bool mbCastShadows = false;
  bool mbReceiveShadowsNew = true;
  bool mbRecieveShadowsDecal = false;
  bool mbRecieveShadowsDoublesided = false;
  float mRecShadowsIntensity = 1.0f;
  bool mbMotionBlurEnabled = true;
  bool mbFogOverride = false;
  bool mbFogEnabled = false;
  Color mFogColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
  float mFogNearPlane = 10.0f;
  float mFogFarPlane = 100.0f;
  bool mbFXColorActive = false;
  float mBrushScale = 1.0f;
  float mBrushNearDetailBias = 0.0f;
  float mBrushFarDetailBias = 0.0f;
  bool mbBrushForceEnable = false;
  bool mbBrushScaleByVertex = false;
  float mAlphaStreamValue = -1.0f;
  float mAlphaMultiply = 1.0f;
  bool mbConstantAlpha = false;
  float mAmbientOcclusion = 1.0f;
  float mAmbientOcclusionLightmap = 0.5f;
  float mAmbientOcclusionFalloff = 1.0f;
  bool mbPreparedToDraw = false;
  int32_t mBoundsFrame = 0;
  // The skeleton's pose stamp when mAnimatedBoundingBox last came from the
  // bones; 0 once anything else has changed the box or what it is made of.
  uint64_t mBoundsPoseStamp = 0;
  Matrix4 mBoundsRootMatrix;                                // the root's bone matrix when the box was placed
  bool mbBoundsRootKnown = false;
  WeakPtr<Camera> mpMotionBlurCamera;
  int32_t mMotionBlurHold = 0;
  Transform mWorldTransform;
  Matrix4 mWorldMatrix;
  Matrix4 mInverseWorldMatrix;
  Matrix4 mPrevWorldMatrix;
  float mTextureDistance = 1000000.0f;
  int32_t mTransformState = 1;
  EnumMeshDebugRenderType mDebugRender;
  bool mbDebugRenderBoneBounds = false;
  bool mbShowNormals = false;
  bool mbShowTangents = false;
  bool mbShowBitangents = false;
  bool mbShowBounds = false;

  // The object's table as every frame copies it ("BufferObject", and
  // "BufferLights" with the ambient colour while some set has no light-group
  // block), with the inputs its blocks were written from.
  FrameTableTemplate mObjectFrameTable;
  Matrix4 mObjectBlockWorld;
  RenderObjectParams mObjectBlockParams;
  Vector3 mObjectBlockScale;
  Color mObjectBlockAmbient;
  bool mbObjectBlockValid = false;
  // What the light-group instances' light buffers were last filled with:
  // the drawing matrix, the colour space and whether the light environment
  // was on.
  Matrix4 mLightBuffersWorld;
  bool mbLightBuffersLinear = false;
  bool mbLightBuffersWithEnvironment = false;

  // The culling answers of the last frame for the first views of the list:
  // each view's frustum in object space, whether it left the object out and
  // the depth of the object's centre. One holds while the drawing matrix,
  // the local bounds and that view's camera, frustum and view matrix are bit
  // for bit what it was worked out from.
  struct CullMemo {
    const Camera* mpCamera = nullptr;
    Plane mFrustum[6];
    Matrix4 mView;
    Plane mPlanes[6];
    float mDepth = 0.0f;
    bool mbCullTest = false;
    bool mbOutside = false;
    bool mbValid = false;
  };
  static constexpr int32_t kCullMemoCount = 2;
  CullMemo mCullMemos[kCullMemoCount];
  Matrix4 mCullWorld;
  Sphere mCullSphere;
  BoundingBox mCullBox;
  float mCullMaxScale = 0.0f;

 private:
  void BuildViewTable(ViewEntry& e, LinearHeap* heap, Camera* camera, const Matrix4& scaled,
                      const RenderObjectParams& objectParams, bool fogOverridden, bool fogOn, float fogNear,
                      float fogFar);
  // The set's material description (the shared block's key) and, from it,
  // the variance bits the set may use.
  MaterialDescription BuildMaterialDescription(MeshInstance& instance, const D3DMesh::TriangleSet& set,
                                               TriangleSetInstance& s, const TextureInstance& x, float alpha,
                                               float glow, float reference);
  TextureParameterBlock BuildTextureBlock(MeshInstance& instance, const D3DMesh& mesh,
                                          const D3DMesh::TriangleSet& set, TextureInstance& x);
  // Setter helpers: store and mark when the value differs.
  void StoreFloat(float& member, float value, uint32_t bits);
  void StoreBool(bool& member, bool value, uint32_t bits);
};

// Light groups hold meshes in sets of Ptr<RenderObject_Mesh> without counts.
void PtrRefCountHook(RenderObject_Mesh* mesh, int delta);

// The sampler id a texture slot feeds, or -1 (slots 7, 9, 12 and others).
int32_t TextureSlotToSamplerId(int32_t slot);

// Writes "module_renderable.prop": the module's keys with their defaults.
class ResourceConcreteLocation;
bool WriteRenderableModuleProps(const Ptr<ResourceConcreteLocation>& location);
void FillRenderableModuleProps(PropertySet& set);               // the same keys into a set

template <> struct MetaTypeName<RenderObject_Mesh> { static constexpr MetaName kName{"RenderObject_Mesh"}; };
template <> struct MetaTypeName<RenderObject_Mesh::MeshInstance> {
  static constexpr MetaName kName{"RenderObject_Mesh::MeshInstance"};
};
template <> struct MetaTypeName<RenderObject_Mesh::TriangleSetInstance> {
  static constexpr MetaName kName{"RenderObject_Mesh::TriangleSetInstance"};
};
template <> struct MetaTypeName<RenderObject_Mesh::VertexAnimationInstance> {
  static constexpr MetaName kName{"RenderObject_Mesh::VertexAnimationInstance"};
};
template <> struct MetaTypeName<RenderObject_Mesh::BonePaletteInstance> {
  static constexpr MetaName kName{"RenderObject_Mesh::BonePaletteInstance"};
};
template <> struct MetaTypeName<RenderObject_Mesh::TextureInstance> {
  static constexpr MetaName kName{"RenderObject_Mesh::TextureInstance"};
};
template <> struct MetaTypeName<LightGroupInstance> { static constexpr MetaName kName{"LightGroupInstance"}; };
template <> struct MetaTypeName<RenderObject_Mesh*> { static constexpr MetaName kName{"RenderObject_Mesh*"}; };
template <> struct MetaTypeName<RenderObjectInterface> {
  static constexpr MetaName kName{"RenderObjectInterface"};
};

// Record types: a name, a size and object operations, no members.
template <> struct MetaBuilder<RenderObject_Mesh::TriangleSetInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<RenderObject_Mesh::VertexAnimationInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<RenderObject_Mesh::BonePaletteInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<RenderObject_Mesh::TextureInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<LightGroupInstance> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
// The pointer type: no object operations, no members.
template <> struct MetaBuilder<RenderObject_Mesh*> : PointerTypeBuilder {};
// mpScene, mName, mRenderLayer, mRenderDirty, mRenderCategory; New answers
// null (the owner makes render objects), Delete and Destroy go through the
// virtual destructor, Construct and CopyConstruct do nothing.
template <> struct MetaBuilder<RenderObjectInterface> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// The drawn mesh, its properties, bounds, triangle sets, vertex animations
// and switches, in that order.
template <> struct MetaBuilder<RenderObject_Mesh::MeshInstance> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// The base part, the instances, texture and light-group instances and the
// reflected switches; New answers null; CastToConcrete finds the object and
// description behind the interface; touch-handles and resource collection.
template <> struct MetaBuilder<RenderObject_Mesh> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
