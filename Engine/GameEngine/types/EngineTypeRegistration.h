// EngineTypeRegistration: the start-up registration of the engine's types,
// and the lists it walks.
//
// RegisterEngineTypes runs once per engine start, after the event log exists
// and before the console, the handle table and the object cache. In a fixed
// order it installs the intrinsic meta-operations (serialise, text, checksum,
// equivalence, conversion, comparison, arithmetic), forces the descriptions of
// the start-up types, the handle types that animation can drive, the animated
// value families and the start-up containers, so that every stream, property
// value and resource name that names one of them by Symbol or by extension
// finds it from the first load on. Every other description is built by its
// first use.
//
// The matching teardown is MetaClassDescription::ShutdownRegistry (run by the
// engine's shutdown): it forgets and zeroes every description, after which
// RegisterEngineTypes builds identical ones again.
//
// The lists keep every name the start-up registration must reach, in its
// order. A type whose class does not exist yet stands in its list without a
// getter, with the area that will build it; that area connects the getter in
// place when it lands, so one list grows and the order never changes.
//
// Threads: RegisterEngineTypes on the main thread before worker threads use
// reflection; the lists are constant data, readable from any thread.
#pragma once

#include <cstdint>

class MetaClassDescription;

struct EngineTypeListEntry {
  const char* mpName;                       // the registered name
  MetaClassDescription* (*mpGetter)();      // the description getter; null while the type is not built
  const char* mpPendingArea;                // who builds the type when mpGetter is null; else null
};

// The types whose getters the registration forces, in order (122 places).
const EngineTypeListEntry* GetEngineStartupTypes(int32_t* count);
// The handle types that receive the animation-mixer factory, in order (47 places).
const EngineTypeListEntry* GetAnimatedHandleTypes(int32_t* count);
// The value types of the animated value families (keyframed, compressed and
// single value of each), in order (33 places).
const EngineTypeListEntry* GetAnimatedValueTypes(int32_t* count);

// The stored families of every animated value type in the list's order
// (RegisterAnimatedValueType<T> of each type built so far); answers the
// description built last.
MetaClassDescription* RegisterAnimatedValueTypes();

// Runs every registration step in its order; callable again after
// MetaClassDescription::ShutdownRegistry.
void RegisterEngineTypes();

// The program's own types are described above this folder. The program
// hands over their getters before it registers the engine types; each is
// then forced at its own place in the lists, and answers no description
// until it is handed over.
struct ProgramTypeGetters {
  MetaClassDescription* (*mpInputMapperEventMapping)() = nullptr;  // "InputMapper::EventMapping"
  MetaClassDescription* (*mpInputMapperHandle)() = nullptr;        // "Handle<InputMapper>", with its mixer factory
};
void SetProgramTypeGetters(const ProgramTypeGetters& getters);
