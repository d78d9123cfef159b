// The start-up type registration: the census of what it registers, the shapes
// of the registration's own families (intrinsics, Symbol, containers,
// handles, locks, handle records, preload keys), and a restart that registers
// identical descriptions.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "animation/values/AnimatedValueDescriptions.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "types/ContainerCatalogue.h"
#include "gamelogic/Rules.h"
#include "handles/HandleDescriptions.h"
#include "meta/TextBuffer.h"
#include "navigation/paths/WalkPath.h"
#include "platform/program/ProgramTypes.h"
#include "render/device/Font.h"
#include "scene/Scene.h"
#include "sound/AudioData.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"
#include "types/PreloadPackageTypeDescriptions.h"
#include "types/SceneTypeDescriptions.h"

using namespace typetest;

namespace {

struct ListView {
  const char* mpList;
  const EngineTypeListEntry* mpEntries;
  int32_t mCount;
};

// The registered names a place of a list stands for: the type itself, or for
// an animated value type the three descriptions of its family.
std::vector<std::string> RegisteredNamesOf(const ListView& list, const EngineTypeListEntry& e) {
  if (list.mpEntries != GetAnimatedValueTypes(nullptr)) return {e.mpName};
  const std::string value = e.mpName;
  return {"KeyframedValue<" + value + ">", "CompressedKeys<" + value + ">", "SingleValue<" + value + ">"};
}

std::vector<ListView> AllLists() {
  std::vector<ListView> lists;
  int32_t count = 0;
  const EngineTypeListEntry* entries = GetEngineStartupTypes(&count);
  lists.push_back({"start-up types", entries, count});
  entries = GetAnimatedHandleTypes(&count);
  lists.push_back({"animated handle types", entries, count});
  entries = GetAnimatedValueTypes(&count);
  lists.push_back({"animated value types", entries, count});
  return lists;
}

// The lists keep the places of the start-up registration, whether or not the
// type exists yet; every place is either connected or names who builds it.
TEST(EngineTypeRegistration, ListsKeepEveryPlaceOfTheStartupRegistration) {
  const std::vector<ListView> lists = AllLists();
  EXPECT_EQ(lists[0].mCount, 122);
  EXPECT_EQ(lists[1].mCount, 47);
  EXPECT_EQ(lists[2].mCount, 33);
  int32_t containers = 0;
  const ContainerCatalogueEntry* catalogue = GetContainerStartupList(&containers);
  std::set<std::string> distinct;
  for (int32_t i = 0; i < containers; ++i) distinct.insert(catalogue[i].mpName);
  EXPECT_EQ(distinct.size(), 82u);

  // First and last places pin the order.
  EXPECT_STREQ(lists[0].mpEntries[0].mpName, "ActingOverridablePropOwner");
  EXPECT_STREQ(lists[0].mpEntries[121].mpName, "R7EffectBinaryDataHlsl_D3D");
  EXPECT_STREQ(lists[1].mpEntries[0].mpName, "Handle<ActorAgentMapper>");
  EXPECT_STREQ(lists[1].mpEntries[46].mpName, "Handle<WalkBoxes>");
  EXPECT_STREQ(lists[2].mpEntries[0].mpName, "AnimOrChore");
  EXPECT_STREQ(lists[2].mpEntries[32].mpName, "CompressedPathBlockingValue::CompressedPathInfoKey");

  for (const ListView& list : lists) {
    std::set<std::string> names;
    for (int32_t i = 0; i < list.mCount; ++i) {
      const EngineTypeListEntry& e = list.mpEntries[i];
      SCOPED_TRACE(e.mpName);
      EXPECT_TRUE(names.insert(e.mpName).second) << "named twice in " << list.mpList;
      EXPECT_NE(e.mpGetter == nullptr, e.mpPendingArea == nullptr) << "a getter or the area that builds it";
    }
  }
}

// After the registration every connected type is found under its exact name,
// every container of the start-up list too, and no type the lists still wait
// for is registered by someone else (it must then be connected in its list).
// Nothing is missing any more: a type without its getter is reported by area.
TEST(EngineTypeRegistration, CensusFindsEveryConnectedTypeUnderItsExactName) {
  ConnectProgramTypes();  // the program's own types, as the engine connects them at start-up
  RegisterEngineTypes();
  std::map<std::string, std::vector<std::string>> missing;
  for (const ListView& list : AllLists()) {
    for (int32_t i = 0; i < list.mCount; ++i) {
      const EngineTypeListEntry& e = list.mpEntries[i];
      SCOPED_TRACE(e.mpName);
      if (!e.mpGetter) {
        missing[e.mpPendingArea].push_back(e.mpName);
        for (const std::string& name : RegisteredNamesOf(list, e)) {
          EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(name.c_str())), nullptr)
              << name << " is registered by its own code now: connect its getter in the list";
        }
        continue;
      }
      if (list.mpEntries == GetAnimatedValueTypes(nullptr)) {
        // A connected value type registers its families and answers the last
        // one built, its single value.
        const std::vector<std::string> names = RegisteredNamesOf(list, e);
        MetaClassDescription* d = e.mpGetter();
        EXPECT_STREQ(d->GetTypeName().c_str(), names[2].c_str());
        EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(names[2].c_str())), d);
        EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(names[0].c_str())), nullptr) << names[0];
        EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(names[1].c_str())), nullptr) << names[1];
        continue;
      }
      MetaClassDescription* found = MetaClassDescription::FindBySymbol(Symbol(e.mpName));
      MetaClassDescription* d = e.mpGetter();
      EXPECT_TRUE(d->IsInitialized());
      EXPECT_STREQ(d->GetTypeName().c_str(), e.mpName);
      EXPECT_EQ(found, d);
    }
  }
  int32_t containers = 0;
  const ContainerCatalogueEntry* catalogue = GetContainerStartupList(&containers);
  for (int32_t i = 0; i < containers; ++i) {
    SCOPED_TRACE(catalogue[i].mpName);
    MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(catalogue[i].mpName));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetTypeName().c_str(), catalogue[i].mpName);
    EXPECT_EQ(d, catalogue[i].mpGetter());
  }

  // Every member type of a registered description is registered as well.
  for (MetaClassDescription* d = MetaClassDescription::GetFirstRegistered(); d; d = d->mpNext) {
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
      ASSERT_NE(m->mpMemberDesc, nullptr) << d->GetTypeName().c_str() << "::" << m->mpName;
      EXPECT_TRUE(m->mpMemberDesc->IsInitialized()) << d->GetTypeName().c_str() << "::" << m->mpName;
    }
  }

  // Every place of the lists is connected: none waits for its type.
  std::string report;
  for (const auto& [area, names] : missing) {
    report += "  " + area + " (" + std::to_string(names.size()) + "):";
    for (const std::string& name : names) report += " " + name;
    report += "\n";
  }
  EXPECT_TRUE(missing.empty()) << "start-up types still to be built, by area:\n" << report;
}

// The animated value families: after start-up each value type built so far
// has its keyframed, compressed and single families under their class
// names, the packed classes are there too, the registration
// answers the last family it built, Handle<Chore> has only a keyframed
// family, and the vertex-sample types have all three.
TEST(EngineTypeRegistration, AnimatedValueFamiliesAreFoundByTheirClassNames) {
  RegisterEngineTypes();
  EXPECT_EQ(RegisterAnimatedValueTypes(),
            GetTypeDescription<SingleValue<CompressedPathBlockingValue::CompressedPathInfoKey>>());
  int32_t count = 0;
  const EngineTypeListEntry* list = GetAnimatedValueTypes(&count);
  std::vector<std::string> withFamilies;
  for (int32_t i = 0; i < count; ++i) {
    const std::string value = list[i].mpName;
    SCOPED_TRACE(value);
    if (!list[i].mpGetter) continue;
    withFamilies.push_back(value);
    for (const char* family : {"KeyframedValue<", "CompressedKeys<", "SingleValue<"}) {
      const std::string name = std::string(family) + value + ">";
      MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(name.c_str()));
      ASSERT_NE(d, nullptr) << name;
      EXPECT_STREQ(d->GetTypeName().c_str(), name.c_str());
    }
  }
  for (const char* vertex : {"R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>",
                             "R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>"}) {
    EXPECT_NE(std::find(withFamilies.begin(), withFamilies.end(), vertex), withFamilies.end()) << vertex;
  }
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("KeyframedValue<Handle<Chore>>")),
            GetTypeDescription<KeyframedValue<Handle<Chore>>>());
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("SingleValue<Handle<Chore>>")), nullptr);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("CompressedKeys<Handle<Chore>>")), nullptr);
  for (const char* packed : {"SingleVector3Value", "SingleQuaternionValue", "CompressedVector3Keys2",
                             "CompressedQuaternionKeys2", "CompressedTransformKeys", "CompressedPhonemeKeys"}) {
    EXPECT_NE(MetaClassDescription::FindBySymbol(Symbol(packed)), nullptr) << packed;
  }
}

// What the registration leaves on the types it owns: the intrinsic types
// carry the operations of every registration step in step order (serialise,
// text, checksum, equivalence, conversion, comparison, arithmetic); Symbol,
// the handle, lock and record types their builders' shapes. (The container
// families' rows are the containers' own tests.)
TEST(EngineTypeRegistration, RegisteredFamiliesHaveTheirFlagsMembersAndOperations) {
  RegisterEngineTypes();
  const MemberRow kHandleBase = {"Baseclass_HandleBase", 0x10, "HandleBase"};
  const std::vector<int32_t> kHandleOps = {74, 15, 9, 6, 13, 24, 48, 10, 54, 7};  // 7: mixable handles
  const std::vector<int32_t> kLockOps = {74, 15, 23, 10, 9, 6};
  const DescriptionRow rows[] = {
      {GetTypeDescription<float>(), "float", nullptr, 0x6, {}, {74, 23, 10, 14, 15, 7, 9, 12, 6, 41, 42, 48}},
      {GetTypeDescription<double>(), "double", nullptr, 0x2, {}, {74, 23, 10, 15, 9, 41, 42}},
      {GetTypeDescription<bool>(), "bool", nullptr, 0x6, {}, {74, 23, 10, 14, 15, 7, 9, 12, 48}},
      {GetTypeDescription<int8_t>(), "int8", nullptr, 0x2, {}, {74, 23, 10, 15, 9, 6, 41, 42}},
      {GetTypeDescription<uint16_t>(), "uint16", nullptr, 0x2, {}, {74, 23, 10, 15, 9, 6, 41, 42}},
      {GetTypeDescription<int32_t>(), "int32", nullptr, 0x6, {}, {74, 23, 10, 14, 15, 7, 9, 12, 6, 41, 42, 48}},
      {GetTypeDescription<uint32_t>(), "uint32", nullptr, 0x2, {}, {74, 23, 10, 15, 9, 12, 6, 41, 42}},
      {GetTypeDescription<int64_t>(), "int64", nullptr, 0x2, {}, {74, 23, 10, 15, 6}},
      {GetTypeDescription<uint64_t>(), "uint64", nullptr, 0x2, {}, {74, 23, 10, 15, 6}},
      {GetTypeDescription<String>(), "String", nullptr, 0x4, {}, {74, 23, 10, 15, 7, 9, 12, 6, 48}},
      {GetTypeDescription<Symbol>(), "Symbol", nullptr, 0x400002, {{"mCrc64", 0, "uint64"}}, {9, 6, 23, 10, 74, 7, 48}},
      {GetTypeDescription<Handle<AudioData>>(), "Handle<AudioData>", nullptr, 0x20004, {kHandleBase}, kHandleOps},
      {GetTypeDescription<Handle<Rules>>(), "Handle<Rules>", nullptr, 0x20004, {kHandleBase}, kHandleOps},
      {GetTypeDescription<Handle<AnimOrChore>>(), "Handle<AnimOrChore>", nullptr, 0x20004, {kHandleBase}, kHandleOps},
      {GetTypeDescription<Handle<Font>>(), "Handle<Font>", nullptr, 0x20004, {kHandleBase}, kHandleOps},
      {GetTypeDescription<Handle<Chore>>(), "Handle<Chore>", nullptr, 0x20004, {kHandleBase}, kHandleOps},
      {GetTypeDescription<HandleLock<Scene>>(), "HandleLock<Scene>", nullptr, 0x4, {}, kLockOps},
      {GetTypeDescription<Map<Symbol, WalkPath>>(), "Map<Symbol,WalkPath,less<Symbol>>", nullptr, 0x100,
       {{"Baseclass_ContainerInterface", 0x10, "ContainerInterface"}}, {74, 75, 15, 9}},
      {GetTypeDescription<TextBuffer::Line>(), "TextBuffer::Line", nullptr, 0, {{"mLength", 0, "int32"}}, {}},
      {GetTypeDescription<HandleObjectInfo>(), "HandleObjectInfo", nullptr, 0,
       {{"mObjectName", 0, "Symbol"}, {"mFlags", 0, "Flags"}}, {18, 19, 23, 24}},
      {GetTypeDescription<PreloadPackage::ResourceKey>(), "PreloadPackage::ResourceKey", nullptr, 0,
       {{"mResourceName", 0, "Symbol"}, {"mMetaClassDescriptionCrc", 0, "uint64"}}, {}},
  };
  for (const DescriptionRow& row : rows) ExpectDescriptionRow(row);

  // Records only the handle table makes: the registry cannot create one.
  EXPECT_EQ(GetTypeDescription<HandleObjectInfo>()->New(), nullptr);
}

// A description as text: everything a builder writes, the operations with
// their functions, and the value lists of its members.
std::string Describe(const MetaClassDescription* d) {
  char buffer[64];
  std::string text = d->GetTypeName().c_str();
  std::snprintf(buffer, sizeof buffer, " flags=%x size=%u", d->mFlags, d->mClassSize);
  text += buffer;
  text += " ext=" + std::string(d->mpExt ? d->mpExt : "-");
  text += " table=" + std::to_string(reinterpret_cast<uintptr_t>(d->mpObjectOperations));
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    text += std::string(" [") + m->mpName + ":" + m->mpMemberDesc->GetTypeName().c_str() + ":" +
            std::to_string(m->mFlags) + "@" + std::to_string(m->mOffset);
    for (const MetaEnumDescription* e = m->mpEnumDescriptions; e; e = e->mpNext) {
      text += std::string(" ") + e->mpEnumName + "=" + std::to_string(e->mEnumIntValue);
    }
    for (const MetaFlagDescription* f = m->mpFlagDescriptions; f; f = f->mpNext) {
      text += std::string(" ") + f->mpFlagName + "=" + std::to_string(f->mFlagValue);
    }
    text += "]";
  }
  for (const MetaOperationDescription* op = d->mpFirstOperation; op; op = op->mpNext) {
    text += " op" + std::to_string(op->id) + "=" + std::to_string(reinterpret_cast<uintptr_t>(op->mpOpFn));
  }
  return text;
}

std::map<std::string, std::string> RegistrySnapshot() {
  std::map<std::string, std::string> snapshot;
  for (MetaClassDescription* d = MetaClassDescription::GetFirstRegistered(); d; d = d->mpNext) {
    snapshot[d->GetTypeName().c_str()] = Describe(d);
  }
  return snapshot;
}

// An engine restart: the registry is emptied and the start-up registration
// runs again; it registers the same types with the same descriptions.
TEST(EngineTypeRegistration, ShutdownThenStartupRegistersIdenticalDescriptions) {
  MetaClassDescription::ShutdownRegistry();
  RegisterEngineTypes();
  const std::map<std::string, std::string> first = RegistrySnapshot();
  ASSERT_GT(first.size(), 150u);

  MetaClassDescription::ShutdownRegistry();
  EXPECT_EQ(MetaClassDescription::GetFirstRegistered(), nullptr);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("DCArray<String>")), nullptr);
  RegisterEngineTypes();
  const std::map<std::string, std::string> second = RegistrySnapshot();
  EXPECT_EQ(second.size(), first.size());
  for (const auto& [name, text] : first) {
    auto it = second.find(name);
    ASSERT_NE(it, second.end()) << name << " is not registered again";
    EXPECT_EQ(it->second, text);
  }
}

// A fresh start-up registers each value type's families together, in the
// order keyframed, compressed, single, one value type after the other.
TEST(EngineTypeRegistration, EachValueTypesFamiliesRegisterKeyframedCompressedSingle) {
  MetaClassDescription::ShutdownRegistry();
  RegisterEngineTypes();
  // The registry lists the newest first; nothing has been looked up since.
  std::map<std::string, int> age;
  int n = 0;
  for (MetaClassDescription* d = MetaClassDescription::GetFirstRegistered(); d; d = d->mpNext) {
    age[d->GetTypeName().c_str()] = n++;
  }
  int32_t count = 0;
  const EngineTypeListEntry* list = GetAnimatedValueTypes(&count);
  int previousSingle = n;
  for (int32_t i = 0; i < count; ++i) {
    const std::string value = list[i].mpName;
    SCOPED_TRACE(value);
    const auto at = [&](const char* family) {
      auto it = age.find(std::string(family) + value + ">");
      return it == age.end() ? -1 : it->second;
    };
    const int keyframed = at("KeyframedValue<"), compressed = at("CompressedKeys<"), single = at("SingleValue<");
    ASSERT_GE(single, 0);
    EXPECT_GT(keyframed, compressed);
    EXPECT_GT(compressed, single);
    EXPECT_LT(single, previousSingle);
    previousSingle = single;
  }
}

// Eight threads that meet the first call of a start-up container's getter
// after a restart get one finished description, registered once, with the
// descriptions its builder needs.
TEST(EngineTypeRegistration, EightThreadsMeetingAFirstGetterShareOneBuild) {
  MetaClassDescription::ShutdownRegistry();
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<MetaClassDescription*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      seen[i] = GetTypeDescription<DCArray<HandleLock<Scene>>>();
    });
  }
  for (std::thread& t : threads) t.join();
  int registered = 0;
  for (MetaClassDescription* d = MetaClassDescription::GetFirstRegistered(); d; d = d->mpNext) {
    registered += d == seen[0];
  }
  EXPECT_EQ(registered, 1);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(seen[i], seen[0]);
  EXPECT_EQ(MemberSummary(seen[0]),
            (std::vector<std::string>{"Baseclass_ContainerInterface:ContainerInterface:16", "mSize:int32:0",
                                      "mCapacity:int32:0"}));
  EXPECT_EQ(OperationIds(seen[0]), (std::vector<int32_t>{74, 75, 15, 9, 10, 23, 54}));
  RegisterEngineTypes();
}

}  // namespace
