// The "sprite" and "particle" resources: the description particlebuild
// reads, both written and read back through the engine's serialiser, the
// properties' trailing sample tables and texture slots, damaged counts that
// fail the read, and the animation look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ParticleDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamTestSupport.h"
#include "chore/Chore.h"
#include "simulation/ParticleTestSupport.h"

namespace {

using metastreamtest::Bytes;
using namespace particletest;

// Sends sprites, particle properties and embedded chores through the meta serialiser and checks
// what comes back, what is refused and who keeps the chores alive. Write and Read are templates
// over the resource's type description, so one pair serves both resource kinds. A test builds a
// source object, writes it to bytes and reads those into a fresh object; the damage tests patch a
// copy of the bytes in between. The chore tests read the same bytes twice, to see that two
// properties objects do not share a cache record.
class ParticleResourcesTest : public ParticleFixture {
 protected:
  template <class T>
  Bytes Write(T& object) {
    return metastreamtest::WriteStream([&](MetaStream& stream) {
      EXPECT_EQ(Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &stream), 1);
    });
  }
  // Gives the serialiser's result, or -1 when the stream does not open, so a test that expects a
  // refusal (0) is not met by a stream that was never read.
  template <class T>
  int32_t Read(Bytes& bytes, T& object) {
    MetaStream reader;
    if (!reader.Open(metastreamtest::Over(bytes), MetaStream::eMode_Read, 0)) return -1;
    return Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
  }
};

// Lines belong to the resource above them, and sample lines to the animation above them. The 4 by
// 2 sheet has eight frames: drip takes 0 to 3 and splash 4 to 7. "fall" has two samples of eleven
// numbers and "still" has none, so one text covers an animation with a table and one without.
constexpr const char* kDescription = R"(# the fountain's water
sprite water.sprite
  texture water_sheet.d3dtx
  sheet 4 2
  size 0.5 0.25
  blend 5
  animation drip 0 4
  animation splash 4 4
particle water.particle
  animation fall 0 0 0 0 1 0
  sample 0 0 0   1 0 0 1   1 1 1  1
  sample 0 1 0   2 0 0 2   0.5 0.5 1  0
  animation still
)";

TEST_F(ParticleResourcesTest, DescribedResourcesReadBackEqual) {
  ParticleDescription::Parsed parsed;
  std::string error;
  ASSERT_TRUE(ParticleDescription::Parse(kDescription, parsed, error)) << error;
  ASSERT_EQ(parsed.mSprites.size(), 1u);
  ASSERT_EQ(parsed.mProperties.size(), 1u);

  ParticleSprite& sprite = *parsed.mSprites[0].second;
  Bytes bytes = Write(sprite);
  ParticleSprite back;
  ASSERT_EQ(Read(bytes, back), 1);
  EXPECT_EQ(back.mTextureX, 4);
  EXPECT_EQ(back.mTextureY, 2);
  EXPECT_EQ(back.mSpriteSize, Vector2(0.5f, 0.25f));
  EXPECT_EQ(back.mBlendMode.mVal, 5);
  EXPECT_EQ(back.mhTexture[0].GetObjectName(), Symbol("water_sheet.d3dtx"));
  ASSERT_EQ(back.mAnimations.GetSize(), 2);
  EXPECT_EQ(back.mAnimations[1].mName, Symbol("splash"));
  EXPECT_EQ(back.mAnimations[1].mStartFrame, 4);
  EXPECT_EQ(back.mAnimations[1].mFrameCount, 4);
  EXPECT_EQ(back.FindAnimation(Symbol("splash")), 1);
  EXPECT_EQ(back.FindAnimation(Symbol("none")), -1);

  ParticleProperties& properties = *parsed.mProperties[0].second;
  Bytes written = Write(properties);
  ParticleProperties read;
  ASSERT_EQ(Read(written, read), 1);
  ASSERT_EQ(read.mAnimations.GetSize(), 2);
  EXPECT_EQ(read.mAnimations[0].mParams.mPositionMax, Vector3(0, 1, 0));
  // Fatal, because the next checks go through the pointer.
  ASSERT_NE(read.mAnimations[0].mpSamples, nullptr);
  ASSERT_EQ(read.mAnimations[0].mpSamples->GetSampleCount(), 2);
  // Both sides come from the parsed table, so this shows that the stream keeps each sample bit for
  // bit; it does not check where the parser puts each number.
  EXPECT_EQ(std::memcmp(read.mAnimations[0].mpSamples->GetSamples(),
                        properties.mAnimations[0].mpSamples->GetSamples(), 2 * 48),
            0);
  EXPECT_EQ(read.mAnimations[1].mpSamples, nullptr) << "no samples flag, no table";
  EXPECT_EQ(read.FindAnimation(Symbol("still")), 1);
}

TEST_F(ParticleResourcesTest, SamplesFollowTheMembersAndZeroSamplesReadNoBytes) {
  ParticleProperties none;
  // Three sizes are compared: no animation, one plain animation, and one with the samples flag and
  // an empty table. The gap between the last two is what the table adds.
  const size_t bare = Write(none).size();
  ParticleProperties flagged;
  ParticleProperties::Animation a;
  a.mDataFlags.Set(ParticleProperties::Animation::kDataSamples);
  a.mpSamples = std::make_shared<ParticlePropertySamples>();
  flagged.mAnimations.Add(a);
  ParticleProperties::Animation plain;
  ParticleProperties one;
  one.mAnimations.Add(plain);
  const size_t withAnimation = Write(one).size();
  Bytes bytes = Write(flagged);
  // The sizes are unsigned, so if the flagged form came out smaller the difference would wrap to a
  // huge number and the check would fail as well. Anything below 48 leaves no room for a sample.
  EXPECT_LT(bytes.size() - withAnimation, 48u) << "the count 0 and no sample bytes";
  EXPECT_GT(withAnimation, bare);
  ParticleProperties back;
  ASSERT_EQ(Read(bytes, back), 1);
  // With the flag set a table object exists even at count 0; without the flag the pointer stays
  // null.
  ASSERT_NE(back.mAnimations[0].mpSamples, nullptr);
  EXPECT_EQ(back.mAnimations[0].mpSamples->GetSampleCount(), 0);
}

// An embedded chore lives only in the cache: it is marked so the cache
// never unloads it while its properties hold it, and each unnamed one gets
// a record of its own.
TEST_F(ParticleResourcesTest, EmbeddedChoresArePinnedAndUnnamedOnesKeptApart) {
  ParticleProperties source;
  ParticleProperties::Animation a;
  a.mDataFlags.Set(ParticleProperties::Animation::kDataChore);
  a.mhChore = Handle<Chore>(
      ObjectCacheManager::Get()->AddObject(ResourceAddress("source.chore"), new Chore, GetTypeDescription<Chore>()));
  source.mAnimations.Add(a);
  Bytes bytes = Write(source);

  // Held on the heap so that it can be destroyed before the second one, while the second one's
  // chore is still being checked.
  auto first = std::make_unique<ParticleProperties>();
  ParticleProperties second;
  ASSERT_EQ(Read(bytes, *first), 1);
  ASSERT_EQ(Read(bytes, second), 1);
  HandleObjectInfo* firstChore = first->mAnimations[0].mhChore.GetHandleObjectInfo();
  HandleObjectInfo* secondChore = second.mAnimations[0].mhChore.GetHandleObjectInfo();
  ASSERT_NE(firstChore, nullptr);
  ASSERT_NE(secondChore, nullptr);
  // Both objects were read from the same bytes, so records looked up by the chore's name alone
  // would have been one and the same here.
  EXPECT_NE(firstChore, secondChore);
  EXPECT_NE(first->mAnimations[0].mhChore.Get(), second.mAnimations[0].mhChore.Get());
  EXPECT_TRUE(firstChore->GetFlags() & HandleObjectInfo::eFlag_NonPurgable);
  EXPECT_TRUE(secondChore->GetFlags() & HandleObjectInfo::eFlag_NonPurgable);

  first.reset();
  // Destroying the first object may release only its own chore; the second one's must still be
  // there and still be marked.
  EXPECT_NE(second.mAnimations[0].mhChore.Get(), nullptr);
  EXPECT_TRUE(secondChore->GetFlags() & HandleObjectInfo::eFlag_NonPurgable);
}

// Embedded chores that carry one name get a record each: neither replaces
// the other (nor a chore the cache already holds under that name), each
// properties object pins only its own, and each is freed with it.
TEST_F(ParticleResourcesTest, EmbeddedChoresOfOneNameKeepRecordsOfTheirOwn) {
  // The raw pointer is kept to check identity later: the handle must still give this very object,
  // not another chore of the same name.
  auto* held = new Chore;
  const Handle<Chore> existing(
      ObjectCacheManager::Get()->AddObject(ResourceAddress("smoke.chore"), held, GetTypeDescription<Chore>()));
  ParticleProperties source;
  ParticleProperties::Animation a;
  a.mDataFlags.Set(ParticleProperties::Animation::kDataChore);
  auto* named = new Chore;
  // The record is called source.chore while the chore calls itself smoke.chore, so the clash with
  // the existing chore comes from the name stored inside the chore.
  named->mName = "smoke.chore";
  a.mhChore = Handle<Chore>(
      ObjectCacheManager::Get()->AddObject(ResourceAddress("source.chore"), named, GetTypeDescription<Chore>()));
  source.mAnimations.Add(a);
  source.mAnimations.Add(a);  // two animations of one resource, one name
  Bytes bytes = Write(source);

  auto first = std::make_unique<ParticleProperties>();
  ParticleProperties second;
  ASSERT_EQ(Read(bytes, *first), 1);
  ASSERT_EQ(Read(bytes, second), 1);
  EXPECT_EQ(existing.Get(), held) << "the cache's own chore of that name stays";
  // Two properties objects with two animations each give four embedded chores, collected here so
  // that they can be compared across objects as well as within one.
  std::vector<HandleObjectInfo*> records;
  std::vector<Chore*> chores;
  for (ParticleProperties* p : {first.get(), &second}) {
    for (ParticleProperties::Animation& animation : p->mAnimations) {
      records.push_back(animation.mhChore.GetHandleObjectInfo());
      chores.push_back(animation.mhChore.Get());
    }
  }
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_NE(records[i], nullptr);
    EXPECT_NE(chores[i], held);
    EXPECT_TRUE(records[i]->GetFlags() & HandleObjectInfo::eFlag_NonPurgable);
    // Comparing with the earlier entries only covers each pair once, six pairs for four records.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(records[i], records[j]);
      EXPECT_NE(chores[i], chores[j]);
    }
  }

  first.reset();
  // Both chores left in the second object must outlive the first object, although all four carry
  // the same name.
  for (ParticleProperties::Animation& animation : second.mAnimations) {
    EXPECT_NE(animation.mhChore.Get(), nullptr);
    EXPECT_TRUE(animation.mhChore.GetHandleObjectInfo()->GetFlags() & HandleObjectInfo::eFlag_NonPurgable);
  }
  // An embedded chore has no file to come back from, so a pointer that is still there after the
  // flush means the flush passed it over.
  ObjectCacheManager::Get()->FlushAll();
  EXPECT_NE(second.mAnimations[0].mhChore.Get(), nullptr) << "still pinned";
}

TEST_F(ParticleResourcesTest, DamagedCountsFailTheRead) {
  // Marked values to find in the bytes: flags with no slot below the count.
  ParticleProperties properties;
  // The value serves as a search pattern in the written bytes. With a count of 0 none of its bits
  // asks for a texture, so the undamaged stream stays readable.
  properties.mTextureFlags = Flags(0x5A5A5A58u);
  properties.mTextureCount = 0;
  Bytes good = Write(properties);
  // Steps one byte at a time because the offset need not be aligned, and returns the first match.
  // A missing value gives the size of the buffer, which the ASSERT_LT below catches. Writing at +
  // 4 <= size avoids an unsigned underflow on a buffer shorter than four bytes.
  const auto find = [&good](uint32_t value) {
    for (size_t at = 0; at + 4 <= good.size(); ++at)
      if (std::memcmp(good.data() + at, &value, 4) == 0) return at;
    return good.size();
  };
  const size_t flagsAt = find(0x5A5A5A58u);
  ASSERT_LT(flagsAt, good.size());
  // The count is stored directly after the four bytes of flags.
  const size_t countAt = flagsAt + 4;
  ParticleProperties back;
  // The untouched bytes must read first; otherwise the failures below could have a cause other
  // than the patched count.
  ASSERT_EQ(Read(good, back), 1);
  for (int32_t count : {4, -1, 100}) {
    Bytes damaged = good;
    std::memcpy(damaged.data() + countAt, &count, 4);
    ParticleProperties read;
    EXPECT_EQ(Read(damaged, read), 0) << "a texture count of " << count;
  }
  // Slots 0 and 2 flagged (5), neither in the stream: the read fails at
  // slot 0, and nothing is left in slot 1.
  Bytes flagged = good;
  // 5 is binary 101. With a count of 3, slots 0 to 2 are in range, which makes slot 1 the one in
  // range that has no flag.
  const uint32_t flags = 5;
  const int32_t three = 3;
  std::memcpy(flagged.data() + flagsAt, &flags, 4);
  std::memcpy(flagged.data() + countAt, &three, 4);
  ParticleProperties read;
  EXPECT_EQ(Read(flagged, read), 0);
  EXPECT_EQ(read.GetTexture(1), nullptr);
}

TEST_F(ParticleResourcesTest, BadDescriptionsAreRefusedWithTheirLine) {
  // In order: an animation before any resource, a sheet with no columns, a blend mode out of
  // range, a sample before any animation, a sample with too few numbers, and a text that describes
  // nothing.
  const char* const bad[] = {
      "animation drip 0 4\n",
      "sprite a.sprite\nsheet 0 1\n",
      "sprite a.sprite\nblend 20\n",
      "particle a.particle\nsample 0 0 0 1 0 0 1 1 1 1 1\n",
      "particle a.particle\nanimation x\nsample 1 2\n",
      "",
  };
  for (const char* text : bad) {
    ParticleDescription::Parsed parsed;
    std::string error;
    EXPECT_FALSE(ParticleDescription::Parse(text, parsed, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
