// CompressedPathBlockingValue: the keyframed transform with which a chore
// places and turns an agent. Its transform keys give the position (and,
// through their rotation, the direction of travel); its facing keys say per
// stretch of time what the agent faces: another agent, a bone or added node
// of it with an offset, or the direction of travel when none is named. The
// agent turns towards the facing gradually (a damping rate per key), from
// the rotation its Mover last wrote.
//
// One animation value is shared by every chore instance that plays it, so
// each attachment is kept per controller: it holds the controller and its
// parent (whose time the value follows when evaluated for that controller)
// until the controller ends or the value is destroyed, and the destructor
// takes its end callbacks off every controller still attached.
//
// Ownership: the animation that loaded it. Threads: main thread only.
#pragma once

#include <vector>

#include "animation/values/KeyframedValue.h"
#include "handles/Ptr.h"

class PlaybackController;

class CompressedPathBlockingValue : public KeyframedValue<Transform> {
 public:
  using CompressedPathInfoKey = ::CompressedPathInfoKey;

  CompressedPathBlockingValue();                    // no name, no keys, not attached
  // Copies both key lists and the agent name. The attachments are not
  // copied: end callbacks are bound to the value they were added for.
  CompressedPathBlockingValue(const CompressedPathBlockingValue& other);
  CompressedPathBlockingValue& operator=(const CompressedPathBlockingValue&) = delete;
  ~CompressedPathBlockingValue() override;          // drops every attachment and its callback

  // Follows controller's parent while evaluated for controller, until
  // controller ends; attaching the same controller again changes nothing.
  void AttachToController(PlaybackController* controller);
  void OnControllerEnd(PlaybackController* controller);  // forgets that controller
  int32_t GetAttachmentCount() const { return static_cast<int32_t>(mAttachments.size()); }

  // The facing key in force at time (fewer than two keys: key 0); null
  // without keys.
  const KeyframedSample<CompressedPathInfoKey>* FindKey(float time, int32_t* pIndex) const;
  // The rotation to face at time from position; damping is replaced by the
  // factor of the key used.
  Quaternion ComputeFacing(float time, const Vector3& position, const Vector3& direction, float& damping) const;
  static Quaternion FacingFromKey(const CompressedPathInfoKey& key, const Vector3& position, const Vector3& direction);

  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }
  // Writes a ComputedValue<Transform>, or nothing when there are no keys,
  // no bottom scene, no such agent, no node or no Mover.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  Symbol mAgentName;
  KeyframedValue<CompressedPathInfoKey> mCompressedPathInfoKeys;

 private:
  struct Attachment {
    Ptr<PlaybackController> mpController;           // the one whose end is followed
    Ptr<PlaybackController> mpParent;               // whose time is used; may be empty
  };
  std::vector<Attachment> mAttachments;
};

template <> struct MetaTypeName<CompressedPathBlockingValue> {
  static constexpr MetaName kName{"CompressedPathBlockingValue"};
};

// Members Baseclass_KeyframedValue<Transform>, mCompressedPathInfoKeys,
// mAgentName (stored in that order); all five object operations and the
// cast; no meta-operations of its own.
template <> struct MetaBuilder<CompressedPathBlockingValue> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
