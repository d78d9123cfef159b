// Voice clips: the checks made on load, the packet reads and the decoding
// with the Speex library (VoiceData.h).
#include "sound/VoiceData.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>

#include "core/Blowfish.h"
#include "core/MainHeap.h"
#include "core/String.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

constexpr int32_t kCipherPeriod = 64;     // every 64th packet is enciphered
constexpr uint32_t kCipherBlock = 8;

// Gives the next multiple of 8: 0 stays 0, 13 becomes 16, 248 stays 248.
uint32_t RoundUp8(uint32_t size) { return (size + 7u) & ~7u; }

}  // namespace

VoiceData::~VoiceData() {
  MainHeap::Free(mpDecoded);
  mpDecoded = nullptr;
  mpPacketData = nullptr;
  mpObjectInfo = nullptr;
}

// The copy shares the packet stream but starts with null mpDecoded and mpObjectInfo: copying
// mpDecoded would make both destructors free one block, and the cache entry was recorded for the
// other object.
VoiceData::VoiceData(const VoiceData& other)
    : mbEncrypted(other.mbEncrypted),
      mLength(other.mLength),
      mAllPacketsSize(other.mAllPacketsSize),
      mPacketSamples(other.mPacketSamples),
      mSampleRate(other.mSampleRate),
      mMode(other.mMode),
      mPacketPositions(other.mPacketPositions),
      mpPacketData(other.mpPacketData) {}

// Positions 0, 40, 90 with a total of 120 give sizes 40, 50 and 30. The subtraction relies on
// rising positions, so a valid index is sure of a non-negative size only once HasValidPackets has
// passed.
int32_t VoiceData::GetPacketSize(int32_t index) const {
  const int32_t count = GetPacketCount();
  if (index < 0 || index >= count) return -1;
  const int32_t end = index + 1 < count ? mPacketPositions[index + 1] : mAllPacketsSize;
  return end - mPacketPositions[index];
}

bool VoiceData::HasValidPackets() const {
  if (mMode < 0 || mMode >= kModeCount) return false;
  if (mAllPacketsSize < 0) return false;
  int32_t previous = 0;
  for (int32_t i = 0; i < GetPacketCount(); ++i) {
    const int32_t position = mPacketPositions[i];
    // Equal neighbours pass and make a packet of 0 bytes, and the first position may lie above 0.
    // Starting previous at 0 also rejects negative positions.
    if (position < previous || position > mAllPacketsSize) return false;
    previous = position;
  }
  if (mpPacketData) {
    DataStreamInfo info;
    mpPacketData->GetInfo(info);
    if (static_cast<uint64_t>(mAllPacketsSize) > info.mSize) return false;
  }
  return true;
}

// --- Decoding ----------------------------------------------------------------------------------

// The decoder allocates and warns through the library's own functions: the
// requests that would install the engine's allocation, free and warning
// hooks (SPEEX_LIB_SET_ALLOC_FUNC and the others) are commented out of the
// Speex 1.2.1 headers that Debian ships, so the library has no way to take
// them.
bool VoiceData::BeginDecode(SpeexBits* bits, void** decoder) {
  *decoder = nullptr;
  // The mode comes from the file: only the library's three modes index its list.
  if (mMode < 0 || mMode >= kModeCount) return false;
  const SpeexMode* mode = speex_lib_get_mode(mMode);
  if (!mode) return false;
  void* state = speex_decoder_init(mode);
  if (!state) return false;
  // The bits are set up only once a decoder exists, so a false answer leaves nothing for EndDecode
  // to destroy.
  speex_bits_init(bits);
  int enhance = 1;
  speex_decoder_ctl(state, SPEEX_SET_ENH, &enhance);
  int frameSize = 0;
  speex_decoder_ctl(state, SPEEX_GET_FRAME_SIZE, &frameSize);
  // Replaces the value read from the file: DecodePacket clears this many samples and
  // DecodeAllPackets steps by them, so the count has to match what the decoder writes per frame,
  // for instance 160 in narrowband.
  mPacketSamples = frameSize;
  int rate = mSampleRate;
  speex_decoder_ctl(state, SPEEX_SET_SAMPLING_RATE, &rate);
  *decoder = state;
  return true;
}

// Needs an index in range and a buffer of RoundUp8(size) bytes, as the first clearing covers the
// rounded length.
void VoiceData::ReadPacket(int32_t index, uint8_t* buffer, uint32_t size) const {
  std::memset(buffer, 0, RoundUp8(size));   // what a short read leaves out decodes as zeros
  if (!mpPacketData || size == 0) return;
  DataStreamOp op;
  op.mpBuffer = buffer;
  op.mSize = size;
  op.mOffset = static_cast<uint64_t>(static_cast<int64_t>(mPacketPositions[index]));
  (void)mpPacketData->Read(op);
  if (op.mProcessed < size) std::memset(buffer + op.mProcessed, 0, size - op.mProcessed);
  // Deciphers in place after the read. A 100-byte packet has 96 bytes deciphered and its last 4
  // left as read; one of 8 bytes or fewer is left as read altogether.
  if (mbEncrypted && index % kCipherPeriod == 0 && size > kCipherBlock) {
    if (Blowfish* cipher = Blowfish::GetInstance()) (void)cipher->DecryptBlocks(buffer, size & ~(kCipherBlock - 1));
  }
}

// BeginDecode must have run first, for the decoder and mPacketSamples. The decoder carries state
// from packet to packet, so a clip is decoded in index order. The output is cleared before
// anything can fail, so an index out of range, a null decoder or a failed allocation yields a
// frame of silence and still returns its byte count.
int32_t VoiceData::DecodePacket(SpeexBits* bits, void* decoder, int32_t index, int16_t* output) {
  const int32_t samples = mPacketSamples;
  if (samples > 0) std::memset(output, 0, static_cast<size_t>(samples) * sizeof(int16_t));
  const int32_t size = GetPacketSize(index);
  if (size < 0 || !decoder) return samples * 2;
  const uint32_t rounded = RoundUp8(static_cast<uint32_t>(size));
  alignas(8) uint8_t onStack[kStackPacketBytes];
  uint8_t* buffer = onStack;
  if (rounded > kStackPacketBytes) {
    buffer = static_cast<uint8_t*>(MainHeap::Alloc(rounded, 8));
    if (!buffer) return samples * 2;
  }
  ReadPacket(index, buffer, static_cast<uint32_t>(size));
  speex_bits_read_from(bits, reinterpret_cast<const char*>(buffer), size);
  (void)speex_decode_int(decoder, bits, output);
  if (buffer != onStack) MainHeap::Free(buffer);
  return samples * 2;
}

void VoiceData::EndDecode(SpeexBits* bits, void* decoder) {
  speex_bits_destroy(bits);
  if (decoder) speex_decoder_destroy(decoder);
}

void VoiceData::DecodeAllPackets(SpeexBits* bits, void* decoder, void* output, uint32_t bytes) {
  uint8_t* cursor = static_cast<uint8_t*>(output);
  uint8_t* const end = cursor + bytes;
  // With 160 samples a packet takes 320 bytes, so 1000 bytes of output hold three packets (960)
  // and the last 40 become zeros. A count of 0 skips the loop, where the cursor would never
  // advance.
  const uint32_t packetBytes = mPacketSamples > 0 ? static_cast<uint32_t>(mPacketSamples) * 2u : 0u;
  if (packetBytes > 0) {
    // Stop before a packet that would not fit: the output is never overrun.
    for (int32_t i = 0; i < GetPacketCount() && static_cast<uint32_t>(end - cursor) >= packetBytes; ++i) {
      DecodePacket(bits, decoder, i, reinterpret_cast<int16_t*>(cursor));
      cursor += packetBytes;
    }
  }
  if (cursor < end) std::memset(cursor, 0, static_cast<size_t>(end - cursor));
}

bool VoiceData::DecodeAll(void* output, uint32_t bytes) {
  SpeexBits bits;
  void* decoder = nullptr;
  if (!HasValidPackets() || !BeginDecode(&bits, &decoder)) {
    if (bytes > 0) std::memset(output, 0, bytes);
    return false;
  }
  DecodeAllPackets(&bits, decoder, output, bytes);
  EndDecode(&bits, decoder);
  return true;
}

// --- Meta-operations -----------------------------------------------------------------------------

int32_t VoiceData::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  VoiceData& voice = *static_cast<VoiceData*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded || stream.GetMode() != MetaStream::eMode_Read) return result;
  if (stream.HasReadFault()) return eMetaOpResult_Failed;
  // Clamping the position to the size keeps the unsigned subtraction from wrapping; a position at
  // or past the end gives 0 bytes.
  const uint64_t rest = stream.GetSize() - std::min(stream.GetPos(), stream.GetSize());
  voice.mpPacketData = stream.ReadSubStream(rest);
  if (!voice.HasValidPackets()) {
    stream.AddError(0, String("The voice data's mode or packet positions do not fit its packets"));
    // With the positions cleared below as well, the packet count is 0 and the rejected object has
    // nothing to decode.
    voice.mpPacketData = nullptr;
    voice.mPacketPositions.ClearElements();
    return eMetaOpResult_Failed;
  }
  return result;
}

int32_t VoiceData::OnAddToCache(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pInfo) {
  if (pObj) static_cast<VoiceData*>(pObj)->mpObjectInfo = static_cast<HandleObjectInfo*>(pInfo);
  return eMetaOpResult_Succeeded;
}

int32_t VoiceData::OnOperation29(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}
