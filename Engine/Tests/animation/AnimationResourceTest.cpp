// The animation resource: its value list (find, remove, clear, copy, move),
// its stored form in versions 0-4 (fixtures made by code), the writer's
// whole version-4 form read back equal, the refusal of damaged streams, and
// the walk that adds its values to a chore.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/playback/Animation.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "animation/values/AnimationValueArena.h"
#include "animation/values/SingleVector3Value.h"
#include "meta/MetaSerialize.h"

using namespace animtest;

namespace {

using Value = AnimationValueInterfaceBase;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kBehaviour1 = AnimationValueInterfaceBase::eAnimValue_Behaviour1;

MetaClassDescription* AnimationType() { return GetTypeDescription<Animation>(); }

// The value part of a keyframed value.
template <class T>
Value* Base(KeyframedValue<T>* v) {
  return static_cast<AnimatedValueInterface<T>*>(v);
}

// A keyframed float made on the heap: 0 at time 0, 10 at time 2.
KeyframedValue<float>* Height(const char* name = "height") {
  auto* v = new KeyframedValue<float>();
  v->mName = Symbol(name);
  v->AddKey(0.0f, 0.0f, eTangentKnot);
  v->AddKey(2.0f, 10.0f, eTangentKnot);
  return v;
}

// The stored form of one value, written alone (a keyframed value stores its
// name and flags in it too).
Bytes StoredForm(Value* v) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("value.test")), 0)) return {};
  Meta::PerformSerialize(v->GetMetaObject(), v->GetTypeDescription(), nullptr, &writer);
  return MainSection(writer.CloseToDataStream());
}

// A whole animation stream: the members (with the given version), then a
// block holding what `list` writes.
Ptr<DataStream> AnimationStream(int32_t version, const std::function<void(MetaStream&)>& list) {
  Animation header;
  header.mVersion = version;
  header.mName = Symbol("walk");
  header.mLength = 2.0f;
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("walk.anm")), 0)) return nullptr;
  Meta::SerializeMembers(&header, AnimationType(), nullptr, &writer);
  writer.BeginBlock();
  list(writer);
  writer.EndBlock();
  return writer.CloseToDataStream();
}

struct ReadResult {
  int32_t mAnswer = -1;
  int32_t mErrors = 0;
  uint32_t mStreamFlags = 0;
};

ReadResult ReadAnimation(const Ptr<DataStream>& data, Animation& out) {
  ReadResult r;
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return r;
  r.mAnswer = Meta::SerializeObject(&out, AnimationType(), nullptr, &reader);
  r.mErrors = reader.GetErrorCount();
  r.mStreamFlags = reader.GetFlags();
  return r;
}

Ptr<DataStream> WriteAnimation(Animation& animation, int32_t* answer = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("written.anm")), 0)) return nullptr;
  const int32_t r = Meta::SerializeObject(&animation, AnimationType(), nullptr, &writer);
  if (answer) *answer = r;
  return writer.CloseToDataStream();
}

void PutSymbol(MetaStream& s, const char* text) {
  Symbol symbol(text);
  s.SerializeSymbol(&symbol);
}
void PutString(MetaStream& s, const char* text) {
  String string(text);
  s.SerializeString(&string);
}
void PutU32(MetaStream& s, uint32_t v) { s.SerializeUInt32(&v); }
void PutU16(MetaStream& s, uint16_t v) { s.SerializeUInt16(&v); }
void PutValue(MetaStream& s, Value* v) { Meta::PerformSerialize(v->GetMetaObject(), v->GetTypeDescription(), nullptr, &s); }

class AnimationResourceTest : public HandleWorld {};

// --- The value list --------------------------------------------------------------------------

TEST_F(AnimationResourceTest, AnEmptyAnimationAnswersItsQueries) {
  Animation animation;
  EXPECT_EQ(animation.FindValue(Symbol("x")), nullptr);
  EXPECT_TRUE(animation.IsConstant());
  EXPECT_TRUE(animation.IsEmpty());
  EXPECT_FALSE(animation.HasAdditiveValues());
  EXPECT_FALSE(animation.HasValueOfKind(3));
  int32_t added = 0;
  AnimationAddToChoreRequest request;
  request.mAddAnimatedValue = [&](Value*) { return ++added, true; };
  EXPECT_EQ(animation.AddToChore(request), 1);
  EXPECT_EQ(added, 0);
}

TEST_F(AnimationResourceTest, FindRemoveAndClearKeepTheirOrderAndOwnership) {
  Animation animation;
  Value* first = Base(Height("arm"));
  first->SetKind(5);
  Value* bone = Base(Height("arm"));
  bone->SetKind(3);
  auto* single = new SingleValue<int32_t>(4);
  single->mName = Symbol("arm");
  single->mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  ASSERT_TRUE(animation.AddValue(first));
  ASSERT_TRUE(animation.AddValue(bone));
  ASSERT_TRUE(animation.AddValue(single));

  struct Case {
    MetaClassDescription* mpValueType;
    int32_t mKind;
    Value* mExpected;
  };
  const Case cases[] = {{nullptr, 0, first},
                        {nullptr, 3, bone},
                        {GetTypeDescription<int32_t>(), 0, single},
                        {GetTypeDescription<int32_t>(), 3, nullptr},
                        {GetTypeDescription<Vector3>(), 0, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(animation.FindValue(Symbol("arm"), c.mpValueType, c.mKind), c.mExpected);
  EXPECT_EQ(animation.FindValue(Symbol("leg")), nullptr);
  EXPECT_TRUE(animation.HasAdditiveValues());
  EXPECT_TRUE(animation.HasValueOfKind(3));
  EXPECT_FALSE(animation.IsConstant());

  // Removing a value that is not listed changes nothing; removing the first
  // keeps the other two in their order and clears the caller's pointer.
  Ptr<Value> stranger(Base(Height()));
  animation.RemoveValue(stranger);
  EXPECT_NE(stranger, nullptr);
  EXPECT_EQ(animation.GetValueCount(), 3);
  Ptr<Value> gone(first);
  animation.RemoveValue(gone);
  EXPECT_EQ(gone, nullptr);
  ASSERT_EQ(animation.GetValueCount(), 2);
  EXPECT_EQ(animation.GetValue(0), bone);
  EXPECT_EQ(animation.GetValue(1), single);

  // Clear keeps name, flags, version and mask, zeroes the length, and never
  // destroys a value the animation does not own.
  SingleValue<float> outside(2.0f);
  outside.mFlags |= AnimationValueInterfaceBase::eAnimValue_NotOwned;
  ASSERT_TRUE(animation.AddValue(&outside));
  animation.mName = Symbol("kept");
  animation.mFlags.mFlags = 6;
  animation.mVersion = 3;
  animation.mAdditiveMask = 0.5f;
  animation.mLength = 4.0f;
  animation.Clear();
  EXPECT_EQ(animation.GetValueCount(), 0);
  EXPECT_EQ(animation.mName, Symbol("kept"));
  EXPECT_EQ(animation.mFlags.mFlags, 6u);
  EXPECT_EQ(animation.mVersion, 3);
  EXPECT_EQ(animation.mAdditiveMask, 0.5f);
  EXPECT_EQ(animation.mLength, 0.0f);
  EXPECT_EQ(outside.mValue, 2.0f);  // still alive
}

TEST_F(AnimationResourceTest, CopiesHaveTheirOwnValuesAndMovesTakeThem) {
  Animation source;
  source.mName = Symbol("walk");
  source.mLength = 2.0f;
  ASSERT_TRUE(source.AddValue(Base(Height())));
  ASSERT_TRUE(source.AddValue(new SingleVector3Value(Vector3(1, 2, 3))));

  // Copying through the description keeps the source's values.
  alignas(Animation) unsigned char memory[sizeof(Animation)];
  AnimationType()->CopyConstruct(memory, &source);
  auto* copy = reinterpret_cast<Animation*>(memory);
  ASSERT_EQ(source.GetValueCount(), 2);
  ASSERT_EQ(copy->GetValueCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_NE(copy->GetValue(i), source.GetValue(i));
    EXPECT_EQ(copy->GetValue(i)->GetTypeDescription(), source.GetValue(i)->GetTypeDescription());
    EXPECT_EQ(StoredForm(copy->GetValue(i)), StoredForm(source.GetValue(i)));
  }
  EXPECT_EQ(copy->mName, Symbol("walk"));
  AnimationType()->Destroy(copy);

  // Moving leaves the source without values, its name and length kept.
  Value* firstValue = source.GetValue(0);
  Animation moved(std::move(source));
  EXPECT_EQ(source.GetValueCount(), 0);
  EXPECT_EQ(source.mName, Symbol("walk"));
  EXPECT_EQ(source.mLength, 2.0f);
  ASSERT_EQ(moved.GetValueCount(), 2);
  EXPECT_EQ(moved.GetValue(0), firstValue);
  EXPECT_EQ(moved.mLength, 2.0f);
}

// The checksum folds the members and then every value through its own type.
TEST_F(AnimationResourceTest, TheChecksumCoversTheValues) {
  Animation a, b;
  for (Animation* animation : {&a, &b}) {
    animation->mLength = 2.0f;
    ASSERT_TRUE(animation->AddValue(Base(Height())));
  }
  int32_t result = 0;
  const uint32_t crc = ContentCRC(a, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ContentCRC(b), crc);
  static_cast<KeyframedValue<float>*>(static_cast<AnimatedValueInterface<float>*>(b.GetValue(0)))
      ->mSamples[1].mValue = 11.0f;
  EXPECT_NE(ContentCRC(b), crc);
  Animation empty;
  empty.mLength = 2.0f;
  EXPECT_NE(ContentCRC(empty), crc);
}

// --- Stored forms ------------------------------------------------------------------------------

TEST(AnimationValueArena, AllocateStaysInsideItsBlock) {
  alignas(32) uint8_t block[64] = {};
  AnimationValueArena arena(nullptr, block, 40);
  EXPECT_EQ(arena.Allocate(5), block);           // rounded up to 8
  EXPECT_EQ(arena.mUsed, 8u);
  arena.Align32();
  EXPECT_EQ(arena.mUsed, 32u);
  EXPECT_EQ(arena.Allocate(12), nullptr);        // 32 + 12 passes 40
  EXPECT_EQ(arena.mUsed, 32u);
  EXPECT_EQ(arena.Allocate(8), block + 32);
  EXPECT_EQ(arena.Allocate(0xFFFFFFFFu), nullptr);
  AnimationValueArena none(nullptr, nullptr, 0);
  EXPECT_EQ(none.Allocate(4), nullptr);
  none.Count(5);
  none.Align32();
  none.Count(1);
  EXPECT_EQ(none.mUsed, 36u);
}

// Versions 0-3, made by hand: three values of three types. Version 0 names
// the types by String, the others by Symbol; names follow a uint16 0 from
// version 2; flag words come from version 3, where a word without either
// behaviour bit gains 0x80000 and marks the stream.
TEST_F(AnimationResourceTest, OlderVersionsReadTheirValueLists) {
  struct Case {
    int32_t mVersion;
    uint16_t mNamesWord;        // versions 2 and 3
    uint32_t mFlags[3];         // version 3
    uint32_t mExpectedFlags[3];
    bool mNames;                // the names list is read
    bool mMarked;               // bit 0 of the stream's flags
  };
  const Case cases[] = {
      {0, 0, {}, {0, 0, 0}, false, false},
      {1, 0, {}, {0, 0, 0}, false, false},
      {2, 5, {}, {0, 0, 0}, false, false},
      {2, 0, {}, {0, 0, 0}, true, false},
      {3, 0, {0x100000, 0x10000, 0x3080000}, {0x100000, 0x90000, 0x3080000}, true, true},
      {3, 0, {0x80000, 0x100000, 0x180000}, {0x80000, 0x100000, 0x180000}, true, false},
  };
  const char* typeNames[3] = {"KeyframedValue<float>", "SingleValue<Symbol>", "SingleVector3Value"};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.mVersion) + " names word " + std::to_string(c.mNamesWord));
    std::unique_ptr<KeyframedValue<float>> height(Height());
    SingleValue<Symbol> mood(Symbol("lively"));
    SingleVector3Value offset(Vector3(1, 2, 3));
    Value* values[3] = {Base(height.get()), &mood, &offset};
    Ptr<DataStream> data = AnimationStream(c.mVersion, [&](MetaStream& s) {
      PutU32(s, 3);
      PutU32(s, 3);
      for (int i = 0; i < 3; ++i) {
        if (c.mVersion == 0) {
          PutString(s, typeNames[i]);
        } else {
          PutSymbol(s, typeNames[i]);
        }
        PutU32(s, 1);
        PutValue(s, values[i]);
      }
      if (c.mVersion >= 3) {
        for (uint32_t f : c.mFlags) PutU32(s, f);
      }
      if (c.mVersion >= 2) {
        PutU16(s, c.mNamesWord);
        if (c.mNamesWord == 0) {
          for (const char* name : {"lift", "mood", "offset"}) PutSymbol(s, name);
        }
      }
    });
    Animation animation;
    const ReadResult r = ReadAnimation(data, animation);
    ASSERT_EQ(r.mAnswer, 1);
    EXPECT_EQ(r.mErrors, 0);
    EXPECT_EQ((r.mStreamFlags & 1u) != 0, c.mMarked);
    EXPECT_EQ(animation.mVersion, c.mVersion);
    EXPECT_EQ(animation.mLength, 2.0f);
    ASSERT_EQ(animation.GetValueCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(animation.GetValue(i)->GetTypeDescription()->GetTypeName().c_str(), typeNames[i]);
      // The same value (its name and flags come from the list's own entries).
      values[i]->mName = animation.GetValue(i)->mName;
      values[i]->mFlags = animation.GetValue(i)->mFlags;
      EXPECT_EQ(StoredForm(animation.GetValue(i)), StoredForm(values[i]));
      if (c.mVersion >= 3) {
        EXPECT_EQ(animation.GetValue(i)->mFlags, c.mExpectedFlags[i]);
      }
    }
    // Without the names list a keyframed value keeps the name it stores itself.
    EXPECT_EQ(animation.GetValue(0)->mName, Symbol(c.mNames ? "lift" : "height"));
    EXPECT_EQ(animation.GetValue(1)->mName, c.mNames ? Symbol("mood") : Symbol());
    EXPECT_NEAR(Evaluate<float>(*animation.GetValue(0), 1.25f).mValue, 6.25f, 1e-6f);
  }
}

// Who holds a value is decided at run time: ownership bits a file stores,
// in a flag word or in a value's own stored form, are dropped.
TEST_F(AnimationResourceTest, StoredOwnershipBitsAreDropped) {
  std::unique_ptr<KeyframedValue<float>> height(Height());
  height->mFlags = AnimationValueInterfaceBase::eAnimValue_NotOwned | AnimationValueInterfaceBase::eAnimValue_EngineCreated |
                   AnimationValueInterfaceBase::eAnimValue_Additive;
  for (int32_t version : {1, 3}) {
    SCOPED_TRACE(version);
    Animation animation;
    const ReadResult r = ReadAnimation(AnimationStream(version, [&](MetaStream& s) {
                                         PutU32(s, 1), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU32(s, 1);
                                         PutValue(s, Base(height.get()));
                                         if (version == 3) PutU32(s, 0x80000 | height->mFlags);
                                         PutU16(s, 1);
                                       }),
                                       animation);
    ASSERT_EQ(r.mAnswer, 1);
    ASSERT_EQ(animation.GetValueCount(), 1);
    EXPECT_EQ(animation.GetValue(0)->mFlags & 0x24000u, 0u);
    EXPECT_TRUE(animation.GetValue(0)->HasFlags(AnimationValueInterfaceBase::eAnimValue_Additive));
  }
}

// A written animation holds the whole version-4 form and reads back with the
// same values, names and flags; written again it gives the same bytes.
TEST_F(AnimationResourceTest, WrittenAnimationsReadBackEqual) {
  Animation animation;
  animation.mName = Symbol("fountain");
  animation.mLength = 3.0f;
  animation.mAdditiveMask = 0.25f;
  animation.mFlags.mFlags = 2;
  animation.mVersion = 2;
  // Values as files hold them, with a behaviour bit; the label has none.
  auto* jet = Height("jet");
  jet->mFlags = kBehaviour1;
  jet->SetKind(5);
  auto* bob = new KeyframedValue<Transform>();
  bob->mName = Symbol("bob");
  bob->AddKey(0.0f, Transform(Quaternion(), Vector3(0, 0, 0)), eTangentSmooth);
  bob->AddKey(2.0f, Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(0, 1, 0)), eTangentFlat);
  bob->mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive | kBehaviour1;
  bob->SetKind(4);
  auto* mood = new KeyframedValue<Symbol>();
  mood->mName = Symbol("mood");
  mood->mFlags = kBehaviour1;
  mood->AddKey(0.0f, Symbol("calm"), eTangentStepped);
  auto* label = new SingleValue<String>(String("splash"));
  label->mName = Symbol("label");
  auto* offset = new SingleVector3Value(Vector3(0.1f, 0.2f, 0.3f));
  offset->mName = Symbol("offset");
  offset->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour2;
  auto* tilt = new SingleQuaternionValue(Quaternion(0, 0, 0, 1));
  tilt->mName = Symbol("tilt");
  tilt->mFlags = kBehaviour1;
  auto* second = Height("second_jet");
  second->mFlags = kBehaviour1;
  for (Value* v : {Base(jet), Base(bob), Base(mood), static_cast<Value*>(label), static_cast<Value*>(offset),
                   static_cast<Value*>(tilt), Base(second)}) {
    ASSERT_TRUE(animation.AddValue(v));
  }

  int32_t answer = 0;
  Ptr<DataStream> written = WriteAnimation(animation, &answer);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(animation.mVersion, 4);
  Animation back;
  const ReadResult r = ReadAnimation(written, back);
  ASSERT_EQ(r.mAnswer, 1);
  EXPECT_EQ(r.mErrors, 0);
  EXPECT_EQ(r.mStreamFlags & 1u, 0u);  // the writer stores current flag words
  EXPECT_EQ(back.mName, Symbol("fountain"));
  EXPECT_EQ(back.mLength, 3.0f);
  EXPECT_EQ(back.mAdditiveMask, 0.25f);
  EXPECT_EQ(back.mFlags.mFlags, 2u);
  ASSERT_EQ(back.GetValueCount(), 7);
  // Stored type by type, in order of first appearance.
  const int32_t order[7] = {0, 6, 1, 2, 3, 4, 5};
  for (int32_t i = 0; i < 7; ++i) {
    Value* original = animation.GetValue(order[i]);
    Value* read = back.GetValue(i);
    SCOPED_TRACE(original->mName.AsString().c_str());
    EXPECT_EQ(read->GetTypeDescription(), original->GetTypeDescription());
    EXPECT_EQ(read->mName, original->mName);
    const uint32_t behaviour = AnimationValueInterfaceBase::eAnimValue_Behaviour1 |
                               AnimationValueInterfaceBase::eAnimValue_Behaviour2;
    EXPECT_EQ(read->mFlags, original->mFlags & behaviour ? original->mFlags : original->mFlags | kBehaviour1);
    EXPECT_EQ(StoredForm(read), StoredForm(original));
    EXPECT_TRUE(back.IsInValueStorage(read));  // constructed in place
  }
  EXPECT_NEAR(Evaluate<float>(*back.GetValue(1), 1.0f).mValue, 5.0f, 1e-6f);

  // Written again, the read animation gives the same stream.
  Ptr<DataStream> again = WriteAnimation(back);
  EXPECT_EQ(MainSection(again), MainSection(written));

  // Copying a loaded animation copies its in-place values onto the heap.
  Animation copy(back);
  ASSERT_EQ(copy.GetValueCount(), 7);
  EXPECT_FALSE(copy.IsInValueStorage(copy.GetValue(0)));
  EXPECT_EQ(StoredForm(copy.GetValue(5)), StoredForm(back.GetValue(5)));
}

TEST_F(AnimationResourceTest, TheVersionFourListIsTheDocumentedTable) {
  Animation animation;
  auto* single = new SingleValue<int32_t>(0x01020304);
  single->mName = Symbol("count");
  ASSERT_TRUE(animation.AddValue(single));
  Ptr<DataStream> written = WriteAnimation(animation);

  // The members alone, to find where the value block starts.
  Animation members;
  members.mVersion = 4;
  MetaStream w;
  ASSERT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("m.anm")), 0));
  Meta::SerializeMembers(&members, AnimationType(), nullptr, &w);
  const size_t start = MainSection(w.CloseToDataStream()).size() + 4;  // past the block's size word

  const Bytes main = MainSection(written);
  ASSERT_GT(main.size(), start);
  Bytes list(main.begin() + static_cast<ptrdiff_t>(start), main.end());
  auto le64 = [](uint64_t v) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
  };
  Bytes expected = {1, 0, 0, 0,   // value count
                    0, 0, 0, 0,   // key-data size
                    1, 0, 0, 0};  // type count
  Bytes type = le64(Symbol("SingleValue<int>").GetCRC());
  expected.insert(expected.end(), type.begin(), type.end());
  for (uint8_t b : {1, 0, 0, 0, 4, 3, 2, 1, 0, 0, 8, 0, 0, 0}) expected.push_back(b);  // count, number, value, flags
  Bytes name = le64(Symbol("count").GetCRC());
  expected.insert(expected.end(), name.begin(), name.end());
  EXPECT_EQ(list, expected);
}

// Damaged streams fail with a report and leave the animation empty.
TEST_F(AnimationResourceTest, DamagedValueListsFailWithAReport) {
  std::unique_ptr<KeyframedValue<float>> height(Height());
  struct Case {
    const char* mName;
    int32_t mVersion;
    std::function<void(MetaStream&)> mList;
  };
  const Case cases[] = {
      {"unknown type (v4)", 4, [](MetaStream& s) {
         PutU32(s, 1), PutU32(s, 0), PutU32(s, 1), PutSymbol(s, "NoSuchValue<float>"), PutU16(s, 1), PutU16(s, 0);
         PutU32(s, 0);
       }},
      {"unknown type (v1)", 1, [](MetaStream& s) { PutU32(s, 1), PutU32(s, 1), PutSymbol(s, "NoSuchValue<float>"), PutU32(s, 1); }},
      {"not an animated value", 4, [](MetaStream& s) {
         PutU32(s, 1), PutU32(s, 0), PutU32(s, 1), PutSymbol(s, "Vector3"), PutU16(s, 1), PutU16(s, 0);
         for (int i = 0; i < 4; ++i) PutU32(s, 0);
       }},
      {"counts short of the value count (v4)", 4, [&](MetaStream& s) {
         PutU32(s, 2), PutU32(s, 0), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU16(s, 1), PutU16(s, 0);
         PutValue(s, Base(height.get())), PutValue(s, Base(height.get()));
       }},
      {"counts short of the value count (v1)", 1, [&](MetaStream& s) {
         PutU32(s, 2), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU32(s, 1), PutValue(s, Base(height.get()));
         PutValue(s, Base(height.get()));
       }},
      {"counts beyond the value count (v1)", 1, [&](MetaStream& s) {
         PutU32(s, 1), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU32(s, 2), PutValue(s, Base(height.get()));
         PutValue(s, Base(height.get()));
       }},
      {"key data beyond the stream", 4, [&](MetaStream& s) {
         PutU32(s, 1), PutU32(s, 0x7FFFFFF0), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU16(s, 1);
         PutU16(s, 0), PutValue(s, Base(height.get()));
       }},
      {"more values than bytes", 4, [](MetaStream& s) { PutU32(s, 0x10000000); }},
      {"value cut short", 1, [](MetaStream& s) { PutU32(s, 1), PutU32(s, 1), PutSymbol(s, "SingleValue<float>"), PutU32(s, 1); }},
      {"flags cut short", 3, [&](MetaStream& s) {
         PutU32(s, 1), PutU32(s, 1), PutSymbol(s, "KeyframedValue<float>"), PutU32(s, 1), PutValue(s, Base(height.get()));
       }},
      {"unknown version", 7, [](MetaStream& s) { PutU32(s, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Animation animation;
    const ReadResult r = ReadAnimation(AnimationStream(c.mVersion, c.mList), animation);
    EXPECT_EQ(r.mAnswer, 0);
    EXPECT_GT(r.mErrors, 0);
    EXPECT_EQ(animation.GetValueCount(), 0);
    EXPECT_EQ(animation.mpValueStorage, nullptr);
    EXPECT_EQ(animation.mpKeyDataStorage, nullptr);
  }
}

// --- Adding to a chore -----------------------------------------------------------------------

struct ChoreOffer {
  std::vector<std::string> mNames;
  std::vector<int32_t> mKinds;
  std::vector<Value*> mTaken;
  bool mTake = true;

  bool Take(Value* v) {
    mNames.push_back(v->mName == Symbol("SkeletonPose") ? "SkeletonPose" : v->mName.AsString().c_str());
    mKinds.push_back(v->GetKindByte());
    if (mTake) mTaken.push_back(v);
    return mTake;
  }
  ~ChoreOffer() {
    for (Value* v : mTaken) {
      if (v->HasFlags(AnimationValueInterfaceBase::eAnimValue_EngineCreated)) delete v;
    }
  }
};

TEST_F(AnimationResourceTest, AddingToAChoreGathersBonesIntoOnePose) {
  Animation animation;
  auto bone = [](const char* name) {
    auto* v = new KeyframedValue<Transform>();
    v->mName = Symbol(name);
    v->mFlags |= AnimationValueInterfaceBase::eAnimValue_NameHidden;  // homogeneous, as the tools write bones
    v->AddKey(0.0f, Transform(), eTangentKnot);
    v->AddKey(1.0f, Transform(Quaternion(), Vector3(0, 1, 0)), eTangentKnot);
    v->SetKind(3);
    return static_cast<Value*>(static_cast<AnimatedValueInterface<Transform>*>(v));
  };
  Value* prop = Base(Height("prop"));
  prop->SetKind(5);
  auto* mover = new SingleValue<Transform>(Transform());
  mover->mName = Symbol("mover");
  mover->SetKind(4);
  for (Value* v : {bone("spine"), prop, bone("root"), bone("hip"), static_cast<Value*>(mover)}) {
    ASSERT_TRUE(animation.AddValue(v));
  }

  {
    ChoreOffer offer;
    AnimationAddToChoreRequest request;
    request.mAddAnimatedValue = [&](Value* v) { return offer.Take(v); };
    EXPECT_EQ(animation.AddToChore(request), 1);
    EXPECT_EQ(offer.mNames, (std::vector<std::string>{Symbol("prop").AsString().c_str(), Symbol("root").AsString().c_str(),
                                                       Symbol("mover").AsString().c_str(), "SkeletonPose"}));
    EXPECT_EQ(offer.mKinds, (std::vector<int32_t>{5, 9, 4, 8}));
    auto* pose = static_cast<SkeletonPoseCompoundValue*>(offer.mTaken.back());
    EXPECT_EQ(pose->mEntries.GetSize(), 3);
    EXPECT_TRUE(pose->HasFlags(AnimationValueInterfaceBase::eAnimValue_EngineCreated));
    EXPECT_TRUE(offer.mTaken[1]->HasFlags(AnimationValueInterfaceBase::eAnimValue_EngineCreated));
  }
  {
    // Declined copies and poses are deleted by the walk; constant values and
    // (with bit 0 of the resource's flags) mover values are left out.
    ChoreOffer offer;
    offer.mTake = false;
    AnimationAddToChoreRequest request;
    request.mAddAnimatedValue = [&](Value* v) { return offer.Take(v); };
    request.mbSkipConstantValues = true;
    request.mResourceFlags = 1;
    EXPECT_EQ(animation.AddToChore(request), 1);
    EXPECT_EQ(offer.mKinds, (std::vector<int32_t>{5, 9, 8}));
  }
  {
    // A root value that cannot be cloned gives no root copy.
    Animation single;
    auto* root = new SingleValue<Transform>(Transform());
    root->mName = Symbol("root");
    root->SetKind(3);
    ASSERT_TRUE(single.AddValue(root));
    ChoreOffer offer;
    AnimationAddToChoreRequest request;
    request.mAddAnimatedValue = [&](Value* v) { return offer.Take(v); };
    EXPECT_EQ(single.AddToChore(request), 1);
    EXPECT_EQ(offer.mKinds, (std::vector<int32_t>{8}));
  }
}

}  // namespace
