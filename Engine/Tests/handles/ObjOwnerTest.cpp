/*
 * Checks ObjOwner as an owning list of typed, optionally named objects: teardown order, null
 * input, lookup by type and name, and creation on demand. Attachment logs its deaths and counts
 * default constructions in statics that outlive each test, so a test resets whichever of them it
 * reads. The meta specializations let the two structs be told apart by type.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Symbol.h"
#include "handles/ObjOwner.h"
#include "meta/Meta.h"

// An attachable object that records the order in which objects die.
struct Attachment {
  static inline std::vector<int> sDestroyed;
  // Only the default constructor counts, so objects that the tests build with an id leave this
  // alone and it measures what GetOrCreateObjData makes.
  static inline int sMade = 0;
  int mId = 0;
  Attachment() { ++sMade; }
  explicit Attachment(int id) : mId(id) {}
  ~Attachment() { sDestroyed.push_back(mId); }
};
template <> struct MetaTypeName<Attachment> { static constexpr MetaName kName{"Attachment"}; };
template <> struct MetaBuilder<Attachment> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

struct OtherAttachment {
  int mValue = 3;
};
template <> struct MetaTypeName<OtherAttachment> { static constexpr MetaName kName{"OtherAttachment"}; };
template <> struct MetaBuilder<OtherAttachment> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

namespace {

TEST(ObjOwner, DestroysAttachedObjectsFirstAttachedFirst) {
  Attachment::sDestroyed.clear();
  {
    // The inner scope ends the owner's life, so its destructor has filled the log before the order
    // is compared.
    ObjOwner owner;
    ASSERT_TRUE(owner.AddObjData(new Attachment(1), Symbol("one")));
    ASSERT_TRUE(owner.AddObjData(new Attachment(2), Symbol("two")));
    ASSERT_TRUE(owner.AddObjData(new Attachment(3), Symbol()));
    EXPECT_EQ(owner.GetObjDataCount(), 3);
    EXPECT_TRUE(Attachment::sDestroyed.empty());
  }
  EXPECT_EQ(Attachment::sDestroyed, (std::vector<int>{1, 2, 3}));

  // DestroyAll empties the owner, which stays usable.
  Attachment::sDestroyed.clear();
  ObjOwner owner;
  owner.AddObjData(new Attachment(7), Symbol());
  owner.DestroyAll();
  EXPECT_EQ(owner.GetObjDataCount(), 0);
  EXPECT_EQ(owner.GetFirstObjData(), nullptr);
  EXPECT_EQ(Attachment::sDestroyed, (std::vector<int>{7}));
  // Object 8 dies with the owner at the end of the test, after the last look at the log.
  owner.AddObjData(new Attachment(8), Symbol());
  EXPECT_EQ(owner.GetObjDataCount(), 1);
}

TEST(ObjOwner, EmptyOwnersAndEmptyNodesDeleteNothing) {
  Attachment::sDestroyed.clear();
  { ObjOwner empty; }
  EXPECT_TRUE(Attachment::sDestroyed.empty());

  // A node without an object (type and object null) is freed without a delete.
  {
    ObjOwner owner;
    // Null object with null type still takes a node, hence the count of 1.
    ASSERT_TRUE(owner.AddObjData(nullptr, nullptr, Symbol("placeholder")));
    EXPECT_EQ(owner.GetObjDataCount(), 1);
  }
  EXPECT_TRUE(Attachment::sDestroyed.empty());

  // An object without a type could never be destroyed: it is not taken.
  ObjOwner owner;
  // This lives on the stack, so an owner that accepted it would be left with a dangling pointer.
  Attachment loose(9);
  EXPECT_FALSE(owner.AddObjData(&loose, nullptr, Symbol()));
  EXPECT_EQ(owner.GetObjDataCount(), 0);
}

TEST(ObjOwner, FindsObjectsByTypeAndNameAndCreatesThemOnce) {
  ObjOwner owner;
  Attachment* named = new Attachment(1);
  owner.AddObjData(named, Symbol("Walk"));
  OtherAttachment* other = new OtherAttachment;
  owner.AddObjData(other, Symbol("Walk"));

  EXPECT_EQ(owner.GetObjData<Attachment>(Symbol("walk")), named);  // names compare as Symbols
  EXPECT_EQ(owner.GetObjData<OtherAttachment>(Symbol("Walk")), other);
  // An empty Symbol is a name to match, not a wildcard: the only Attachment so far is called
  // "Walk", so nothing is found.
  EXPECT_EQ(owner.GetObjData<Attachment>(Symbol()), nullptr);

  Attachment::sMade = 0;
  // That miss makes this call create and append an object; the repeat below finds it, so sMade
  // stays at 1.
  Attachment* made = owner.GetOrCreateObjData<Attachment>(Symbol());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(owner.GetOrCreateObjData<Attachment>(Symbol()), made);
  EXPECT_EQ(Attachment::sMade, 1);
  EXPECT_EQ(owner.GetObjDataCount(), 3);

  // The list runs in attachment order.
  std::vector<const void*> order;
  for (const ObjData* node = owner.GetFirstObjData(); node; node = node->mpNext) order.push_back(node->mpObject);
  EXPECT_EQ(order, (std::vector<const void*>{named, other, made}));
}

TEST(ObjOwner, ATypeAloneFindsTheAttachmentNearestTheHeadWhateverItsName) {
  ObjOwner owner;
  EXPECT_EQ(owner.GetObjData<Attachment>(), nullptr);
  // Sits at the head with the wrong type, so the search must step over it to reach id 1.
  owner.AddObjData(new OtherAttachment, Symbol());
  owner.AddObjData(new Attachment(1), Symbol("first"));
  owner.AddObjData(new Attachment(2), Symbol());
  ASSERT_NE(owner.GetObjData<Attachment>(), nullptr);
  EXPECT_EQ(owner.GetObjData<Attachment>()->mId, 1);
  EXPECT_EQ(owner.GetObjData<Attachment>(Symbol())->mId, 2) << "a name still narrows the search";
}

}  // namespace
