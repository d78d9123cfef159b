// ActingOverridablePropOwner: the base of every acting object that can
// override acting settings (StyleGuide, ActingPaletteClass, ActingPalette,
// ActingResource). Each owns an optional PropertySet of its own values whose
// parent is the set of the level above, so what an object leaves unset is
// read from its parent: resource -> palette -> class -> guide.
//
// ActingResource is the smallest owner: one animation or chore of a palette
// with its own overridable values.
//
// Ownership: the owner creates its set on first use (from the "PropertySet"
// pool) and destroys it with itself; the parent is a handle.
// Threads: main thread, or the loading thread that reads the owner.
#pragma once

#include <cstdint>

#include "chore/AnimOrChore.h"
#include "chore/ResourceGroups.h"
#include "core/TRange.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class ActingOverridablePropOwner {
 public:
  static constexpr uint32_t kMarker = 0xBEEFF00D;   // opens the current stream form
  enum : uint32_t { eSerialize_NoValues = 1 };      // mSerializationFlags: no set follows

  ActingOverridablePropOwner();                                          // no set, no parent
  explicit ActingOverridablePropOwner(const Handle<PropertySet>& parent);
  ActingOverridablePropOwner(const ActingOverridablePropOwner& other);   // the other's own keys, its parent
  ActingOverridablePropOwner& operator=(const ActingOverridablePropOwner&) = delete;
  virtual ~ActingOverridablePropOwner();                                 // destroys the set
  virtual MetaClassDescription* GetMetaClassDescription() const;         // the complete object's type
  virtual void* GetObjectAddress();                                      // the complete object

  // --- The set and its parent -------------------------------------------------------------
  void CreateOverridableValues();                                        // the set, parent linked
  Handle<PropertySet> GetOverridableValues();                            // created when missing
  PropertySet* GetOverridableValuesIfAny() const { return mpOverridableValues; }
  const Handle<PropertySet>& GetParentProperties() const { return mhParent; }
  void SetParentProperties(const Handle<PropertySet>& parent);           // replaces every parent
  // Copies this owner's own values into dest with `parent` as its parent
  // (none or several candidates leave it without one).
  void CopyOverridableValuesTo(ActingOverridablePropOwner& dest, const Handle<PropertySet>& parent);
  void AssignOverridableValues(ActingOverridablePropOwner& source);      // dest keeps its parent
  void CreateDefaultKeys();                                              // the eleven keys, default values

  // --- Values -----------------------------------------------------------------------------
  void SetPriority(int32_t priority);
  void SetFadeTime(float seconds);
  void SetPreDelay(float seconds);
  void SetPostDelay(float seconds);
  void SetBlending(int32_t mode);                                        // an EnumeTangentModes value
  int32_t GetPriority();                                                 // -9999 when missing
  float GetFadeTime();                                                   // 0.25
  float GetPreDelay();                                                   // -9999
  float GetPostDelay();                                                  // -9999
  int32_t GetBlending();                                                 // 4 when missing or of another type
  // The value a read sees (possibly in a parent set; never written through).
  // A key found nowhere is created in the own set.
  const TRange<float>* GetScaleRange();
  const TRange<float>* GetContributionRange();
  const TRange<float>* GetTimeBetweenActionsMultiplierRange();
  const TRange<float>* GetContributionMultiplierRange();
  const TRange<float>* GetScaleMultiplierRange();
  const ResourceGroups* GetResourceGroups();
  // To change a range or the groups: the own set's value, created from
  // what a read sees so that a parent's value is never written.
  TRange<float>* EditRange(const Symbol& key);
  ResourceGroups* EditResourceGroups();

  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  Flags mSerializationFlags;

 private:
  template <class T> const T* GetOrCreate(const Symbol& key);
  template <class T> T* EditOwn(const Symbol& key);
  template <class T> T Read(const Symbol& key, T fallback);
  template <class T> void Write(const Symbol& key, T value);
  void LinkParent();

  PropertySet* mpOverridableValues = nullptr;       // own values (owned), or null
  Handle<PropertySet> mhParent;                     // the level above, may be empty
};

// ActingResource: one animation or chore of a palette, with its own values.
class ActingResource : public ActingOverridablePropOwner {
 public:
  ActingResource() = default;
  explicit ActingResource(const Handle<PropertySet>& parent) : ActingOverridablePropOwner(parent) {}
  ActingResource(const ActingResource& other);                   // values, resource and marks
  ActingResource& operator=(const ActingResource&) = delete;
  ~ActingResource() override = default;
  MetaClassDescription* GetMetaClassDescription() const override;

  // Copies the values (parent `parent`) and the resource into dest.
  void CopyInto(ActingResource& dest, const Handle<PropertySet>& parent);

  enum : int32_t { eMark_Played = 1 };              // mMarks: played in the current cycle
  AnimOrChore mResource;                            // what plays
  int32_t mMarks = 0;                               // run time only
};

inline void PtrRefCountHook(ActingResource*, int) {}  // palettes own their resources

template <> struct MetaTypeName<ActingOverridablePropOwner> {
  static constexpr MetaName kName{"ActingOverridablePropOwner"};
};
template <> struct MetaTypeName<ActingResource> { static constexpr MetaName kName{"ActingResource"}; };

// Abstract: New answers null; member mSerializationFlags; id 74.
template <> struct MetaBuilder<ActingOverridablePropOwner> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members Baseclass_ActingOverridablePropOwner, mResource; no ids of its own.
template <> struct MetaBuilder<ActingResource> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
