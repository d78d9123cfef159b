// Pointer types described only so that containers of them can name their
// element type: no members and no object operations.
//
// Threads: as every description.
#pragma once

#include "meta/MetaClassDescription.h"

class IDirect3DSurface9;
class InputMapper;
class LuaCallback;  // no class of its own here: script callbacks are LUAFunction objects
class ScriptObject;

template <> struct MetaTypeName<InputMapper*> { static constexpr MetaName kName{"InputMapper*"}; };
template <> struct MetaTypeName<IDirect3DSurface9*> { static constexpr MetaName kName{"IDirect3DSurface9*"}; };
template <> struct MetaTypeName<LuaCallback*> { static constexpr MetaName kName{"LuaCallback*"}; };
template <> struct MetaTypeName<void*> { static constexpr MetaName kName{"void*"}; };
template <> struct MetaTypeName<ScriptObject*> { static constexpr MetaName kName{"ScriptObject*"}; };

template <> struct MetaBuilder<InputMapper*> : PointerTypeBuilder {};
template <> struct MetaBuilder<IDirect3DSurface9*> : PointerTypeBuilder {};
template <> struct MetaBuilder<LuaCallback*> : PointerTypeBuilder {};
template <> struct MetaBuilder<void*> : PointerTypeBuilder {};
template <> struct MetaBuilder<ScriptObject*> : PointerTypeBuilder {};
