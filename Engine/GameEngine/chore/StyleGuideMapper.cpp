// StyleGuideMapper (StyleGuideMapper.h): the description and the lookup.
#include "chore/StyleGuideMapper.h"

#include "chore/ActingKeys.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// Describes the mapper resource and asks the project's mapper, named by an acting preference,
// which guide stands in for a given one; each step that fails ends in the same empty handle, so
// callers have a single case to test.
void MetaBuilder<StyleGuideMapper>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "sgm";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<StyleGuideMapper> members(d, sMembers);
  members.Add("mStyleGuideMap", &StyleGuideMapper::mStyleGuideMap);
}

Handle<StyleGuide> GetStyleGuideOverride(const Handle<StyleGuide>& guide) {
  PropertySet* preferences = GetActingPreferences();
  if (!preferences) return Handle<StyleGuide>();
  const String* name = preferences->GetKeyValuePtr<String>(ActingKeys::kStyleGuideOverrideMap, true);
  if (!name || name->empty()) return Handle<StyleGuide>();
  Handle<StyleGuideMapper> mapper{ResourceAddress(*name)};
  const StyleGuideMapper* map = mapper.GetHandleObjectPointer();
  // The map is searched by handle, so a guide without an object name is turned away before the
  // search.
  if (!map || !guide.HasObjectName()) return Handle<StyleGuide>();
  const auto found = map->mStyleGuideMap.find(guide);
  return found != map->mStyleGuideMap.end() ? found->second : Handle<StyleGuide>();
}
