// The descriptions of the input mapper's types (InputMapper.h, PlatformInputMapper.h).
#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"
#include "types/PointerTypeDescriptions.h"

void MetaBuilder<InputMapper::EventMapping>::BuildTypeDescription(MetaClassDescription& d) {
  using Mapping = InputMapper::EventMapping;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<Mapping> members(d, sMembers);
  members.Add("mInputCode", &Mapping::mInputCode, eMetaMemberFlag_EnumInt);
  members.Add("mEvent", &Mapping::mEvent, eMetaMemberFlag_EnumInt);
  members.Add("mScriptFunction", &Mapping::mScriptFunction);
  members.Add("mControllerIndexOverride", &Mapping::mControllerIndexOverride);
}

// The agent is a run-time link to a live object and is not described; a
// callback reads the event itself.
void MetaBuilder<InputMapper::RawEvent>::BuildTypeDescription(MetaClassDescription& d) {
  using Event = InputMapper::RawEvent;
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Event> members(d, sMembers);
  members.Add("mKey", &Event::mKey, eMetaMemberFlag_EnumInt);
  members.Add("mType", &Event::mType, eMetaMemberFlag_EnumInt);
  members.Add("mX", &Event::mX);
  members.Add("mY", &Event::mY);
  members.Add("mController", &Event::mController);
  members.Add("mIMAPFilter", &Event::mIMAPFilter);
}

namespace {

// The member-wise serialisation, where only a done read or write counts:
// out of memory, or a mapper not serialised in its place, is a failure.
int32_t SerializeInputMapper(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::SerializeMembers(pObj, d, m, pStream) == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded
                                                                                : eMetaOpResult_Failed;
}

}  // namespace

// Id 16 has no name of its own in the operation list; the mapper answers success.
constexpr int32_t kMetaOpId16 = 16;

void MetaBuilder<InputMapper>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "imap";
  static MetaOperationDescription sOps[4];
  MetaOperationList operations(d, sOps);
  operations.Add(eMetaOp_Serialize, &SerializeInputMapper);
  operations.Add(eMetaOp_SetObjectName, &InputMapper::OnSetObjectName);
  operations.Add(eMetaOp_AddToCache, &InputMapper::OnAddToCache);
  operations.Add(kMetaOpId16, &InputMapper::OnOperation16);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<InputMapper> members(d, sMembers);
  members.Add("mName", &InputMapper::mName);
  members.Add("mMappedEvents", &InputMapper::mMappedEvents);
}

void MetaBuilder<PlatformInputMapper::EventMapping>::BuildTypeDescription(MetaClassDescription& d) {
  using Mapping = PlatformInputMapper::EventMapping;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Mapping> members(d, sMembers);
  members.Add("mPlatformInputCode", &Mapping::mPlatformInputCode);
  members.Add("mInputCode", &Mapping::mInputCode);
}
