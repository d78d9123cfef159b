// The descriptions of the animated-value families: names and Symbols, member,
// enumerator and operation order, object operations, and their building.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AnimationTestSupport.h"
#include "chore/PhonemeTable.h"
#include "handles/PropertySet.h"
#include "navigation/WalkBoxes.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "scene/Scene.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "support/TypeTestSupport.h"

using namespace animtest;

namespace {

// Copies the name into a std::string, so the checks compare and print text instead of pointers.
std::string NameOf(MetaClassDescription* d) { return d->GetTypeName().c_str(); }


// Counts only the bytes that MainSection takes out of a binary write, so a test can pin the size
// of an object's own data.
template <class T>
size_t MainSectionSize(T& object) {
  return MainSection(typetest::WriteBinary(object)).size();
}

// Every family of T is registered under its name composed from `value`.
template <class T>
void ExpectFamilyNames(const std::string& value) {
  // All value types run through the same two checks below, so the trace is what tells a reader
  // which type failed.
  SCOPED_TRACE(value);
  // Filling this table calls GetTypeDescription for all five types, so they are registered before
  // the first lookup in the loop. A lookup by Symbol does not build a description, as the null
  // answers asserted in later tests show. For "float" the second row expects
  // "KeyframedValue<float>::Sample".
  const std::vector<std::pair<MetaClassDescription*, std::string>> rows = {
      {GetTypeDescription<KeyframedValue<T>>(), "KeyframedValue<" + value + ">"},
      {GetTypeDescription<KeyframedSample<T>>(), "KeyframedValue<" + value + ">::Sample"},
      {GetTypeDescription<DCArray<KeyframedSample<T>>>(), "DCArray<KeyframedValue<" + value + ">::Sample>"},
      {GetTypeDescription<SingleValue<T>>(), "SingleValue<" + value + ">"},
      {GetTypeDescription<AnimatedValueInterface<T>>(), "AnimatedValueInterface<" + value + ">"},
  };
  for (const auto& [d, name] : rows) {
    EXPECT_EQ(NameOf(d), name);
    // Compares addresses: the Symbol has to lead to the very description that GetTypeDescription
    // answered, not just to one with the same name.
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(name.c_str())), d) << name;
  }
}

TEST(AnimatedValueDescriptionsTest, GoldenNamesOfEveryValueType) {
  ExpectFamilyNames<AnimOrChore>("AnimOrChore");
  ExpectFamilyNames<bool>("bool");
  ExpectFamilyNames<Color>("Color");
  ExpectFamilyNames<float>("float");
  ExpectFamilyNames<Handle<D3DMesh>>("Handle<D3DMesh>");
  ExpectFamilyNames<Handle<Font>>("Handle<Font>");
  ExpectFamilyNames<Handle<PhonemeTable>>("Handle<PhonemeTable>");
  ExpectFamilyNames<Handle<PropertySet>>("Handle<PropertySet>");
  ExpectFamilyNames<Handle<SoundData>>("Handle<SoundData>");
  ExpectFamilyNames<Handle<SoundEventData>>("Handle<SoundEventData>");
  ExpectFamilyNames<Handle<SoundEventSnapshotData>>("Handle<SoundEventSnapshotData>");
  ExpectFamilyNames<Handle<SoundAmbience::AmbienceDefinition>>("Handle<SoundAmbience::AmbienceDefinition>");
  ExpectFamilyNames<Handle<R7Texture>>("Handle<R7Texture>");
  ExpectFamilyNames<Handle<WalkBoxes>>("Handle<WalkBoxes>");
  // Composed names spell this type "int", while int32_t as the type of a member goes by "int32" in
  // the rows of the next test. Both spellings have to stay as they are.
  ExpectFamilyNames<int32_t>("int");
  ExpectFamilyNames<PhonemeKey>("PhonemeKey");
  ExpectFamilyNames<Quaternion>("Quaternion");
  ExpectFamilyNames<ScriptEnum>("ScriptEnum");
  ExpectFamilyNames<SoundEventName<0>>("SoundEventName<0>");
  ExpectFamilyNames<SoundEventName<2>>("SoundEventName<2>");
  ExpectFamilyNames<SoundEventName<1>>("SoundEventName<1>");
  ExpectFamilyNames<String>("String");
  ExpectFamilyNames<Symbol>("Symbol");
  ExpectFamilyNames<Transform>("Transform");
  ExpectFamilyNames<Vector3>("Vector3");
  ExpectFamilyNames<Polar>("Polar");
  ExpectFamilyNames<CompressedPathBlockingValue::CompressedPathInfoKey>(
      "CompressedPathBlockingValue::CompressedPathInfoKey");
  // Checked alone because ExpectFamilyNames would also build SingleValue<Handle<Chore>>, and the
  // next test expects a lookup of that name to find nothing.
  EXPECT_EQ(NameOf(GetTypeDescription<KeyframedValue<Handle<Chore>>>()), "KeyframedValue<Handle<Chore>>");

  // The Symbols themselves, as stored files name the types.
  const std::pair<const char*, uint64_t> symbols[] = {
      {"KeyframedValue<float>", 7712134147519475844ull},
      {"KeyframedValue<Handle<SoundData>>::Sample", 14727981623234061916ull},
      {"DCArray<KeyframedValue<Color>::Sample>", 191874550560830573ull},
      {"SingleValue<SoundEventName<1>>", 6921015825731648551ull},
      {"KeyframedValue<int>", 4941228132968943949ull},
      {"AnimationValueInterfaceBase", 9863626473321835603ull},
  };
  for (const auto& [name, crc] : symbols) {
    // These lookups rely on the calls above having registered the types already.
    MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(name));
    ASSERT_NE(d, nullptr) << name;
    // The numbers are written out and not computed from the names. A change to the hash would
    // leave the name lookups above agreeing with each other, but would fail here.
    EXPECT_EQ(d->mHash.GetCRC(), crc) << name;
  }
}

TEST(AnimatedValueDescriptionsTest, MembersAndOperationsInTheirOrder) {
  using typetest::DescriptionRow;
  // A base class is listed as a member whose name starts with Baseclass_, ahead of the type's own
  // fields. The member name keeps a literal <T> for Color and int alike; only the type name beside
  // it is composed with the value type.
  const DescriptionRow rows[] = {
      {GetTypeDescription<AnimationValueInterfaceBase>(), "AnimationValueInterfaceBase", nullptr, 0,
       {{"mName", 0, "Symbol"}, {"mFlags", 0, "int32"}}, {}},
      {GetTypeDescription<KeyframedValueInterface>(), "KeyframedValueInterface", nullptr, 1, {}, {}},
      {GetTypeDescription<AnimatedValueInterface<Color>>(), "AnimatedValueInterface<Color>", nullptr, 0,
       {{"Baseclass_AnimationValueInterfaceBase", 0x10, "AnimationValueInterfaceBase"}}, {}},
      {GetTypeDescription<KeyframedValue<Color>>(), "KeyframedValue<Color>", nullptr, 0,
       {{"Baseclass_AnimatedValueInterface<T>", 0x10, "AnimatedValueInterface<Color>"},
        {"Baseclass_KeyframedValueInterface", 0x10, "KeyframedValueInterface"},
        {"mMinVal", 0, "Color"},
        {"mMaxVal", 0, "Color"},
        {"mSamples", 0, "DCArray<KeyframedValue<Color>::Sample>"}},
       {74}},
      {GetTypeDescription<KeyframedValue<int32_t>>(), "KeyframedValue<int>", nullptr, 0,
       {{"Baseclass_AnimatedValueInterface<T>", 0x10, "AnimatedValueInterface<int>"},
        {"Baseclass_KeyframedValueInterface", 0x10},
        {"mMinVal", 0, "int32"},
        {"mMaxVal", 0, "int32"},
        {"mSamples", 0}},
       {74}},
      {GetTypeDescription<KeyframedSample<Color>>(), "KeyframedValue<Color>::Sample", nullptr, 0,
       {{"mTime", 0, "float"},
        {"mbInterpolateToNextKey", 0, "bool"},
        {"mTangentMode", 0x40, "int32"},
        {"mValue", 0, "Color"},
        {"mRecipTimeToNextSample", 0x21, "float"}},
       {}},
      {GetTypeDescription<DCArray<KeyframedSample<Color>>>(), "DCArray<KeyframedValue<Color>::Sample>", nullptr, 0x100,
       {{"Baseclass_ContainerInterface", 0x10}, {"mSize", 0, "int32"}, {"mCapacity", 0, "int32"}},
       {74, 75, 15, 9, 10, 23, 54}},
      {GetTypeDescription<SingleValue<Color>>(), "SingleValue<Color>", nullptr, 0,
       {{"Baseclass_AnimationValueInterfaceBase", 0x10, "AnimationValueInterfaceBase"}}, {74}},
      {GetTypeDescription<ScriptEnum>(), "ScriptEnum", nullptr, 0x200, {{"mCurValue", 0, "String"}}, {7, 48, 9, 23, 10}},
      {GetTypeDescription<CompressedPathBlockingValue::CompressedPathInfoKey>(),
       "CompressedPathBlockingValue::CompressedPathInfoKey", nullptr, 0,
       {{"mFocusAgentName", 0, "Symbol"},
        {"mFocusAgentBoneName", 0, "Symbol"},
        {"mFocusAgentOffset", 0, "Vector3"},
        {"mfDampingFactor", 0, "float"}},
       {}},
  };
  for (const DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);

  std::vector<std::string> modes;
  const MetaMemberDescription* mode = GetTypeDescription<KeyframedSample<Color>>()->GetMemberDescription("mTangentMode");
  ASSERT_NE(mode, nullptr);
  // The enumerators hang off the member as a linked list, and the walk keeps the list's order.
  // Joining name and value into one text, such as "eTangentFlat=4", lets a single comparison cover
  // names, values and order, which runs from 4 down to 0.
  for (const MetaEnumDescription* e = mode->mpEnumDescriptions; e; e = e->mpNext) {
    modes.push_back(e->mpEnumName + std::string("=") + std::to_string(e->mEnumIntValue));
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"eTangentFlat=4", "eTangentSmooth=3", "eTangentKnot=2",
                                             "eTangentStepped=1", "eTangentUnknown=0"}));

  // The two shared container operations are the same functions in every key array.
  MetaClassDescription* a = GetTypeDescription<DCArray<KeyframedSample<Color>>>();
  MetaClassDescription* b = GetTypeDescription<DCArray<KeyframedSample<String>>>();
  EXPECT_EQ(a->GetOperationSpecialization(10), b->GetOperationSpecialization(10));
  EXPECT_EQ(a->GetOperationSpecialization(23), b->GetOperationSpecialization(23));
  // Operation 74 differs between the two key types, which shows that the equalities above are not
  // just the result of all operations sharing one function.
  EXPECT_NE(a->GetOperationSpecialization(74), b->GetOperationSpecialization(74));
  // Handle<Chore> has keyframed values only.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("SingleValue<Handle<Chore>>")), nullptr);
}

TEST(AnimatedValueDescriptionsTest, ObjectOperationsAndCasts) {
  MetaClassDescription* d = GetTypeDescription<KeyframedValue<Symbol>>();
  // The object is made, copied and deleted through its description alone; the typed pointer below
  // serves to fill it and to reach its bases.
  void* object = d->New();
  ASSERT_NE(object, nullptr);
  auto* value = static_cast<KeyframedValue<Symbol>*>(object);
  value->AddKey(1.0f, Symbol("a"), eTangentKnot);

  // The cast to the base comes before the conversion to void*, so the pointer holds the address of
  // the base part. CastToConcrete rewrites both arguments in place: the pointer to the whole
  // object and the description to the concrete type's.
  void* cast = static_cast<KeyframedValueInterface*>(value);
  MetaClassDescription* concrete = nullptr;
  GetTypeDescription<KeyframedValueInterface>()->CastToConcrete(&cast, &concrete);
  EXPECT_EQ(cast, object);
  EXPECT_EQ(concrete, d);

  cast = static_cast<AnimatedValueInterface<Symbol>*>(value);
  // Unless the addresses differ beforehand, the check after the call could pass without the
  // pointer having been moved.
  ASSERT_NE(cast, object);  // the second base
  // Cleared so that the answer left by the previous call cannot satisfy the check below.
  concrete = nullptr;
  GetTypeDescription<AnimatedValueInterface<Symbol>>()->CastToConcrete(&cast, &concrete);
  EXPECT_EQ(cast, object);
  EXPECT_EQ(concrete, d);

  // Raw aligned memory, because CopyConstruct builds the object in place. The compiler runs no
  // destructor for it, so the Destroy call below has to end the copy's life; Delete is for the
  // object that came from New.
  alignas(KeyframedValue<Symbol>) unsigned char storage[sizeof(KeyframedValue<Symbol>)];
  d->CopyConstruct(storage, object);
  auto* copy = reinterpret_cast<KeyframedValue<Symbol>*>(storage);
  EXPECT_EQ(copy->GetNumKeys(), 1);
  d->Destroy(copy);
  // A null place is accepted by both calls; the test passes this point simply by returning from
  // them.
  d->Construct(nullptr);
  d->CopyConstruct(nullptr, object);
  d->Delete(object);

  // An abstract type cannot be made, and its description answers null instead of an object.
  EXPECT_EQ(GetTypeDescription<AnimationValueInterfaceBase>()->New(), nullptr);

  // The keyed interface is no abstract class: made, built in place or copied
  // it is the bare interface, which answers its own defaults and description
  // and goes again through its virtual destructor.
  MetaClassDescription* keyedInterface = GetTypeDescription<KeyframedValueInterface>();
  auto* bare = static_cast<KeyframedValueInterface*>(keyedInterface->New());
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetTypeDescription(), keyedInterface);
  EXPECT_EQ(bare->GetNumKeys(), 0);
  EXPECT_EQ(bare->GetName(), Symbol());
  // Here the interface is itself the whole object, so the cast must leave the pointer alone and
  // answer the interface's own description.
  void* bareCast = bare;
  concrete = nullptr;
  keyedInterface->CastToConcrete(&bareCast, &concrete);
  EXPECT_EQ(bareCast, static_cast<void*>(bare));
  EXPECT_EQ(concrete, keyedInterface);
  // One place for Construct and one for CopyConstruct; the loop checks and destroys both in the
  // same way.
  alignas(KeyframedValueInterface) unsigned char built[2][sizeof(KeyframedValueInterface)];
  keyedInterface->Construct(built[0]);
  keyedInterface->CopyConstruct(built[1], bare);
  for (auto& place : built) {
    EXPECT_EQ(reinterpret_cast<KeyframedValueInterface*>(place)->GetTypeDescription(), keyedInterface);
    keyedInterface->Destroy(place);
  }
  keyedInterface->Delete(bare);

  // Serialising a single value through its description writes the value alone.
  SingleValue<float> single(2.5f);
  // Name and flags get values of their own, so writing either would show in the size. The expected
  // 4 bytes are the one float.
  single.mName = Symbol("kept");
  single.mFlags = 7;
  EXPECT_EQ(MainSectionSize(single), 4u);

  KeyframedValue<Color> keyed;
  EXPECT_EQ(keyed.GetSampleTypeDescription(), GetTypeDescription<KeyframedSample<Color>>());
  EXPECT_EQ(keyed.GetValueTypeDescription(), GetTypeDescription<Color>());
  EXPECT_EQ(keyed.GetValueType(), GetTypeDescription<Color>());
  EXPECT_EQ(keyed.mSamples.GetElementDescription(), GetTypeDescription<KeyframedSample<Color>>());
  // Asked through a reference to the base, the object still answers the description of its full
  // type, which is how code holding only the base learns what it has.
  AnimationValueInterfaceBase& base = keyed;
  EXPECT_EQ(base.GetTypeDescription(), GetTypeDescription<KeyframedValue<Color>>());
  EXPECT_EQ(KeyframedValue<int32_t>().GetValueType(), GetTypeDescription<int32_t>());
}

// Asking for an unbuilt keyframed description builds its member types first
// (each once) and not the key's description.
TEST(AnimatedValueDescriptionsTest, BuildingRegistersMemberTypesFirst) {
  // The test needs a type that nothing earlier in the process has asked for. Using this one in a
  // test that runs before it would end the test here.
  ASSERT_EQ(MetaClassDescription::FindBySymbol(Symbol("KeyframedValue<Handle<Animation>>")), nullptr);
  MetaClassDescription* d = GetTypeDescription<KeyframedValue<Handle<Animation>>>();
  std::vector<std::string> newest;
  // The list starts with the newest registration. The walk stops after three, since older entries
  // depend on which tests ran before.
  for (MetaClassDescription* r = MetaClassDescription::GetFirstRegistered(); r && newest.size() < 3; r = r->mpNext) {
    newest.push_back(NameOf(r));
  }
  EXPECT_EQ(NameOf(d), "KeyframedValue<Handle<Animation>>");
  // Read from the bottom up, this is the order of building: the value interface, then the key
  // array, then the keyframed value itself.
  EXPECT_EQ(newest, (std::vector<std::string>{"KeyframedValue<Handle<Animation>>",
                                              "DCArray<KeyframedValue<Handle<Animation>>::Sample>",
                                              "AnimatedValueInterface<Handle<Animation>>"}));
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("KeyframedValue<Handle<Animation>>::Sample")), nullptr);
}

TEST(AnimatedValueDescriptionsTest, EightThreadsBuildADescriptionOnce) {
  const char* name = "SingleValue<Handle<Scene>>";
  ASSERT_EQ(MetaClassDescription::FindBySymbol(Symbol(name)), nullptr);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  MetaClassDescription* answers[8] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is shared by
    // reference. Each thread writes only its own slot of answers, so the array needs no lock.
    threads.emplace_back([&, i] {
      // Each thread reports in and then spins until go is set, so the eight requests start close
      // together and not one by one as the threads come up.
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      answers[i] = GetTypeDescription<SingleValue<Handle<Scene>>>();
    });
  }
  while (ready.load() < 8) std::this_thread::yield();
  go.store(true);
  // The joins come before the answers are read, which makes the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (MetaClassDescription* a : answers) EXPECT_EQ(a, answers[0]);
  // Equal answers alone would not reveal a second description that was registered under the same
  // name and then dropped, so the whole registry is counted.
  int registered = 0;
  for (MetaClassDescription* r = MetaClassDescription::GetFirstRegistered(); r; r = r->mpNext) {
    if (r->MatchesSymbol(Symbol(name).GetCRC())) ++registered;
  }
  EXPECT_EQ(registered, 1);
}

}  // namespace
