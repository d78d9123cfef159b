// The polymorphic reader of the dialog objects (DlgObjectReader.h).
#include "dialog/dlg/DlgObjectReader.h"

#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace DlgObjectReader {

int32_t ReadObjectAs(MetaStream& stream, MetaClassDescription* base, void** ppOut) {
  *ppOut = nullptr;
  Symbol typeName;
  Meta::PerformSerialize(&typeName, GetTypeDescription<Symbol>(), nullptr, &stream);
  // Tested before the lookup, so a name that was cut short is not taken for a type.
  if (stream.HasReadFault()) return eMetaOpResult_Failed;
  MetaClassDescription* type = MetaClassDescription::FindBySymbol(typeName);
  if (!type) return eMetaOpResult_Failed;
  void* object = type->New();
  if (!object) return eMetaOpResult_OutOfMemory;
  int32_t result = Meta::PerformSerialize(object, type, nullptr, &stream);
  if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;  // cut short
  // The base part can lie at another address than the object, so the caller gets `part` while
  // Delete below takes the original `object`.
  void* part = result == eMetaOpResult_Succeeded ? type->CastToBaseClass(object, base) : nullptr;
  if (!part) {
    type->Delete(object);  // a failed read, or a registered type of another family
    // A result of Succeeded here means that the cast gave null, so it becomes Failed; a failed
    // read keeps its own code.
    return result == eMetaOpResult_Succeeded ? eMetaOpResult_Failed : result;
  }
  *ppOut = part;
  return eMetaOpResult_Succeeded;
}

}  // namespace DlgObjectReader
