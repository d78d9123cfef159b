// Skinned meshes and skeletons: each bone palette entry and bone of a mesh
// is mapped to the skeleton joint of its name once per skeleton; names the
// skeleton lacks map to -1 (identity bones when drawn).
#include <gtest/gtest.h>

#include <vector>

#include "animation/skeleton/Skeleton.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderObject_Mesh.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

// Fixture with the global services that cached handles need. SetUp creates the master location,
// the handle table and the object cache in that order, and TearDown takes them down in reverse.
class MeshSkinningTest : public testing::Test {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    // The cache may be absent, so it is looked up before it is shut down.
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
  }
  // Puts the object in the cache under the given name and returns a handle to it. The test keeps
  // its raw pointer and can still change the object behind the handle.
  template <class T>
  static Handle<T> Cached(const char* name, T* object) {
    return Handle<T>(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name)), object, GetTypeDescription<T>()));
  }
};

std::vector<int32_t> Indices(const DCArray<int32_t>& a) { return std::vector<int32_t>(a.begin(), a.end()); }

// The skeleton has hip at 0 and knee at 1 but no toe, so the palette {knee, toe} becomes {1, -1}
// and {hip} becomes {0}.
TEST_F(MeshSkinningTest, PaletteEntriesAndBonesMapToTheJointsOfTheirNames) {
  auto* mesh = new D3DMesh;
  auto palette = [](std::vector<const char*> names) {
    DCArray<D3DMesh::PaletteEntry> p;
    for (const char* n : names) {
      D3DMesh::PaletteEntry e;
      e.mBoneName = Symbol(n);
      p.Add(e);
    }
    return p;
  };
  mesh->mBonePalettes.Add(palette({"knee", "toe"}));
  mesh->mBonePalettes.Add(palette({"hip"}));
  for (const char* n : {"hip", "knee", "toe"}) {
    D3DMesh::BoneEntry b;
    b.mBoneName = Symbol(n);
    mesh->mBoneData.Add(b);
  }
  auto* skeleton = new Skeleton;
  for (const char* n : {"hip", "knee"}) {
    Skeleton::Entry e;
    e.mJointName = Symbol(n);
    skeleton->mEntries.Add(e);
  }
  RenderObject_Mesh::MeshInstance instance;
  // The mesh handle is set before BindSkeleton, because the names to map come from the mesh.
  instance.mhD3DMesh = Cached("legs.d3dmesh", mesh);
  const Handle<Skeleton> legs = Cached("legs.skl", skeleton);
  instance.BindSkeleton(legs);
  ASSERT_EQ(instance.mBonePaletteInstances.GetSize(), 2);
  EXPECT_EQ(Indices(instance.mBonePaletteInstances[0].mBoneIndices), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(Indices(instance.mBonePaletteInstances[1].mBoneIndices), (std::vector<int32_t>{0}));
  EXPECT_EQ(Indices(instance.mBoneIndices), (std::vector<int32_t>{0, 1, -1}));

  // The same skeleton again changes nothing; another one maps afresh.
  skeleton->mEntries[0].mJointName = Symbol("toe");
  // Joint 0 has just been renamed from hip to toe in place. Mapping again would give {-1, 1, 0},
  // so the unchanged {0, 1, -1} shows that binding the same skeleton skips the work.
  instance.BindSkeleton(legs);
  EXPECT_EQ(Indices(instance.mBoneIndices), (std::vector<int32_t>{0, 1, -1}));
  auto* other = new Skeleton;
  Skeleton::Entry toe;
  toe.mJointName = Symbol("toe");
  other->mEntries.Add(toe);
  instance.BindSkeleton(Cached("toe.skl", other));
  EXPECT_EQ(Indices(instance.mBonePaletteInstances[0].mBoneIndices), (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(Indices(instance.mBoneIndices), (std::vector<int32_t>{-1, -1, 0}));
}

}  // namespace
