// DialogItem: one choice of a legacy dialog branch, one of the items a
// branch runs on entering or leaving, or a solo item of the resource: an
// ordered list of exchanges with what governs their playing (display text,
// scripts, the branch to go to afterwards, the playback mode, flags). Its
// play state lives in the item instance's state set, not here.
//
// Display name (GetName): mName unless it is empty or generated (its lower
// case holds "item " followed by a digit 1 to 9); then the display text, the
// first exchange's display text, or that exchange's first line's text.
//
// Stored after its base part: mExchanges, mName, mDispTextProxy,
// mPlaybackMode, mEnterScript, mExitScript, mExitTrigger, mBranchLink,
// mbSpoken, mbFallbackModeOn, mFallbackInput,
// mbResetCurExchangeOnBranchReEntry, mbAllowAutoActing, mbCutscene,
// mhTexture, mUserData.
//
// Ownership: its resource's item table. Threads: as the resource.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/legacy/DialogBase.h"
#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7Texture.h"
#include "text/language/LanguageResourceProxy.h"

class DialogExchange;

class DialogItem : public DialogBase {
 public:
  // The playback modes 0 .. 6: how the item steps through its exchanges.
  struct EnumPlaybackMode : EnumBase {
    enum : int32_t {
      eSequentialLooping = 0,
      eSequentialRepeatFinal = 1,
      eSequentialDieOff = 2,
      eShuffleRepeatAll = 3,
      eShuffleRepeatFinal = 4,
      eShuffleDieOff = 5,
      eFirstThenShuffleRepeatRemaining = 6,
    };
    int32_t mVal = eSequentialLooping;
  };

  DialogItem();                                     // no resource, the defaults below
  ~DialogItem() override = default;

  Handle<PropertySet> GetDefaultProps() override;   // "Default_Dialog_Item.prop"
  void RemoveChildren() override;                   // RemoveResExchange of each exchange, last first
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  String GetName(bool refresh) override;            // the display name (above)
  void Refresh() override {}                        // the notification stops here
  // The item's own guides over the inherited ones, to every exchange.
  void ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
  // A temporary item instance's visibility test (DialogItemInstance.h).
  bool IsVisible() override;
  bool HasUIDs() override;
  bool MoveChild(int32_t childID, bool up) override;  // an exchange within mExchanges
  int32_t GetID() override;
  void LinkChildren() override;                     // the exchanges
  MetaClassDescription* GetMetaClassDescription() override;

  Ptr<DialogExchange> GetExchange(int32_t index) const;  // null outside mExchanges or without the exchange
  bool HasExchangeID(int32_t id) const;
  // Whether a name was made by the authoring tool: its lower case holds
  // "item " followed by a digit 1 to 9.
  static bool IsGeneratedName(const String& name);

  static int32_t OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  DArray<int32_t> mExchanges;                       // exchange ids, in play order
  String mName;
  String mEnterScript;
  String mExitScript;
  String mBranchLink;                               // the branch to go on with
  bool mbSpoken = true;
  bool mbResetCurExchangeOnBranchReEntry = false;
  bool mbFallbackModeOn = false;
  bool mbAllowAutoActing = true;
  bool mbCutscene = false;
  int32_t mFallbackInput = 0;
  Handle<R7Texture> mhTexture;
  Symbol mUserData;
  LanguageResourceProxy mDispTextProxy;             // the choice's display text
  EnumPlaybackMode mPlaybackMode;
  int32_t mExitTrigger = 0;
};

template <> struct MetaTypeName<DialogItem> { static constexpr MetaName kName{"DialogItem"}; };
template <> struct MetaTypeName<DialogItem::EnumPlaybackMode> { static constexpr MetaName kName{"DialogItem::EnumPlaybackMode"}; };

// Members "Baseclass_DialogBase" and the sixteen above in stored order; ids
// 74 (the default member serialisation), 4, 28. No New or copy entry.
template <> struct MetaBuilder<DialogItem> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogItem, false, false>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<DialogItem::EnumPlaybackMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
