// D3DMesh: the mesh resource (extension "d3dmesh"): one piece of renderable
// geometry with its bounds, triangle sets, textures, bone palettes and
// skinning data, vertex animations, and the index buffer and vertex streams
// the render layer uploads.
//
// The stored form is the described members (in their registered order, which
// is not the declaration order below), then one object per present buffer:
// the index buffer, then the vertex streams in StreamSlot order. Loading
// checks every buffer against its data and every triangle set against the
// buffers; a triangle set that refers past them is kept but marked, and is
// never drawn.
//
// Ownership: loaded meshes belong to the object cache like every resource;
// the mesh owns its buffers and hands them to the render thread's deferred
// release. Its property set lives in the cache under its own name and
// outlives the mesh.
// Threads: main thread (loading wherever the cache loads; the render thread
// reads the uploaded buffers only).
#pragma once

#include <cstdint>

#include "animation/playback/ToolProps.h"
#include "animation/vertex/R7VertexSampleDataBase.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/SArray.h"
#include "core/BoundingBox.h"
#include "core/Color.h"
#include "core/Sphere.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/Ptr.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

class MetaClassDescription;
class MetaMemberDescription;
class MetaStream;
class PropertySet;
class R7IndexBuffer;
class R7Texture;
class R7VertexBuffer;
class D3DMesh;

// Extension "d3dmesh", flag 0x200000; 22 members from mName to mToolProps
// (0x20) in their stored order, mFlags (0x40000) with its named bits; ids 72,
// 74, 75, 54, 77 (the mesh's own). Declared before the class so every handle
// of a mesh sees it; the builder is with the engine's type descriptions
// (types/SceneTypeDescriptions.cpp), as are those of the parts below.
template <> struct MetaTypeName<D3DMesh> { static constexpr MetaName kName{"D3DMesh"}; };
template <> struct MetaBuilder<D3DMesh> { static void BuildTypeDescription(MetaClassDescription& d); };

class D3DMesh {
 public:
  // The bits of mFlags. The first nineteen are named in the description;
  // the others are carried through without a name there.
  enum Flag : uint32_t {
    eHasIndexBuffer = 0x1,
    eHasPosStream = 0x2,
    eHasNormStream = 0x4,
    eHasSmoothNormStream = 0x8,
    eHasBlendWeightStream = 0x10,
    eHasBlendIdxStream = 0x20,
    eHasUV1Stream = 0x40,
    eHasUV2Stream = 0x80,
    eHasUV3Stream = 0x100,
    eHasUV4Stream = 0x200,
    eHasTangentStream = 0x400,
    eHasColorStream = 0x800,
    eHasAttribute6Stream = 0x1000,
    eHasAttribute12Stream = 0x2000,
    eHasVertexAnimation = 0x10000,
    eTriangleSetsFixedUp = 0x40000,
    eHasZeroVertexAlpha = 0x80000,
    eIsManualSort = 0x100000,
    eHasInterleavedStream = 0x200000,
    eHasSoftwareSkinningStream = 0x400000,
    eDeformable = 0x800000,
    eHasSecondInterleavedStream = 0x2000000,
    eHasCameraFacing0 = 0x10000000,   // local-transform entries of camera-facing type 0 are used
    eHasCameraFacing1 = 0x20000000,   // ... of type 1
    eHasCameraFacing2 = 0x40000000,   // ... of type 2
  };

  // The vertex stream slots, in stored order.
  enum StreamSlot : int32_t {
    eStream_Position = 0,
    eStream_Normal,
    eStream_BlendWeight,
    eStream_BlendIndex,
    eStream_UV1,
    eStream_UV2,
    eStream_UV3,
    eStream_UV4,
    eStream_Tangent,
    eStream_Color,
    eStream_SmoothNormal,
    eStream_Attribute6,
    eStream_Attribute12,
    eStream_Interleaved,
    eStream_SecondInterleaved,
    eStream_SoftwareSkinning,
    kStreamCount
  };

  // The texture slots of mTextures and of a triangle set's mTxIndex.
  enum TextureSlot : int32_t {
    eTexture_Diffuse = 0,
    eTexture_LightMap = 1,
    eTexture_NormalMap = 2,
    eTexture_Reflection = 3,
    eTexture_Detail = 4,
    eTexture_DetailNormalMap = 5,
    eTexture_Specular = 6,
    eTexture_ToonLighting = 8,
    eTexture_StaticShadow = 10,
    eTexture_Emissive = 11,
    eTexture_AmbientOcclusion = 13,
    kTextureSlotCount = 14
  };

  static constexpr int32_t kVersion = 17;          // the version every write stores
  static constexpr int32_t kMaxPaletteBones = 64;  // bones one triangle set may use

  // One texture of a slot.
  struct Texture {
    enum Flag : uint32_t { eFlagHasLightmap = 0x1, eFlagHasNonLightmap = 0x2, eFlagHasSpecular = 0x4 };

    // Writes this texture's default keys for the slot into set (overwriting).
    void AddDefaultProperties(int32_t slot, PropertySet* set) const;

    Handle<R7Texture> mName;                        // the texture
    Flags mFlags;
    Symbol mNameSymbol;                             // the texture's name in property keys
    BoundingBox mBoundingBox;
    Sphere mBoundingSphere;
    float mMaxObjAreaPerUVArea = -1.0f;             // -1: never measured
    float mAverageObjAreaPerUVArea = -1.0f;
  };

  // One triangle set: a material and a range of the index buffer.
  struct TriangleSet {
    enum Flag : uint32_t {
      eFlagSelected = 0x1,
      eFlagToonRendering = 0x2,
      eFlagToonEnvLighting = 0x4,
      eFlagVertexAnimation = 0x8,
      eFlagDoubleSided = 0x10,
      eFlagBumpAsNormalMap = 0x20,
      eFlagDetailBumpAsNormalMap = 0x40,
      eFlagReceiveShadows = 0x80,
      eFlagCastShadows = 0x100,
      eFlagSelfIlluminated = 0x200,
      eFlagVertexAlpha = 0x400,
      eFlagOverride3DAlpha = 0x2000,
      eFlagUVScreenSpaceZoom = 0x4000,
      eFlagTriangleStrips = 0x10000,
      eFlagVertexColor = 0x20000,
      eFlagDistanceFieldLightmap = 0x40000,
      eFlagShadowInvertDetailmap = 0x80000,
      eFlagNewToonOutline = 0x100000,
      eFlagHasToonOutline = 0x200000,
      eFlagViewDependentDetailMap = 0x400000,
      eFlagSharpDetailMap = 0x800000,
      eFlagSingleMatrixSkinning = 0x1000000,
      eFlagSpecularGloss = 0x2000000,
      eFlagVertexColorSubtract = 0x4000000,
    };
    enum AlphaMode : int32_t {
      eBlendModeNormal = 0,
      eBlendModeAlpha = 1,
      eBlendModeAlphaAlphaTest = 2,
      eBlendModeAlphaTest = 3,
      eBlendModeInvAlphaTest = 4,
      eBlendModeAdd = 5,
      eBlendModeMultiply = 6,
      eBlendModeInvMultiply = 7,
      eBlendModeAlphaAdd = 8,
      eBlendModeAlphaSubtract = 9,
      eBlendModeAlphaInvAlphaTest = 10,
    };
    enum UVGenMode : int32_t { eUVGENDefault = 0, eUVGENPositionCameraSpace = 1 };

    TriangleSet();                                  // every slot of mTxIndex -1

    bool IsDrawable() const { return !mbInvalid; }

    Flags mFlags{eFlagReceiveShadows | eFlagCastShadows};
    SArray<int, kTextureSlotCount> mTxIndex;        // texture index per slot, -1 for none
    int32_t mBonePaletteIndex = -1;
    int32_t mLocalTransformPaletteIndex = -1;
    int32_t mLocalTransformIndex = -1;
    int32_t mMinVertIndex = 0;
    int32_t mMaxVertIndex = 0;
    int32_t mStartIndex = 0;
    int32_t mNumPrimitives = 0;
    int32_t mNumTotalIndices = 0;
    BoundingBox mBoundingBox;
    Sphere mBoundingSphere;
    DCArray<unsigned short> mTriStrips;
    float mfBumpHeight = 1.0f;
    float mfDetailBumpHeight = 1.0f;
    float mSpecularPower = 0.0f;
    Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mAmbientColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mDiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mGlowIntensity = 0.0f;
    float mReceiveShadowIntensity = -1.0f;
    int32_t mAlphaMode = eBlendModeNormal;
    float mfReflectivity = 0.0f;
    int32_t mToonShades = 0;
    Color mToonOutlineColor{1.0f, 0.0f, 0.0f, 1.0f};
    Color mToonOutlineInvertColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mToonOutlineSize = 3.0f;
    float mToonMaxZConstOutlineSize = 5.0f;
    float mToonMinZConstOutlineSize = 2.0f;
    int32_t mUVGenMode = eUVGENDefault;
    float mUVScreenSpaceScaling = 0.5f;
    float mSpecularOnAlpha = 0.0f;
    float mSubsurfaceScateringRadius = 0.0f;

    // Not described: set by the load when the set refers past the mesh's
    // buffers, textures or palettes; such a set is kept but never drawn.
    bool mbInvalid = false;
  };

  // One bone of a bone palette.
  struct PaletteEntry {
    Symbol mBoneName;
    BoundingBox mBoundingBox;
    Sphere mBoundingSphere;
    int32_t mNumVerts = 0;
  };

  struct SkinningEntry {
    uint32_t mNumVerts = 0;
    uint32_t mBoneCount = 0;
    uint32_t mTextureIndex = 0;
    SArray<unsigned short, 4> mBoneIndex;
  };

  struct BoneEntry {
    Symbol mBoneName;
    uint32_t mTextureIndex = 0;
  };

  struct LocalTransformEntry {
    Transform mTransform;                           // identity
    int32_t mCameraFacingType = -1;
  };

  // A vertex animation: a run of vertices that its animation values replace.
  struct VertexAnimation {
    Symbol mName;
    Map<Symbol, float, std::less<Symbol>> mResourceGroupMembership;
    int32_t mStartIndex = 0;
    int32_t mNumVertices = 0;
  };

  struct AnimatedVertexEntry {
    Symbol mGroupName;
    Symbol mSubGroupName;
    DArray<int> mBufferIndices;
    Map<Symbol, float, std::less<Symbol>> mResourceGroupMembership;
    int32_t mBufferOffset = -1;
  };

  struct AnimatedVertexSubGroupEntry {
    Symbol mName;
    Map<Symbol, float, std::less<Symbol>> mResourceGroupMembership;
    DArray<int> mVertexIndices;
    int32_t mVertexOffset = -1;
    int32_t mNumVertices = -1;
  };

  struct AnimatedVertexGroupEntry {
    Symbol mName;
    Map<Symbol, AnimatedVertexSubGroupEntry, std::less<Symbol>> mSubEntries;
    int32_t mVertexOffset = -1;
  };

  D3DMesh();
  ~D3DMesh();                                       // ReleaseBuffers, then the members
  D3DMesh(const D3DMesh& other);                    // members only: the copy holds no buffers
  D3DMesh& operator=(const D3DMesh&) = delete;

  // --- Queries -----------------------------------------------------------------------------------
  int32_t GetVertexCount() const;                   // interleaved stream, else position stream, else 0
  bool HasAttribute(int32_t slot) const;            // false outside 0..12
  R7VertexBuffer* GetAttributeStream(int32_t slot) const;  // the stream carrying the slot, or null
  float GetAverageVertexAlpha() const;              // 0 without a readable colour stream
  VertexAnimation* FindVertexAnimation(const Symbol& name);
  const Sphere& GetBoundingSphere() const { return mBoundingSphere; }
  const Ptr<R7VertexSampleDataBase>& GetPositionSamples() const { return mPositionSamples; }
  const Ptr<R7VertexSampleDataBase>& GetNormalSamples() const { return mNormalSamples; }
  R7IndexBuffer* GetIndexBuffer() const { return mpIndexBuffer; }
  R7VertexBuffer* GetStream(int32_t slot) const { return slot >= 0 && slot < kStreamCount ? mpStreams[slot] : nullptr; }
  PropertySet* GetMeshProperties() const;           // the mesh's own property set, or null before a load

  // Key "<mMeshKeyPrefix> - <text>"; MakePropertyKey continues any Symbol so.
  Symbol MakeMeshKey(const char* text) const;
  static Symbol MakePropertyKey(const Symbol& prefix, const char* text);

  // --- Buffers -----------------------------------------------------------------------------------
  // The release of every buffer waits for that frame. Many objects draw
  // one mesh: a second call with the same stamps returns at once (changing
  // a buffer through the setters, the load or ReleaseBuffers forgets it).
  void SetFrameStamps(uint64_t stamps);
  void ReleaseBuffers();                            // tells mOnDestroyed, then destroys every buffer
  // Takes ownership of a buffer (replacing and destroying one in the slot);
  // the flag bits follow on the next write.
  void SetIndexBuffer(R7IndexBuffer* buffer);
  void SetStream(int32_t slot, R7VertexBuffer* buffer);

  // --- After a load ------------------------------------------------------------------------------
  void CreateMeshProperties();                      // finds or makes the mesh's property set
  void FillSampleData();                            // base samples of the animated vertices
  // Checks the buffers against each other (false: the load fails) and marks
  // the triangle sets that refer past them (kept, not drawn, warned about).
  // With a stream, the faults go to its error list (errors and warnings).
  bool ValidateBuffers() const;
  bool ValidateBuffers(MetaStream* stream) const;
  int32_t ValidateTriangleSets();                   // answers the number of sets marked
  int32_t ValidateTriangleSets(MetaStream* stream);
  const char* FindTriangleSetFault(const TriangleSet& set, int32_t* value) const;

  // --- Meta-operations ---------------------------------------------------------------------------
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);
  static int32_t OnTouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);
  static int32_t OnGetVideoMemorySize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                      void* pUserData);

  // --- Described members (stored in their registered order) --------------------------------------
  String mName;                                     // the mesh's name
  int32_t mVersion = 0;                             // format version; files are written as 17
  Flags mFlags{eIsManualSort};
  int32_t mTriangleStripState = 1;
  int32_t mAnimatedVertexCount = 0;
  BoundingBox mBoundingBox;                         // bounds of the whole mesh
  Sphere mBoundingSphere;
  DCArray<TriangleSet> mTriangleSets;
  DCArray<VertexAnimation> mVertexAnimations;
  DCArray<DCArray<PaletteEntry>> mBonePalettes;     // one palette of bone entries per list
  DCArray<DCArray<LocalTransformEntry>> mLocalTransformPalettes;
  DCArray<SkinningEntry> mSkinningData;
  DCArray<BoneEntry> mBoneData;
  SArray<DCArray<Texture>, kTextureSlotCount> mTextures;  // one list per texture slot
  Vector2 mDiffuseScale{1.0f, 1.0f};
  Vector2 mLightMapScale{1.0f, 1.0f};
  Vector2 mShadowMapScale{1.0f, 1.0f};
  Vector2 mDetailScale{1.0f, 1.0f};
  Vector2 mScaledUVScale{1.0f, 1.0f};
  DCArray<AnimatedVertexEntry> mToolAnimatedVertexEntries;
  Map<Symbol, AnimatedVertexGroupEntry, std::less<Symbol>> mToolAnimatedVertexGroupEntries;
  ToolProps mToolProps;

  // --- Run-time members (not described) ----------------------------------------------------------
  Symbol mMeshKeyPrefix;                            // Symbol of "Mesh " + mName without extension
  HandleLock<PropertySet> mhMeshProperties;         // the mesh's property set in the cache
  R7IndexBuffer* mpIndexBuffer = nullptr;           // owned, may be null
  R7VertexBuffer* mpStreams[kStreamCount] = {};     // owned, each may be null
  Ptr<R7VertexSampleDataBase> mPositionSamples;     // base positions of the animated vertices
  Ptr<R7VertexSampleDataBase> mNormalSamples;       // base normals of the animated vertices
  float mMinExtent = 0.0f;                          // min(bounds minimum, -0.5)
  float mMaxExtent = 0.0f;                          // max(bounds maximum, 0.5)
  Callbacks mOnDestroyed;                           // told (mesh, D3DMesh description) before the buffers go
  uint64_t mStampedWith = 0;                        // the stamps every buffer holds, when mbStamped
  bool mbStamped = false;
};


// --- Descriptions of the mesh's parts ------------------------------------------------------
// Each part is stored member by member in the order its builder adds the
// members. They are declared here, with the mesh, so that every file that
// sees the mesh also sees the descriptions of its parts (the arrays and maps
// of parts need their element descriptions wherever they are used); the
// builders are in types/MeshTypeDescriptions.cpp.

template <> struct MetaTypeName<D3DMesh::Texture> { static constexpr MetaName kName{"D3DMesh::Texture"}; };
template <> struct MetaTypeName<D3DMesh::TriangleSet> { static constexpr MetaName kName{"D3DMesh::TriangleSet"}; };
template <> struct MetaTypeName<D3DMesh::PaletteEntry> { static constexpr MetaName kName{"D3DMesh::PaletteEntry"}; };
template <> struct MetaTypeName<D3DMesh::SkinningEntry> { static constexpr MetaName kName{"D3DMesh::SkinningEntry"}; };
template <> struct MetaTypeName<D3DMesh::BoneEntry> { static constexpr MetaName kName{"D3DMesh::BoneEntry"}; };
template <> struct MetaTypeName<D3DMesh::LocalTransformEntry> {
  static constexpr MetaName kName{"D3DMesh::LocalTransformEntry"};
};
template <> struct MetaTypeName<D3DMesh::VertexAnimation> {
  static constexpr MetaName kName{"D3DMesh::VertexAnimation"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexEntry"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexSubGroupEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexSubGroupEntry"};
};
template <> struct MetaTypeName<D3DMesh::AnimatedVertexGroupEntry> {
  static constexpr MetaName kName{"D3DMesh::AnimatedVertexGroupEntry"};
};

// Members mName (Handle<R7Texture>), mFlags (0x40000, three named bits),
// mNameSymbol, mBoundingBox, mBoundingSphere, mMaxObjAreaPerUVArea,
// mAverageObjAreaPerUVArea; id 74 the member serialiser.
template <> struct MetaBuilder<D3DMesh::Texture> { static void BuildTypeDescription(MetaClassDescription& d); };
// 33 members from mFlags (0x40000) to mDiffuseColor; mAlphaMode and
// mUVGenMode carry value names (0x40); id 74 the member serialiser.
template <> struct MetaBuilder<D3DMesh::TriangleSet> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mBoneName, mBoundingBox, mBoundingSphere, mNumVerts.
template <> struct MetaBuilder<D3DMesh::PaletteEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mNumVerts, mBoneCount, mTextureIndex, mBoneIndex (four indices).
template <> struct MetaBuilder<D3DMesh::SkinningEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mBoneName, mTextureIndex.
template <> struct MetaBuilder<D3DMesh::BoneEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
// Members mTransform, mCameraFacingType (a plain int32, no value names).
template <> struct MetaBuilder<D3DMesh::LocalTransformEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mResourceGroupMembership, mStartIndex, mNumVertices.
template <> struct MetaBuilder<D3DMesh::VertexAnimation> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mGroupName, mSubGroupName, mBufferIndices, mResourceGroupMembership,
// mBufferOffset.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mResourceGroupMembership, mVertexIndices, mVertexOffset,
// mNumVertices.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexSubGroupEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mName, mSubEntries, mVertexOffset.
template <> struct MetaBuilder<D3DMesh::AnimatedVertexGroupEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
