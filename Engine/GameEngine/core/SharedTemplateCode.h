// SharedTemplateCode: template specialisations compiled once for the whole
// program instead of in every source that uses them.
//
// The sanitizer builds compile without optimisation, where a source's
// compile time follows the amount of code it emits; a type description, an
// animated-value class or an object-operation table used across the engine
// was emitted again in every object that named it, and the linker kept one.
// Those builds set ENGINE_SHARED_TEMPLATE_CODE. Then:
// - ENGINE_EXTERN_TEMPLATE(declaration), beside the template or the type it
//   is made for, tells every source that includes it not to emit that
//   specialisation ("extern template declaration;");
// - ENGINE_TEMPLATE_INSTANCE(declaration), in exactly one engine source,
//   emits it ("template declaration;").
// Every specialisation named by the first must be named by the second: a
// missing one is an undefined reference when a program links. Without the
// switch both are empty and every source keeps its own inline copy, which
// the optimiser may inline (the optimised build, whose code the benchmarks
// measure, compiles exactly as it would without this header).
#pragma once

#if defined(ENGINE_SHARED_TEMPLATE_CODE)
#define ENGINE_EXTERN_TEMPLATE(...) extern template __VA_ARGS__;
#define ENGINE_TEMPLATE_INSTANCE(...) template __VA_ARGS__;
#else
#define ENGINE_EXTERN_TEMPLATE(...)
#define ENGINE_TEMPLATE_INSTANCE(...)
#endif
