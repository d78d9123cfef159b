// Font: glyph lookup, the pages, the "font" file's operations and the
// descriptions of Font and its glyph record (Font.h).
#include "render/device/Font.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>

#include "containers/ContainerDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/RenderThread.h"

const Font::GlyphInfo* Font::SearchGlyphInfo(uint32_t character) const {
  auto found = mGlyphInfo.find(character);
  if (found != mGlyphInfo.end() && HasArea(found->second)) return &found->second;
  found = mGlyphInfo.find(0);
  return found != mGlyphInfo.end() ? &found->second : nullptr;
}

void Font::IndexGlyphs() { mGlyphIndex.Build(mGlyphInfo); }

uint64_t Font::NextSerial() {
  static std::atomic<uint64_t> sLast{0};
  return sLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Font::GlyphIndex::Clear() {
  mbBuilt = false;
  mRecords = 0;
  mpZero = nullptr;
  std::fill(std::begin(mBlockOf), std::end(mBlockOf), uint16_t{0});
  mBlocks.clear();
  mOthers.clear();
}

void Font::GlyphIndex::Build(const Map<uint32_t, GlyphInfo>& glyphs) {
  Clear();
  for (const auto& [character, glyph] : glyphs) {
    if (character >= kDirectLimit) {
      mOthers.emplace(character, &glyph);
      continue;
    }
    uint16_t& block = mBlockOf[character / kBlockSize];
    if (block == 0) {
      mBlocks.resize(mBlocks.size() + kBlockSize, nullptr);
      block = static_cast<uint16_t>(mBlocks.size() / kBlockSize);
    }
    mBlocks[(block - 1) * static_cast<size_t>(kBlockSize) + character % kBlockSize] = &glyph;
  }
  mpZero = Find(0);
  mRecords = glyphs.size();
  mbBuilt = true;
}

R7Texture* Font::GetTexture(int32_t page) {
  return page >= 0 && page < mTexturePages.GetSize() ? &mTexturePages[page] : nullptr;
}

bool Font::HasValidGlyphPages() const {
  for (const auto& [character, glyph] : mGlyphInfo)
    if (glyph.mTexturePage < 0 || glyph.mTexturePage >= mTexturePages.GetSize()) return false;
  return true;
}

uint64_t Font::GetCacheBytes() const {
  return 360u * static_cast<uint64_t>(mTexturePages.GetSize()) + 44u * static_cast<uint64_t>(mGlyphInfo.size()) + 128u;
}

bool Font::CreateTexturePages(int32_t count) {
  return mTexturePages.GetSize() == 0 && mTexturePages.AllocateElements(count);
}

// The pages go with the font, never through the deferred list of their own,
// so the streaming request a page queued as it loaded (into the frame then
// being filled) goes now: the font may be deleted before that frame runs.
void Font::OnDestroy() {
  for (R7Texture& page : mTexturePages) {
    page.MarkDestroyedAndNotify();
    RenderThread::RemoveResourceUpdates(&page);
  }
}

// --- Operations of the type description ------------------------------------------------------

int32_t Font::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  auto* stream = static_cast<MetaStream*>(pStream);
  if (result == eMetaOpResult_Succeeded && stream && stream->GetMode() == MetaStream::eMode_Read) {
    Font* font = static_cast<Font*>(pObj);
    for (R7Texture& page : font->mTexturePages) page.SetMemoryCategory(eMemory_FontTexture);
    // Text finds a glyph's texture by its page number: a font that names a
    // page it does not have is damaged and is refused.
    if (!font->HasValidGlyphPages()) result = eMetaOpResult_Failed;
    font->IndexGlyphs();
  }
  return result;
}

// The cache counts a font as a fixed record plus a share per page and per
// glyph record; the pages' pixels count as render memory.
int32_t Font::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (result == eMetaOpResult_Succeeded && pObj && pRecord)
    static_cast<HandleObjectInfo*>(pRecord)->SetSizeKB(static_cast<const Font*>(pObj)->GetCacheBytes());
  return eMetaOpResult_Succeeded;
}

int32_t Font::OnDeleteObject(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  R7RenderResource::Destroy(static_cast<Font*>(pObj));
  return eMetaOpResult_Succeeded;
}

int32_t Font::OnGetVideoMemorySize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pSize) {
  if (!pObj || !pSize) return eMetaOpResult_Failed;
  uint32_t total = 0;
  for (const R7Texture& page : static_cast<Font*>(pObj)->mTexturePages) total += page.GetSize();
  *static_cast<uint32_t*>(pSize) = total;
  return eMetaOpResult_Succeeded;
}

// --- Type descriptions --------------------------------------------------------------------------------

void MetaBuilder<Font>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_VideoMemory);
  d.mpExt = "font";
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Font::OnSerialize);
  ops.Add(eMetaOp_AddToCache, &Font::OnAddToCache);
  ops.Add(eMetaOp_DeleteObject, &Font::OnDeleteObject);
  ops.Add(eMetaOp_GetVideoMemorySize, &Font::OnGetVideoMemorySize);

  // The stored order of the file's main section.
  static MetaMemberDescription sMembers[9];
  MetaMemberList<Font> members(d, sMembers);
  members.Add("mName", &Font::mName);
  members.Add("mbUnicode", &Font::mbUnicode);
  members.Add("mHeight", &Font::mHeight);
  members.Add("mBase", &Font::mBase);
  members.Add("mWiiScale", &Font::mWiiScale);
  members.Add("mFontScale", &Font::mFontScale);
  members.Add("mGlyphInfo", &Font::mGlyphInfo);
  members.Add("mTexturePages", &Font::mTexturePages);
  members.Add("mIsDistanceField", &Font::mIsDistanceField);
}

void MetaBuilder<Font::GlyphInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using Glyph = Font::GlyphInfo;
  static MetaMemberDescription sMembers[8];
  MetaMemberList<Glyph> members(d, sMembers);
  members.Add("mTexturePage", &Glyph::mTexturePage);
  members.Add("mChannel", &Glyph::mChannel);
  members.Add("mGlyph", &Glyph::mGlyph);
  members.Add("mWidth", &Glyph::mWidth);
  members.Add("mHeight", &Glyph::mHeight);
  members.Add("mXOffset", &Glyph::mXOffset);
  members.Add("mYOffset", &Glyph::mYOffset);
  members.Add("mXAdvance", &Glyph::mXAdvance);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Font::GlyphInfo>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Font>())
