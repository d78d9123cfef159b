#include "handles/Callbacks.h"

#include "handles/PropertySet.h"
#include "handles/ScriptRuntimeHooks.h"
#include "meta/IntrinsicTypes.h"

Callbacks::~Callbacks() {
  mCallDepth = 0;
  Clear();
}

bool Callbacks::AddCallback(FunctionBase* function) {
  if (!function) return false;
  if (!mpLast) {
    function->mpNext = function;
  } else {
    function->mpNext = mpLast->mpNext;
    mpLast->mpNext = function;
  }
  mpLast = function;
  return true;
}

bool Callbacks::AddLuaCallback(const String& functionName) { return AddCallback(new LUAFunction(functionName)); }

bool Callbacks::AddLuaCallback(lua_State* L, int index) { return AddCallback(new LUAFunction(L, index)); }

// A reference that no function could take over is released, not lost.
bool Callbacks::AddLuaCallback(int32_t reference) {
  LUAFunction* function = new LUAFunction(reference);
  if (!function && reference != -1) GetScriptRuntimeHooks().mpReleaseReference(reference);
  return AddCallback(function);
}

void Callbacks::Unlink(FunctionBase* previous, FunctionBase* function) {
  if (function == previous) {
    mpLast = nullptr;
  } else {
    previous->mpNext = function->mpNext;
    if (function == mpLast) mpLast = previous;
  }
  function->mpNext = nullptr;
}

bool Callbacks::RemoveCallback(const FunctionBase& target) {
  if (!mpLast) return false;
  FunctionBase* previous = mpLast;
  FunctionBase* f = mpLast->mpNext;
  for (;;) {
    if (!f->mbRemoved && f->Equals(target)) {
      if (mCallDepth > 0) {
        f->mbRemoved = true;
        mbHasRemoved = true;
      } else {
        Unlink(previous, f);
        delete f;
      }
      return true;
    }
    if (f == mpLast) return false;
    previous = f;
    f = f->mpNext;
  }
}

int32_t Callbacks::RemoveCallbacksForTarget(const void* object) {
  if (!mpLast) return 0;
  int32_t removed = 0;
  FunctionBase* previous = mpLast;
  FunctionBase* f = mpLast->mpNext;
  FunctionBase* last = mpLast;
  for (;;) {
    FunctionBase* next = f->mpNext;
    const bool atLast = f == last;
    if (!f->mbRemoved && f->GetTarget() == object) {
      ++removed;
      if (mCallDepth > 0) {
        f->mbRemoved = true;
        mbHasRemoved = true;
        previous = f;
      } else {
        Unlink(previous, f);
        delete f;
      }
    } else {
      previous = f;
    }
    if (atLast || !mpLast) break;
    f = next;
  }
  return removed;
}

bool Callbacks::Contains(const FunctionBase& target) const {
  if (!mpLast) return false;
  const FunctionBase* f = mpLast->mpNext;
  for (;;) {
    if (!f->mbRemoved && f->Equals(target)) return true;
    if (f == mpLast) return false;
    f = f->mpNext;
  }
}

int32_t Callbacks::Count() const {
  if (!mpLast) return 0;
  int32_t count = 0;
  const FunctionBase* f = mpLast->mpNext;
  for (;;) {
    if (!f->mbRemoved) ++count;
    if (f == mpLast) return count;
    f = f->mpNext;
  }
}

void Callbacks::PurgeRemoved() {
  if (!mbHasRemoved || mCallDepth > 0) return;
  mbHasRemoved = false;
  while (mpLast) {
    // Restart after each deletion: unlinking may move mpLast.
    FunctionBase* previous = mpLast;
    FunctionBase* f = mpLast->mpNext;
    bool found = false;
    for (;;) {
      if (f->mbRemoved) {
        Unlink(previous, f);
        delete f;
        found = true;
        break;
      }
      if (f == mpLast) break;
      previous = f;
      f = f->mpNext;
    }
    if (!found) break;
  }
}

template <class Accept>
int32_t Callbacks::CallFiltered(Accept accept, PropertySet* set, const Symbol& key, bool* pSkipped,
                                const void* value, MetaClassDescription* type) {
  if (!mpLast) return 0;
  ++mCallDepth;
  int32_t called = 0;
  bool looked = false;
  FunctionBase* last = mpLast;
  FunctionBase* f = last->mpNext;
  for (;;) {
    FunctionBase* next = f->mpNext;
    if (!f->mbRemoved) {
      if (!accept(f)) {
        if (pSkipped) *pSkipped = true;
      } else {
        if (set && !looked) {
          // The value is looked up once, for the first matching function.
          looked = true;
          PropertySet* holder = nullptr;
          PropertySet::KeyInfo* info = set->GetKeyInfo(key, PropertySet::eLookup_Parents, &holder);
          if (!info || !holder || holder->mPropertyFlags.Test(PropertySet::eFlag_Transient)) break;
          value = info->mValue.GetValuePtr();
          type = info->mValue.GetType();
        }
        f->Call(value, type);
        ++called;
      }
    }
    if (f == last) break;
    f = next;
  }
  --mCallDepth;
  PurgeRemoved();
  return called;
}

int32_t Callbacks::Call(const void* value, MetaClassDescription* valueType) {
  return CallFiltered([](FunctionBase*) { return true; }, nullptr, Symbol(), nullptr, value, valueType);
}

int32_t Callbacks::CallInt32(const int32_t* value) { return Call(value, GetTypeDescription<int32_t>()); }

int32_t Callbacks::CallForTarget(const void* object, PropertySet* set, const Symbol& key, bool* pSkipped) {
  return CallFiltered([object](FunctionBase* f) { return f->GetTarget() == object; }, set, key, pSkipped);
}

int32_t Callbacks::CallForTargets(const void* const* targets, int32_t targetCount, PropertySet* set,
                                  const Symbol& key, bool* pSkipped) {
  return CallFiltered(
      [targets, targetCount](FunctionBase* f) {
        for (int32_t i = 0; i < targetCount; ++i) {
          if (f->GetTarget() == targets[i]) return true;
        }
        return false;
      },
      set, key, pSkipped);
}

void Callbacks::Clear() {
  if (!mpLast) return;
  if (mCallDepth > 0) {
    // Called from inside one of our own functions: mark all, delete later.
    FunctionBase* f = mpLast->mpNext;
    for (;;) {
      f->mbRemoved = true;
      if (f == mpLast) break;
      f = f->mpNext;
    }
    mbHasRemoved = true;
    return;
  }
  FunctionBase* last = mpLast;
  FunctionBase* f = last->mpNext;
  mpLast = nullptr;
  for (;;) {
    FunctionBase* next = f->mpNext;
    const bool atLast = f == last;
    f->mpNext = nullptr;
    delete f;
    if (atLast) break;
    f = next;
  }
  mbHasRemoved = false;
}
