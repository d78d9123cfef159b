/*
 * Loads, checks, writes and releases the geometry of a mesh, and answers questions about its
 * vertex data. A load enters through OnSerialize, which reads the members, then the buffers the
 * flag bits announce, then validates them, makes the property set and fills the animated vertices'
 * base samples; OnPostSerialize afterwards queues the buffers for the render thread. The order
 * matters, because the later steps index by counts that only the validation has checked. The mesh
 * owns its buffers, so each path that replaces or releases one also clears mbStamped. A fault in
 * the buffers fails the load, while a fault in a triangle set only marks that set.
 */
#include "render/scene/D3DMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ScratchStack.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/scene/BlendMode.h"

namespace {
// The dedicated stream of each attribute slot 0..12.
constexpr int32_t kStreamOfAttribute[kVertexComponentSlots] = {
    D3DMesh::eStream_Position,    D3DMesh::eStream_UV1,          D3DMesh::eStream_Normal,
    D3DMesh::eStream_BlendWeight, D3DMesh::eStream_BlendIndex,   D3DMesh::eStream_Color,
    D3DMesh::eStream_Attribute6,  D3DMesh::eStream_Tangent,      D3DMesh::eStream_SmoothNormal,
    D3DMesh::eStream_UV2,         D3DMesh::eStream_UV3,          D3DMesh::eStream_UV4,
    D3DMesh::eStream_Attribute12};

// A stream object can exist without holding the wanted attribute, as interleaved streams carry a
// varying selection, so the component's type is tested as well as the pointer.
bool Carries(const R7VertexBuffer* stream, int32_t slot) {
  return stream && stream->GetComponent(slot).mType != eVTypeNone;
}

// Per stream slot: its flag bit, and the layout files before version 10 get
// ({attribute slot, count, type}; count 0: none).
struct StreamInfo {
  // The bit is what tells a reader that this stream's object follows in the file.
  uint32_t mFlag;
  // -1 for the packed streams, which have no single attribute; their count of 0 keeps that value
  // from reaching SetComponent.
  int32_t mSlot;
  uint32_t mCount;
  int32_t mType;
};
// Indexed directly by StreamSlot, so the rows must stay in the order of that enum. A row out of
// place would test one stream's flag and read or write another stream's buffer.
constexpr StreamInfo kStreams[D3DMesh::kStreamCount] = {
    {D3DMesh::eHasPosStream, 0, 3, eVTypeFloat},          {D3DMesh::eHasNormStream, 2, 3, eVTypeFloat},
    {D3DMesh::eHasBlendWeightStream, 3, 3, eVTypeFloat},  {D3DMesh::eHasBlendIdxStream, 4, 4, eVTypeU8},
    {D3DMesh::eHasUV1Stream, 1, 2, eVTypeFloat},          {D3DMesh::eHasUV2Stream, 9, 2, eVTypeFloat},
    {D3DMesh::eHasUV3Stream, 10, 2, eVTypeFloat},         {D3DMesh::eHasUV4Stream, 11, 2, eVTypeFloat},
    {D3DMesh::eHasTangentStream, 7, 3, eVTypeFloat},      {D3DMesh::eHasColorStream, 5, 4, eVTypeU8N},
    {D3DMesh::eHasSmoothNormStream, 8, 3, eVTypeFloat},   {D3DMesh::eHasAttribute6Stream, 6, 0, 0},
    {D3DMesh::eHasAttribute12Stream, 12, 0, 0},           {D3DMesh::eHasInterleavedStream, -1, 0, 0},
    {D3DMesh::eHasSecondInterleavedStream, -1, 0, 0},     {D3DMesh::eHasSoftwareSkinningStream, -1, 0, 0},
};

// One buffer as an anonymous object: its members through its type's
// serialiser, then its data.
template <class Buffer>
int32_t SerializeBuffer(Buffer* buffer, MetaStream* stream) {
  // The token pairs the begin with the end below. The end is reached on failure too, so the
  // stream's nesting stays balanced whatever the result.
  const int32_t token = stream->BeginAnonObject(buffer);
  int32_t result = Meta::PerformOperation(buffer, GetTypeDescription<Buffer>(), nullptr, eMetaOp_Serialize, stream);
  // The data comes second and only after the members succeeded, since the buffer's counts and
  // layout must be known before its bytes can be handled.
  if (result == eMetaOpResult_Succeeded) result = buffer->SerializeData(stream);
  stream->EndAnonObject(token);
  return result;
}

// The format must take exactly two ints, a first and then b. Text beyond 255 characters is cut,
// and without a stream the message is dropped, which lets the validators run outside a load. A
// warning value of 0 is used for faults that fail the load and 1 for marked triangle sets.
void Report(MetaStream* stream, int32_t warning, const D3DMesh& mesh, const char* format, int32_t a, int32_t b) {
  char text[256];
  std::snprintf(text, sizeof(text), format, a, b);
  String message = String("Mesh \"") + mesh.mName + "\": " + text;
  if (stream) stream->AddError(warning, message);
}
}  // namespace

D3DMesh::TriangleSet::TriangleSet() {
  // 0 is a valid texture index, so an unset slot needs -1 to mean none.
  for (int& index : mTxIndex) index = -1;
}

D3DMesh::D3DMesh() = default;

// Buffers, property-set handle, destruction callbacks and stamps are left at their defaults: both
// destructors destroy what they own, so shared buffer pointers would be destroyed twice. The
// copied mFlags still carry the stream bits of the source until the next write derives them again,
// so test the pointers of a copy, not its flags.
D3DMesh::D3DMesh(const D3DMesh& other)
    : mName(other.mName),
      mVersion(other.mVersion),
      mFlags(other.mFlags),
      mTriangleStripState(other.mTriangleStripState),
      mAnimatedVertexCount(other.mAnimatedVertexCount),
      mBoundingBox(other.mBoundingBox),
      mBoundingSphere(other.mBoundingSphere),
      mTriangleSets(other.mTriangleSets),
      mVertexAnimations(other.mVertexAnimations),
      mBonePalettes(other.mBonePalettes),
      mLocalTransformPalettes(other.mLocalTransformPalettes),
      mSkinningData(other.mSkinningData),
      mBoneData(other.mBoneData),
      mTextures(other.mTextures),
      mDiffuseScale(other.mDiffuseScale),
      mLightMapScale(other.mLightMapScale),
      mShadowMapScale(other.mShadowMapScale),
      mDetailScale(other.mDetailScale),
      mScaledUVScale(other.mScaledUVScale),
      mToolAnimatedVertexEntries(other.mToolAnimatedVertexEntries),
      mToolAnimatedVertexGroupEntries(other.mToolAnimatedVertexGroupEntries),
      mToolProps(other.mToolProps),
      mMeshKeyPrefix(other.mMeshKeyPrefix),
      mPositionSamples(other.mPositionSamples),
      mNormalSamples(other.mNormalSamples),
      mMinExtent(other.mMinExtent),
      mMaxExtent(other.mMaxExtent) {}

// Done in the body, while the members are still alive, because the listeners in mOnDestroyed
// receive the mesh itself.
D3DMesh::~D3DMesh() { ReleaseBuffers(); }

int32_t D3DMesh::GetVertexCount() const {
  if (const R7VertexBuffer* s = mpStreams[eStream_Interleaved]) return s->mNumVerts;
  if (const R7VertexBuffer* s = mpStreams[eStream_Position]) return s->mNumVerts;
  return 0;
}

// Packed streams win over the dedicated one. For slot 2 the search runs interleaved, second
// interleaved, software skinning and then eStream_Normal, and the first that has a typed component
// 2 is returned. The mesh keeps ownership of the result.
R7VertexBuffer* D3DMesh::GetAttributeStream(int32_t slot) const {
  if (slot < 0 || slot >= kVertexComponentSlots) return nullptr;
  const int32_t order[] = {eStream_Interleaved, eStream_SecondInterleaved, eStream_SoftwareSkinning,
                           kStreamOfAttribute[slot]};
  for (int32_t s : order) {
    if (Carries(mpStreams[s], slot)) return mpStreams[s];
  }
  return nullptr;
}

bool D3DMesh::HasAttribute(int32_t slot) const { return GetAttributeStream(slot) != nullptr; }

// With duplicate names the first entry wins. The result points into mVertexAnimations, so do not
// hold it across changes to that array.
D3DMesh::VertexAnimation* D3DMesh::FindVertexAnimation(const Symbol& name) {
  for (VertexAnimation& animation : mVertexAnimations) {
    if (animation.mName == name) return &animation;
  }
  return nullptr;
}

PropertySet* D3DMesh::GetMeshProperties() const { return mhMeshProperties.GetHandleObjectPointer(); }

// The prefix is copied and then extended, so the caller's symbol is unchanged: "Mesh crate" and
// "Visible" give "Mesh crate - Visible".
Symbol D3DMesh::MakePropertyKey(const Symbol& prefix, const char* text) {
  Symbol key = prefix;
  key.Concat(" - ");
  key.Concat(text);
  return key;
}

Symbol D3DMesh::MakeMeshKey(const char* text) const { return MakePropertyKey(mMeshKeyPrefix, text); }

void D3DMesh::SetFrameStamps(uint64_t stamps) {
  // The separate bool is needed because mStampedWith starts at 0, and a first call with stamps of
  // 0 would otherwise be taken for a repeat.
  if (mbStamped && stamps == mStampedWith) return;
  R7RenderResource::SetFrameStamp(mpIndexBuffer, stamps);
  for (R7VertexBuffer* stream : mpStreams) R7RenderResource::SetFrameStamp(stream, stamps);
  mStampedWith = stamps;
  mbStamped = true;
}

void D3DMesh::ReleaseBuffers() {
  // Listeners are told first, while the buffers still exist. The list is then cleared, so a later
  // release, such as the one in the destructor, does not tell them again.
  mOnDestroyed.Call(this, ::GetTypeDescription<D3DMesh>());
  mOnDestroyed.Clear();
  mbStamped = false;
  R7RenderResource::Destroy(mpIndexBuffer);
  mpIndexBuffer = nullptr;
  for (R7VertexBuffer*& stream : mpStreams) {
    R7RenderResource::Destroy(stream);
    stream = nullptr;
  }
}

void D3DMesh::SetIndexBuffer(R7IndexBuffer* buffer) {
  // Setting the buffer already held must do nothing, since the code below would destroy it and
  // then keep the dead pointer.
  if (buffer == mpIndexBuffer) return;
  mbStamped = false;
  R7RenderResource::Destroy(mpIndexBuffer);
  mpIndexBuffer = buffer;
}

void D3DMesh::SetStream(int32_t slot, R7VertexBuffer* buffer) {
  // For a slot out of range nothing is taken over, and the buffer remains the caller's to release.
  if (slot < 0 || slot >= kStreamCount || buffer == mpStreams[slot]) return;
  mbStamped = false;
  R7RenderResource::Destroy(mpStreams[slot]);
  mpStreams[slot] = buffer;
}

// --- Textures -------------------------------------------------------------------------------------

void D3DMesh::Texture::AddDefaultProperties(int32_t slot, PropertySet* set) const {
  // Light maps get no keys at all, not even the "Texture" key that the other slots receive.
  if (!set || slot == eTexture_LightMap) return;
  auto put = [&](const char* text, const auto& value) {
    // Keys are built from the texture's own name, so textures with the same mNameSymbol write to
    // the same keys. The value's C++ type goes along with it, which is why callers spell out types
    // such as int32_t(512) and Symbol().
    set->SetKeyValue(MakePropertyKey(mNameSymbol, text), &value, true);
  };
  put("Texture", Handle<R7Texture>());
  if (slot == eTexture_Diffuse || slot == eTexture_Detail) {
    static const char* const kFloats[] = {"Alpha",          "Move U",         "Move V",         "Scale U",
                                          "Scale V",        "Scale Origin U", "Scale Origin V", "Shear U",
                                          "Shear V",        "Shear Origin U", "Shear Origin V", "Rotate Origin U",
                                          "Rotate Origin V", "Rotate"};
    for (const char* text : kFloats) {
      // Three of the fourteen floats start at 1 and the rest at 0. The comparison is on the whole
      // text, so "Scale Origin U" does not count as "Scale U" and gets 0.
      const bool one = std::strcmp(text, "Alpha") == 0 || std::strcmp(text, "Scale U") == 0 ||
                       std::strcmp(text, "Scale V") == 0;
      put(text, one ? 1.0f : 0.0f);
    }
  }
  if (slot == eTexture_NormalMap || slot == eTexture_DetailNormalMap) put("Bump Scale", 1.0f);
  if (slot == eTexture_Emissive) put("Light Intensity Emissive", 1.0f);
  // Everything after this point is written for diffuse textures only.
  if (slot != eTexture_Diffuse) return;
  BlendMode alphaMode;
  alphaMode.mVal = BlendMode::eDefault;
  put("Alpha Mode", alphaMode);
  put("Alpha Ref", -1.0f);
  put("Glow Intensity", -1.0f);
  put("Light Intensity", 1.0f);
  put("Light Intensity Diffuse", 1.0f);
  put("Light Intensity Specular", 1.0f);
  put("Light Color Diffuse", Color(1.0f, 1.0f, 1.0f, 1.0f));
  put("Light Color Specular", Color(1.0f, 1.0f, 1.0f, 1.0f));
  put("Visible", true);
  put("Render Scene", Symbol());
  put("Render Camera", Symbol());
  put("Render Size", int32_t(512));
  put("Render Clear Color", Color(0.0f, 0.0f, 0.0f, 1.0f));
  put("Gloss", 1.0f);
  put("Light Enable Rim", true);
}

// --- After a load ---------------------------------------------------------------------------------

void D3DMesh::CreateMeshProperties() {
  // Only the text from the last dot on is removed: "a.b.d3dmesh" gives the prefix "Mesh a.b", and
  // a name without a dot is used whole. The prefix must be set before MakeMeshKey is used below.
  const char* name = mName.c_str();
  const char* dot = std::strrchr(name, '.');
  const String base = dot ? String(name, dot) : mName;
  mMeshKeyPrefix = Symbol((String("Mesh ") + base).c_str());

  HandleTable* table = HandleTable::Get();
  if (!table) return;
  // The set is named after the full mesh name, extension included, unlike the key prefix.
  const String setName = String("\"") + mName + "\" Mesh Properties";
  const ResourceAddress address(Symbol(setName.c_str()), eResourceAddressScheme_KVCache);
  HandleBase found = table->FindHandleObjectInfo(address);
  // A set left in the cache by an earlier load is taken as it is, without writing the defaults
  // again, so values changed since then survive a reload of the mesh.
  if (found.GetHandleObjectInfo() && found.GetHandleObjectInfo()->mpObject) {
    mhMeshProperties = found;
    return;
  }
  auto* set = new PropertySet;
  set->mPropertyFlags.Set(PropertySet::eFlag_Transient);
  const bool visible = true;
  set->SetKeyValue(MakeMeshKey("Visible"), &visible, true);
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    for (const Texture& texture : mTextures[slot]) texture.AddDefaultProperties(slot, set);
  }
  HandleBase registered = table->FindOrAddObject(address, set, GetTypeDescription<PropertySet>());
  HandleObjectInfo* info = registered.GetHandleObjectInfo();
  // The set belongs to the cache only if the record now holds this very object. If there is no
  // record, or it holds another object, ours would have no owner and is deleted here.
  if (!info || info->mpObject != set) delete set;
  if (info) info->SetFlags(HandleObjectInfo::eFlag_Loaded);
  mhMeshProperties = registered;
}

void D3DMesh::FillSampleData() {
  if (mAnimatedVertexCount <= 0) return;
  // The packed streams are searched before the dedicated one, in the same order as in
  // GetAttributeStream.
  auto source = [&](int32_t slot, int32_t dedicated) -> R7VertexBuffer* {
    for (int32_t s : {int32_t(eStream_Interleaved), int32_t(eStream_SecondInterleaved),
                      int32_t(eStream_SoftwareSkinning), dedicated}) {
      if (Carries(mpStreams[s], slot)) return mpStreams[s];
    }
    return nullptr;
  };
  R7VertexBuffer* positions = source(0, eStream_Position);
  R7VertexBuffer* normals = source(2, eStream_Normal);
  R7VertexSampleDataBase* p = R7VertexSampleDataBase::MakeUnique(mPositionSamples);
  R7VertexSampleDataBase* n = R7VertexSampleDataBase::MakeUnique(mNormalSamples);
  // The resize makes room for every animated vertex before the read fills it, and happens even
  // when no stream has positions. The read takes mAnimatedVertexCount vertices, which
  // ValidateBuffers has limited to the number the streams hold; a caller outside the load must
  // ensure the same.
  if (p && p->Resize(mAnimatedVertexCount) && positions) {
    positions->ReadComponent(reinterpret_cast<float*>(p->mpData), p->mVertSize, mAnimatedVertexCount, 0, false);
  }
  if (n && n->Resize(mAnimatedVertexCount) && normals) {
    normals->ReadComponent(reinterpret_cast<float*>(n->mpData), n->mVertSize, mAnimatedVertexCount, 2, false);
  }
}

bool D3DMesh::ValidateBuffers() const { return ValidateBuffers(nullptr); }

bool D3DMesh::ValidateBuffers(MetaStream* stream) const {
  // -1 means no stream has been seen yet. The first stream present sets the count and each later
  // one must match it, because one index addresses the same vertex in all of them.
  int32_t count = -1;
  for (int32_t s = 0; s < kStreamCount; ++s) {
    const R7VertexBuffer* buffer = mpStreams[s];
    if (!buffer) continue;
    if (count >= 0 && buffer->mNumVerts != count) {
      Report(stream, 0, *this, "vertex stream %d holds %d vertices, unlike the streams before it", s,
             buffer->mNumVerts);
      return false;
    }
    count = buffer->mNumVerts;
  }
  // Without streams there are no vertices, so any animated vertex or any index then fails the
  // checks below.
  if (count < 0) count = 0;
  if (mAnimatedVertexCount < 0 || mAnimatedVertexCount > count) {
    Report(stream, 0, *this, "%d animated vertices but %d vertices", mAnimatedVertexCount, count);
    return false;
  }
  if (mpIndexBuffer && mpIndexBuffer->mNumIndicies > 0) {
    // Indices can be read only while the buffer is locked. A failed lock counts as an invalid
    // mesh, without a message.
    if (!mpIndexBuffer->Lock(true)) return false;
    bool bad = false;
    int32_t index = 0;
    // The loop ends at the first bad index and leaves it in index for the message. With 4
    // vertices, 0 to 3 pass and 4 stops it.
    for (int32_t i = 0; i < mpIndexBuffer->mNumIndicies && !bad; ++i) {
      index = mpIndexBuffer->GetIndex(i);
      bad = index < 0 || index >= count;
    }
    // Unlocked before the result is examined, so the failing return does not leave the buffer
    // locked.
    mpIndexBuffer->Unlock();
    if (bad) {
      Report(stream, 0, *this, "index %d is past the %d vertices", index, count);
      return false;
    }
  }
  return true;
}

int32_t D3DMesh::ValidateTriangleSets() { return ValidateTriangleSets(nullptr); }

// The first fault of a triangle set, or null; value and the text's %d say
// which number was wrong.
const char* D3DMesh::FindTriangleSetFault(const TriangleSet& set, int32_t* value) const {
  // 64 bits wide so that the sum of start and length below cannot overflow. Without an index
  // buffer it is 0, and any set with triangles is at fault.
  const int64_t indexCount = mpIndexBuffer ? mpIndexBuffer->mNumIndicies : 0;
  for (int32_t slot = 0; slot < kTextureSlotCount; ++slot) {
    *value = set.mTxIndex[slot];
    if (*value < -1 || *value >= mTextures[slot].GetSize()) return "texture index %d of set %d is out of range";
  }
  *value = set.mBonePaletteIndex;
  if (*value < -1 || *value >= mBonePalettes.GetSize()) return "bone palette %d of set %d is out of range";
  // Reached only with an index of -1 or one inside the array. On failure value is changed from the
  // palette's index to its bone count, which is what this message prints.
  if (*value >= 0 && mBonePalettes[*value].GetSize() > kMaxPaletteBones) {
    *value = mBonePalettes[*value].GetSize();
    return "bone palette of %d bones in set %d is too large";
  }
  *value = set.mLocalTransformPaletteIndex;
  if (*value < -1 || *value >= mLocalTransformPalettes.GetSize())
    return "local transform palette %d of set %d is out of range";
  // Kept because value is about to be overwritten, and the transform index can be checked only
  // against its own palette. A transform index without a palette is a fault.
  const int32_t palette = *value;
  *value = set.mLocalTransformIndex;
  if (*value < -1 || (*value >= 0 && (palette < 0 || *value >= mLocalTransformPalettes[palette].GetSize())))
    return "local transform %d of set %d is out of range";
  *value = set.mNumPrimitives;
  // Each triangle takes three indices: a start of 6 with 2 triangles ends at 12 and needs at least
  // 12 indices. A set without triangles passes with any start that is not negative.
  if (set.mNumPrimitives < 0 || set.mStartIndex < 0 ||
      (set.mNumPrimitives > 0 && int64_t(set.mStartIndex) + int64_t(set.mNumPrimitives) * 3 > indexCount))
    return "%d triangles of set %d run past the index buffer";
  // Neighbouring entries bound one strip, and their difference is its length. Entries 0, 5, 7
  // describe strips of 5 and 2 indices, and the second is a fault because a triangle needs 3.
  // Fewer than two entries describe no strip.
  for (int32_t i = 0; i + 1 < set.mTriStrips.GetSize(); ++i) {
    *value = int32_t(set.mTriStrips[i + 1]) - int32_t(set.mTriStrips[i]);
    if (*value < 3) return "strip of %d indices in set %d is too short";
    *value = set.mTriStrips[i + 1];
    if (*value > indexCount) return "strip end %d of set %d is past the index buffer";
  }
  *value = set.mMaxVertIndex;
  // mMaxVertIndex is inclusive, so it must be below the vertex count. A maximum of 0 is let
  // through even when there are no vertices, as that is the default of an unfilled set.
  if (set.mMinVertIndex < 0 || set.mMinVertIndex > set.mMaxVertIndex ||
      (set.mMaxVertIndex > 0 && set.mMaxVertIndex >= GetVertexCount()))
    return "vertex range up to %d of set %d is out of range";
  return nullptr;
}

int32_t D3DMesh::ValidateTriangleSets(MetaStream* stream) {
  int32_t marked = 0;
  for (int32_t t = 0; t < mTriangleSets.GetSize(); ++t) {
    TriangleSet& set = mTriangleSets[t];
    int32_t value = 0;
    const char* fault = FindTriangleSetFault(set, &value);
    // Assigned in both cases, so validating again after the mesh has changed also clears an old
    // mark.
    set.mbInvalid = fault != nullptr;
    if (fault) {
      // The fault text is itself the format, and takes the wrong number first and the set's index
      // second.
      Report(stream, 1, *this, fault, value, t);
      ++marked;
    }
  }
  return marked;
}

// --- Meta-operations ------------------------------------------------------------------------------

int32_t D3DMesh::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  auto* mesh = static_cast<D3DMesh*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (!mesh || !stream) return eMetaOpResult_Failed;
  const bool reading = stream->GetMode() == MetaStream::eMode_Read;
  if (reading) mesh->mbStamped = false;   // the load may make buffers
  // The bits are derived from the pointers before the members are written, because mFlags is one
  // of those members and a reader relies on it to know which buffers follow.
  if (stream->GetMode() == MetaStream::eMode_Write) {
    mesh->mVersion = kVersion;
    if (mesh->mpIndexBuffer) mesh->mFlags.Set(eHasIndexBuffer);
    else mesh->mFlags.Clear(eHasIndexBuffer);
    for (int32_t s = 0; s < kStreamCount; ++s) {
      if (mesh->mpStreams[s]) mesh->mFlags.Set(kStreams[s].mFlag);
      else mesh->mFlags.Clear(kStreams[s].mFlag);
    }
  }
  // On a read this fills mFlags and mVersion, on which all the steps below depend.
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;

  const BoundingBox& box = mesh->mBoundingBox;
  // Taken over all three axes and never tighter than -0.5 to 0.5. A box from (-2, 0, 0) to (0.1,
  // 0.2, 0.3) gives -2 and 0.5.
  mesh->mMinExtent = std::min({box.mMin.x, box.mMin.y, box.mMin.z, -0.5f});
  mesh->mMaxExtent = std::max({box.mMax.x, box.mMax.y, box.mMax.z, 0.5f});

  ScratchMark mark;
  if (mesh->mFlags.Test(eHasIndexBuffer)) {
    // A buffer already present is read into again; a new one is made only when there is none.
    if (!mesh->mpIndexBuffer && reading) mesh->mpIndexBuffer = new R7IndexBuffer;
    if (mesh->mpIndexBuffer) {
      result = SerializeBuffer(mesh->mpIndexBuffer, stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
  }
  // Slot order is the order in the file, for reading and writing alike.
  for (int32_t s = 0; s < kStreamCount; ++s) {
    if (!mesh->mFlags.Test(kStreams[s].mFlag)) continue;
    if (!mesh->mpStreams[s] && reading) mesh->mpStreams[s] = new R7VertexBuffer;
    if (!mesh->mpStreams[s]) continue;
    result = SerializeBuffer(mesh->mpStreams[s], stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (!reading) return eMetaOpResult_Succeeded;

  // For these versions the layout comes from the table, replacing whatever components the buffer
  // had. Rows with a count of 0 keep theirs. The position row means three floats, 12 bytes, so a
  // stride of 8 would be refused.
  if (mesh->mVersion < 10) {
    for (int32_t s = 0; s < kStreamCount; ++s) {
      R7VertexBuffer* buffer = mesh->mpStreams[s];
      if (!buffer || kStreams[s].mCount == 0) continue;
      buffer->mVertexComponents = R7VertexComponents();
      buffer->SetComponent(kStreams[s].mSlot, 0, kStreams[s].mCount, kStreams[s].mType);
      // The stored stride must hold the layout the old file implies.
      if (buffer->mNumVerts > 0 && !R7VertexBuffer::IsLayoutValid(buffer->mVertexComponents, buffer->mVertSize)) {
        Report(stream, 0, *mesh, "old vertex stream %d is too narrow for its layout (%d bytes)", s, buffer->mVertSize);
        return eMetaOpResult_Failed;
      }
    }
  }
  // Everything below was read from the file: check it before anything
  // draws from it.
  if (!mesh->ValidateBuffers(stream)) return eMetaOpResult_Failed;
  // The number of marked sets is ignored on purpose: a bad set does not fail the load, it only
  // stops being drawable.
  mesh->ValidateTriangleSets(stream);
  mesh->CreateMeshProperties();
  mesh->FillSampleData();
  return eMetaOpResult_Succeeded;
}

int32_t D3DMesh::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  auto* mesh = static_cast<D3DMesh*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (mesh && stream && stream->GetMode() == MetaStream::eMode_Read) {
    // There may be no update list, in which case nothing is queued. Buffers without a CPU copy are
    // passed over.
    if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) {
      if (mesh->mpIndexBuffer && mesh->mpIndexBuffer->HasCpuCopy()) updates->QueueIndexBufferCreate(mesh->mpIndexBuffer);
      for (R7VertexBuffer* buffer : mesh->mpStreams) {
        if (buffer && buffer->HasCpuCopy()) updates->QueueVertexBufferCreate(buffer);
      }
    }
  }
  // Any answer of the members other than success is reported as plain failure.
  return result == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t D3DMesh::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t attached = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (attached != eMetaOpResult_Succeeded) return attached;
  auto* mesh = static_cast<D3DMesh*>(pObj);
  auto* record = static_cast<HandleObjectInfo*>(pRecord);
  if (!mesh || !record) return attached;
  // Counts are clamped at 0 before widening, since a negative one would turn into a huge unsigned
  // size.
  uint64_t bytes = sizeof(D3DMesh) + sizeof(TriangleSet) * uint64_t(std::max(0, mesh->mTriangleSets.GetSize())) +
                   sizeof(VertexAnimation) * uint64_t(std::max(0, mesh->mVertexAnimations.GetSize()));
  // Only this stream's data is counted here; OnGetVideoMemorySize leaves the same stream out, so
  // its bytes are not counted in both sums. A stride of 32 with 1000 vertices adds 32000 bytes.
  if (const R7VertexBuffer* skin = mesh->mpStreams[eStream_SoftwareSkinning]) {
    bytes += uint64_t(std::max(0, skin->mVertSize)) * uint64_t(std::max(0, skin->mNumVerts));
  }
  record->SetSizeKB(bytes);
  return attached;
}

int32_t D3DMesh::OnTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  auto* mesh = static_cast<D3DMesh*>(pObj);
  // Without a value the priority given to the textures is 0.
  const float priority = pFloat ? *static_cast<const float*>(pFloat) : 0.0f;
  if (!mesh) return eMetaOpResult_Succeeded;
  for (const DCArray<Texture>& list : mesh->mTextures) {
    for (const Texture& texture : list) {
      // Textures whose handle has no record are skipped.
      if (HandleObjectInfo* info = texture.mName.GetHandleObjectInfo()) info->SetPriority(priority);
    }
  }
  return eMetaOpResult_Succeeded;
}

int32_t D3DMesh::OnGetVideoMemorySize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pBytes) {
  auto* mesh = static_cast<D3DMesh*>(pObj);
  if (!mesh || !pBytes) return eMetaOpResult_Failed;
  uint32_t bytes = mesh->mpIndexBuffer ? mesh->mpIndexBuffer->GetSize() : 0u;
  for (int32_t s = 0; s < kStreamCount; ++s) {
    if (s != eStream_SoftwareSkinning && mesh->mpStreams[s]) bytes += mesh->mpStreams[s]->GetSize();
  }
  *static_cast<uint32_t*>(pBytes) = bytes;
  return eMetaOpResult_Succeeded;
}

float D3DMesh::GetAverageVertexAlpha() const {
  // Only the dedicated colour stream is considered; colours inside an interleaved stream are not
  // found here, and the answer is then 0.
  R7VertexBuffer* colours = mpStreams[eStream_Color];
  if (!colours || colours->mNumVerts <= 0 || !colours->Lock(true)) return 0.0f;
  const auto* data = static_cast<const uint8_t*>(colours->GetLockedData());
  double sum = 0.0;
  const uint32_t offset = colours->GetComponent(5).mOffset;
  // The four colour bytes must lie inside the vertex stride, or the reads would run into the next
  // vertex or past the end. When they do not fit, the sum stays 0.
  if (data && colours->mVertSize >= 4 && offset + 4 <= uint32_t(colours->mVertSize)) {
    // Alpha is the fourth byte of the colour, hence the 3.
    for (int32_t i = 0; i < colours->mNumVerts; ++i) sum += data[size_t(i) * size_t(colours->mVertSize) + offset + 3];
  }
  colours->Unlock();
  // Division by 255 maps bytes to 0 to 1: two vertices with alpha 255 and 0 give 255 / 2 / 255 =
  // 0.5.
  return data ? float(sum / colours->mNumVerts / 255.0) : 0.0f;
}
