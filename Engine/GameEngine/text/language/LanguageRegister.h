// LanguageRegister: the project's language register ("lanreg"): a stored id
// generator whose resource name the project properties give under
// "Language Register Name". Its whole stored content is the next id
// (Baseclass_UID::Generator). Tools use it; the engine's own flow does not.
//
// Ownership: the object cache. Threads: main thread.
#pragma once

#include "core/UID.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class LanguageRegister : public UID::Generator {
 public:
  LanguageRegister() = default;                     // next id 1
  LanguageRegister(const LanguageRegister&) = default;
  LanguageRegister& operator=(const LanguageRegister&) = default;

  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }

  // A handle to the register the preferences name under "Language Register
  // Name" (own keys, then parents; absent: the empty name); empty without
  // preferences.
  static Handle<LanguageRegister> Get();
};

template <> struct MetaTypeName<LanguageRegister> { static constexpr MetaName kName{"LanguageRegister"}; };

// Extension "lanreg"; member Baseclass_UID::Generator (0x10).
template <> struct MetaBuilder<LanguageRegister> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
