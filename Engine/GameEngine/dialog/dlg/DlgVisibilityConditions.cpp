#include "dialog/dlg/DlgVisibilityConditions.h"

#include "gamelogic/Rule.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

constexpr int32_t kMetaOpVisCondNothing = 4;  // registered; does nothing

// The first failure of two results (2 counts as success). Serialising,
// post-serialising and folding the CRC report a failure of the rule as well
// as one of the four members: a rule that could not be read or written
// leaves the dialog short of its visibility test, and answering success
// would hide that from the caller, which then keeps a damaged dialog.
int32_t FirstVisCondFailure(int32_t first, int32_t second) {
  if (!Meta::IsSuccess(first)) return first;
  if (!Meta::IsSuccess(second)) return second;
  return eMetaOpResult_Succeeded;
}

// Detaches an empty rule for the length of a write or CRC pass, so that it is
// neither flagged nor folded in, and puts it back afterwards.
class EmptyRuleDetach {
 public:
  explicit EmptyRuleDetach(DlgVisibilityConditions& vis) : mVis(vis) {
    if (!mVis.mFlags.Test(DlgVisibilityConditions::eFlag_HasRule)) return;
    Rule* rule = mVis.GetRule();
    if (!rule->IsEmpty()) return;
    mpRule = rule;
    mFlags = mVis.mFlags;
    mbDetached = true;
    mVis.mpRule = nullptr;
    mVis.mFlags.Clear(DlgVisibilityConditions::eFlag_HasRule);
  }
  ~EmptyRuleDetach() {
    if (!mbDetached) return;
    mVis.mpRule = mpRule;
    mVis.mFlags = mFlags;
  }
  EmptyRuleDetach(const EmptyRuleDetach&) = delete;
  EmptyRuleDetach& operator=(const EmptyRuleDetach&) = delete;

 private:
  DlgVisibilityConditions& mVis;
  Rule* mpRule = nullptr;
  Flags mFlags;
  bool mbDetached = false;
};

}  // namespace

DlgVisibilityConditions::DlgVisibilityConditions(const DlgVisibilityConditions& other) : WeakPointerID() {
  *this = other;
}

DlgVisibilityConditions& DlgVisibilityConditions::operator=(const DlgVisibilityConditions& other) {
  if (this == &other) return *this;
  ClearRule();
  if (other.mFlags.Test(eFlag_HasRule)) {
    // The source's rule is made too when it is flagged without one.
    Rule* source = const_cast<DlgVisibilityConditions&>(other).GetRule();
    *GetRule() = *source;
  }
  mFlags = other.mFlags;
  mbDiesOff = other.mbDiesOff;
  mDownstreamVisCond.mNodeTypeFlags = other.mDownstreamVisCond.mNodeTypeFlags;
  mDownstreamVisCond.mMaxNumNodeEvals = other.mDownstreamVisCond.mMaxNumNodeEvals;
  mScriptVisCond = other.mScriptVisCond;
  return *this;
}

DlgVisibilityConditions::~DlgVisibilityConditions() { ClearRule(); }

bool DlgVisibilityConditions::HasRule(bool requireNonEmpty) const {
  if (!mFlags.Test(eFlag_HasRule)) return false;
  if (!requireNonEmpty) return true;
  return mpRule && !mpRule->IsEmpty();
}

Rule* DlgVisibilityConditions::GetRule() {
  if (mpRule) return mpRule;
  mpRule = new Rule();
  mpRule->SetLogicProps(Rule::GetGameLogicHandle());
  mpRule->mFlags.Clear(0x2);
  mpRule->mFlags.Set(0x4);
  mFlags.Set(eFlag_HasRule);
  return mpRule;
}

void DlgVisibilityConditions::ClearRule() {
  if (!mpRule) return;
  delete mpRule;
  mpRule = nullptr;
  mFlags.Clear(eFlag_HasRule);
}

void DlgVisibilityConditions::MergeFrom(const DlgVisibilityConditions& other) {
  if (other.mFlags.Test(eFlag_HasRule) && other.mpRule && !other.mpRule->IsEmpty()) {
    ClearRule();
    *GetRule() = *other.mpRule;
    mFlags.Set(eFlag_HasRule);
  }
  if (other.mbDiesOff) mbDiesOff = true;
  if (!other.mScriptVisCond.empty()) mScriptVisCond = other.mScriptVisCond;
  mDownstreamVisCond.mNodeTypeFlags.Set(other.mDownstreamVisCond.mNodeTypeFlags.mFlags);
}

// The four members, then the rule when the flags (as stored, when reading)
// hold bit value 1. An empty rule is left out when writing.
int32_t DlgVisibilityConditions::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                             void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  DlgVisibilityConditions& vis = *static_cast<DlgVisibilityConditions*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  int32_t members = eMetaOpResult_Succeeded;
  int32_t rule = eMetaOpResult_Succeeded;
  if (reading) {
    members = Meta::SerializeMembers(pObj, d, m, pStream);
    if (vis.mFlags.Test(eFlag_HasRule)) {
      rule = Meta::PerformSerialize(vis.GetRule(), GetTypeDescription<Rule>(), nullptr, &stream);
    } else {
      vis.ClearRule();  // a rule this object held before is not in the stored form
    }
  } else {
    EmptyRuleDetach detach(vis);
    members = Meta::SerializeMembers(pObj, d, m, pStream);
    if (vis.mFlags.Test(eFlag_HasRule)) {
      rule = Meta::PerformSerialize(vis.GetRule(), GetTypeDescription<Rule>(), nullptr, &stream);
    }
  }
  return FirstVisCondFailure(members, rule);
}

int32_t DlgVisibilityConditions::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                                 void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  DlgVisibilityConditions& vis = *static_cast<DlgVisibilityConditions*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const int32_t members = Meta::PostSerializeMembers(pObj, d, m, pStream);
  int32_t rule = eMetaOpResult_Succeeded;
  if (vis.mFlags.Test(eFlag_HasRule) &&
      (stream.GetMode() == MetaStream::eMode_Read || !vis.GetRule()->IsEmpty())) {
    rule = Meta::PerformPostSerialize(vis.GetRule(), GetTypeDescription<Rule>(), nullptr, &stream);
  }
  return FirstVisCondFailure(members, rule);
}

// An object with an empty rule folds in as one without a rule.
int32_t DlgVisibilityConditions::OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                              void* pInfo) {
  if (!pObj) return eMetaOpResult_Failed;
  DlgVisibilityConditions& vis = *static_cast<DlgVisibilityConditions*>(pObj);
  EmptyRuleDetach detach(vis);
  const int32_t members = Meta::ComputeCRC32(pObj, d, m, pInfo);
  int32_t rule = eMetaOpResult_Succeeded;
  if (vis.mFlags.Test(eFlag_HasRule)) {
    rule = Meta::PerformOperation(vis.GetRule(), GetTypeDescription<Rule>(), nullptr, eMetaOp_AddToCRC32, pInfo);
  }
  return FirstVisCondFailure(members, rule);
}

void MetaBuilder<DlgVisibilityConditions>::BuildTypeDescription(MetaClassDescription& d) {
  using V = DlgVisibilityConditions;
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(kMetaOpVisCondNothing, &Meta::Handled);
  ops.Add(eMetaOp_Serialize, &V::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &V::OnPostSerialize);
  ops.Add(eMetaOp_AddToCRC32, &V::OnAddToCRC32);
  static MetaMemberDescription sMembers[4];
  MetaMemberList<V> members(d, sMembers);
  members.Add("mbDiesOff", &V::mbDiesOff);
  members.Add("mFlags", &V::mFlags, eMetaMemberFlag_Mark20);
  members.Add("mDownstreamVisCond", &V::mDownstreamVisCond);
  members.Add("mScriptVisCond", &V::mScriptVisCond);
}
