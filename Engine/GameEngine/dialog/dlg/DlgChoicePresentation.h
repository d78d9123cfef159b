// The choice-presentation module of the node dialogs: the property set
// "module_dlg_choice_presentation.prop", whose keys "Choice Display Text" (the
// localised display text of a choice) and "Choice Icon" (a Handle<R7Texture>)
// every choice sees through the object-property groups, and the link that
// makes the set named by the preference "Choice Presentation Properties" the
// module's only parent.
//
// Ownership: the module belongs to the object cache. Threads: main thread.
#pragma once

#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

extern const String kChoicePresentationModuleName;   // "module_dlg_choice_presentation.prop"
extern const String kChoiceDisplayTextKey;           // "Choice Display Text"
extern const String kChoiceIconKey;                  // "Choice Icon"

// A handle to the module resource (not loaded by this call).
Handle<PropertySet> GetChoicePresentationModule();

// Looks "Choice Presentation Properties" up in the game preferences (own
// keys, then the parents); when it holds a Handle<PropertySet> whose set is
// in memory (loaded on demand), the module loses every parent and takes that
// set as its only one. Otherwise nothing changes. True when linked.
bool LinkChoicePresentationProperties();
