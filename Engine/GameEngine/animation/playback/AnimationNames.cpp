// The animation area's names and the writers of its default property files.
#include "animation/playback/AnimationNames.h"

#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/TransitionMap.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceConcreteLocation.h"

namespace AnimationNames {

// The index ties each name to its entry in kGroupDefaults and to its Symbol in GroupSymbols, so a
// name added, removed or moved here needs the same change there and in kGroupCount.
const char* const kGroupNames[kGroupCount] = {
    "AG_ArmLeft",      "AG_ArmRight",      "AG_BodyLower",    "AG_BodyUpper", "AG_BrowLeft",    "AG_BrowRight",
    "AG_Brows",        "AG_Extra",         "AG_EyeLids",      "AG_Eyes",      "AG_Face",        "AG_FingersLeft",
    "AG_FingersRight", "AG_FootLeft",      "AG_FootRight",    "AG_Hair",      "AG_HandLeft",    "AG_HandRight",
    "AG_Head",         "AG_IndexFLeft",    "AG_IndexFRight",  "AG_LegLeft",   "AG_LegRight",    "AG_Mouth",
    "AG_Neck",         "AG_Root",          "AG_ShoulderLeft", "AG_ShoulderRight", "AG_Skirt",   "AG_Tail",
    "AG_ThumbLeft",    "AG_ThumbRight"};

namespace {

// Priorities and colours of the group file, in the order of kGroupNames.
struct GroupDefault {
  int32_t mPriority;
  Color mColor;
};
constexpr Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// Matched to the names by position alone: entry 10 gives AG_Face priority 4 and a pale blue, entry
// 25 gives AG_Root priority 0. Entries left out at the end would still compile, as
// zero-initialised values. Smaller parts rank higher: hands 4, fingers 5, index fingers and thumbs
// 6.
constexpr GroupDefault kGroupDefaults[kGroupCount] = {
    {3, kWhite}, {3, kWhite}, {1, kWhite}, {1, kWhite}, {6, kWhite}, {6, kWhite}, {5, kWhite}, {4, kWhite},
    {5, kWhite}, {5, kWhite}, {4, Color(0.85f, 0.9f, 1.0f, 1.0f)},   {5, kWhite}, {5, kWhite}, {3, kWhite},
    {3, kWhite}, {4, kWhite}, {4, kWhite}, {4, kWhite}, {3, Color(0.6f, 0.8f, 1.0f, 1.0f)},    {6, kWhite},
    {6, kWhite}, {2, kWhite}, {2, kWhite}, {5, kWhite}, {2, Color(0.4f, 0.6f, 0.95f, 1.0f)},   {0, kWhite},
    {2, kWhite}, {2, kWhite}, {2, kWhite}, {3, kWhite}, {6, kWhite}, {6, kWhite}};

// The table is built on the first call, so a static initialiser in another file may ask for a name
// before this file's own statics have run.
const Symbol* GroupSymbols() {
  static const struct Table {
    Symbol mNames[kGroupCount];
    Table() {
      for (int32_t i = 0; i < kGroupCount; ++i) mNames[i] = Symbol(kGroupNames[i]);
    }
  } sTable;
  return sTable.mNames;
}

// Made before the engine starts, as the other fixed names.
[[maybe_unused]] const Symbol* const kGroupSymbolsMade = GroupSymbols();

}  // namespace

const Symbol& TransitionMapKey() {
  static const Symbol sKey(kTransitionMapKeyName);
  return sKey;
}

// An index such as -1 or 32 gets a static empty Symbol, so the returned reference stays valid in
// every case.
const Symbol& GroupName(int32_t index) {
  static const Symbol sEmpty;
  return index >= 0 && index < kGroupCount ? GroupSymbols()[index] : sEmpty;
}

bool WriteTransitionMapModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const Handle<TransitionMap> none;
  // The empty handle puts the key into the file without naming a map.
  set.SetKeyValue<Handle<TransitionMap>>(TransitionMapKey(), &none, true);
  return WritePropertySetToLocation(location, String(kTransitionMapModuleFileName), set);
}

bool WriteAnimationGroupProps() {
  // The result of the lookup is passed on unchecked; a missing location is left to the write at
  // the end of the overload below.
  return WriteAnimationGroupProps(ResourceConcreteLocation::Find(Symbol(kGroupFileLocation)));
}

bool WriteAnimationGroupProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  for (int32_t i = 0; i < kGroupCount; ++i) {
    // A new info for each group keeps values from leaking between groups; members other than
    // colour and priority keep what the constructor gave them.
    ResourceGroupInfo info;
    info.mColor = kGroupDefaults[i].mColor;
    info.mPriority = kGroupDefaults[i].mPriority;
    set.SetKeyValue<ResourceGroupInfo>(GroupName(i), &info, true);
  }
  return WritePropertySetToLocation(location, String(kGroupFileName), set);
}

}  // namespace AnimationNames
