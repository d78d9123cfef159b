// StyleGuideRef: a reference to one palette class (and optionally one group)
// of one style guide, as the legacy dialog lines hold it.
//
// A plain value owned by whoever holds it; its guide is a handle.
// Threads: main thread (the guide loads on demand through the handle).
#pragma once

#include <cstdint>

#include "chore/StyleGuide.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DArray.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class ActingPaletteClass;

// The project's style-guide override map may redirect a reference once: on
// its first resolution it moves to the override guide and its class of the
// same name (or its default class when the reference held the default).
class StyleGuideRef {
 public:
  StyleGuideRef() = default;                                    // empty handle, ids -1
  StyleGuideRef(const StyleGuideRef& other) { *this = other; }  // from empty, then assigned
  StyleGuideRef& operator=(const StyleGuideRef& other);         // every member; the flag block kept when large enough
  ~StyleGuideRef() = default;

  void SetStyleGuide(const Handle<StyleGuide>& guide);          // and its default class (or -1) when loadable
  void SetPaletteClassUID(int32_t id);                          // -1 when the loaded guide lacks the class
  void SetPaletteClassGroupUID(int32_t id);                     // -1 when the loaded class lacks the group
  ActingPaletteClass* GetPaletteClass() const;                  // the class in the loaded guide, or null
  bool HasPaletteClass() const { return GetPaletteClass() != nullptr; }
  void ApplyStyleGuideOverride();                               // at most once (mOverridden)
  StyleGuideRef& GetResolved() {                                // this, after the override
    ApplyStyleGuideOverride();
    return *this;
  }

  // 74: the members; then a stored legacy class position becomes the class
  // id, the position -1 and the stream is marked changed. 4: answers 1.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t Operation4(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);

  Handle<StyleGuide> mhStyleGuide;                              // the guide
  int32_t mPaletteClassUID = -1;                                // the class id in that guide
  int32_t mPaletteClassGroupUID = -1;                           // a group id of that class
  bool mOverridden = false;                                     // the style-guide override was applied
  int32_t mPaletteClassIndex = -1;                              // legacy position of the class
  DArray<bool> mPalettesUsed;                                   // per-palette flags carried along
};

template <> struct MetaTypeName<StyleGuideRef> { static constexpr MetaName kName{"StyleGuideRef"}; };

// Members mhStyleGuide, mPaletteClassUID, mPaletteClassGroupUID, mOverridden
// (0x20), mPaletteClassIndex (0x20), mPalettesUsed (0x20); ids 4, 74.
template <> struct MetaBuilder<StyleGuideRef> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
