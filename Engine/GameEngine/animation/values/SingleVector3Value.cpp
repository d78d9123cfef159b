// SingleVector3Value and SingleQuaternionValue (SingleVector3Value.h).
#include "animation/values/SingleVector3Value.h"

#include "core/Geometry.h"

namespace {

// The range of each component by bits 30-31 of a packed vector word.
constexpr float kVectorRanges[4] = {1.0f, 1.5f, 2.0f, 0.0f};

// The read's answer: a stream that ran short has failed the value.
int32_t ReadAnswer(MetaStream* stream) {
  // The fault flag counts only while reading, so a write answers success whatever that flag says.
  return stream->GetMode() == MetaStream::eMode_Read && stream->HasReadFault() ? eMetaOpResult_Failed
                                                                                 : eMetaOpResult_Succeeded;
}

}  // namespace

// --- SingleVector3Value ---------------------------------------------------------------------

MetaClassDescription* SingleVector3Value::GetTypeDescription() const {
  return ::GetTypeDescription<SingleVector3Value>();
}

// The top two bits pick the range and the rest hold three codes. For example, 0x80100C02 gives
// index 2, so the bounds are -2 and 2, with codes x = 2, y = 3 and z = 1.
Vector3 SingleVector3Value::UnpackWord(uint32_t word) {
  // Shifting an unsigned 32-bit word by 30 leaves 0 to 3, so the index stays inside the four-entry
  // table.
  const float r = kVectorRanges[word >> 30];
  // Range 0 ignores the codes. The sentinel also has both top bits set and would come out as zero
  // here, so callers must test for it first.
  if (r == 0.0f) return Vector3(0.0f, 0.0f, 0.0f);
  return Vector3(DequantizeFloat(word & 0x3FFu, 10, -r, r), DequantizeFloat((word >> 10) & 0x3FFu, 10, -r, r),
                 DequantizeFloat((word >> 20) & 0x3FFu, 10, -r, r));
}

int32_t SingleVector3Value::Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Vector3& value = static_cast<SingleVector3Value*>(pObj)->mValue;
  MetaClassDescription* vectorType = ::GetTypeDescription<Vector3>();
  // Writing always takes the full form: a packed word would round the
  // vector, and a file written by the engine must read back as it was.
  uint32_t word = stream->GetMode() == MetaStream::eMode_Write ? kFullVectorWord : 0u;
  stream->SerializeUInt32(&word);
  // One branch serves both directions: writing put the sentinel in the word itself, reading finds
  // it in the stream.
  if (word == kFullVectorWord) {
    ContainerMeta::ElementSerialize(vectorType)(&value, vectorType, nullptr, stream);
  } else if (!stream->HasReadFault()) {
    // After a short read of the word, mValue keeps what it held before.
    value = UnpackWord(word);
  }
  return ReadAnswer(stream);
}

void MetaBuilder<SingleVector3Value>::BuildTypeDescription(MetaClassDescription& d) {
  // One slot each for the single base and the single operation added below; adding another needs a
  // larger array.
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<SingleVector3Value>(d, sMembers)
      .AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &SingleVector3Value::Serialize);
}

// --- SingleQuaternionValue ------------------------------------------------------------------

MetaClassDescription* SingleQuaternionValue::GetTypeDescription() const {
  return ::GetTypeDescription<SingleQuaternionValue>();
}

int32_t SingleQuaternionValue::Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  Quaternion& value = static_cast<SingleQuaternionValue*>(pObj)->mValue;
  if (stream->GetMode() == MetaStream::eMode_Read) {
    uint32_t word = 0;
    stream->SerializeUInt32(&word);
    // Unpacked only from a word that arrived whole; otherwise the held rotation stays.
    if (!stream->HasReadFault()) value.Unpack32(word);
  } else {
    // Pack32 works on mValue itself through the reference, so saving can alter the object in
    // memory.
    uint32_t word = value.Pack32();
    stream->SerializeUInt32(&word);
  }
  return ReadAnswer(stream);
}

void MetaBuilder<SingleQuaternionValue>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<SingleQuaternionValue>(d, sMembers)
      .AddBase<AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase");
  MetaOperationList(d, sOperations).Add(eMetaOp_Serialize, &SingleQuaternionValue::Serialize);
}
