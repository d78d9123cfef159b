// DependencyLoader<1> (DependencyLoader.h): the list, its serialisation and
// its type description.
#include "meta/DependencyLoader.h"

#include <new>

#include "containers/ContainerDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

constexpr int32_t kOp_ReleaseDependencies = 59;  // deletes the list; nothing else uses the id

using Loader = DependencyLoader<1>;
using Names = DCArray<String>;

int32_t SerializeNames(Names* names, MetaStream* stream) {
  MetaClassDescription* type = GetTypeDescription<Names>();
  return Meta::SerializeObject(names, type, nullptr, stream);
}

// Writing: the bool "present", then the list's type Symbol and the list.
// Reading: the list only when the stream names DCArray<String>; a list that
// fails to read is dropped and the read fails (the stream is out of step).
int32_t LoaderSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  Loader* loader = static_cast<Loader*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  if (!loader || !stream) return eMetaOpResult_Failed;
  if (stream->GetMode() == MetaStream::eMode_Write) {
    Names* names = const_cast<Names*>(loader->GetResourceNames());
    bool present = names != nullptr;
    stream->SerializeBool(&present);
    if (!present) return eMetaOpResult_Succeeded;
    Symbol type = GetTypeDescription<Names>()->GetDescriptionSymbol();
    stream->SerializeSymbol(&type);
    return SerializeNames(names, stream);
  }
  bool present = false;
  stream->SerializeBool(&present);
  if (!present) {
    loader->Release();
    return eMetaOpResult_Succeeded;
  }
  Symbol type;
  stream->SerializeSymbol(&type);
  if (MetaClassDescription::FindBySymbol(type) != GetTypeDescription<Names>()) {
    stream->AddError(0, "A dependency list names a type other than DCArray<String>");
    return eMetaOpResult_Failed;
  }
  Names* names = new (std::nothrow) Names();
  if (!names) return eMetaOpResult_OutOfMemory;
  const int32_t result = SerializeNames(names, stream);
  if (!Meta::IsSuccess(result)) {
    delete names;
    return result;
  }
  loader->SetResourceNames(names);
  return eMetaOpResult_Succeeded;
}

int32_t LoaderRelease(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) static_cast<Loader*>(pObj)->Release();
  return eMetaOpResult_Succeeded;
}

}  // namespace

void DependencyLoader<1>::Release() {
  delete mpResourceNames;
  mpResourceNames = nullptr;
}

void DependencyLoader<1>::SetResourceNames(DCArray<String>* names) {
  if (names == mpResourceNames) return;
  Release();
  mpResourceNames = names;
}

void MetaBuilder<DependencyLoader<1>>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark100000);
  d.mpFirstMember = nullptr;
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &LoaderSerialize);
  ops.Add(kOp_ReleaseDependencies, &LoaderRelease);
}
