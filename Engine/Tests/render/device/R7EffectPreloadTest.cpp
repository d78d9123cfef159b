// Effect preloading: the package resource, what a recording keeps and
// writes, where it may write, and how many effects each step prepares.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7EffectPreloadPackage.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;
using Package = R7EffectPreloadPackage;

// The game clock moves by fixed steps of 1/16 s. Its total time is left by
// the tests run before, so a sum of steps is not exact: recorded times are
// compared with the clock's own readings, taken the way the recording takes
// them (the total time now less the total time at the first use).
constexpr float kStep = 0.0625f;

void Advance(float seconds) {
  FrameTimer& timer = FrameTimer::Get();
  timer.SetFixedStep(kStep);
  for (float done = 0.0f; done < seconds; done += kStep) timer.Update();
}

float Now() { return FrameTimer::Get().GetTotalTime(); }

// The time since start as the recording computes it; within a step of the
// nominal number of seconds.
float Since(float start, float nominal) {
  const float t = Now() - start;
  EXPECT_NEAR(t, nominal, 0.001f);
  return t;
}

class R7EffectPreloadTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mUserFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    R7EffectPreloadManager::Create();
    mpManager = R7EffectPreloadManager::Get();
    ASSERT_NE(mpManager, nullptr);
  }
  void TearDown() override {
    R7EffectPreloadManager::Destroy();
    mUser = nullptr;
    // The binaries placed in the cache go while the render thread still runs.
    for (auto& [record, binary] : mBinaries) {
      if (HandleObjectInfo* info = record.GetHandleObjectInfo()) info->SetObject(nullptr);
      R7RenderResource::Destroy(binary);
    }
    // Destroyed resources are deleted by the frames after their last use.
    if (!mBinaries.empty()) {
      for (int i = 0; i < 3; ++i) {
        if (RenderThread::BeginFrame()) RenderThread::SubmitFrame();
      }
    }
    mBinaries.clear();
    RenderDevice::Shutdown();
    ObjectCacheManager::Get()->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    FrameTimer::Get().SetFixedStep(0.0f);
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }

  // The package file as written, read into a fresh object.
  Package ReadFile(const char* name) {
    Package read;
    std::string bytes = mUserFolder.Read(name);
    typetest::Bytes data(bytes.begin(), bytes.end());
    EXPECT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("read"), data.data(), data.size()), read), 1);
    return read;
  }

  // A binary with one data per variance, placed in the object cache under the
  // name a package entry looks up.
  R7EffectBinary* AddBinary(int32_t type, uint32_t features, const std::set<uint32_t>& variances);

  std::vector<std::pair<HandleBase, R7EffectBinary*>> mBinaries;
  loctest::ScratchFolder mUserFolder;
  Ptr<ResourceConcreteLocation> mUser;
  R7EffectPreloadManager* mpManager = nullptr;
};

TEST_F(R7EffectPreloadTest, DescriptionsAsRegistered) {
  using typetest::DescriptionRow;
  const DescriptionRow rows[] = {
      {GetTypeDescription<Package>(), "R7EffectPreloadPackage", "r7fxbpreloadpack", 0,
       {{"mEffectEntries", 0, "DCArray<R7EffectPreloadPackage::EffectEntry>"},
        {"mVarianceEntries", 0, "DCArray<R7EffectPreloadPackage::VarianceEntry>"}},
       {22}},
      {GetTypeDescription<Package::EffectEntry>(), "R7EffectPreloadPackage::EffectEntry", nullptr, 0,
       {{"mEffectType", 0, "int32"}, {"mFeatures", 0, "uint32"}, {"mTimeNeeded", 0, "float"}},
       {}},
      {GetTypeDescription<Package::VarianceEntry>(), "R7EffectPreloadPackage::VarianceEntry", nullptr, 0,
       {{"mEffectType", 0, "int32"},
        {"mFeatures", 0, "uint32"},
        {"mVariance", 0, "uint32"},
        {"mBlendMode", 0, "int32"},
        {"mTimeNeeded", 0, "float"}},
       {}},
  };
  for (const DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("Handle<R7EffectPreloadPackage>")) != nullptr, true);
}

// Names come from scripts: only a bare file name in the user folder is taken.
TEST_F(R7EffectPreloadTest, RecordingNamesArePlainFileNamesOnly) {
  const struct {
    const char* given;
    const char* stored;  // null: refused
  } cases[] = {
      {"intro", "intro.r7fxbpreloadpack"},
      {"intro.r7fxbpreloadpack", "intro.r7fxbpreloadpack"},
      {"Act 1_b", "Act 1_b.r7fxbpreloadpack"},
      {"", nullptr},
      {"../intro", nullptr},
      {"..", nullptr},
      {"a..b", nullptr},
      {"sub/intro", nullptr},
      {"sub\\intro", nullptr},
      {"/tmp/intro", nullptr},
      {"C:intro", nullptr},
      {"file:intro", nullptr},
      {"<User>/intro", nullptr},
      {"<Project>", nullptr},
      {"intro.lua", nullptr},
      {"prefs.prop", nullptr},
      {".r7fxbpreloadpack", nullptr},
      {"intro.", nullptr},
      {"intro*", nullptr},
      {"in\ntro", nullptr},
  };
  mpManager->SetRecordingEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    String plain;
    const bool taken = R7EffectPreloadManager::MakeRecordingFileName(String(c.given), plain);
    EXPECT_EQ(taken, c.stored != nullptr);
    if (c.stored) {
      EXPECT_STREQ(plain.c_str(), c.stored);
    }
    const bool began = mpManager->BeginRecording(String(c.given));
    EXPECT_EQ(began, c.stored != nullptr);
    EXPECT_EQ(mpManager->IsRecording(), began);
    mpManager->EndRecording();
  }
  // Only the accepted names reached the disk, each once, in the user folder.
  EXPECT_TRUE(mUserFolder.Exists("intro.r7fxbpreloadpack"));
  EXPECT_TRUE(mUserFolder.Exists("Act 1_b.r7fxbpreloadpack"));
  EXPECT_FALSE(mUserFolder.Exists("intro.lua"));
  EXPECT_FALSE(mUserFolder.Exists("prefs.prop"));
  EXPECT_FALSE(mUserFolder.Exists("../intro.r7fxbpreloadpack"));
  EXPECT_FALSE(mUserFolder.Exists("sub"));
}

TEST_F(R7EffectPreloadTest, RecordingNeedsTheSwitchAndTheUserLocation) {
  EXPECT_FALSE(mpManager->BeginRecording(String("intro")));
  EXPECT_FALSE(mpManager->IsRecording());
  EXPECT_FALSE(mUserFolder.Exists("intro.r7fxbpreloadpack"));
  // Uses outside a recording are not kept.
  mpManager->RecordEffectUse(eEffect_Mesh, 0x15);
  EXPECT_TRUE(mpManager->GetRecordedEffects().empty());

  mpManager->SetRecordingEnabled(true);
  ASSERT_TRUE(mpManager->BeginRecording(String("intro")));
  // Switching off does not end a recording in progress.
  mpManager->SetRecordingEnabled(false);
  EXPECT_TRUE(mpManager->IsRecording());
  mpManager->EndRecording();
  EXPECT_FALSE(mpManager->IsRecording());
}

// Times from the first use; the earliest of several uses; variances kept
// under their effect; the alpha variances a blend mode implies dropped.
TEST_F(R7EffectPreloadTest, RecordedTimesAndVariances) {
  mpManager->SetRecordingEnabled(true);
  ASSERT_TRUE(mpManager->BeginRecording(String("play")));
  Advance(12.0f);
  const float start = Now();
  mpManager->RecordEffectUse(eEffect_Mesh, 0x15);  // the first use: time needed 0
  Advance(1.0f);
  const float one = Since(start, 1.0f);
  mpManager->RecordEffectUse(eEffect_SceneSimple, 0x400);
  mpManager->RecordVarianceUse(eEffect_Mesh, 0x15, 0x181, 1);       // blend 1: 0x181 -> 0x1
  mpManager->RecordVarianceUse(eEffect_Mesh, 0x15, 0x181, -1);      // no blend: kept whole
  mpManager->RecordVarianceUse(eEffect_Particle, 0x0, 0x1, -1);     // effect never recorded
  Advance(2.0f);
  mpManager->RecordEffectUse(eEffect_SceneSimple, 0x400);           // later: keeps 1
  mpManager->RecordVarianceUse(eEffect_Mesh, 0x15, 0x1, 1);         // same key as the first: keeps 1

  const auto& recorded = mpManager->GetRecordedEffects();
  ASSERT_EQ(recorded.size(), 2u);
  const auto& mesh = recorded.at((uint64_t(eEffect_Mesh) << 32) | 0x15);
  EXPECT_EQ(mesh.mTimeNeeded, 0.0f);
  const auto& simple = recorded.at((uint64_t(eEffect_SceneSimple) << 32) | 0x400);
  EXPECT_EQ(simple.mTimeNeeded, one);
  ASSERT_EQ(mesh.mVariances.size(), 2u);
  const auto& blended = mesh.mVariances.at((uint64_t(1) << 32) | 0x1);
  EXPECT_EQ(blended.mVariance, 0x1u);
  EXPECT_EQ(blended.mBlendMode, 1);
  EXPECT_EQ(blended.mTimeNeeded, one);
  EXPECT_EQ(mesh.mVariances.at((uint64_t(0xFFFFFFFFu) << 32) | 0x181).mVariance, 0x181u);
  EXPECT_EQ(mpManager->GetRecordedVarianceCount(), 2);

  // A new recording keeps what was recorded and starts its clock again:
  // an earlier use relative to the new start wins.
  mpManager->EndRecording();
  ASSERT_TRUE(mpManager->BeginRecording(String("play2")));
  const float second = Now();
  mpManager->RecordEffectUse(eEffect_Particle, 0x0);
  Advance(4.0f);
  const float four = Since(second, 4.0f);
  mpManager->RecordEffectUse(eEffect_SceneSimple, 0x400);
  EXPECT_EQ(mpManager->GetRecordedEffects().at((uint64_t(eEffect_SceneSimple) << 32) | 0x400).mTimeNeeded, four);
  ASSERT_TRUE(mpManager->BeginRecording(String("play2")));
  Advance(1.0f);
  const float third = Now();
  mpManager->RecordEffectUse(eEffect_Particle, 0x0);
  Advance(2.0f);
  const float two = Since(third, 2.0f);
  mpManager->RecordEffectUse(eEffect_SceneSimple, 0x400);
  EXPECT_EQ(mpManager->GetRecordedEffects().at((uint64_t(eEffect_SceneSimple) << 32) | 0x400).mTimeNeeded, two);
  mpManager->EndRecording();
  EXPECT_TRUE(mpManager->GetRecordedEffects().empty());
}

// The recording is written when more than 5 s passed since the last write,
// and at the end; arrays sorted by time; the file reads back and writes the
// same bytes.
TEST_F(R7EffectPreloadTest, WrittenPackageIsSortedAndReadsBackByteExactly) {
  mpManager->SetRecordingEnabled(true);
  ASSERT_TRUE(mpManager->BeginRecording(String("write")));
  EXPECT_TRUE(ReadFile("write.r7fxbpreloadpack").mEffectEntries.GetSize() == 0);
  // Keys in map order are not time order: the writer sorts.
  const float start = Now();
  mpManager->RecordEffectUse(eEffect_SceneSimple, 0x400);
  Advance(2.0f);
  const float two = Since(start, 2.0f);
  mpManager->RecordEffectUse(eEffect_Mesh, 0x15);
  mpManager->RecordVarianceUse(eEffect_SceneSimple, 0x400, 0x1080, -1);
  Advance(1.0f);
  const float three = Since(start, 3.0f);
  mpManager->RecordVarianceUse(eEffect_Mesh, 0x15, 0x4F, 3);
  EXPECT_EQ(ReadFile("write.r7fxbpreloadpack").mEffectEntries.GetSize(), 0);  // 3 s: not yet
  Advance(2.5f);
  const float fiveAndAHalf = Since(start, 5.5f);
  mpManager->RecordVarianceUse(eEffect_SceneSimple, 0x400, 0x80, -1);  // 5.5 s after the start: written
  Package periodic = ReadFile("write.r7fxbpreloadpack");
  EXPECT_EQ(periodic.mEffectEntries.GetSize(), 2);
  EXPECT_EQ(periodic.mVarianceEntries.GetSize(), 3);
  Advance(1.0f);
  const float sixAndAHalf = Since(start, 6.5f);
  mpManager->RecordVarianceUse(eEffect_Mesh, 0x15, 0x2, -1);  // 1 s after that write: kept for the end
  EXPECT_EQ(ReadFile("write.r7fxbpreloadpack").mVarianceEntries.GetSize(), 3);
  mpManager->EndRecording();

  const Package package = ReadFile("write.r7fxbpreloadpack");
  ASSERT_EQ(package.mEffectEntries.GetSize(), 2);
  EXPECT_EQ(package.mEffectEntries[0].mEffectType, eEffect_SceneSimple);
  EXPECT_EQ(package.mEffectEntries[0].mFeatures, 0x400u);
  EXPECT_EQ(package.mEffectEntries[0].mTimeNeeded, 0.0f);
  EXPECT_EQ(package.mEffectEntries[1].mEffectType, eEffect_Mesh);
  EXPECT_EQ(package.mEffectEntries[1].mTimeNeeded, two);
  const struct {
    int32_t type;
    uint32_t features, variance;
    int32_t blend;
    float time;
  } variances[] = {
      {eEffect_SceneSimple, 0x400, 0x1080, -1, two},
      {eEffect_Mesh, 0x15, 0x4F, 3, three},
      {eEffect_SceneSimple, 0x400, 0x80, -1, fiveAndAHalf},
      {eEffect_Mesh, 0x15, 0x2, -1, sixAndAHalf},
  };
  ASSERT_EQ(package.mVarianceEntries.GetSize(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Package::VarianceEntry& v = package.mVarianceEntries[i];
    EXPECT_EQ(v.mEffectType, variances[i].type);
    EXPECT_EQ(v.mFeatures, variances[i].features);
    EXPECT_EQ(v.mVariance, variances[i].variance);
    EXPECT_EQ(v.mBlendMode, variances[i].blend);
    EXPECT_EQ(v.mTimeNeeded, variances[i].time);
  }

  // The stored main section is the two arrays, element by element.
  Package copy = package;
  const typetest::Bytes first = typetest::StreamBytes(typetest::WriteBinary(copy));
  Package back;
  typetest::Bytes source = first;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("back"), source.data(), source.size()), back), 1);
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(back)), first);
  const std::string file = mUserFolder.Read("write.r7fxbpreloadpack");
  EXPECT_EQ(typetest::Bytes(file.begin(), file.end()), first);
}

R7EffectBinary* R7EffectPreloadTest::AddBinary(int32_t type, uint32_t features, const std::set<uint32_t>& variances) {
  const int32_t quality = R7EffectManager::GetCurrentQuality();
  auto* binary = MakeVarianceBinary(type, features, quality, variances);
  const Symbol name = R7EffectPreloadManager::GetEffectBinaryName(type, features, quality);
  mBinaries.emplace_back(
      ObjectCacheManager::Get()->AddObject(ResourceAddress(name), binary, GetTypeDescription<R7EffectBinary>()),
      binary);
  return binary;
}

// Ten entries of one binary: variances the binary answers as they are, each
// with `due` as its time needed.
Handle<Package> MakePackage(float due, std::set<uint32_t>* variances) {
  auto* package = new Package;
  for (uint32_t candidate = 0; candidate < 0x200 && variances->size() < 10; ++candidate) {
    uint32_t features = 0x15, variance = candidate;
    R7EffectManager::ResolveEffectFeatures(eEffect_Mesh, R7EffectManager::GetCurrentQuality(), features, variance);
    if (variance != candidate) continue;
    variances->insert(variance);
    package->mVarianceEntries.Add(Package::VarianceEntry{eEffect_Mesh, 0x15, variance, -1, due});
  }
  EXPECT_EQ(variances->size(), 10u);
  static int sCount = 0;
  const std::string name = "steps" + std::to_string(++sCount) + ".r7fxbpreloadpack";
  HandleBase record =
      ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name.c_str())), package, GetTypeDescription<Package>());
  return Handle<Package>(record.GetHandleObjectInfo());
}

TEST_F(R7EffectPreloadTest, StepsPrepareThreeEffectsUntilEntriesAreDue) {
  ASSERT_TRUE(Create());
  const struct {
    float due;
    std::vector<int32_t> nextAfterEachStep;  // -1: the package left the queue
  } cases[] = {
      {1000.0f, {3, 6, 9, -1}},
      {0.0f, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.due);
    std::set<uint32_t> resolved;
    Handle<Package> package = MakePackage(c.due, &resolved);
    R7EffectBinary* binary = AddBinary(eEffect_Mesh, 0x15, resolved);
    for (size_t step = 0; step < c.nextAfterEachStep.size(); ++step) {
      SCOPED_TRACE(step);
      if (step == 0) {
        mpManager->PreloadPackage(package, 0.0f, 1.0f);  // runs the first step itself
      } else {
        Advance(kStep);
        mpManager->Update();
      }
      const int32_t next = c.nextAfterEachStep[step];
      if (next < 0) {
        EXPECT_EQ(mpManager->GetQueue().GetSize(), 0);
      } else {
        ASSERT_EQ(mpManager->GetQueue().GetSize(), 1);
        EXPECT_EQ(mpManager->GetQueue()[0].mNext, next);
      }
    }
    EXPECT_EQ(binary->GetEffectList().GetCount(), static_cast<int32_t>(resolved.size()));
  }
}

// The priority given with a package is how many preload batches ahead its
// binaries are kept; a binary already in memory only has its batch raised.
TEST_F(R7EffectPreloadTest, PriorityKeepsBinariesThatManyBatchesAhead) {
  ASSERT_TRUE(Create());
  std::set<uint32_t> resolved;
  Handle<Package> package = MakePackage(0.0f, &resolved);
  package.Get()->mEffectEntries.Add(Package::EffectEntry{eEffect_Mesh, 0x15, 0.0f});
  AddBinary(eEffect_Mesh, 0x15, resolved);
  HandleObjectInfo* info = mBinaries.back().first.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  const int32_t batch = FrameCounters::GetPreloadBatchNumber();
  const struct {
    float priority;
    int32_t expected;  // the binary's batch after the call
  } cases[] = {
      {5.0f, batch + 5},
      {2.0f, batch + 5},  // never lowered
      {9.7f, batch + 9},
  };
  for (const auto& c : cases) {
    mpManager->PreloadPackage(package, 0.0f, c.priority);
    EXPECT_EQ(info->mPreloadBatch, c.expected) << c.priority;
  }
}

TEST_F(R7EffectPreloadTest, StepsWaitForBinariesAndPackages) {
  ASSERT_TRUE(Create());
  std::set<uint32_t> resolved;
  Handle<Package> package = MakePackage(0.0f, &resolved);
  // The binary is not in memory: the step stops at the first entry, frame after frame.
  mpManager->PreloadPackage(package, 0.0f, 1.0f);
  mpManager->Update();
  ASSERT_EQ(mpManager->GetQueue().GetSize(), 1);
  EXPECT_EQ(mpManager->GetQueue()[0].mNext, 0);
  // Once it is, the entries are served; a key without data counts as done.
  std::set<uint32_t> some(resolved.begin(), std::next(resolved.begin()));
  R7EffectBinary* binary = AddBinary(eEffect_Mesh, 0x15, some);
  mpManager->Update();
  EXPECT_EQ(mpManager->GetQueue().GetSize(), 0);
  EXPECT_EQ(binary->GetEffectList().GetCount(), 1);

  // A package that does not load is not queued.
  Handle<Package> missing;
  missing.SetObject(Symbol("missing.r7fxbpreloadpack"));
  mpManager->PreloadPackage(missing, 0.0f, 1.0f);
  EXPECT_EQ(mpManager->GetQueue().GetSize(), 0);
}

}  // namespace
