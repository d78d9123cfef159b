// VoiceData: a Speex-coded voice clip. A header of reflected members is
// followed in the resource by the clip's packets, which stay in a stream and
// are read one at a time when decoded into 16-bit mono samples.
//
// What the file says is checked when it is read: the mode must name one of
// the library's three modes (0 narrowband, 1 wideband, 2 ultra-wideband),
// and the packet positions must rise within the packet bytes the resource
// really holds; a clip that fails either does not load. Decoding never
// writes past the caller's output, and bytes a short read did not deliver
// decode as zeros.
//
// Every 64th packet (0, 64, 128, ...) of an enciphered clip is stored
// enciphered with the engine's block cipher, in whole 8-byte blocks; the
// rest of such a packet and every other packet is plain.
//
// Ownership: a resource object in the object cache; it owns its decoded
// buffer and its reference to the packet stream. Threads: read on the
// thread that loads it; decoding uses only the caller's decoder state, so
// two threads may decode one clip with their own states.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "resources/DataStream.h"

class HandleObjectInfo;
struct SpeexBits;

class VoiceData {
 public:
  static constexpr int32_t kModeCount = 3;           // narrowband, wideband, ultra-wideband
  static constexpr uint32_t kStackPacketBytes = 248;  // larger packets are read into a heap block

  VoiceData() = default;
  ~VoiceData();
  VoiceData(const VoiceData& other);
  VoiceData& operator=(const VoiceData&) = delete;

  int32_t GetPacketCount() const { return mPacketPositions.GetSize(); }
  // Bytes of packet `index` (up to the next position, the last up to the
  // total); -1 for an index out of range.
  int32_t GetPacketSize(int32_t index) const;
  // Whether the header can be decoded safely: mode 0-2 and positions that
  // rise from 0 or more to at most the total, which the packet stream
  // (when there is one) holds whole.
  bool HasValidPackets() const;

  // Decoding. BeginDecode answers false (and makes no decoder) for a mode
  // outside 0-2; otherwise it sets mPacketSamples to the decoder's frame size.
  bool BeginDecode(SpeexBits* bits, void** decoder);
  // One packet into at least mPacketSamples samples; answers mPacketSamples x 2.
  int32_t DecodePacket(SpeexBits* bits, void* decoder, int32_t index, int16_t* output);
  void EndDecode(SpeexBits* bits, void* decoder);
  // Every packet that fits into `bytes` of output, in order, then zeros to
  // the end. False when the clip cannot be decoded (the output is all zeros).
  bool DecodeAll(void* output, uint32_t bytes);
  void DecodeAllPackets(SpeexBits* bits, void* decoder, void* output, uint32_t bytes);

  // Meta-operations: 74 (the members, then the packet bytes as a
  // sub-stream, then the checks), 72 (remembers the cache entry), 29 (done).
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);
  static int32_t OnOperation29(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);

  // The reflected members, in stored order.
  bool mbEncrypted = false;
  float mLength = 0.0f;                    // seconds
  int16_t* mpDecoded = nullptr;            // decoded samples the object owns; not stored
  int32_t mAllPacketsSize = 0;             // bytes of all packets
  int32_t mPacketSamples = 0;              // samples per packet (the decoder's frame size)
  int32_t mSampleRate = 0;                 // samples per second
  int32_t mMode = 0;                       // 0 narrowband, 1 wideband, 2 ultra-wideband
  DCArray<int32_t> mPacketPositions;       // byte offset of each packet in the packet data
  HandleObjectInfo* mpObjectInfo = nullptr;
  Ptr<DataStream> mpPacketData;            // the packet bytes after the header

 private:
  // Reads packet `index` into `buffer` (size rounded up to 8, zero-filled),
  // deciphering the enciphered share.
  void ReadPacket(int32_t index, uint8_t* buffer, uint32_t size) const;
};

template <> struct MetaTypeName<VoiceData> { static constexpr MetaName kName{"VoiceData"}; };
template <> struct MetaBuilder<VoiceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
