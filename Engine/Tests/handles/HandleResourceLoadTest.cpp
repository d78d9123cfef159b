// Handles over real resources: the default load and save operations read and
// write a file in a folder that the location tree knows, through a handle.
#include <gtest/gtest.h>

#include "HandleTestSupport.h"
#include "meta/MetaSerialize.h"
#include "types/EngineTypeRegistration.h"

using namespace hndtest;

namespace {

// Writes a small type to a scratch folder on disk and reads it back through handles, with no load
// or save operation of its own. SetUp links the folder under the master location, WriteResource
// puts files there, and the tests bind handles by file name and let the first object access do the
// read. Deleting through the cache must then take the file, the table's record and the handle's
// binding together.
struct SavedResource {
  int32_t mValue = 0;
};

}  // namespace

template <> struct MetaTypeName<SavedResource> { static constexpr MetaName kName{"HndSavedResource"}; };
template <> struct MetaBuilder<SavedResource> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "hndsave";
    static MetaMemberDescription sMembers[1];
    MetaMemberList<SavedResource>(d, sMembers).Add("mValue", &SavedResource::mValue);
  }
};

namespace {

class HandleResourceLoadTest : public HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<HndData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    // The handles below carry only a file name; this link under the master location is what lets a
    // lookup by name reach the folder.
    master->AddChild(Symbol("HndData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
  }
  void TearDown() override {
    // The test's own reference goes before the fixture shuts the location tree down, so it does
    // not keep the folder alive past that point.
    mLocation = nullptr;
    HandleFixture::TearDown();
    ResourceDirectory::DeleteAll();
  }

  bool WriteResource(const char* name, int32_t value) {
    SavedResource object;
    object.mValue = value;
    mLocation->CreateResource(String(name), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = mLocation;
    return Meta::SaveToResource(&object, GetTypeDescription<SavedResource>(), nullptr, &request) == 1;
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

TEST_F(HandleResourceLoadTest, DefaultLoadAndSaveGoThroughTheLocationTree) {
  ASSERT_TRUE(WriteResource("thing.hndsave", 42));
  Handle<SavedResource> h(ResourceAddress("thing.hndsave"));
  SavedResource* object = h.GetHandleObjectPointer();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->mValue, 42);
  EXPECT_EQ(h.GetLocation(), mLocation);
  EXPECT_TRUE(h.GetHandleObjectInfo()->ResourceExists());

  object->mValue = 43;
  EXPECT_TRUE(h.SaveObject());
  // A record marked as drawn in the current render frame refuses to unload. Moving to the next
  // frame rules that refusal out.
  FrameCounters::AdvanceRenderFrame();
  ASSERT_TRUE(h.GetHandleObjectInfo()->Unload());
  ASSERT_NE(h.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(h.GetHandleObjectPointer()->mValue, 43) << "reloaded from the file it was saved to";

  // A handle made before its resource exists finds it once it is created.
  Handle<SavedResource> early(ResourceAddress("later.hndsave"));
  // No location holds the name yet, and this miss must not stick: the same call has to search
  // again after the file is written.
  EXPECT_FALSE(early.GetLocation());
  ASSERT_TRUE(WriteResource("later.hndsave", 7));
  EXPECT_EQ(early.GetLocation(), mLocation);
  ASSERT_NE(early.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(early.GetHandleObjectPointer()->mValue, 7);

  Handle<SavedResource> unknown(ResourceAddress("unknown.hndsave"));
  EXPECT_EQ(unknown.GetHandleObjectPointer(), nullptr);
  EXPECT_FALSE(unknown.GetHandleObjectInfo()->ResourceExists());
  EXPECT_FALSE(unknown.SaveObject());
}

TEST_F(HandleResourceLoadTest, DeletingAResourceRemovesTheFileAndTheRecord) {
  ASSERT_TRUE(WriteResource("doomed.hndsave", 1));
  Handle<SavedResource> h(ResourceAddress("doomed.hndsave"));
  ASSERT_NE(h.GetHandleObjectPointer(), nullptr);
  const int32_t records = Table().GetCount();
  Handle<SavedResource> empty(Cache().GetEmptyHandle());
  EXPECT_FALSE(Cache().DeleteResource(empty));
  EXPECT_TRUE(Cache().DeleteResource(h));
  EXPECT_TRUE(h.IsNull());
  EXPECT_FALSE(mLocation->HasResource(Symbol("doomed.hndsave")));
  EXPECT_FALSE(Table().HasObject(ResourceAddress("doomed.hndsave")));
  // Exactly one record is gone: the one h referred to. The refused call on the empty handle
  // removed nothing.
  EXPECT_EQ(Table().GetCount(), records - 1);
}

}  // namespace
