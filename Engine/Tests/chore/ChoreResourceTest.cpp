// The chore resource: its defaults and edits (agents, tracks, blocking
// tracks, renames, lengths), its stored form read and written byte for byte
// (records of both versions, embedded objects), and the refusal or repair of
// damaged streams.
#include <gtest/gtest.h>

#include <string>

#include "ChoreTestSupport.h"
#include "animation/values/KeyframedValue.h"
#include "animation/values/SingleValue.h"
#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaResource.h"

using namespace choretest;

namespace {

// Builds chores in memory or as hand-written streams, puts them through edits, copies, writes and
// reads, and compares the outcome with expected values or with the bytes first written. Fill makes
// the sample chore for the copy and round-trip tests, which address its parts by the order it adds
// them: tracks 0, 1 and 2, agents 0 and 1. ChoreStream writes a header with counts the caller
// picks, and the caller then appends records through PutTrackMembers and PutAgent, so a stream can
// be made to contradict itself. An embedded track's record has to be followed by its concrete type
// name, its declared type name and the object, in that order.
class ChoreResourceTest : public ChoreWorld {
 protected:
  // A chore of two agents and three tracks: Guard's own agent resource with
  // curves and a property, an embedded animation, and an object track with
  // blocks, group weights and properties.
  static void Fill(Chore& chore) {
    chore.mLength = 4.0f;
    chore.mRenderDelay = 3;
    chore.mChoreSceneFile = "yard.scene";
    const int32_t guard = chore.AddAgent("Guard");
    const int32_t cat = chore.AddAgent("Cat");
    ChoreAgent* g = chore.GetAgent(guard);
    // Marks Guard as the own agent; the round trip looks it up again with FindOwnAgent, which must
    // answer index 0.
    g->mFlags.Set(ChoreAgent::eFlag_OwnAgent);
    g->mAttachment.mbDoAttach = true;
    g->mAttachment.mAttachTo = "Cat";
    g->mAttachment.mAttachPos = Vector3(1, 2, 3);
    g->mAABinding.mActorName = "Watchman";

    // This must stay the first track added: the round trip reads its version and its single curve
    // back from index 0.
    const int32_t own = chore.AddResource(Symbol("Guard"), nullptr, Chore::eAdd_AgentResource);
    ChoreResource* ownTrack = chore.GetResource(own);
    ownTrack->mControlAnimation.AddValue(Base(Curve("Lantern Glow", 5, {{0.0f, 0.0f}, {2.0f, 1.0f}})));
    const float speed = 2.5f;
    ownTrack->mResourceProperties.SetKeyValue(Symbol("Walk Speed"), &speed, true);
    g->AddResource(own);

    // Added without a type, because the object is not a named resource to look up; the handle is
    // filled in by hand below.
    const int32_t embedded = chore.AddResource(Symbol("wave"), nullptr, 0);
    ChoreResource* e = chore.GetResource(embedded);
    auto* animation = new Animation();
    animation->mLength = 1.5f;
    animation->AddValue(Base(Curve("arm", 5, {{0.0f, 1.0f}, {1.5f, 3.0f}})));
    e->mhObject = HandleTable::Get()->CreateHandleForObject(animation, GetTypeDescription<Animation>(), true, Symbol());
    // The handle is assigned directly, so the lock a track keeps on its embedded object is taken
    // here by hand. The read side is expected to hold at least one such lock too.
    e->mhObject.GetHandleObjectInfo()->ModifyLockCount(1);
    e->mbEmbedded = true;
    g->AddResource(embedded);
    // Both agents list the same track. Agents hold only track indices, so the chore still has
    // three tracks and not four.
    chore.GetAgent(cat)->AddResource(embedded);

    const int32_t walk = chore.AddResource(Symbol("walk.anm"), GetTypeDescription<Animation>(), 0);
    ChoreResource* w = chore.GetResource(walk);
    w->mPriority = 7;
    w->mFlags.Set(ChoreResource::eFlag_Music);
    // The block's selected mark is set on purpose: the round trip expects it to come back false,
    // while the end time 3.5 survives.
    w->mBlocks.Add({0.5f, 3.5f, true, 2.0f, true});
    w->mResourceGroupInclude[String("Face")] = 0.5f;
    w->mResourceGroup = "body";
    w->mAAStatus = 2;
    chore.GetAgent(cat)->AddResource(walk);
  }

  // The members of a chore stream, then `records` after them.
  static Ptr<DataStream> ChoreStream(int32_t tracks, int32_t agents, const std::function<void(MetaStream&)>& records,
                                     const char* name = "hand.chore") {
    return HandWritten(
        [&](MetaStream& s) {
          // The header chore is empty and only its two count members are set, so the counts in the
          // stream come from the arguments and not from the records. A count of 0x1000000 with no
          // record behind it can be written this way.
          Chore header;
          header.mNumResources = tracks;
          header.mNumAgents = agents;
          // Writes the members alone; the track and agent records that belong after them are left
          // to `records`, tracks first.
          Meta::SerializeMembers(&header, GetTypeDescription<Chore>(), nullptr, &s);
          records(s);
        },
        name);
  }
  // One track record's members as stored, without the embedded tail.
  static void PutTrackMembers(MetaStream& s, ChoreResource& track) {
    // A track with mbEmbedded set leaves the record open: the caller must go on with the two type
    // names and the object, or the reader runs into whatever comes next.
    Meta::SerializeMembers(&track, GetTypeDescription<ChoreResource>(), nullptr, &s);
  }
  static void PutAgent(MetaStream& s, ChoreAgent& agent) {
    Meta::SerializeMembers(&agent, GetTypeDescription<ChoreAgent>(), nullptr, &s);
  }
};

// --- Defaults and edits ------------------------------------------------------------------------

TEST_F(ChoreResourceTest, NewObjectsHoldTheirDefaults) {
  Chore chore;
  // Compares the whole flag word, so a new default flag breaks this line even if the old one is
  // still set.
  EXPECT_EQ(chore.mFlags.mFlags, 4u);
  EXPECT_EQ(chore.mLength, 0.0f);
  // Neither count can be negative, so a sum of 0 proves that both are 0.
  EXPECT_EQ(chore.GetNumAgents() + chore.GetNumResources(), 0);
  EXPECT_EQ(chore.ComputeLength(), 0.0f);
  EXPECT_EQ(Chore::GetBackgroundFadeTime(), 0.25f);

  ChoreResource track;
  EXPECT_EQ(track.mResLength, 2.0f);
  EXPECT_EQ(track.mPriority, 1);
  EXPECT_TRUE(track.mbEnabled);
  EXPECT_TRUE(track.mbViewEmptyGraphs);
  // Only this one bit is tested; the other property flags may hold anything.
  EXPECT_EQ(track.mResourceProperties.mPropertyFlags.mFlags & 4u, 4u);

  ChoreAgent::Attachment a;
  EXPECT_FALSE(a.mbDoAttach);
  EXPECT_TRUE(a.mbAttachPreserveWorldPos);
  EXPECT_EQ(a.mAttachQuat.w, 1.0f);
}

// The keyed bool of a track is its own keyframed object; a keyed float or a
// constant bool of the asked name is not one.
TEST_F(ChoreResourceTest, KeyedBoolValuesAreFoundByNameAndClass) {
  ChoreResource track;
  auto* crossfade = new KeyframedValue<bool>();
  crossfade->mName = Symbol("Chore Crossfade");
  crossfade->AddKey(0.0f, true, eTangentStepped);
  // The value is stored through its interface base, yet the lookup below has to lead back to the
  // address of the full KeyframedValue<bool> object.
  ASSERT_TRUE(track.mControlAnimation.AddValue(static_cast<AnimatedValueInterface<bool>*>(crossfade)));
  ASSERT_TRUE(track.mControlAnimation.AddValue(Base(Curve("Fade", 0, {{0.0f, 1.0f}}))));
  auto* steady = new SingleValue<bool>(true);
  steady->mName = Symbol("Steady");
  ASSERT_TRUE(track.mControlAnimation.AddValue(steady));

  // The name is asked in lower case although it was stored with capitals, so the lookup must
  // ignore case.
  EXPECT_EQ(track.GetKeyframedValue<bool>(Symbol("chore crossfade")), crossfade);
  // Each name fails for its own reason: "Fade" is keyed but holds floats, "Steady" holds a bool
  // but has no keys, and "Missing" was never added. A lookup that checked the name alone would
  // return the wrong class for the first two.
  for (const char* name : {"Fade", "Steady", "Missing"})
    EXPECT_EQ(track.GetKeyframedValue<bool>(Symbol(name)), nullptr) << name;
}

// The argument picks the rule. A positive length is stored as it is, 0 and -1 fit the chore to its
// content, and -2 fits it but keeps the old length if that is longer. The content here ends at
// 3.5, so with -2 a previous 5.0 stays 5.0 while a previous 1.0 grows to 3.5.
TEST_F(ChoreResourceTest, SetLengthStoresFitsOrNeverShrinks) {
  struct Case {
    float mPrevious, mArgument, mExpected;
  } cases[] = {{5.0f, 0.0f, 3.5f}, {5.0f, -2.0f, 5.0f}, {1.0f, -2.0f, 3.5f}, {1.0f, 4.0f, 4.0f}, {5.0f, -1.0f, 3.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mArgument);
    Chore chore;
    ChoreResource* a = chore.GetResource(chore.AddResource(Symbol("a"), nullptr, Chore::eAdd_AgentResource));
    // This block ends at 2.0, earlier than the last key of the other track at 3.5. The fitted
    // length must therefore look at control curves as well as blocks, and take the latest end over
    // all tracks.
    a->mBlocks.Add({0.0f, 2.0f, false, 1.0f, false});
    ChoreResource* b = chore.GetResource(chore.AddResource(Symbol("b"), nullptr, Chore::eAdd_AgentResource));
    b->mControlAnimation.AddValue(Base(Curve("contribution", 2, {{0.0f, 1.0f}, {3.5f, 0.0f}})));
    // Set on the member directly, so that the starting length does not itself pass through the
    // rules of SetLength.
    chore.mLength = c.mPrevious;
    chore.SetLength(c.mArgument);
    EXPECT_EQ(chore.mLength, c.mExpected);
  }
}

// Runs the same checks on both kinds of blocking track, which differ in name suffix, priority and
// flag. The name is built from the agent's name, and this is what lets a rename of the agent find
// the track again.
TEST_F(ChoreResourceTest, BlockingTracksAreMadeOnlyWhenAskedAndListedOnTheAgent) {
  struct Case {
    bool mPath;
    const char* mpName;
    int32_t mPriority;
    uint32_t mFlag;
  } cases[] = {{false, "Ann blocking", 100000, 0x10}, {true, "Ann path blocking", 90000, 0x800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    Chore chore;
    ChoreAgent* ann = chore.GetAgent(chore.AddAgent("Ann"));
    auto get = [&](bool create) { return c.mPath ? ann->GetPathBlockingResource(create) : ann->GetBlockingResource(create); };
    // Asking without `create` must leave no trace: it answers null and the chore still has no
    // track.
    EXPECT_EQ(get(false), nullptr);
    EXPECT_EQ(chore.GetNumResources(), 0);
    ChoreResource* track = get(true);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->mResName, Symbol(c.mpName));
    EXPECT_EQ(track->mPriority, c.mPriority);
    // The whole flag word is compared, so the track may carry its own blocking flag and nothing
    // else.
    EXPECT_EQ(track->mFlags.mFlags, c.mFlag);
    EXPECT_TRUE(track->mbIsAgentResource);
    EXPECT_EQ(track->mControlAnimation.GetValueCount(), 0);
    ASSERT_EQ(ann->GetNumResources(), 1);
    // The agent's list holds an index into the chore's tracks, so it is resolved through the chore
    // before the pointers are compared.
    EXPECT_EQ(chore.GetResource(ann->GetResourceIndex(0)), track);
    EXPECT_EQ(get(true), track);  // found again, not added
    EXPECT_EQ(chore.mNumResources, 1);
  }
}

TEST_F(ChoreResourceTest, AgentsAreFoundIgnoringCaseAndRenamedWithTheirTracks) {
  Chore chore;
  EXPECT_EQ(chore.AddAgent("Guard"), 0);
  // Adding a name that differs only in case gives back the existing agent's index and adds no
  // second agent.
  EXPECT_EQ(chore.AddAgent("GUARD"), 0);
  EXPECT_EQ(chore.FindAgent("gUaRd"), 0);
  EXPECT_EQ(chore.mNumAgents, 1);

  const int32_t ann = chore.AddAgent("Ann");
  ChoreAgent* agent = chore.GetAgent(ann);
  // A track named just like the agent. Together with the two blocking tracks made next it fills
  // indices 0 to 2, the order in which `expected` lists the new names.
  agent->AddResource(chore.AddResource(Symbol("Ann"), nullptr, Chore::eAdd_AgentResource));
  agent->GetBlockingResource(true);
  agent->GetPathBlockingResource(true);
  agent->SetAgentName("Bea");
  const char* expected[] = {"Bea", "Bea blocking", "Bea path blocking"};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(chore.GetResource(i)->mResName, Symbol(expected[i]));

  // A nameless agent renames nothing, even a track of the empty name.
  ChoreAgent nameless;
  // This agent was not made by AddAgent, so it is tied to the chore by hand; without that the
  // rename would have no tracks to search and the check below would prove nothing.
  nameless.SetChore(&chore);
  chore.AddResource(Symbol(""), nullptr, Chore::eAdd_AgentResource);
  nameless.SetAgentName("Cid");
  // Index 3 is the track just added, after the three renamed above.
  EXPECT_EQ(chore.GetResource(3)->mResName, Symbol(""));
}

TEST_F(ChoreResourceTest, RemovingATrackRenumbersTheAgentsLists) {
  Chore chore;
  ChoreAgent* agent = chore.GetAgent(chore.AddAgent("Bob"));
  // The indices are stored in the order added, so the agent's list is 0, 1, 2 for "a", "b", "c".
  for (const char* name : {"a", "b", "c"}) agent->AddResource(chore.AddResource(Symbol(name), nullptr, 0x10));
  agent->AddResource(1);  // already listed
  ASSERT_EQ(agent->GetNumResources(), 3);
  // Removing track 1 moves "c" from index 2 to 1. The list 0, 1, 2 must lose its 1 and have its 2
  // lowered, giving 0, 1. Without the renumbering the last entry would point past the end of the
  // tracks.
  chore.RemoveResource(1);
  ASSERT_EQ(agent->GetNumResources(), 2);
  EXPECT_EQ(chore.GetResource(agent->GetResourceIndex(0))->mResName, Symbol("a"));
  EXPECT_EQ(chore.GetResource(agent->GetResourceIndex(1))->mResName, Symbol("c"));
  EXPECT_EQ(chore.mNumResources, 2);
  // An index past the agents answers null.
  EXPECT_EQ(chore.GetAgent(5), nullptr);
  chore.Clear();
  EXPECT_EQ(chore.mNumResources + chore.mNumAgents, 0);
}

TEST_F(ChoreResourceTest, ObjectTracksGetTheDefaultCurvesOnceAndAgentTracksNone) {
  Chore chore;
  ChoreResource* track = chore.GetResource(chore.AddResource(Symbol("missing.anm"), GetTypeDescription<Animation>(), 0));
  EXPECT_EQ(track->mResLength, 0.0f);  // not loadable
  // Sets the same resource a second time. The count of 2 on the next line shows that the default
  // curves are not added again.
  track->SetResource(Symbol("missing.anm"), GetTypeDescription<Animation>());
  ASSERT_EQ(track->mControlAnimation.GetValueCount(), 2);
  const struct {
    const char* mpName;
    int32_t mKind;
  } curves[] = {{"time", 1}, {"contribution", 2}};
  for (const auto& c : curves) {
    auto* v = track->FindControlValue(Symbol(c.mpName), c.mKind);
    ASSERT_NE(v, nullptr) << c.mpName;
    // FindControlValue returns the common base, so the cast goes down in two steps, first to the
    // float interface and then to the keyed class. It is valid only because the default curves are
    // keyed floats.
    auto* k = static_cast<KeyframedValue<float>*>(static_cast<AnimatedValueInterface<float>*>(v));
    EXPECT_EQ(k->mMinVal, 0.0f);
    EXPECT_EQ(k->mMaxVal, 1.0f);
    EXPECT_TRUE(v->mFlags & 0x100000u);
  }
  ChoreResource* agent = chore.GetResource(chore.AddResource(Symbol("Bob"), nullptr, Chore::eAdd_AgentResource));
  EXPECT_EQ(agent->mControlAnimation.GetValueCount(), 0);
  // An agent track keeps the constructor's length of 2.0, while an object track takes its length
  // from the object and gets 0 when that cannot be loaded.
  EXPECT_EQ(agent->mResLength, 2.0f);

  // With the reuse flag a name that is already present answers the index of its track, here 0,
  // instead of adding another.
  EXPECT_EQ(chore.AddResource(Symbol("missing.anm"), nullptr, Chore::eAdd_Reuse), 0);
  // The block begins at -0.5, before the chore does; the start time is held at 0 and does not go
  // negative.
  agent->mBlocks.Add({-0.5f, 1.0f, false, 1.0f, false});
  EXPECT_EQ(agent->GetStartTime(), 0.0f);
}

TEST_F(ChoreResourceTest, ACopyOwnsItsOwnTracksAndAgents) {
  auto* source = new Chore();
  Fill(*source);
  Chore copy(*source);
  // The reference bytes have to be taken while the source is still alive, since it is deleted
  // next.
  const Bytes before = BytesOf(WriteChore(*source));
  delete source;  // the copy must not lean on anything the source owned
  ASSERT_EQ(copy.GetNumResources(), 3);
  ASSERT_EQ(copy.GetNumAgents(), 2);
  // A copied back pointer would still lead to the source, which is gone by now, so every track and
  // agent has to point at the copy.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(copy.GetResource(i)->mpChore.get(), &copy);
  EXPECT_EQ(copy.GetAgent(1)->GetChore(), &copy);
  EXPECT_EQ(BytesOf(WriteChore(copy)), before);
}

// --- The stored form ----------------------------------------------------------------------------

TEST_F(ChoreResourceTest, AWrittenChoreReadsBackAndWritesTheSameBytes) {
  Chore chore;
  Fill(chore);
  // Set back to 0 to show that writing raises the version on the chore in memory too, not only in
  // the stream.
  chore.GetResource(0)->mVersion = 0;
  int32_t answer = 0;
  Ptr<DataStream> first = WriteChore(chore, "written.chore", &answer);
  ASSERT_EQ(answer, 1);
  EXPECT_EQ(chore.GetResource(0)->mVersion, 1);

  Chore read;
  const ReadResult r = ReadChore(first, read);
  ASSERT_EQ(r.mAnswer, 1);
  EXPECT_EQ(r.mErrors, 0);
  EXPECT_EQ(read.mNumResources, 3);
  EXPECT_EQ(read.mNumAgents, 2);
  EXPECT_EQ(read.mRenderDelay, 3);
  EXPECT_EQ(read.FindOwnAgent(), 0);
  const ChoreAgent* guard = read.GetAgent(0);
  EXPECT_EQ(guard->mAttachment.mAttachTo, String("Cat"));
  EXPECT_EQ(guard->mAttachment.mAttachPos.z, 3.0f);
  EXPECT_EQ(guard->mAABinding.mActorName, String("Watchman"));
  const ChoreResource* embedded = read.GetResource(1);
  ASSERT_TRUE(embedded->mbEmbedded);
  // The stored object must already be in memory after the read; nothing here asks for it to be
  // loaded.
  auto* animation = static_cast<Animation*>(embedded->mhObject.GetHandleObjectPointer());
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->mLength, 1.5f);
  EXPECT_NE(animation->FindValue(Symbol("arm")), nullptr);
  // Changing the count by 0 only reads it. The read itself must have taken a lock, as Fill does by
  // hand.
  EXPECT_GE(embedded->mhObject.GetHandleObjectInfo()->ModifyLockCount(0), 1);
  const ChoreResource* walk = read.GetResource(2);
  EXPECT_EQ(walk->mPriority, 7);
  ASSERT_EQ(walk->mBlocks.GetSize(), 1);
  EXPECT_EQ(walk->mBlocks[0].mEndTime, 3.5f);
  EXPECT_FALSE(walk->mBlocks[0].mbSelected);  // not stored
  EXPECT_EQ(walk->mhObject.GetObjectName(), Symbol("walk.anm"));
  EXPECT_EQ(read.GetResource(0)->mControlAnimation.GetValueCount(), 1);

  // Comparing all bytes also covers the members that are not checked one by one above.
  EXPECT_EQ(BytesOf(WriteChore(read)), BytesOf(first));
}


// Runs with no, one and two copies of the read chore. `read` and its copies end together with the
// inner scope, and the table is checked after that.
TEST_F(ChoreResourceTest, ADroppedChoreLetsGoOfItsEmbeddedObject) {
  // Read, copied, or both: once every chore holding the object is gone, the
  // object is deleted and its record leaves the handle table.
  Chore source;
  Fill(source);
  Ptr<DataStream> data = WriteChore(source);
  HandleTable* table = HandleTable::Get();
  // The source chore lives through the whole test, so its own embedded object is already part of
  // this count.
  const int32_t before = table->GetCount();
  for (int32_t copies = 0; copies < 3; ++copies) {
    SCOPED_TRACE(copies);
    Symbol name;
    {
      Chore read;
      ASSERT_EQ(ReadChore(data, read).mAnswer, 1);
      HandleObjectInfo* info = read.GetResource(1)->mhObject.GetHandleObjectInfo();
      ASSERT_NE(info, nullptr);
      // The name is kept outside the scope because `info` may not be used once the chores are
      // gone.
      name = info->mObjectName;
      // Makes the copies from `read`. The count is still only one higher afterwards, so copies
      // share the embedded object and do not each make their own.
      std::vector<Chore> held(static_cast<size_t>(copies), read);
      EXPECT_EQ(table->GetCount(), before + 1);
    }
    EXPECT_FALSE(table->HasObject(ResourceAddress(name, eResourceAddressScheme_KVCache)));
    EXPECT_EQ(table->GetCount(), before);
  }
}

// A read embedded object exists only in memory: its record carries the
// changed mark while its track holds it, and loses it when the track lets go.
TEST_F(ChoreResourceTest, AReadEmbeddedObjectIsMarkedChangedUntilItsTrackLetsGo) {
  Chore source;
  Fill(source);
  Chore read;
  ASSERT_EQ(ReadChore(WriteChore(source), read).mAnswer, 1);
  ChoreResource* track = read.GetResource(1);
  HandleObjectInfo* info = track->mhObject.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  // A second holder keeps the object alive through the release.
  HandleBase other(track->mhObject);
  // The release gives up the track's lock and its handle, which is why both are put back at the
  // end of the test.
  track->ReleaseObject();
  EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_NE(info->mpObject, nullptr);
  // Handed back, so that the chore deletes it as usual.
  info->ModifyLockCount(1);
  track->mhObject = other;
  other.Clear();
}

// The writer has to clear the flag, since a flagged record promises two type names and an object
// behind it and there is no object to write. The flag is cleared on the chore in memory as well as
// in the stream.
TEST_F(ChoreResourceTest, AnEmbeddedTrackWithoutObjectIsWrittenUnflagged) {
  Chore chore;
  ChoreResource* track = chore.GetResource(chore.AddResource(Symbol("gone"), nullptr, 0));
  track->mbEmbedded = true;
  Ptr<DataStream> data = WriteChore(chore);
  EXPECT_FALSE(track->mbEmbedded);
  Chore read;
  ASSERT_EQ(ReadChore(data, read).mAnswer, 1);
  EXPECT_FALSE(read.GetResource(0)->mbEmbedded);
}

TEST_F(ChoreResourceTest, RecordsOfVersionZeroNameTheEmbeddedTypesAsStrings) {
  // An agent resource also drops whatever object its record names.
  Ptr<DataStream> data = ChoreStream(2, 0, [](MetaStream& s) {
    ChoreResource track;
    track.mResName = Symbol("wave");
    track.mbEmbedded = true;
    PutTrackMembers(s, track);
    // In a record of version 0 the two names are strings; the second track, of version 1, stores
    // them as symbols. A reader that mixed the two forms up would lose its place in the stream.
    String concrete("Animation"), declared("Animation");
    s.SerializeString(&concrete);
    s.SerializeString(&declared);
    Animation object;
    object.mLength = 0.75f;
    Meta::PerformSerialize(&object, GetTypeDescription<Animation>(), nullptr, &s);
    ChoreResource agent;
    agent.mVersion = 1;
    agent.mbIsAgentResource = true;
    agent.mhObject = HandleBase::CreateForAddress(ResourceAddress(Symbol("walk.anm")), GetTypeDescription<Animation>());
    agent.mbEmbedded = true;  // its stored object is read and let go
    // Even though the object of an agent resource is not kept, its bytes must be read in full, or
    // whatever follows would be read from the wrong position.
    PutTrackMembers(s, agent);
    Symbol type("Animation");
    s.SerializeSymbol(&type);
    s.SerializeSymbol(&type);
    Meta::PerformSerialize(&object, GetTypeDescription<Animation>(), nullptr, &s);
  });
  Chore read;
  const ReadResult r = ReadChore(data, read);
  ASSERT_EQ(r.mAnswer, 1);
  auto* animation = static_cast<Animation*>(read.GetResource(0)->mhObject.GetHandleObjectPointer());
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->mLength, 0.75f);
  // Either form of an empty handle will do: null, or one that names no object.
  EXPECT_TRUE(read.GetResource(1)->mhObject.IsNull() || !read.GetResource(1)->mhObject.HasObjectName());
  WriteChore(read);
  EXPECT_EQ(read.GetResource(0)->mVersion, 1);
}

// An embedded track whose stored handle names a resource (this engine
// writes it empty) reads its own object and leaves the named resource, which
// a playing chore holds, as it was.
TEST_F(ChoreResourceTest, AnEmbeddedTrackLeavesAResourceItsStoredHandleNamesAlone) {
  auto* walk = new Animation();
  walk->mLength = 2.0f;
  // Puts the animation in the cache under the name that the record will carry, so a reader that
  // followed the stored handle would find it.
  HandleBase held = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("walk.anm")), walk, GetTypeDescription<Animation>());
  HandleObjectInfo* info = held.GetHandleObjectInfo();
  ASSERT_NE(info, nullptr);
  info->ModifyLockCount(1);  // a playing chore's lock

  Chore read;
  const ReadResult r = ReadChore(ChoreStream(1, 0,
                                             [&](MetaStream& s) {
                                               ChoreResource track;
                                               track.mVersion = 1;
                                               track.mbEmbedded = true;
                                               track.mhObject = held;
                                               PutTrackMembers(s, track);
                                               // The handle was needed only for the record.
                                               // Dropping it leaves the local track with nothing of
                                               // walk.anm to give back, so the lock count checked
                                               // later stays out of its reach.
                                               track.mhObject.Clear();
                                               Symbol type = GetTypeDescription<Animation>()->GetDescriptionSymbol();
                                               s.SerializeSymbol(&type);
                                               s.SerializeSymbol(&type);
                                               Animation object;
                                               object.mLength = 0.75f;
                                               Meta::PerformSerialize(&object, GetTypeDescription<Animation>(),
                                                                      nullptr, &s);
                                             }),
                                 read);
  ASSERT_EQ(r.mAnswer, 1);
  // A reader that took the named resource for the track's own embedded object would release this
  // lock, and the count would no longer be 1.
  EXPECT_EQ(info->ModifyLockCount(0), 1) << "the chore's lock is kept";
  EXPECT_EQ(info->mpObject, walk);
  auto* own = static_cast<Animation*>(read.GetResource(0)->mhObject.GetHandleObjectPointer());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, walk);
  EXPECT_EQ(own->mLength, 0.75f);
  // Gives back the lock taken by hand above.
  info->ModifyLockCount(-1);
}

TEST_F(ChoreResourceTest, DamagedStreamsAreRefusedWithAReport) {
  // Writes a valid track and a valid Animation every time, so only the two type names can make the
  // read fail. The names are captured by value because the returned function runs after this one
  // has ended.
  auto embeddedAs = [](const char* concrete, const char* declared) {
    return [=](MetaStream& s) {
      ChoreResource track;
      track.mVersion = 1;
      track.mbEmbedded = true;
      PutTrackMembers(s, track);
      Symbol c(concrete), d(declared);
      s.SerializeSymbol(&c);
      s.SerializeSymbol(&d);
      Animation object;
      Meta::PerformSerialize(&object, GetTypeDescription<Animation>(), nullptr, &s);
    };
  };
  struct Case {
    const char* mpName;
    int32_t mTracks, mAgents;
    std::function<void(MetaStream&)> mRecords;
  } cases[] = {
      {"more tracks than bytes", 0x1000000, 0, [](MetaStream&) {}},
      {"more agents than bytes", 0, 0x7FFFFFFF, [](MetaStream&) {}},
      {"an embedded type that is not registered", 1, 0, embeddedAs("NoSuchType", "Animation")},
      {"an embedded object not of its declared type", 1, 0, embeddedAs("Animation", "Chore")},
      {"an agent cut short", 0, 1, [](MetaStream& s) { uint32_t n = 5; s.SerializeUInt32(&n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    Chore read;
    const ReadResult r = ReadChore(ChoreStream(c.mTracks, c.mAgents, c.mRecords), read);
    EXPECT_NE(r.mAnswer, 1);
    EXPECT_GT(r.mErrors, 0);
    // A refused read must still leave the chore consistent: the counts match the records actually
    // held, and no track keeps a loaded object.
    EXPECT_EQ(read.mNumResources, read.GetNumResources());
    EXPECT_EQ(read.mNumAgents, read.GetNumAgents());
    for (int32_t i = 0; i < read.GetNumResources(); ++i) EXPECT_FALSE(read.GetResource(i)->mhObject.IsLoaded());
  }
  // Members cut short after the counts: the counts read name no records.
  Chore read;
  // Writes the first members by hand and stops right after the counts. The reader sees 3 tracks
  // and 2 agents but no records, and has to put both counts back to 0 so that nothing later walks
  // over entries that do not exist.
  const ReadResult r = ReadChore(HandWritten([](MetaStream& s) {
                                   String name("cut.chore");
                                   uint32_t flags = 4, tracks = 3, agents = 2;
                                   float length = 1.0f;
                                   s.SerializeString(&name);
                                   s.SerializeUInt32(&flags);
                                   s.SerializeFloat(&length);
                                   s.SerializeUInt32(&tracks);
                                   s.SerializeUInt32(&agents);
                                 }),
                                 read);
  EXPECT_NE(r.mAnswer, 1);
  EXPECT_EQ(read.mNumResources, 0);
  EXPECT_EQ(read.mNumAgents, 0);
}

// Unlike the damaged streams above, these are repaired: the read still answers 1, the bad entry is
// dropped and an error is reported. The agent named "Cat" is not in the chore, yet that attachment
// is kept, because only an attachment to the agent itself is refused.
TEST_F(ChoreResourceTest, BadIndicesSelfAttachmentAndSelfNestingAreDroppedWithAReport) {
  struct Case {
    const char* mpName;
    std::vector<int32_t> mIndices;
    const char* mpAttachTo;
    bool mSelfTrack;
    std::vector<int32_t> mKept;
    bool mAttached;
  } cases[] = {
      {"an index past the tracks", {0, 5}, "", false, {0}, false},
      {"a negative index", {-1, 0}, "", false, {0}, false},
      {"an index listed twice", {0, 0}, "", false, {0}, false},
      {"attached to itself", {0}, "BOB", false, {0}, false},
      {"attached to another", {0}, "Cat", false, {0}, true},
      {"a track that plays the chore itself", {1, 0}, "", true, {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    const int32_t tracks = c.mSelfTrack ? 2 : 1;
    Ptr<DataStream> data = ChoreStream(
        tracks, 1,
        [&](MetaStream& s) {
          ChoreResource own;
          own.mVersion = 1;
          own.mResName = Symbol("Bob");
          own.mbIsAgentResource = true;
          PutTrackMembers(s, own);
          if (c.mSelfTrack) {
            ChoreResource self;
            self.mVersion = 1;
            self.mResName = Symbol("loop.chore");
            // The handle names the same resource as the stream, "loop.chore"; that match is what
            // makes the track play its own chore.
            self.mhObject = HandleBase::CreateForAddress(ResourceAddress(Symbol("loop.chore")), GetTypeDescription<Chore>());
            PutTrackMembers(s, self);
          }
          ChoreAgent bob;
          bob.mAgentName = "Bob";
          // Added to the list directly, because the agent's AddResource drops an index that is
          // already listed and the duplicate would not reach the stream.
          for (int32_t i : c.mIndices) bob.mResources.Add(i);
          bob.mAttachment.mbDoAttach = c.mpAttachTo[0] != 0;
          bob.mAttachment.mAttachTo = c.mpAttachTo;
          PutAgent(s, bob);
        },
        "loop.chore");
    Chore read;
    const ReadResult r = ReadChore(data, read);
    ASSERT_EQ(r.mAnswer, 1);
    // A repair shows as a shorter index list or as an attachment that was asked for and not kept.
    // For {0, 5} the kept list is {0}, sizes 1 and 2, so errors are expected; for "Cat" nothing
    // changes and none may be reported.
    const bool repaired = c.mKept.size() != c.mIndices.size() || (c.mpAttachTo[0] && !c.mAttached);
    EXPECT_EQ(r.mErrors > 0, repaired);
    // The lowest stream flag has to be set exactly when something was repaired, in step with the
    // error count.
    EXPECT_EQ((r.mStreamFlags & 1u) != 0, repaired);
    // One track is left in every case. In the self-nesting case track 1 is removed, and the list
    // {1, 0} shrinks to {0}.
    EXPECT_EQ(read.GetNumResources(), 1);
    EXPECT_EQ(read.mNumResources, 1);
    const ChoreAgent* bob = read.GetAgent(0);
    ASSERT_EQ(bob->GetNumResources(), static_cast<int32_t>(c.mKept.size()));
    for (size_t i = 0; i < c.mKept.size(); ++i) EXPECT_EQ(bob->GetResourceIndex(static_cast<int32_t>(i)), c.mKept[i]);
    EXPECT_EQ(bob->mAttachment.mbDoAttach, c.mAttached);
  }
}

TEST_F(ChoreResourceTest, TheDescriptionsListTheirMembersAndOperations) {
  MetaClassDescription* chore = GetTypeDescription<Chore>();
  for (int32_t id : {11, 13, 15, 22, 28, 54, 72, 74, 75}) EXPECT_NE(chore->GetOperationSpecialization(id), nullptr) << id;
  EXPECT_STREQ(chore->mpExt, "chore");
  MetaClassDescription* track = GetTypeDescription<ChoreResource>();
  const char* members[] = {"mpChore", "mVersion", "mResName", "mResLength", "mPriority", "mFlags", "mResourceGroup",
                           "mhObject", "mControlAnimation", "mBlocks", "mbNoPose", "mbEmbedded", "mbEnabled",
                           "mbIsAgentResource", "mbViewGraphs", "mbViewEmptyGraphs", "mbViewProperties",
                           "mbViewResourceGroups", "mResourceProperties", "mResourceGroupInclude", "mAAStatus"};
  // Walks the linked member list in step with the names, so a member that is missing, renamed or
  // moved fails at its own place. The null check after the loop catches an extra member at the
  // end.
  MetaMemberDescription* m = track->mpFirstMember;
  for (const char* name : members) {
    ASSERT_NE(m, nullptr) << name;
    EXPECT_STREQ(m->mpName, name);
    m = m->mpNextMember;
  }
  EXPECT_EQ(m, nullptr);
  MetaClassDescription* agent = GetTypeDescription<ChoreAgent>();
  // Run on the description with no object at all, the operation must still answer 1 for an agent.
  int32_t answer = Meta::PerformOperation(nullptr, agent, nullptr, eMetaOp_LoadDependantResources, nullptr);
  EXPECT_EQ(answer, 1);
}

}  // namespace
