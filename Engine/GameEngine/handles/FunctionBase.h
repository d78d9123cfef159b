// FunctionBase: a small callable object through which engine components are
// told about a change: a free function (FunctionImpl), a member function bound
// to an object (MethodOptimizedImpl), or a script function (LUAFunction). The
// property-key writer (PropertyKeyFunction) lives with PropertySet.
//
// Every function object receives one value as (value pointer, the value's type
// description); the implementations read their argument from the pointer.
// Functions are kept in a Callbacks list (handles/Callbacks.h), which owns
// them and links them through mpNext.
//
// Ownership: a function belongs to the list it was added to; outside a list,
// to whoever made it. Blocks come from the engine's pools (tags below); their
// operator new does not throw, so a new-expression answers null (and builds
// nothing) when the pool is out of memory.
// Threads: main thread only. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "containers/LinkedList.h"
#include "core/MemoryPool.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct lua_State;

class FunctionBase {
 public:
  FunctionBase() = default;
  FunctionBase(const FunctionBase&) = delete;
  FunctionBase& operator=(const FunctionBase&) = delete;

  // --- The virtual operations, in slot order --------------------------------------------
  virtual ~FunctionBase() = default;
  virtual bool Equals(const FunctionBase& other) const = 0;          // same kind and binding
  virtual void* GetTarget() const { return nullptr; }                // the bound object, or null
  virtual MetaClassDescription* GetArgumentDescription() const { return nullptr; }
  virtual void* Reserved4() const { return nullptr; }
  virtual void* Reserved5() const { return nullptr; }
  virtual void* Reserved6() const { return nullptr; }
  virtual void Call7(const void* value, void*, void*, void*, void*, void*, void*, void*) { Call(value, nullptr); }
  virtual void Call5(const void* value, void*, void*, void*, void*, void*) { Call(value, nullptr); }
  virtual void Call3(const void* value, void*, void*, void*) { Call(value, nullptr); }
  virtual void Call(const void* value, MetaClassDescription* valueType) = 0;  // the one Callbacks uses

  FunctionBase* mpNext = nullptr;   // next function of the owning Callbacks list (circular), or null
  bool mbRemoved = false;           // removed while its list was calling; deleted when the call ends
};

namespace FunctionDetail {
// The argument of a one-argument function type, without reference and const.
template <class F> struct ArgOf;
template <class A> struct ArgOf<void (*)(A)> { using Type = std::remove_cvref_t<A>; };

// The value at p as an argument; a missing value gives a default one. An
// object-pointer argument is the value's own address: callback lists pass an
// object as (its address, its description).
template <class A>
decltype(auto) ReadArgument(const void* p) {
  if constexpr (std::is_pointer_v<A>) {
    return static_cast<A>(const_cast<void*>(p));
  } else {
    if (p) return *static_cast<const A*>(p);
    static const A sDefault{};
    return (sDefault);
  }
}

template <class A>
MetaClassDescription* DescriptionOf() {
  if constexpr (MetaDescribed<A>) {
    return GetTypeDescription<A>();
  } else {
    return nullptr;
  }
}
}  // namespace FunctionDetail

// A free function taking one argument: FunctionImpl<void(*)(bool)>.
template <class F>
class FunctionImpl : public FunctionBase {
 public:
  using Argument = typename FunctionDetail::ArgOf<F>::Type;

  explicit FunctionImpl(F function) : mFunction(function) {}
  bool Equals(const FunctionBase& other) const override {
    return typeid(other) == typeid(*this) && static_cast<const FunctionImpl&>(other).mFunction == mFunction;
  }
  MetaClassDescription* GetArgumentDescription() const override {
    return FunctionDetail::DescriptionOf<Argument>();
  }
  void Call(const void* value, MetaClassDescription*) override {
    mFunction(FunctionDetail::ReadArgument<Argument>(value));
  }

  static void* operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolFunctionBase, size, "FunctionImpl"); }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

  F mFunction;
};

// The shared base of every member-function binding with one signature F.
template <class F>
class MethodImplBase : public FunctionBase {
 public:
  using Argument = typename FunctionDetail::ArgOf<F>::Type;
  MetaClassDescription* GetArgumentDescription() const override {
    return FunctionDetail::DescriptionOf<Argument>();
  }
};

// A member function of C with the signature F, bound to one object:
// MethodOptimizedImpl<Scene, void(*)(float)> calls (scene->*method)(value).
template <class C, class F>
class MethodOptimizedImpl : public MethodImplBase<F> {
 public:
  using Argument = typename MethodImplBase<F>::Argument;
  template <class A> struct MemberOf;
  template <class A> struct MemberOf<void (*)(A)> { using Type = void (C::*)(A); };
  using Method = typename MemberOf<F>::Type;

  MethodOptimizedImpl(C* object, Method method) : mpObject(object), mMethod(method) {}
  bool Equals(const FunctionBase& other) const override {
    const auto* same = dynamic_cast<const MethodOptimizedImpl*>(&other);
    return same && same->mpObject == mpObject && same->mMethod == mMethod;
  }
  void* GetTarget() const override { return mpObject; }
  void Call(const void* value, MetaClassDescription*) override {
    (mpObject->*mMethod)(FunctionDetail::ReadArgument<Argument>(value));
  }

  static void* operator new(size_t size) noexcept {
    return PooledBlock::Alloc(&gPoolFunctionBase, size, "MethodOptimizedImpl");
  }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

  C* mpObject;
  Method mMethod;
};

// A member-function binding that takes only values of its own argument type:
// a key holding something else (a bool where a Vector3 belongs), or nothing,
// leaves the object alone instead of being read as the wrong type.
template <class C, class A>
class TypedMethodImpl final : public MethodOptimizedImpl<C, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<C, void (*)(A)>;
  using Base::Base;
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (!value || (valueType && valueType != this->GetArgumentDescription())) return;
    Base::Call(value, valueType);
  }
};

// A member-function binding that holds one count on its object while it
// exists (through the object's PtrRefCountHook, which never deletes), so the
// object outlives every callback that may still call it. Types whose bound
// callbacks must keep their object alive specialise MethodOptimizedImpl on
// this.
template <class C, class F>
class CountedMethodImpl : public MethodImplBase<F> {
 public:
  using Argument = typename MethodImplBase<F>::Argument;
  using Method = void (C::*)(Argument);

  CountedMethodImpl(C* target, Method method) : mpObject(target), mMethod(method) {
    if (mpObject) PtrRefCountHook(mpObject, 1);
  }
  ~CountedMethodImpl() override {
    if (mpObject) PtrRefCountHook(mpObject, -1);
  }
  bool Equals(const FunctionBase& other) const override {
    const auto* same = dynamic_cast<const CountedMethodImpl*>(&other);
    return same && same->mpObject == mpObject && same->mMethod == mMethod;
  }
  void* GetTarget() const override { return mpObject; }
  void Call(const void* value, MetaClassDescription*) override {
    if (mpObject) (mpObject->*mMethod)(FunctionDetail::ReadArgument<Argument>(value));
  }

  static void* operator new(size_t size) noexcept {
    return PooledBlock::Alloc(&gPoolFunctionBase, size, "MethodOptimizedImpl");
  }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

  C* mpObject;
  Method mMethod;
};

// A member-function binding of a property key that takes only values of its
// own type: a key that holds something else (a game file's or a script's
// mistake) changes nothing, instead of being read as the wrong type.
template <class C, class A>
class MethodTypedImpl final : public MethodOptimizedImpl<C, void (*)(A)> {
 public:
  using Base = MethodOptimizedImpl<C, void (*)(A)>;
  using Base::Base;
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (valueType && valueType != this->GetArgumentDescription()) return;
    Base::Call(value, valueType);
  }
};

// A script function: holds a registry reference to a Lua function of the
// main state and calls it with the changed value (pushed through the script
// value converters). The script runtime stands above this layer: the object
// reaches it through its hooks (ScriptRuntimeHooks.h), and without a script
// state it holds and calls nothing. Every live object is on one list, so
// LUAFunction::ReleaseAll can let go of every reference before the Lua state
// closes. Destroying an object releases its reference while the state is
// open. Main thread only.
class LUAFunction : public FunctionBase, public ListNode<LUAFunction, 0> {
 public:
  LUAFunction();                                           // holds nothing
  explicit LUAFunction(int32_t reference);                 // takes over a registry reference (-1: nothing)
  LUAFunction(lua_State* L, int index);                    // references the value at index
  explicit LUAFunction(const String& globalName);          // references the global of that name
  ~LUAFunction() override;
  LUAFunction(const LUAFunction&) = delete;
  LUAFunction& operator=(const LUAFunction&) = delete;

  bool Equals(const FunctionBase& other) const override;   // same reference, or raw-equal functions
  MetaClassDescription* GetArgumentDescription() const override;  // LUAFunction's own description
  void Call(const void* value, MetaClassDescription* valueType) override;

  void SetFromStack(lua_State* L, int index);              // the held reference is overwritten
  void SetByName(const String& globalName);                // releases first; a missing global holds nothing
  virtual void Release();                                  // luaL_unref; holds nothing afterwards
  // Release on every live object, in list order. A release may delete
  // objects (a property-key callback removes itself from its set), the
  // object being released or any other.
  static void ReleaseAll();
  static int32_t GetLiveCount();

  static void* operator new(size_t size) noexcept { return PooledBlock::Alloc(&gPoolLUAFunction, size, "LUAFunction"); }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolLUAFunction, block, size); }

  int32_t mRef = -1;                // the Lua function's registry reference; -1 none
};

// The description of LUAFunction: its object size and no members. A script
// function object cannot be made through it (New answers null, and it
// constructs and copies nothing); Delete and Destroy go through the virtual
// destructor.
template <> struct MetaTypeName<LUAFunction> { static constexpr MetaName kName{"LUAFunction"}; };
template <> struct MetaBuilder<LUAFunction> {
  static const MetaObjectOperations kObjectOperationsTable;
  static constexpr const MetaObjectOperations* kObjectOperations = &kObjectOperationsTable;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
