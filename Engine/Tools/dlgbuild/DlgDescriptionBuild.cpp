// DlgDescriptionBuild (DlgDescriptionBuild.h): the dialog maker.
#include "DlgDescriptionBuild.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgCondition.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgFolderChild.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "dialog/dlg/NoteCollection.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/DlgObjID.h"
#include "meta/Flags.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

namespace DlgDescription {
namespace {

// Ids travel through the model as plain 64-bit numbers and become engine ids here, so an owner and
// the nodes that refer to it agree as long as both are given the same number.
DlgObjID IDOf(uint64_t id) { return DlgObjID(Symbol(id)); }

std::string At(int32_t line) { return "line " + std::to_string(line) + ": "; }

// Accepts text only when all of it is one number that fits 64 bits. Base 0 lets the prefix pick
// the radix: "12" is 12, "0x10" is 16 and "010" is 8. Empty text needs its own test, because
// strtoll then stops at the terminator just as it does after a complete number. errno is cleared
// first since strtoll sets it on overflow but never resets it. On failure out keeps its old value.
bool Integer(const std::string& text, int64_t& out) {
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0) return false;
  out = n;
  return true;
}

// The member of that name in the object (or in one of its base parts,
// searched depth first after the object's own members): its address in
// *ppMember and its description in *ppDesc.
bool FindMember(void* object, MetaClassDescription* type, const std::string& name, void** ppMember,
                MetaMemberDescription** ppDesc) {
  if (!type) return false;
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if (m->mpName && name == m->mpName) {
      *ppMember = static_cast<char*>(object) + m->mOffset;
      *ppDesc = m;
      return true;
    }
  }
  // Base parts are searched only after the object's own members, so an own member hides a base
  // member of the same name. Each level adds its offset to the address, which makes the result
  // point into the complete object.
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if ((m->mFlags & eMetaMemberFlag_BaseClass) &&
        FindMember(static_cast<char*>(object) + m->mOffset, m->mpMemberDesc, name, ppMember, ppDesc)) {
      return true;
    }
  }
  return false;
}

// The first part or member of the object, at any depth, of the given type.
void* FindPartOfType(void* object, MetaClassDescription* type, MetaClassDescription* wanted) {
  if (!type) return nullptr;
  if (type == wanted) return object;
  // Direct members of the wanted type win over anything inside a base part. The second loop
  // descends into base-class parts only, so the members of an ordinary member are not searched.
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if (m->mpMemberDesc == wanted) return static_cast<char*>(object) + m->mOffset;
  }
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    if (m->mFlags & eMetaMemberFlag_BaseClass) {
      if (void* found = FindPartOfType(static_cast<char*>(object) + m->mOffset, m->mpMemberDesc, wanted)) return found;
    }
  }
  return nullptr;
}

// One "set" line on an object of the given type.
bool ApplySetting(void* object, MetaClassDescription* type, const Setting& s, std::string& error) {
  const std::string at = At(s.mLine);
  void* target = object;
  MetaMemberDescription* member = nullptr;
  MetaClassDescription* host = type;
  size_t from = 0;
  // Walks the dotted path one part at a time, moving target and host inwards. For
  // "mDispTextProxy.mLangID" the first pass takes the 14 characters before the dot and continues
  // at 15; the second finds no dot, takes "mLangID" and leaves the loop with target at that member
  // and host as its type.
  while (true) {
    const size_t dot = s.mMember.find('.', from);
    const std::string part = s.mMember.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    // target is both the object searched and the place for the result. That works because
    // FindMember takes the object by value and writes the result only on a match. The comma
    // operator stores the message and then returns false, a form used for errors throughout.
    if (!FindMember(target, host, part, &target, &member)) return error = at + "no member " + s.mMember, false;
    host = member->mpMemberDesc;
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // A reference is settled here and never reaches the text conversion below: it fits an id or a
  // node link, and every other member type is refused.
  if (s.mbReference) {
    if (host == GetTypeDescription<DlgObjID>()) {
      *static_cast<DlgObjID*>(target) = IDOf(s.mTarget);
    } else if (host == GetTypeDescription<DlgNodeLink>()) {
      // Only the id inside the link is replaced; the rest of the link stays as it was.
      static_cast<DlgNodeLink*>(target)->GetID() = IDOf(s.mTarget);
    } else {
      return error = at + s.mMember + " takes no id", false;
    }
    return true;
  }
  int64_t number = 0;
  // An enumerated member takes a value's name or a number. A name fails Integer and is looked up
  // here, then written as 32 bits; a number such as 2 skips this block and is read by the member's
  // type further down.
  if ((member->mFlags & eMetaMemberFlag_EnumInt) && !Integer(s.mValue, number)) {
    const MetaEnumDescription* value = member->FindEnumByName(s.mValue.c_str());
    if (!value) return error = at + s.mMember + " has no value " + s.mValue, false;
    *static_cast<int32_t*>(target) = value->mEnumIntValue;
    return true;
  }
  if (host == GetTypeDescription<Flags>()) {
    // The range spans both signed and unsigned 32-bit notation, so -1 and 0xFFFFFFFF both give a
    // word with all bits set.
    if (!Integer(s.mValue, number) || number < INT32_MIN || number > 0xFFFFFFFFll) {
      return error = at + "bad flags " + s.mValue, false;
    }
    static_cast<Flags*>(target)->mFlags = static_cast<uint32_t>(number);
    return true;
  }
  // The number and truth types read loosely from text ("loud" as 0): the
  // description must spell them out.
  const bool isInteger = host == GetTypeDescription<int8_t>() || host == GetTypeDescription<int16_t>() ||
                         host == GetTypeDescription<int32_t>() || host == GetTypeDescription<int64_t>() ||
                         host == GetTypeDescription<uint8_t>() || host == GetTypeDescription<uint16_t>() ||
                         host == GetTypeDescription<uint32_t>() || host == GetTypeDescription<uint64_t>();
  const bool isReal = host == GetTypeDescription<float>() || host == GetTypeDescription<double>();
  char* end = nullptr;
  // For the real types the comma operator makes strtod fill end before *end is read, and the test
  // for empty text comes first because strtod would leave end at the terminator there too. Types
  // outside these three groups go straight to their own conversion.
  if ((isInteger && !Integer(s.mValue, number)) ||
      (isReal && (s.mValue.empty() || (std::strtod(s.mValue.c_str(), &end), *end != '\0'))) ||
      (host == GetTypeDescription<bool>() && s.mValue != "true" && s.mValue != "false")) {
    return error = at + s.mMember + " does not take " + s.mValue, false;
  }
  String text(s.mValue.c_str());
  // The conversion belongs to the member's type, which is given the text and writes to target. A
  // type that cannot read itself from text fails here as well and gets the same message.
  if (Meta::PerformOperation(target, host, member, eMetaOp_FromString, &text) != eMetaOpResult_Succeeded) {
    return error = at + s.mMember + " does not take " + s.mValue, false;
  }
  return true;
}

// Settings are applied in order and stop at the first failure, so the earlier ones stay in effect
// and a later line for the same member overwrites an earlier one.
bool ApplySettings(void* object, MetaClassDescription* type, const std::vector<Setting>& settings,
                   std::string& error) {
  for (const Setting& s : settings) {
    if (!ApplySetting(object, type, s, error)) return false;
  }
  return true;
}

// Writes typed keys into the owner's user property set. A value is checked before the set is used,
// so a malformed value is reported as such even when there is no set; a missing set or a refused
// key both end in the "cannot be stored" message.
bool ApplyProps(DlgObjectPropsOwner& owner, const std::vector<Prop>& props, std::string& error) {
  for (const Prop& p : props) {
    PropertySet* set = owner.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
    const Symbol key(p.mKey.c_str());
    bool stored = false;
    int64_t number = 0;
    if (p.mType == "bool") {
      if (p.mValue != "true" && p.mValue != "false") return error = At(p.mLine) + "bad bool " + p.mValue, false;
      const bool value = p.mValue == "true";
      stored = set && set->SetKeyValue(key, &value, true);
    } else if (p.mType == "int") {
      if (!Integer(p.mValue, number) || number < INT32_MIN || number > INT32_MAX) {
        return error = At(p.mLine) + "bad int " + p.mValue, false;
      }
      const int32_t value = static_cast<int32_t>(number);
      stored = set && set->SetKeyValue(key, &value, true);
    } else if (p.mType == "float") {
      char* end = nullptr;
      const float value = std::strtof(p.mValue.c_str(), &end);
      if (p.mValue.empty() || *end != '\0') return error = At(p.mLine) + "bad float " + p.mValue, false;
      stored = set && set->SetKeyValue(key, &value, true);
    } else if (p.mType == "string") {
      const String value(p.mValue.c_str());
      stored = set && set->SetKeyValue(key, &value, true);
    } else {
      // Every type word other than bool, int, float and string arrives here, and its text is
      // stored as a Symbol.
      const Symbol value(p.mValue.c_str());
      stored = set && set->SetKeyValue(key, &value, true);
    }
    if (!stored) return error = At(p.mLine) + "the key " + p.mKey + " cannot be stored", false;
  }
  return true;
}

// A condition of its named type into the condition set found in the object.
bool AddConditions(void* object, MetaClassDescription* type, const std::vector<Condition>& conditions,
                   const std::string& what, std::string& error) {
  // An object without a condition set is acceptable as long as the description gives it no
  // conditions; otherwise the error is reported at the line of the first one.
  if (conditions.empty()) return true;
  auto* set = static_cast<DlgConditionSet*>(FindPartOfType(object, type, GetTypeDescription<DlgConditionSet>()));
  for (const Condition& c : conditions) {
    if (!set) return error = At(c.mLine) + what + " has no conditions", false;
    MetaClassDescription* conditionType = MetaClassDescription::FindBySymbol(Symbol(c.mType.c_str()));
    void* made = conditionType ? conditionType->New() : nullptr;
    // New returns the address of the whole object, while the set needs its DlgCondition part,
    // which may lie at another address. The cast also rejects a registered type that is no
    // condition; that object is then deleted through the type that made it and the address New
    // gave.
    auto* condition = made ? static_cast<DlgCondition*>(conditionType->CastToBaseClass(made, GetTypeDescription<DlgCondition>()))
                           : nullptr;
    if (!condition) {
      if (made) conditionType->Delete(made);
      return error = At(c.mLine) + "no condition type " + c.mType, false;
    }
    set->mConditions.Add(condition);
    condition->GetID() = IDOf(c.mID);
    // The condition's own description and object address are used instead of those of
    // DlgCondition, so that members declared by the concrete type can be set.
    if (!ApplySettings(condition->GetMetaObject(), condition->GetTypeDescription(), c.mSettings, error)) return false;
  }
  return true;
}

// The registered child kind of that name.
DlgChildClassInfo* FindChildKind(const std::string& kind) {
  const Symbol name(kind.c_str());
  for (const Ptr<DlgChildClassInfo>& record : DlgChildClassInfo::GetRegistry()) {
    if (record->mName == name) return record.get();
  }
  return nullptr;
}

// Builds the nested part of a dialog by recursion: Chain makes each node through NodeOf, NodeOf
// makes the node's children through ChildOf, and ChildOf calls Chain again for the nodes below the
// child. The recursion is as deep as the description is nested. All nodes go into the same mDlg,
// whichever child's chain they belong to.
struct Builder {
  Dlg& mDlg;

  bool Chain(const std::vector<Node>& chain, uint64_t headID, std::string& error);
  bool NodeOf(const std::vector<Node>& chain, size_t index, uint64_t headID, std::string& error);
  bool ChildOf(DlgNode& node, const Child& child, std::string& error);
  // Shared by children of nodes and children of folders. The && chain fixes the order, settings,
  // properties, conditions, and skips the rest after a failure, so error keeps the first message.
  bool ChildParts(DlgChild& child, const Child& model, std::string& error) {
    return ApplySettings(child.GetMetaObject(), child.GetTypeDescription(), model.mSettings, error) &&
           ApplyProps(child, model.mProps, error) &&
           AddConditions(child.GetMetaObject(), child.GetTypeDescription(), model.mConditions, "child " + model.mName,
                         error);
  }
};

// headID is the id of the child that owns the chain. It is handed to every node, but only the
// first uses it.
bool Builder::Chain(const std::vector<Node>& chain, uint64_t headID, std::string& error) {
  for (size_t i = 0; i < chain.size(); ++i) {
    if (!NodeOf(chain, i, headID, error)) return false;
  }
  return true;
}

// Makes one node, links it, registers it and then fills it. The id and the name must be set before
// AddNode, which indexes by them. The node's children come before its own settings, so nested
// nodes are registered before the next node of this chain.
bool Builder::NodeOf(const std::vector<Node>& chain, size_t index, uint64_t headID, std::string& error) {
  const Node& model = chain[index];
  const std::string at = At(model.mLine);
  Ptr<DlgNodeClassInfo> kind = DlgNodeClassInfo::FindByName(Symbol(model.mKind.c_str()));
  if (!kind || !kind->mpFactory) return error = at + "no node kind " + model.mKind, false;
  Ptr<DlgNode> node;
  kind->mpFactory->CreateNode(node);
  if (!node) return error = at + "a " + model.mKind + " node cannot be made", false;
  node->GetID() = IDOf(model.mID);
  node->mName = Symbol(model.mName.c_str());
  // Neighbours are linked by id, so a node can name a successor that is not made yet. For nodes
  // 10, 11, 12 under child 5, the previous ids are 5, 10, 11 and the next ids 11, 12 and none: the
  // last node's mNext is not touched.
  if (index == 0) {
    node->mPrev.GetID() = IDOf(headID);
    // The bit is added to whatever flags the factory left. A later "set" of mFlags replaces the
    // whole word, this bit included.
    node->mFlags.mFlags |= 4;
  } else {
    node->mPrev.GetID() = IDOf(chain[index - 1].mID);
  }
  if (index + 1 < chain.size()) node->mNext.GetID() = IDOf(chain[index + 1].mID);
  // The dialog takes the node and enters its id and name in its indexes.
  if (!mDlg.AddNode(node.get())) {
    delete node.get();
    return error = at + "the dialog cannot hold another node", false;
  }
  if (!model.mEntries.empty()) {
    auto* exchange = dynamic_cast<DlgNodeExchange*>(node.get());
    if (!exchange) return error = At(model.mEntries.front().mLine) + "node " + model.mName + " is no Exchange", false;
    // Notes and lines live in two separate collections with ids of their own. mEntries records
    // type and id together in the order of the description, and is what keeps the two interleaved.
    for (const Entry& e : model.mEntries) {
      DlgNodeExchange::Entry entry;
      if (e.mbNote) {
        Note* note = nullptr;
        entry.mID = exchange->GetNotes()->AddNote(&note);
        if (!note) return error = At(e.mLine) + "the note cannot be added", false;
        note->mName = String(e.mName.c_str());
        entry.mType = DlgNodeExchange::Entry::eNote;
      } else {
        DlgLineCollection* lines = exchange->GetLines();
        entry.mID = lines->GetNextUniqueID(true);
        DlgLine& line = lines->mLines[entry.mID];
        // The line, its place in mLines and the exchange entry must all carry the same id.
        line.miUniqueID = entry.mID;
        line.mLangResProxy.mID = e.mLangID;
        entry.mType = DlgNodeExchange::Entry::eLine;
      }
      exchange->mEntries.Add(entry);
    }
  }
  for (const Child& child : model.mChildren) {
    if (!ChildOf(*node, child, error)) return false;
  }
  return ApplySettings(node->GetMetaObject(), node->GetTypeDescription(), model.mSettings, error) &&
         ApplyProps(*node, model.mProps, error) &&
         AddConditions(node->GetMetaObject(), node->GetTypeDescription(), model.mConditions, "node " + model.mName,
                       error);
}

bool Builder::ChildOf(DlgNode& node, const Child& model, std::string& error) {
  const std::string at = At(model.mLine);
  DlgChildClassInfo* kind = FindChildKind(model.mKind);
  if (!kind || !kind->mpPrototype) return error = at + "no child kind " + model.mKind, false;
  // The prototype only supplies the concrete type; the child itself is a new object of that type.
  MetaClassDescription* type = kind->mpPrototype->GetTypeDescription();
  // The node decides by type whether it can hold such a child. This is checked before anything is
  // made, so a refusal leaves nothing to delete.
  Ptr<DlgChildSet> set = node.FindChildSetByChildType(type);
  if (!set) return error = at + "a " + model.mKind + " is no child of that node's kind", false;
  void* made = type->New();
  auto* child = made ? static_cast<DlgChild*>(type->CastToBaseClass(made, GetTypeDescription<DlgChild>())) : nullptr;
  if (!child) {
    if (made) type->Delete(made);
    return error = at + "a " + model.mKind + " cannot be made", false;
  }
  set->mChildren.Add(child);
  child->Initialize(false);
  child->GetID() = IDOf(model.mID);
  child->mName = Symbol(model.mName.c_str());
  child->mParent = DlgNodeLink(node.GetID(), 1);
  // Child and chain point at each other: the child links to the first node's id, and that node
  // gets the child's id as its previous one through the headID passed to Chain below.
  if (!model.mChain.empty()) child->mLink.GetID() = IDOf(model.mChain.front().mID);
  return Chain(model.mChain, model.mID, error) && ChildParts(*child, model, error);
}

}  // namespace

bool Build(const Dialog& model, Dlg& dlg, std::string& error) {
  dlg.mName = String(model.mFileName.c_str());
  if (!ApplySettings(&dlg, GetTypeDescription<Dlg>(), model.mSettings, error)) return false;
  Builder builder{dlg};
  bool built = true;
  for (const Folder& f : model.mFolders) {
    DlgFolder* folder = dlg.AddFolder(Symbol(f.mName.c_str()), IDOf(f.mID), false);
    if (!folder) return error = At(f.mLine) + "the folder cannot be added", false;
    built = ApplySettings(folder, GetTypeDescription<DlgFolder>(), f.mSettings, error) &&
            ApplyProps(*folder, f.mProps, error);
    for (size_t i = 0; built && i < f.mChains.size(); ++i) {
      const Child& c = f.mChains[i];
      // Folders hold a single fixed child type, so no kind is looked up. Otherwise the steps match
      // ChildOf: add, initialise, identify, link, then build the chain and the parts.
      auto* chain = new DlgFolderChild();
      folder->mChildren.Add(chain);
      chain->Initialize(false);
      chain->GetID() = IDOf(c.mID);
      chain->mName = Symbol(c.mName.c_str());
      chain->mParent = DlgNodeLink(folder->GetID(), 1);
      if (!c.mChain.empty()) chain->mLink.GetID() = IDOf(c.mChain.front().mID);
      built = builder.Chain(c.mChain, c.mID, error) && builder.ChildParts(*chain, c, error);
    }
    // Leaving the loop instead of returning lets the child index be built over what exists even
    // after a failure inside a folder. error already holds the message.
    if (!built) break;
  }
  dlg.BuildChildIndex();
  return built;
}

// fileName is filled as soon as the text parses, so it is set even when Build then fails.
bool Make(const std::string& text, Dlg& dlg, std::string& fileName, std::string& error) {
  Dialog model;
  if (!Parse(text, model, error)) return false;
  fileName = model.mFileName;
  return Build(model, dlg, error);
}

// Gives other files access to ApplySettings, which is local to this one; the legacy reader sets
// its members through it.
bool ApplyMemberSettings(void* object, MetaClassDescription* type, const std::vector<Setting>& settings,
                         std::string& error) {
  return ApplySettings(object, type, settings, error);
}

}  // namespace DlgDescription
