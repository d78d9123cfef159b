/*
 * Checks the core value types through their meta descriptions: the members, flags and sizes they
 * report, making and copying objects, conversion to and from text, equivalence, and casts between
 * an id owner and its complete object. Tables hold the expected values where many types share one
 * check, and a loop compares them. The text tests go through two helpers that check the result
 * code themselves, so one expression can state both the conversion and whether it should succeed.
 * The tests use no fixture, and each builds the values it works on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MetaTestSupport.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/Meta.h"
#include "meta/TextAlignmentType.h"

// A class deriving from the id owner that tells its own description, as the
// engine's owners do.
class OwnedThing : public UID::Owner {
 public:
  int32_t mExtra = 5;
  MetaClassDescription* GetTypeDescription() const override;
  // Called through a UID::Owner pointer, this still yields the address of the whole OwnedThing. It
  // has to agree with the type that GetTypeDescription reports, because a void pointer means
  // nothing without the matching description.
  void* GetMetaObject() override { return this; }
};
template <> struct MetaTypeName<OwnedThing> { static constexpr MetaName kName{"OwnedThing"}; };
template <> struct MetaBuilder<OwnedThing> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // One record for each of the two members added below. The array is static because the
    // description's member list is still walked after this function has returned.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<OwnedThing> members(d, sMembers);
    members.AddBase<UID::Owner>("Baseclass_UID::Owner");
    members.Add("mExtra", &OwnedThing::mExtra);
  }
};
// Defined only here, after the name and builder specialisations: using the description
// instantiates them, and C++ requires an explicit specialisation to be declared before its first
// use.
MetaClassDescription* OwnedThing::GetTypeDescription() const { return ::GetTypeDescription<OwnedThing>(); }

namespace {

// Names come out in list order, so comparing the result checks the order of the members as well as
// their presence. A description without members gives an empty vector, which is what the EnumBase
// row expects.
std::vector<std::string> MemberNames(const MetaClassDescription* d) {
  std::vector<std::string> names;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.emplace_back(m->mpName);
  return names;
}

TEST(CoreTypes, DescriptionsListTheirMembersFlagsAndSizes) {
  using Names = std::vector<std::string>;
  struct Row {
    MetaClassDescription* d;
    uint32_t flags;  // besides eMetaClassFlag_Initialized
    uint32_t size;
    Names members;
  };
  const uint32_t k6 = eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock;
  // Rows with a literal size, such as 8 for Symbol, pin that size, while those using sizeof only
  // require the description to agree with the compiler.
  const Row rows[] = {
      {GetTypeDescription<Symbol>(), eMetaClassFlag_Mark400000 | eMetaClassFlag_NoBlock, 8, Names{"mCrc64"}},
      {GetTypeDescription<Vector2>(), k6, sizeof(Vector2), Names{"x", "y"}},
      {GetTypeDescription<Vector3>(), k6, sizeof(Vector3), Names{"x", "y", "z"}},
      {GetTypeDescription<Quaternion>(), k6, sizeof(Quaternion), Names{"x", "y", "z", "w"}},
      {GetTypeDescription<Color>(), k6, sizeof(Color), Names{"r", "g", "b", "a"}},
      {GetTypeDescription<ColorHDR>(), eMetaClassFlag_NoBlock, sizeof(ColorHDR), Names{"r", "g", "b", "intensity"}},
      {GetTypeDescription<Polar>(), 0, sizeof(Polar), Names{"mR", "mTheta", "mPhi"}},
      {GetTypeDescription<Transform>(), 0, sizeof(Transform), Names{"mRot", "mTrans"}},
      {GetTypeDescription<PhonemeKey>(), 0, sizeof(PhonemeKey),
       Names{"mPhoneme", "mFadeInTime", "mHoldTime", "mFadeOutTime", "mTargetContribution"}},
      {GetTypeDescription<DateStamp>(), 0, sizeof(DateStamp),
       Names{"mSec", "mMin", "mHour", "mMday", "mMon", "mYear", "mWday", "mYday", "mIsdst"}},
      {GetTypeDescription<BinaryBuffer>(), 0, sizeof(BinaryBuffer), Names{"mDataSize"}},
      {GetTypeDescription<UID::Generator>(), 0, sizeof(UID::Generator), Names{"miNextUniqueID"}},
      {GetTypeDescription<UID::Owner>(), 0, sizeof(UID::Owner), Names{"miUniqueID"}},
      {GetTypeDescription<Flags>(), eMetaClassFlag_NoBlock, 4, Names{"mFlags"}},
      {GetTypeDescription<EnumBase>(), eMetaClassFlag_NotSerialized | eMetaClassFlag_Mark20, sizeof(EnumBase), Names{}},
      {GetTypeDescription<TextAlignmentType>(), 0, 4, Names{"mAlignmentType"}},
      {GetTypeDescription<EnumHTextAlignmentType>(), eMetaClassFlag_Mark8 | eMetaClassFlag_EnumWrapper, 4,
       Names{"mVal", "Baseclass_EnumBase"}},
      {GetTypeDescription<EnumVTextAlignmentType>(), 0x8008, 4, Names{"mVal", "Baseclass_EnumBase"}},
  };
  for (const Row& row : rows) {
    const char* name = row.d->mpTypeInfoName;
    // The whole flag word is compared, so an unexpected extra flag fails too. A row with 0, such
    // as Polar, therefore means the initialised flag and nothing else.
    EXPECT_EQ(row.d->mFlags, row.flags | eMetaClassFlag_Initialized) << name;
    EXPECT_EQ(row.d->mClassSize, row.size) << name;
    EXPECT_EQ(MemberNames(row.d), row.members) << name;
  }
  EXPECT_EQ(GetTypeDescription<UID::Owner>()->GetMemberDescription("miUniqueID")->mFlags, eMetaMemberFlag_Mark20);
  EXPECT_EQ(GetTypeDescription<Flags>()->mpFirstMember->mpMemberDesc, GetTypeDescription<int32_t>());
  // The base class appears as an ordinary member record marked by a flag. It is listed after mVal
  // and yet lies at offset 0, so a member's place in the list says nothing about its offset.
  const MetaMemberDescription* base = GetTypeDescription<EnumHTextAlignmentType>()->GetMemberDescription("Baseclass_EnumBase");
  EXPECT_EQ(base->mFlags, eMetaMemberFlag_BaseClass);
  EXPECT_EQ(base->mOffset, 0);
  EXPECT_EQ(base->mpMemberDesc, GetTypeDescription<EnumBase>());

  // Defaults made through the descriptions.
  auto* key = static_cast<PhonemeKey*>(GetTypeDescription<PhonemeKey>()->New());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->mPhoneme, Symbol("Neutral"));
  EXPECT_EQ(key->mTargetContribution, 1.0f);
  // New hands out an untyped pointer, so the same description has to end the object's life.
  GetTypeDescription<PhonemeKey>()->Delete(key);
  auto* hdr = static_cast<ColorHDR*>(GetTypeDescription<ColorHDR>()->New());
  ASSERT_NE(hdr, nullptr);
  EXPECT_TRUE(*hdr == ColorHDR(0, 0, 0, 1));
  GetTypeDescription<ColorHDR>()->Delete(hdr);
  BinaryBuffer source;
  ASSERT_TRUE(source.SetData(3, "abc"));
  // Raw aligned storage holds no object until CopyConstruct builds one in it, and no destructor
  // runs for it automatically. Destroy below must end the copy, while the storage itself belongs
  // to the stack.
  alignas(BinaryBuffer) unsigned char storage[sizeof(BinaryBuffer)];
  GetTypeDescription<BinaryBuffer>()->CopyConstruct(storage, &source);
  auto* copy = reinterpret_cast<BinaryBuffer*>(storage);
  ASSERT_EQ(copy->GetSize(), 3);
  // The length is passed explicitly because the buffer was given three bytes, without the
  // literal's terminating zero.
  EXPECT_EQ(std::string(static_cast<const char*>(copy->GetData()), 3), "abc");
  // Equal bytes at a different address show that the copy has a block of its own rather than
  // sharing the source's.
  EXPECT_NE(copy->GetData(), source.GetData());
  GetTypeDescription<BinaryBuffer>()->Destroy(storage);
}

// Returns the text even when the conversion is expected to fail, so a caller can also check that
// nothing was written. The check is an EXPECT because a fatal googletest assertion cannot be used
// in a function that returns a value.
template <class T>
std::string Text(const T& value, int32_t expectedResult = eMetaOpResult_Succeeded) {
  String out;
  EXPECT_EQ(Meta::ToString(value, out), expectedResult);
  return out.c_str();
}

// The start value is the object parsed into, taken as a copy. Passing a recognisable one shows
// which parts a short or refused text leaves alone, without changing the caller's object.
template <class T>
T Parse(const char* text, T start = T(), int32_t expectedResult = eMetaOpResult_Succeeded) {
  EXPECT_EQ(Meta::FromString(start, String(text)), expectedResult) << text;
  return start;
}

TEST(CoreTypes, TextFormsFollowTheCommaRule) {
  EXPECT_EQ(Text(Vector2(1.5f, -2.0f)), "1.500000,-2.000000");
  EXPECT_EQ(Text(Vector3(1, 2, 3)), "1.000000,2.000000,3.000000");
  EXPECT_EQ(Text(Color(0.5f, 0.25f, 1.0f, 0.0f)), "0.500000,0.250000,1.000000,0.000000");
  // The intensity of 3 is left out of the text, so the text alone cannot restore the colour.
  EXPECT_EQ(Text(ColorHDR(0.5f, 0.25f, 1.0f, 3.0f)), "0.500000,0.250000,1.000000");
  EXPECT_EQ(Text(Quaternion()), "0.000000,0.000000,0.000000,1.000000");
  EXPECT_EQ(Text(Polar()), "1.000000,0.000000,0.000000");

  EXPECT_TRUE(Parse<Vector2>("1.5") == Vector2(1.5f, 1.5f));  // no comma: the number repeats
  EXPECT_TRUE(Parse<Vector3>("2") == Vector3(2, 2, 2));
  // The last number read fills the components that remain: 1 goes to x, 5 to y and 5 again to z.
  EXPECT_TRUE(Parse<Vector3>("1,5") == Vector3(1, 5, 5));
  // Empty text counts as a success here, whereas PhonemeKey below refuses it.
  EXPECT_TRUE(Parse<Vector3>("") == Vector3(0, 0, 0));
  // Numbers beyond the last component are ignored and do not make the parse fail.
  EXPECT_TRUE(Parse<Vector3>("1,2,3,4") == Vector3(1, 2, 3));
  EXPECT_TRUE(Parse<Color>("0.1,0.2,0.3,0.4") == Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_TRUE(Parse<Quaternion>("0,0,1,0") == Quaternion(0, 0, 1, 0));
  const Polar polar = Parse<Polar>("2,0.5,0.25");
  EXPECT_TRUE(polar.mR == 2 && polar.mTheta == 0.5f && polar.mPhi == 0.25f);
  // Parsing the HDR text back keeps the intensity that was there.
  EXPECT_TRUE(Parse<ColorHDR>("0.500000,0.250000,1.000000", ColorHDR(0, 0, 0, 3)) == ColorHDR(0.5f, 0.25f, 1, 3));

  // Transform: rotation text "|" translation text.
  const Transform moved(Quaternion(), Vector3(1, 2, 3));
  // The exact comparison after the round trip works because these values survive six decimals. A
  // component of 0.0000001 would print as 0.000000 and come back as 0.
  const std::string text = Text(moved);
  EXPECT_EQ(text, "0.000000,0.000000,0.000000,1.000000|1.000000,2.000000,3.000000");
  const Transform back = Parse<Transform>(text.c_str());
  EXPECT_TRUE(back.mRot == moved.mRot && back.mTrans == moved.mTrans);
  const Transform unchanged = Parse<Transform>("1,2,3", moved, eMetaOpResult_Failed);  // no "|": refused, unchanged
  EXPECT_TRUE(unchanged.mTrans == moved.mTrans && unchanged.mRot == moved.mRot);

  // PhonemeKey: no text form; read as "name fadeIn hold fadeOut contribution".
  EXPECT_EQ(Text(PhonemeKey(), eMetaOpResult_Failed), "");
  // Only the first two of the four numbers are given. Fade-out then reads 0 and the contribution
  // 1, the same contribution a newly made key has.
  const PhonemeKey read = Parse<PhonemeKey>("Ah 0.5 0.25");
  EXPECT_EQ(read.mPhoneme, Symbol("Ah"));
  EXPECT_EQ(read.mFadeInTime, 0.5f);
  EXPECT_EQ(read.mHoldTime, 0.25f);
  EXPECT_EQ(read.mFadeOutTime, 0.0f);
  EXPECT_EQ(read.mTargetContribution, 1.0f);
  // None of the four numbers matches what a default key holds for contribution or a cleared key
  // would hold, so a refused parse that reset the target would be noticed.
  const PhonemeKey kept(Symbol("Oh"), 1, 2, 3, 4);
  const PhonemeKey empty = Parse<PhonemeKey>("", kept, eMetaOpResult_Failed);
  EXPECT_TRUE(empty.IsEquivalent(kept));
}

TEST(CoreTypes, SymbolPrintsNothingAndHashesWhatItReads) {
  // The conversion reports success although the text stays empty, so the result code does not
  // promise any text.
  EXPECT_EQ(Text(Symbol("door")), "");
  // The decimal text of a Symbol read back gives the Symbol of those digits.
  const Symbol door("door");
  // The digits are hashed like any other text and not read as a number, so printing a Symbol this
  // way and parsing it does not bring the original back.
  EXPECT_EQ(Parse<Symbol>(door.AsCString()), Symbol(door.AsString()));
  EXPECT_NE(Parse<Symbol>(door.AsCString()), door);
  EXPECT_EQ(Parse<Symbol>("DOOR"), door);
  // Without a text the Symbol becomes empty; without a target nothing happens.
  Symbol s("x");
  // The operation is performed directly here because the Parse helper always supplies a text. The
  // Symbol starts non-empty so that clearing it is visible.
  EXPECT_EQ(Meta::PerformOperation(&s, GetTypeDescription<Symbol>(), nullptr, eMetaOp_FromString, nullptr),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(s, Symbol::EmptySymbol);
  String text("y");
  EXPECT_EQ(Meta::PerformOperation(nullptr, GetTypeDescription<Symbol>(), nullptr, eMetaOp_FromString, &text),
            eMetaOpResult_Succeeded);
  EXPECT_TRUE(AreEquivalent(Symbol("Hello"), Symbol("hello")));
  EXPECT_FALSE(AreEquivalent(Symbol("Hello"), Symbol("world")));
}

TEST(CoreTypes, EquivalenceUsesEachTypesTolerance) {
  struct Row {
    const char* what;
    bool equal;
    bool expected;
  };
  // The Vector3 and Vector2 limits apply to the squared distance: 0.00009 squared is 8.1e-9, below
  // 1e-8, while 0.00011 squared is 1.21e-8, above it. Polar's limit applies to the plain
  // difference: 0.00001 is refused, though its square would be far below 1e-6. Quaternion has no
  // tolerance, so even the float next below 1 differs. The Transform row passes because its
  // translation is compared with Vector3's tolerance.
  const Row rows[] = {
      {"Vector3 within 1e-8", AreEquivalent(Vector3(0, 0, 0), Vector3(0.00009f, 0, 0)), true},
      {"Vector3 beyond 1e-8", AreEquivalent(Vector3(0, 0, 0), Vector3(0.00011f, 0, 0)), false},
      {"Vector2 within 1e-6", AreEquivalent(Vector2(0, 0), Vector2(0.0009f, 0)), true},
      {"Vector2 beyond 1e-6", AreEquivalent(Vector2(0, 0), Vector2(0.0011f, 0)), false},
      {"Polar within 1e-6", AreEquivalent(Polar(1, 0, 0), Polar(1, 0.0000005f, 0)), true},
      {"Polar beyond 1e-6", AreEquivalent(Polar(1, 0, 0), Polar(1, 0.00001f, 0)), false},
      {"Quaternion exact", AreEquivalent(Quaternion(), Quaternion(0, 0, 0, 1)), true},
      {"Quaternion one bit apart", AreEquivalent(Quaternion(), Quaternion(0, 0, 0, 0.99999994f)), false},
      {"Color -0 equals 0", AreEquivalent(Color(0, 0, 0, 1), Color(-0.0f, 0, 0, 1)), true},
      {"ColorHDR intensity", AreEquivalent(ColorHDR(1, 1, 1, 1), ColorHDR(1, 1, 1, 2)), false},
      {"PhonemeKey", AreEquivalent(PhonemeKey(), PhonemeKey()), true},
      // Types without their own equivalence compare member by member.
      {"Transform", AreEquivalent(Transform(), Transform(Quaternion(), Vector3(0.00001f, 0, 0))), true},
      {"DateStamp", AreEquivalent(DateStamp(), DateStamp()), true},
  };
  for (const Row& row : rows) EXPECT_EQ(row.equal, row.expected) << row.what;
}

TEST(CoreTypes, EnumerationWrappersGoByValueName) {
  EnumHTextAlignmentType h;
  // The value 3 has a name to print, while 9 below has none, so its conversion fails and leaves
  // the text empty.
  h.mVal = 3;
  EXPECT_EQ(Text(h), "Right Justified");
  h.mVal = 9;
  EXPECT_EQ(Text(h, eMetaOpResult_Failed), "");
  h = Parse<EnumHTextAlignmentType>("Centered");
  EXPECT_EQ(h.mVal, 2);
  EnumHTextAlignmentType start;
  // Starts at 1 because a match with "Centered" would give 2, so an accidental case-insensitive
  // match would show.
  start.mVal = 1;
  EXPECT_EQ(Parse<EnumHTextAlignmentType>("centered", start, eMetaOpResult_Failed).mVal, 1);  // case-sensitive
  EnumVTextAlignmentType a;
  EnumVTextAlignmentType b;
  a.mVal = b.mVal = 2;
  EXPECT_TRUE(AreEquivalent(a, b));
  b.mVal = 3;
  EXPECT_FALSE(AreEquivalent(a, b));

  // TextAlignmentType reads a value name too (any other text leaves the
  // value and still succeeds); it has no text form.
  TextAlignmentType alignment = Parse<TextAlignmentType>("Bottom");
  EXPECT_EQ(alignment.mAlignmentType, TextAlignmentType::eBottom);
  // Unlike the wrappers above, an unknown name is not reported, so a caller cannot learn from the
  // result whether the text was recognised.
  EXPECT_EQ(Parse<TextAlignmentType>("Sideways", alignment, eMetaOpResult_Succeeded).mAlignmentType,
            TextAlignmentType::eBottom);
  EXPECT_EQ(Text(alignment, eMetaOpResult_Failed), "");
}

TEST(CoreTypes, IdOwnersCastToTheirCompleteObject) {
  OwnedThing thing;
  UID::Owner* owner = &thing;
  // The void pointer is taken from the owner and not from the complete object, because it must
  // match the UID::Owner description passed with it.
  void* object = owner;
  MetaClassDescription* type = GetTypeDescription<UID::Owner>();
  // Both arguments are read and rewritten: the pair goes in as the base part with its type and
  // comes out as the complete object with its own type.
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(object, static_cast<void*>(&thing));
  EXPECT_EQ(type, GetTypeDescription<OwnedThing>());
  // The opposite direction: from the complete object and its description back to the address of
  // the base part.
  EXPECT_EQ(GetTypeDescription<OwnedThing>()->CastToBaseClass(&thing, GetTypeDescription<UID::Owner>()),
            static_cast<void*>(owner));

  // An owner that does not tell its description stays as it is.
  UID::Owner plain;
  void* plainObject = &plain;
  MetaClassDescription* plainType = GetTypeDescription<UID::Owner>();
  plainType->CastToConcrete(&plainObject, &plainType);
  EXPECT_EQ(plainObject, &plain);
  EXPECT_EQ(plainType, GetTypeDescription<UID::Owner>());
}

}  // namespace
