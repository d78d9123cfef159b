// Rollover: the rollover module's attachment and its module files.
#include "platform/program/Rollover.h"

#include <new>

#include "core/Color.h"
#include "handles/FunctionBase.h"
#include "handles/HandleObjectInfo.h"
#include "platform/program/GameEngine.h"
#include "render/scene/D3DMesh.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

// The symbol is built on the first call and kept from then on. SetAgent and
// WriteRolloverModuleProps both take the key from here, so the name the callback listens to and
// the name written to the module file cannot drift apart.
const Symbol& CursorPropsKey() {
  static const Symbol sKey("Rollover Cursor Props");
  return sKey;
}

using SetPropsSignature = void (*)(const Handle<PropertySet>&);

// The key callback. A key value of another type than Handle<PropertySet>
// reaches the attachment as an empty handle instead of being misread.
class RolloverPropsCallback final : public MethodOptimizedImpl<Rollover, SetPropsSignature> {
 public:
  using MethodOptimizedImpl::MethodOptimizedImpl;
  void Call(const void* value, MetaClassDescription* valueType) override {
    // A null valueType skips the check, so a caller that gives no type must pass a real
    // Handle<PropertySet>. A String under this key, for example, has another type, so its value is
    // replaced by null before the base class sees it.
    if (valueType && valueType != GetTypeDescription<Handle<PropertySet>>()) value = nullptr;
    MethodOptimizedImpl::Call(value, valueType);
  }
};

void* NewRollover() { return new Rollover; }
void DeleteRollover(void* pObj) { delete static_cast<Rollover*>(pObj); }
// Builds in memory the caller supplies, which must be large enough and aligned for a Rollover; it
// pairs with DestroyRollover, while NewRollover pairs with DeleteRollover.
void ConstructRollover(void* pMemory) { new (pMemory) Rollover; }
void CopyConstructRollover(void* pMemory, const void* pSource) {
  new (pMemory) Rollover(*static_cast<const Rollover*>(pSource));
}
// Runs the destructor only; the memory stays with the caller.
void DestroyRollover(void* pObj) {
  if (pObj) static_cast<Rollover*>(pObj)->~Rollover();
}

}  // namespace

const MetaObjectOperations MetaBuilder<Rollover>::kOperations = {
    &NewRollover, &DeleteRollover, &ConstructRollover, &CopyConstructRollover, &DestroyRollover, nullptr};

// The copy hears of no key changes until SetAgent is called on it, so until then it keeps the set
// the source held at the moment of copying.
Rollover::Rollover(const Rollover& other) : mpAgent(other.mpAgent), mhCursorProps(other.mhCursorProps) {}

Rollover::~Rollover() {
  if (mpAgent) {
    // The callback made in SetAgent points at this object, so it has to leave the property set
    // before the object goes; otherwise the next change of the key would call into freed memory.
    // The agent is still held here, which keeps its property set reachable.
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mhCursorProps = HandleLock<PropertySet>();
  mpAgent = nullptr;
}

void Rollover::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<Rollover>(agent, moduleProps);
}

void Rollover::SetAgent(const Ptr<Agent>& agent) {
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  // The agent is kept even when it has no property set; the attachment then has no callback and
  // its cursor set stays as it was.
  if (!props) return;
  props->AddKeyCallback(CursorPropsKey(), new RolloverPropsCallback(this, &Rollover::SetCursorProps));
  // Runs the callback just added with the key's present value, so the first value and later
  // changes both arrive through SetCursorProps. It must come after AddKeyCallback and before
  // mhCursorProps is read below.
  props->CallCallbacks(this);
  HandleObjectInfo* info = mhCursorProps.GetHandleObjectInfo();
  if (!info) return;
  info->StampLastUsed();
  // Loads only a set that is not in memory yet and whose entry is marked loadable; an entry
  // without that flag is left without an object.
  if (!info->mpObject && (info->GetFlags() & HandleObjectInfo::eFlag_Loadable)) info->Load();
}

void Rollover::SetCursorProps(const Handle<PropertySet>& props) { mhCursorProps = props; }

// --- Module files ------------------------------------------------------------------------------

bool WriteRolloverModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const Handle<PropertySet> noProps;
  const Handle<D3DMesh> noMesh;
  const String noText;
  const Color black(0.0f, 0.0f, 0.0f, 1.0f);
  set.SetKeyValue<Handle<PropertySet>>(CursorPropsKey(), &noProps, true);
  set.SetKeyValue<Handle<D3DMesh>>(Symbol("Rollover Mesh"), &noMesh, true);
  set.SetKeyValue<String>(Symbol("Rollover Text"), &noText, true);
  set.SetKeyValue<Color>(Symbol("Rollover Text Color"), &black, true);
  set.SetKeyValue<Color>(Symbol("Rollover Text Background Color"), &black, true);
  return WritePropertySetToLocation(location, String("module_rollover.prop"), set);
}

bool WriteAnimationModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  return WritePropertySetToLocation(location, String("module_animation.prop"), set);
}
