// StyleGuide: the resource (extension "style") that describes how a character
// acts: its palette classes, one per acting class or mood.
//
// Loaded through Handle<StyleGuide> and owned by the object cache; the guide
// owns its classes and deletes them with itself.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "chore/ActingPaletteClass.h"
#include "containers/DCArray.h"
#include "core/UID.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;

// Provisional: the overridable acting settings, the legacy by-value classes,
// the class copy and merge operations, dependant loading, resource-name
// collection and the guide's file form are missing until the acting
// subsystem is built; until then a guide can be neither read nor written.
class StyleGuide : public UID::Generator {
 public:
  StyleGuide() = default;                           // no class, no default class
  ~StyleGuide() override;                           // deletes the classes
  StyleGuide(const StyleGuide&) = delete;
  StyleGuide& operator=(const StyleGuide&) = delete;

  MetaClassDescription* GetTypeDescription() const override;  // the "style" description
  void* GetMetaObject() override { return this; }

  ActingPaletteClass* CreatePaletteClass(bool makeDefaultIfOnly);  // appended with the next id
  ActingPaletteClass* GetPaletteClassByUID(int32_t id) const;      // first match, or null
  ActingPaletteClass* GetDefaultPaletteClass() const;              // the class of mDefPaletteClassID, or null

  // 74: answers 0 (see the provisional note).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  DCArray<Ptr<ActingPaletteClass>> mPaletteClassPtrs;  // the classes in order (owned)
  int32_t mDefPaletteClassID = -1;                  // id of the default class
  bool mbGeneratesLookAts = true;
  Flags mFlags;                                     // bit 0: classes stored after the members
  int32_t mDefPaletteClassIndex = -1;               // legacy position of the default class
};

template <> struct MetaTypeName<StyleGuide> { static constexpr MetaName kName{"StyleGuide"}; };

// Extension "style"; members Baseclass_UID::Generator, mDefPaletteClassID,
// mbGeneratesLookAts, mFlags, mDefPaletteClassIndex (0x20); id 74.
template <> struct MetaBuilder<StyleGuide> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
