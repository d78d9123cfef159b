// The resource load, save, delete and copy operations over a scratch folder
// mounted under the master location "<>", and the object walk of id 28.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SerializeTestTypes.h"
#include "meta/MetaResource.h"
#include "platform/base/JobMemory.h"
#include "resources/AsyncStreamManager.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"

namespace metaresourcetest {

namespace {

using namespace sertest;
// Before the file-scope Widget a neighbour may declare in a unity batch.
using sertest::Widget;

// Gives each test an empty folder, reachable both directly through mLocation and by name from the
// master location. Tests that leave the location out of a request depend on the second way.
class ResourceOpsTest : public SerializeTest {
 protected:
  void SetUp() override {
    SerializeTest::SetUp();
    ASSERT_FALSE(mFolder.Path().empty());
    // The master has to exist before GetMaster can hand it out further down.
    ResourceLogicalLocation::CreateMaster();
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ResourceOpsTest>/"),
                                                                String(mFolder.Path().c_str()), true);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    // Links the folder into the tree. Without this, a load request that has no location would not
    // find the saved files.
    master->AddChild(Symbol("ResourceOpsTest"), 0, Ptr<ResourceLogicalLocation>(mLocation.get()));
  }
  void TearDown() override {
    // The fixture drops its own reference first, before the locations and then the directories are
    // torn down.
    mLocation = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  // Creates the (empty) resource and saves obj over it through id 68.
  template <class T>
  int32_t SaveNew(const char* name, T& obj) {
    // A save only replaces a resource that the location already holds, so a new name needs an
    // empty one first. Calling this again with the same name skips the creation.
    if (!mLocation->HasResource(Symbol(name))) {
      // The stream is scoped to this block, so this reference to it is gone before Save writes to
      // the same resource.
      Ptr<DataStream> created = mLocation->CreateResource(String(name), eResourceAccess_Write);
      // Not one of the operation results the tests expect, so a failed creation cannot pass for a
      // failed save.
      if (!created) return -1;
    }
    return Save(name, obj);
  }

  // Does not create anything, so it fails for a name the location does not hold. The failed-save
  // test uses it directly for that reason.
  template <class T>
  int32_t Save(const char* name, T& obj) {
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = mLocation;
    return Meta::PerformResourceOperation(&obj, GetTypeDescription<T>(), nullptr, eMetaOp_Save, &request);
  }

  // Files in the folder, hidden ones included (a replacing write must not leave any).
  std::vector<std::string> Files() const { return loctest::ListFolder(mFolder.Path()); }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_F(ResourceOpsTest, SavedObjectLoadsBackByNameThroughTheLocationTree) {
  Widget original = MakeWidget(5);
  ASSERT_EQ(SaveNew("first.widget", original), eMetaOpResult_Succeeded);
  // Exactly one file: the save over the empty resource left nothing else behind.
  EXPECT_EQ(Files(), std::vector<std::string>{"first.widget"});

  LoadRequest request;  // no location: found from "<>"
  request.mMode = LoadRequest::eMode_Load;
  request.mName = Symbol("FIRST.widget");  // names compare without regard to case
  // No object is passed in. The load makes one and returns it in mpObject, and the caller has to
  // delete it.
  ASSERT_EQ(Meta::PerformResourceOperation(nullptr, GetTypeDescription<Widget>(), nullptr, eMetaOp_Load, &request),
            eMetaOpResult_Succeeded);
  EXPECT_TRUE(request.mbResult);
  // The request went in without a location; the load fills in where the name was found.
  EXPECT_EQ(request.mpLocation, mLocation);
  EXPECT_GT(request.mSize, 0u);
  EXPECT_FALSE(request.mpStream) << "the stream is released once read";
  ASSERT_NE(request.mpObject, nullptr);
  Widget* loaded = static_cast<Widget*>(request.mpObject);
  ExpectSameWidget(original, *loaded);
  // Deletes the loaded object through the operation id; other tests call Delete on the description
  // instead.
  EXPECT_EQ(Meta::PerformResourceOperation(loaded, GetTypeDescription<Widget>(), nullptr, eMetaOp_DeleteObject,
                                           nullptr),
            eMetaOpResult_Succeeded);
}

TEST_F(ResourceOpsTest, CompressedSaveLoadsBack) {
  // A main section above the compression threshold is stored compressed when
  // the save request asks for it; the load reads it back the same.
  Widget big = MakeWidget(6);
  // One character repeated 100000 times makes the main section large and also very easy to
  // compress.
  big.mName = String(std::string(100000, 'x').c_str());
  ASSERT_EQ(SaveNew("big.widget", big), eMetaOpResult_Succeeded);
  // Taken before the second save replaces the file under the same name, as it is the measure for
  // the compressed size.
  const size_t plainSize = mFolder.Read("big.widget").size();
  SaveRequest request;
  request.mName = Symbol("big.widget");
  request.mpLocation = mLocation;
  request.mbCompress = 1;
  ASSERT_EQ(Meta::SaveToResource(&big, GetTypeDescription<Widget>(), nullptr, &request), eMetaOpResult_Succeeded);
  EXPECT_LT(mFolder.Read("big.widget").size(), plainSize / 10);
  LoadRequest load;
  load.mMode = LoadRequest::eMode_Load;
  load.mName = Symbol("big.widget");
  // The load request says nothing about compression, so the reader has to find that out from the
  // file itself.
  ASSERT_EQ(Meta::LoadFromResource(nullptr, GetTypeDescription<Widget>(), nullptr, &load), eMetaOpResult_Succeeded);
  ExpectSameWidget(big, *static_cast<Widget*>(load.mpObject));
  GetTypeDescription<Widget>()->Delete(load.mpObject);
}

TEST_F(ResourceOpsTest, ModesOfTheLoadRequest) {
  Widget w = MakeWidget(1);
  ASSERT_EQ(SaveNew("present.widget", w), eMetaOpResult_Succeeded);
  struct Case {
    int32_t mode;
    const char* name;
    int32_t answer;
    bool result;
    bool object;
  };
  // The return value and mbResult mean different things in each mode. Locate reports through the
  // return value whether the name exists and leaves mbResult false. Query returns 1 either way and
  // puts the finding in mbResult. Load needs the resource for both. Mode 7 matches none of them
  // and returns 0.
  const Case cases[] = {
      {LoadRequest::eMode_Locate, "present.widget", 1, false, false},
      {LoadRequest::eMode_Locate, "missing.widget", 0, false, false},
      {LoadRequest::eMode_Query, "present.widget", 1, true, false},
      {LoadRequest::eMode_Query, "missing.widget", 1, false, false},
      {LoadRequest::eMode_Load, "missing.widget", 0, false, false},
      {LoadRequest::eMode_Load, "present.widget", 1, true, true},
      {7, "present.widget", 0, false, false},
  };
  for (const Case& c : cases) {
    LoadRequest request;
    request.mMode = c.mode;
    request.mName = Symbol(c.name);
    EXPECT_EQ(Meta::LoadFromResource(nullptr, GetTypeDescription<Widget>(), nullptr, &request), c.answer)
        << c.mode << " " << c.name;
    EXPECT_EQ(request.mbResult, c.result) << c.mode << " " << c.name;
    EXPECT_EQ(request.mpObject != nullptr, c.object) << c.mode << " " << c.name;
    // The location depends only on the name and not on the mode: it is filled in even for mode 7,
    // which then fails.
    EXPECT_EQ(static_cast<bool>(request.mpLocation), std::string(c.name) == "present.widget");
    GetTypeDescription<Widget>()->Delete(request.mpObject);
  }
}

TEST_F(ResourceOpsTest, FailedLoadDeletesItsObjectAndKeepsOutOfMemoryApart) {
  Fragile f;
  f.mValue = 12;
  ASSERT_EQ(SaveNew("one.fragile", f), eMetaOpResult_Succeeded);
  // The one live object is f itself, so the counts below are 1 plus whatever a load leaves alive.
  ASSERT_EQ(gLiveFragile.load(), 1);
  struct Case {
    int32_t memberResult;
    int32_t answer;
  };
  // The successful case comes last, which also leaves gFailResultOnRead at Succeeded when the loop
  // ends.
  for (const Case& c : {Case{eMetaOpResult_Failed, eMetaOpResult_Failed},
                        Case{eMetaOpResult_OutOfMemory, eMetaOpResult_OutOfMemory},
                        Case{eMetaOpResult_Succeeded, eMetaOpResult_Succeeded}}) {
    gFailResultOnRead = c.memberResult;
    LoadRequest request;
    request.mMode = LoadRequest::eMode_Load;
    request.mName = Symbol("one.fragile");
    EXPECT_EQ(Meta::LoadFromResource(nullptr, GetTypeDescription<Fragile>(), nullptr, &request), c.answer);
    if (c.answer == eMetaOpResult_Succeeded) {
      ASSERT_NE(request.mpObject, nullptr);
      EXPECT_EQ(static_cast<Fragile*>(request.mpObject)->mValue, 12);
      // f and the loaded object; the Delete below brings the count back to 1.
      EXPECT_EQ(gLiveFragile.load(), 2);
      GetTypeDescription<Fragile>()->Delete(request.mpObject);
    } else {
      // The caller gets no pointer to clean up after a failure, so the load itself has to delete
      // the object, as the count confirms.
      EXPECT_EQ(request.mpObject, nullptr);
      EXPECT_EQ(gLiveFragile.load(), 1) << "the partly read object was deleted";
    }
  }
}

TEST_F(ResourceOpsTest, TruncatedResourceFailsToLoad) {
  Widget w = MakeWidget(8);
  ASSERT_EQ(SaveNew("cut.widget", w), eMetaOpResult_Succeeded);
  const std::string path = mFolder.Path() + "cut.widget";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Ordered from long to short, because each pass cuts the file that the pass before left. A
  // longer length later on would extend the file with zero bytes instead of cutting it.
  for (off_t cut : {static_cast<off_t>(st.st_size - 3), static_cast<off_t>(24), static_cast<off_t>(2)}) {
    ASSERT_EQ(truncate(path.c_str(), cut), 0);
    LoadRequest request;
    request.mMode = LoadRequest::eMode_Load;
    request.mName = Symbol("cut.widget");
    EXPECT_EQ(Meta::LoadFromResource(nullptr, GetTypeDescription<Widget>(), nullptr, &request), eMetaOpResult_Failed)
        << cut;
    EXPECT_EQ(request.mpObject, nullptr);
  }
}

TEST_F(ResourceOpsTest, FailedSaveKeepsTheOldResource) {
  Fragile good;
  good.mValue = 5;
  ASSERT_EQ(SaveNew("keep.fragile", good), eMetaOpResult_Succeeded);
  const std::string before = mFolder.Read("keep.fragile");
  ASSERT_FALSE(before.empty());

  Fragile bad;
  bad.mValue = 6;
  // The two failures must come back unchanged: OutOfMemory is not folded into Failed. Each time
  // the old bytes have to survive, so the new content must not touch the resource until it is
  // complete.
  for (int32_t failure : {eMetaOpResult_Failed, eMetaOpResult_OutOfMemory}) {
    gFailResultOnWrite = failure;
    EXPECT_EQ(Save("keep.fragile", bad), failure);
    EXPECT_EQ(mFolder.Read("keep.fragile"), before);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.fragile"}) << "no temporary file is left";
  }
  // Reset before the next checks; otherwise the save to the absent name would fail because of the
  // member and prove nothing about the missing resource.
  gFailResultOnWrite = eMetaOpResult_Succeeded;

  // A resource the location does not hold cannot be saved (nothing is made).
  EXPECT_EQ(Save("absent.fragile", bad), eMetaOpResult_Failed);
  EXPECT_FALSE(mFolder.Exists("absent.fragile"));

  // A good save replaces the content.
  EXPECT_EQ(Save("keep.fragile", bad), eMetaOpResult_Succeeded);
  // The values 5 and 6 make the contents differ, so unchanged bytes would mean that the save wrote
  // nothing.
  EXPECT_NE(mFolder.Read("keep.fragile"), before);
}

TEST_F(ResourceOpsTest, DeleteFromLocation) {
  Widget w = MakeWidget(2);
  ASSERT_EQ(SaveNew("gone.widget", w), eMetaOpResult_Succeeded);
  DeleteRequest request;
  request.mName = Symbol("gone.widget");
  request.mpLocation = mLocation;
  MetaClassDescription* d = GetTypeDescription<Widget>();
  // Needs only the name and the location, so no object is passed.
  EXPECT_EQ(Meta::PerformResourceOperation(nullptr, d, nullptr, eMetaOp_DeleteResource, &request), 1);
  EXPECT_FALSE(mFolder.Exists("gone.widget"));
  // The same request again answers 0, because the resource is already gone.
  EXPECT_EQ(Meta::PerformResourceOperation(nullptr, d, nullptr, eMetaOp_DeleteResource, &request), 0);
  request.mpLocation = nullptr;
  // Without a location the delete answers 0; unlike a load, it does not search the tree from the
  // master.
  EXPECT_EQ(Meta::DeleteFromLocation(nullptr, d, nullptr, &request), 0);
}

TEST_F(ResourceOpsTest, CopySucceedsOnlyWhenTheCopyWasWritten) {
  Widget original = MakeWidget(4);
  ASSERT_EQ(SaveNew("source.widget", original), eMetaOpResult_Succeeded);
  MetaClassDescription* d = GetTypeDescription<Widget>();

  // A plain copy: read, written under the new name, loadable.
  {
    CopyRequest copy;
    copy.mSourceName = Symbol("source.widget");
    copy.mDestinationName = "target.widget";
    copy.mpSourceLocation = mLocation;
    copy.mpDestinationLocation = mLocation;
    ASSERT_EQ(Meta::PerformResourceOperation(nullptr, d, nullptr, eMetaOp_CopyResource, &copy), 1);
    // The copy goes through an object: the source is read into mpObject and saved from there. The
    // caller owns that object afterwards and deletes it.
    ASSERT_NE(copy.mpObject, nullptr);
    ExpectSameWidget(original, *static_cast<Widget*>(copy.mpObject));
    d->Delete(copy.mpObject);
    // Comparing copy.mpObject proves only the read. Loading the target by name proves that the
    // file was written too.
    LoadRequest load;
    load.mMode = LoadRequest::eMode_Load;
    load.mName = Symbol("target.widget");
    ASSERT_EQ(Meta::LoadFromResource(nullptr, d, nullptr, &load), 1);
    ExpectSameWidget(original, *static_cast<Widget*>(load.mpObject));
    d->Delete(load.mpObject);
  }

  // A destination that holds the name but cannot be written: the read
  // succeeds, the save does not, so the copy fails.
  {
    // The fake location lists the name, so the copy cannot fail for want of a target and gets as
    // far as the write. It is declared before copy, so the Ptr inside the request is released
    // before this stack object ends.
    loctest::FakeLocation readOnly("ReadOnlyTarget", {"target.widget"});
    CopyRequest copy;
    copy.mSourceName = Symbol("source.widget");
    copy.mDestinationName = "target.widget";
    copy.mpSourceLocation = mLocation;
    copy.mpDestinationLocation = Ptr<ResourceConcreteLocation>(&readOnly);
    EXPECT_EQ(Meta::CopyFromLocation(nullptr, d, nullptr, &copy), 0);
    d->Delete(copy.mpObject);  // the caller deletes what a failed copy produced
  }

  // A source that cannot be read: nothing is produced and no destination made.
  {
    // Cuts the source for good, so this case has to stay after those that still read it.
    ASSERT_EQ(truncate((mFolder.Path() + "source.widget").c_str(), 30), 0);
    CopyRequest copy;
    copy.mSourceName = Symbol("source.widget");
    copy.mDestinationName = "second.widget";
    copy.mpSourceLocation = mLocation;
    copy.mpDestinationLocation = mLocation;
    EXPECT_EQ(Meta::CopyFromLocation(nullptr, d, nullptr, &copy), 0);
    // Contrasts with the failed write above: when the read fails there is no object for the caller
    // to delete.
    EXPECT_EQ(copy.mpObject, nullptr);
    EXPECT_FALSE(mFolder.Exists("second.widget"));
  }
}

// --- Background saves -----------------------------------------------------------------------

struct SaveLog {
  std::vector<int32_t> statuses;
  uint32_t* slot = nullptr;
};
// OnSaved is a plain function and reaches the test's log only through this pointer. It must be set
// before the first save and stay valid until the last completion has run.
SaveLog* gSaveLog = nullptr;

// Records the status and then sets the slot to 0, which the test reads as no save pending.
void OnSaved(const AsyncStreamCompletion& completion) {
  gSaveLog->statuses.push_back(completion.mStatus);
  EXPECT_NE(completion.mParams.mpUserData, nullptr);
  *gSaveLog->slot = 0;
}

TEST_F(ResourceOpsTest, BackgroundSavesWaitForThePendingOne) {
  Widget first = MakeWidget(10);
  ASSERT_EQ(SaveNew("bg.widget", first), eMetaOpResult_Succeeded);
  Widget second = MakeWidget(11);
  uint32_t pending = 0;
  SaveLog log;
  log.slot = &pending;
  gSaveLog = &log;
  SaveRequest request;
  request.mName = Symbol("bg.widget");
  request.mpLocation = mLocation;
  MetaClassDescription* d = GetTypeDescription<Widget>();

  // The null argument is the slot for the pending handle. Without it the call answers 0, and the
  // empty log that the next save starts from shows that no completion ran.
  EXPECT_EQ(Meta::SaveToResourceAsync(&first, d, nullptr, &request, nullptr, &OnSaved), 0) << "a slot is required";

  // Without the stream manager the copy runs at once.
  ASSERT_EQ(AsyncStreamManager::Get(), nullptr);
  // The completion runs before the call returns, so the status is already logged and the slot is
  // back at 0 without any waiting.
  EXPECT_EQ(Meta::SaveToResourceAsync(&first, d, nullptr, &request, &pending, &OnSaved), 1);
  EXPECT_EQ(log.statuses, std::vector<int32_t>{eAsyncStream_Done});
  EXPECT_EQ(pending, 0u);

  // Created before the stream manager and destroyed after it.
  JobMemory::Create();
  AsyncStreamManager* manager = AsyncStreamManager::Create();
  ASSERT_NE(manager, nullptr);
  // Drops the entry from the immediate save, so the counts below cover only the saves made with
  // the manager.
  log.statuses.clear();
  EXPECT_EQ(Meta::SaveToResourceAsync(&first, d, nullptr, &request, &pending, &OnSaved), 1);
  // Copied now because the completion clears pending and the second save then stores its own
  // handle there.
  const uint32_t firstHandle = pending;
  EXPECT_NE(firstHandle, 0u);
  // The second save waits for the first (its completion runs here) before writing.
  EXPECT_EQ(Meta::SaveToResourceAsync(&second, d, nullptr, &request, &pending, &OnSaved), 1);
  // Exactly one entry shows both halves of the rule: the first save completed inside the second
  // call, and the second has not reported yet.
  EXPECT_EQ(log.statuses, std::vector<int32_t>{eAsyncStream_Done});
  EXPECT_NE(pending, 0u);
  EXPECT_NE(pending, firstHandle);
  // Completes the second save: its callback adds the second status and clears the slot.
  manager->Wait(pending);
  EXPECT_EQ(log.statuses, (std::vector<int32_t>{eAsyncStream_Done, eAsyncStream_Done}));
  EXPECT_EQ(pending, 0u);
  AsyncStreamManager::Destroy();
  JobMemory::Destroy();
  // log is a local of this test, so the pointer to it must not outlive the test.
  gSaveLog = nullptr;

  LoadRequest load;
  load.mMode = LoadRequest::eMode_Load;
  load.mName = Symbol("bg.widget");
  ASSERT_EQ(Meta::LoadFromResource(nullptr, d, nullptr, &load), 1);
  // The content of the second save has to win; finding the first would mean that the two writes
  // ran in the wrong order.
  ExpectSameWidget(second, *static_cast<Widget*>(load.mpObject));
  d->Delete(load.mpObject);
  EXPECT_EQ(Files(), std::vector<std::string>{"bg.widget"});
}

// --- Object walk --------------------------------------------------------------------------------

TEST_F(SerializeTest, GetObjectsOfTypeFindsObjectsAndBaseSubObjects) {
  Holder h;
  struct Case {
    MetaClassDescription* wanted;
    uint32_t flags;
    // Compared as addresses and in order, so an entry must be the very sub-object inside h and not
    // an equal copy.
    std::vector<void*> expected;
  };
  const Case cases[] = {
      // Derived objects give their base sub-objects when derived types are accepted.
      {GetTypeDescription<Base>(), GetObjectsOfTypeInfo::eFlag_AcceptDerived,
       {static_cast<Base*>(&h.mFirst), static_cast<Base*>(&h.mSecond)}},
      {GetTypeDescription<Derived>(), 0, {&h.mFirst, &h.mSecond}},
      {GetTypeDescription<Inner>(), 0, {&h.mInner}},
      {GetTypeDescription<Holder>(), 0, {&h}},  // the object itself; its members are not searched
      {GetTypeDescription<Widget>(), 0, {}},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, because results are appended to what a record already holds.
    GetObjectsOfTypeInfo info(c.wanted);
    info.mFlags = c.flags;
    EXPECT_EQ(Meta::PerformResourceOperation(&h, GetTypeDescription<Holder>(), nullptr, eMetaOp_GetObjectsOfType,
                                             &info),
              eMetaOpResult_Succeeded);
    // Builds the list from the array and its count; the Widget row expects it to be empty while
    // the call still succeeds.
    EXPECT_EQ(std::vector<void*>(info.mpObjects, info.mpObjects + info.mCount), c.expected)
        << c.wanted->GetTypeName().c_str();
  }

  // The result array grows past its first block.
  GetObjectsOfTypeInfo many(GetTypeDescription<Inner>());
  // Sized once and not changed again, so the collected addresses stay valid until the last check.
  std::vector<Inner> inners(40);
  // All 40 calls share one record and each adds one object, so the count reaches 40 and the array
  // has to grow on the way.
  for (Inner& i : inners) ASSERT_EQ(Meta::GetObjectsOfType(&i, GetTypeDescription<Inner>(), nullptr, &many), 1);
  ASSERT_EQ(many.mCount, 40);
  EXPECT_GE(many.mCapacity, 40);
  // Growing must keep the earlier entries and their order: entry i is still the object of call i.
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(many.mpObjects[i], &inners[i]);
}

}  // namespace

}  // namespace metaresourcetest
