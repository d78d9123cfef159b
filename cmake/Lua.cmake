# The engine's own Lua 5.2.4, built from the source of Debian's lua5.2 package
# (scripts/fetch-lua.sh keeps it in a cache folder outside the repository).
#
# The engine's configuration, written into a copy of luaconf.h:
#   - numbers are 32-bit floats, printed with "%.14g" of the value widened to
#     double, and text becomes a number through double, then float;
#   - chunk names keep up to 120 characters (LUA_IDSIZE);
#   - numbers become integers through a 64-bit integer (below), never by a
#     plain cast, which is undefined for values out of the target's range.
# The sources compile as C++ (Lua's own option), so a Lua error unwinds
# engine frames with their destructors; the configured luaconf.h refuses to
# compile as C. The library is static; Debian's double-precision liblua5.2 is
# never linked.
#
# Beside the configuration, a few library lines that assume double numbers
# are mended in the private copy (lua_src_replace below): math.random's unit
# value, and the casts of numbers to integers in string.format, file:seek,
# os.date and os.difftime.
#
# Yields leave without an exception where they can (below, "Yields by
# returning"): compiled as C++, every yield would otherwise unwind the stack
# like an error, which costs microseconds a yield.
#
# Targets: lua52 (the library), scriptpack (the script-file packer, at the top
# of the build folder).

set(LUA_SOURCE_DIR "" CACHE PATH "Folder holding Lua 5.2.4's src (lapi.c, luaconf.h, ...); empty: fetch into the cache")
if(NOT LUA_SOURCE_DIR OR NOT EXISTS "${LUA_SOURCE_DIR}/lapi.c")
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-lua.sh
    OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${fetched}/lapi.c")
    message(FATAL_ERROR "Lua 5.2.4 source not found; run scripts/fetch-lua.sh (needs apt-get source lua5.2)")
  endif()
  set(LUA_SOURCE_DIR "${fetched}" CACHE PATH "Folder holding Lua 5.2.4's src" FORCE)
endif()

# A private copy of the sources, so the configured luaconf.h is the one every
# file includes (Lua includes it by quoted name, from its own folder).
set(LUA_BUILD_SRC ${CMAKE_BINARY_DIR}/lua/src)
file(GLOB lua_all RELATIVE ${LUA_SOURCE_DIR} ${LUA_SOURCE_DIR}/*.c ${LUA_SOURCE_DIR}/*.h)
set(LUA_LIB_SOURCES "")
set(lua_patched luaconf.h lmathlib.c lstrlib.c liolib.c loslib.c lstate.h lstate.c ldo.c lvm.c)
foreach(f ${lua_all})
  if(NOT f IN_LIST lua_patched)
    configure_file(${LUA_SOURCE_DIR}/${f} ${LUA_BUILD_SRC}/${f} COPYONLY)
  endif()
  if(f MATCHES "\\.c$" AND NOT f STREQUAL "lua.c" AND NOT f STREQUAL "luac.c")
    list(APPEND LUA_LIB_SOURCES ${LUA_BUILD_SRC}/${f})
  endif()
endforeach()

file(READ ${LUA_SOURCE_DIR}/luaconf.h luaconf)
# Replaces text that must be there in the variable `var` (the build stops
# when Lua's source moved).
function(lua_text_replace var from to)
  string(FIND "${${var}}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Lua source: expected text not found: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" result "${${var}}")
  set(${var} "${result}" PARENT_SCOPE)
endfunction()
lua_text_replace(luaconf "#define LUA_IDSIZE\t60" "#define LUA_IDSIZE\t120")
lua_text_replace(luaconf "#define LUA_NUMBER_DOUBLE\n" "")
lua_text_replace(luaconf "#define LUA_NUMBER\tdouble" "#define LUA_NUMBER\tfloat")
lua_text_replace(luaconf "#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\"")
lua_text_replace(luaconf "#define lua_number2str(s,n)\tsprintf((s), LUA_NUMBER_FMT, (n))"
                 "#define lua_number2str(s,n)\tsprintf((s), LUA_NUMBER_FMT, (double)(n))")
lua_text_replace(luaconf "#define lua_str2number(s,p)\tstrtod((s), (p))"
                 "#define lua_str2number(s,p)\t((lua_Number)strtod((s), (p)))")
# A float cast to an integer type out of that type's range (or NaN) is
# undefined behaviour; Lua 5.2 casts directly once its double tricks are off,
# for table keys (ltable.c), for every state's version check (lapi.c: a
# negative number to unsigned) and in lua_tointeger. The conversions go
# through a 64-bit integer instead: int and unsigned keep Lua's modulo 2^32
# meaning, lua_Integer saturates (so s:sub(1, math.huge) is the whole text),
# NaN gives 0.
lua_text_replace(luaconf "#define LUAI_UACNUMBER\tdouble" "#define LUAI_UACNUMBER\tdouble

/*
** The engine's Lua is compiled as C++ only: with float numbers, math.modf
** calls modf(float, float*), which only C++ has; as C it would call
** modf(double, double*) with a float* and write a double through it.
*/
#if !defined(__cplusplus)
#error \"The engine's Lua (float numbers) must be compiled as C++: math.modf needs modf(float, float*)\"
#endif

/* A float as a 64-bit integer: saturating; NaN gives 0. */
static inline long long luai_float2ll(float n) {
  if (n != n) return 0;
  if (n >= 9223372036854775808.0f) return LLONG_MAX;
  if (n < -9223372036854775808.0f) return LLONG_MIN;
  return (long long)n;
}
/* The same for an unsigned 64-bit integer; negative numbers give 0. */
static inline unsigned long long luai_float2ull(float n) {
  if (!(n > 0)) return 0;
  if (n >= 18446744073709551616.0f) return ULLONG_MAX;
  return (unsigned long long)n;
}
/* A float modulo 2^32, truncated; out of the 64-bit range (where every float
** is a multiple of 2^32) and NaN give 0. */
static inline unsigned int luai_float2u32(float n) {
  if (!(n >= -9223372036854775808.0f && n < 9223372036854775808.0f)) return 0;
  return (unsigned int)(unsigned long long)(long long)n;
}
#define lua_number2int(i,n)\t\t((i)=(int)luai_float2u32(n))
#define lua_number2unsigned(i,n)\t((i)=(lua_Unsigned)luai_float2u32(n))
#define lua_number2integer(i,n)\t((i)=(lua_Integer)luai_float2ll(n))")
# Debian's luaconf.h names the multiarch folder in its C module paths (which
# the engine never searches); its packaging generates this header.
set(lua_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT lua_multiarch)
  set(lua_multiarch "x86_64-linux-gnu")
endif()
file(CONFIGURE OUTPUT ${LUA_BUILD_SRC}/lua5.2-deb-multiarch.h
  CONTENT "#define DEB_HOST_MULTIARCH \"${lua_multiarch}\"\n")
file(CONFIGURE OUTPUT ${LUA_BUILD_SRC}/luaconf.h CONTENT "${luaconf}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUA_SOURCE_DIR}/luaconf.h)

# The mended library lines; each file is written once, with its changes.
macro(lua_src_begin file)
  file(READ ${LUA_SOURCE_DIR}/${file} lua_src)
  set(lua_src_file ${file})
endmacro()
macro(lua_src_end)
  file(CONFIGURE OUTPUT ${LUA_BUILD_SRC}/${lua_src_file} CONTENT "${lua_src}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUA_SOURCE_DIR}/${lua_src_file})
endmacro()
# math.random's unit value: in float, (rand() % RAND_MAX) / RAND_MAX rounds
# to 1.0 for the largest draws, and math.random(n) then answers n + 1. The
# quotient is taken in double and kept below 1 (the largest float below 1 is
# 1 - 2^-24; floor(r * n) then stays below n for every n a float holds).
lua_src_begin(lmathlib.c)
lua_text_replace(lua_src "lua_Number r = (lua_Number)(rand()%RAND_MAX) / (lua_Number)RAND_MAX;"
  "lua_Number r = (lua_Number)((double)(rand()%RAND_MAX) / (double)RAND_MAX);
  if (r >= (lua_Number)1) r = (lua_Number)0.99999994f;  /* the largest float below 1 */")
lua_src_end()
lua_src_begin(lstrlib.c)
lua_text_replace(lua_src "LUA_INTFRM_T ni = (LUA_INTFRM_T)n;" "LUA_INTFRM_T ni = (LUA_INTFRM_T)luai_float2ll(n);")
lua_text_replace(lua_src "unsigned LUA_INTFRM_T ni = (unsigned LUA_INTFRM_T)n;"
  "unsigned LUA_INTFRM_T ni = (unsigned LUA_INTFRM_T)luai_float2ull(n);")
lua_src_end()
lua_src_begin(liolib.c)
lua_text_replace(lua_src "l_seeknum offset = (l_seeknum)p3;" "l_seeknum offset = (l_seeknum)luai_float2ll(p3);")
lua_src_end()
# Yields by returning. Compiled as C++, lua_yieldk leaves by throwing, and
# the unwinder costs microseconds a yield (script threads yield every frame).
# A C function that the VM run by 'resume' calls straight from a Lua call,
# with no C frame between (C calls nest through luaD_call, which counts them
# in nCcalls), needs no unwinding: its ci is marked CIST_RETYIELD, lua_yieldk
# leaves the same suspended state a throw would and returns, and
# luaD_precall, luaV_execute, unroll and lua_resume return up to the caller
# of lua_resume on seeing the thread's status. Every other yield (across
# pcall or a metamethod, from a continuation or a hook) still throws, and so
# does every error, unwinding engine frames with their destructors.
lua_src_begin(lstate.h)
lua_text_replace(lua_src "  lu_byte callstatus;\n  ptrdiff_t extra;" "  unsigned short callstatus;\n  ptrdiff_t extra;")
lua_text_replace(lua_src "#define CIST_HOOKYIELD\t(1<<7)\t/* last hook called yielded */"
  "#define CIST_HOOKYIELD\t(1<<7)\t/* last hook called yielded */
#define CIST_RETYIELD\t(1<<8)\t/* C function called by the VM 'resume' runs,
                                   no C frame between: it yields by returning */")
lua_text_replace(lua_src "  unsigned short nCcalls;  /* number of nested C calls */"
  "  unsigned short nCcalls;  /* number of nested C calls */
  unsigned short nCcallsresume;  /* 'nCcalls' of the VM that 'resume' runs */")
lua_src_end()
lua_src_begin(lstate.c)
lua_text_replace(lua_src "  L->nCcalls = 0;\n" "  L->nCcalls = 0;\n  L->nCcallsresume = 0;\n")
lua_src_end()
lua_src_begin(ldo.c)
lua_text_replace(lua_src "      lua_unlock(L);
      n = (*f)(L);  /* do the actual call */
      lua_lock(L);
      api_checknelems(L, n);"
  "      if (L->nny == 0 && L->nCcalls == L->nCcallsresume)
        ci->callstatus |= CIST_RETYIELD;  /* no C frame up to 'resume' */
      lua_unlock(L);
      n = (*f)(L);  /* do the actual call */
      lua_lock(L);
      ci->callstatus &= ~CIST_RETYIELD;
      if (L->status == LUA_YIELD)  /* yielded by returning? */
        return 1;  /* the caller returns up to 'resume' */
      api_checknelems(L, n);")
lua_text_replace(lua_src "  ci->callstatus = (ci->callstatus & ~(CIST_YPCALL | CIST_STAT)) | CIST_YIELDED;"
  "  ci->callstatus = (ci->callstatus & ~(CIST_YPCALL | CIST_STAT | CIST_RETYIELD)) | CIST_YIELDED;")
lua_text_replace(lua_src "  for (;;) {
    if (L->ci == &L->base_ci)  /* stack is empty? */"
  "  for (;;) {
    if (L->status == LUA_YIELD)  /* a C function yielded by returning? */
      return;
    if (L->ci == &L->base_ci)  /* stack is empty? */")
lua_text_replace(lua_src "  int oldnny = L->nny;  /* save 'nny' */"
  "  int oldnny = L->nny;  /* save 'nny' */
  unsigned short oldnCcallsresume = L->nCcallsresume;")
lua_text_replace(lua_src "  L->nny = 0;  /* allow yields */"
  "  L->nny = 0;  /* allow yields */
  L->nCcallsresume = L->nCcalls;")
lua_text_replace(lua_src "    lua_assert(status == L->status);"
  "    if (status == LUA_OK)
      status = L->status;  /* LUA_YIELD when it yielded by returning */
    lua_assert(status == L->status);")
lua_text_replace(lua_src "  L->nny = oldnny;  /* restore 'nny' */"
  "  L->nny = oldnny;  /* restore 'nny' */
  L->nCcallsresume = oldnCcallsresume;")
lua_text_replace(lua_src "    ci->func = L->top - nresults - 1;  /* protect stack below results */
    luaD_throw(L, LUA_YIELD);"
  "    ci->func = L->top - nresults - 1;  /* protect stack below results */
    if (ci->callstatus & CIST_RETYIELD) {  /* nothing to unwind? */
      lua_unlock(L);
      return -1;  /* the function returns this; 'luaD_precall' sees the yield */
    }
    luaD_throw(L, LUA_YIELD);")
lua_src_end()
lua_src_begin(lvm.c)
lua_text_replace(lua_src "        if (luaD_precall(L, ra, nresults)) {  /* C function? */
          if (nresults >= 0) L->top = ci->top;  /* adjust results */"
  "        if (luaD_precall(L, ra, nresults)) {  /* C function? */
          if (L->status == LUA_YIELD) return;  /* it yielded by returning */
          if (nresults >= 0) L->top = ci->top;  /* adjust results */")
lua_text_replace(lua_src "        if (luaD_precall(L, ra, LUA_MULTRET))  /* C function? */
          base = ci->u.l.base;"
  "        if (luaD_precall(L, ra, LUA_MULTRET)) {  /* C function? */
          if (L->status == LUA_YIELD) return;  /* it yielded by returning */
          base = ci->u.l.base;
        }")
lua_src_end()
lua_src_begin(loslib.c)
lua_text_replace(lua_src "time_t t = luaL_opt(L, (time_t)luaL_checknumber, 2, time(NULL));"
  "time_t t = lua_isnoneornil(L, 2) ? time(NULL) : (time_t)luai_float2ll(luaL_checknumber(L, 2));")
lua_text_replace(lua_src "difftime((time_t)(luaL_checknumber(L, 1)),"
  "difftime((time_t)luai_float2ll(luaL_checknumber(L, 1)),")
lua_text_replace(lua_src "(time_t)(luaL_optnumber(L, 2, 0))));" "(time_t)luai_float2ll(luaL_optnumber(L, 2, 0))));")
lua_src_end()

# C++, never C: see the check in the configured luaconf.h.
set_source_files_properties(${LUA_LIB_SOURCES} PROPERTIES LANGUAGE CXX)
add_library(lua52 STATIC ${LUA_LIB_SOURCES})
# Lua's own build flags (its Makefile's "linux" target); none of our warnings.
target_compile_definitions(lua52 PUBLIC LUA_COMPAT_ALL PRIVATE LUA_USE_LINUX)
target_compile_options(lua52 PRIVATE -w)
target_include_directories(lua52 SYSTEM PUBLIC ${LUA_BUILD_SRC})
target_link_libraries(lua52 PRIVATE m ${CMAKE_DL_LIBS})
if(ENGINE_SANITIZE)
  # Lua's C code leans on behaviour the undefined-behaviour checks flag (it
  # shifts and overflows on purpose); the address checks stay on, and so does
  # the check of float-to-integer casts, which this float configuration must
  # never make out of range.
  target_compile_options(lua52 PRIVATE -fno-sanitize=undefined -fsanitize=float-cast-overflow)
endif()

target_link_libraries(GameEngineLib PUBLIC lua52)

# For the benchmarks only: a second private copy of the same sources, built as
# C with Lua's own configuration (double numbers; errors and yields leave by
# _longjmp), the yardstick the script threads are measured against. Every
# global symbol it defines is renamed with the prefix "lj_" after the build
# (cmake/PrefixSymbols.cmake), so the two copies can never stand in for each
# other at link time.
if(ENGINE_BENCHMARKS)
  set(LUA_LONGJMP_SRC ${CMAKE_BINARY_DIR}/lua-longjmp/src)
  set(lua_longjmp_sources "")
  foreach(f ${lua_all})
    configure_file(${LUA_SOURCE_DIR}/${f} ${LUA_LONGJMP_SRC}/${f} COPYONLY)
    if(f MATCHES "\\.c$" AND NOT f STREQUAL "lua.c" AND NOT f STREQUAL "luac.c")
      list(APPEND lua_longjmp_sources ${LUA_LONGJMP_SRC}/${f})
    endif()
  endforeach()
  configure_file(${LUA_BUILD_SRC}/lua5.2-deb-multiarch.h ${LUA_LONGJMP_SRC}/lua5.2-deb-multiarch.h COPYONLY)
  add_library(lua52_longjmp STATIC ${lua_longjmp_sources})
  target_compile_definitions(lua52_longjmp PRIVATE LUA_COMPAT_ALL LUA_USE_LINUX)
  target_compile_options(lua52_longjmp PRIVATE -w)
  target_link_libraries(lua52_longjmp INTERFACE m ${CMAKE_DL_LIBS})
  add_custom_command(TARGET lua52_longjmp POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY} -DPREFIX=lj_
            -DLIBRARY=$<TARGET_FILE:lua52_longjmp> -P ${CMAKE_SOURCE_DIR}/cmake/PrefixSymbols.cmake
    VERBATIM)
endif()

add_executable(scriptpack ${CMAKE_SOURCE_DIR}/Engine/Tools/scriptpack/ScriptPack.cpp)
target_compile_options(scriptpack PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(scriptpack PRIVATE GameEngineLib)
set_target_properties(scriptpack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# What every content tool does with the objects it makes: write them with
# the engine's serialiser after checking they read back, and hold the
# engine services it needs while it runs.
add_library(toolcommon STATIC ${CMAKE_SOURCE_DIR}/Engine/Tools/common/ToolObjectFiles.cpp)
target_include_directories(toolcommon PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/common)
target_compile_options(toolcommon PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(toolcommon PUBLIC GameEngineLib)

# The scene writer: the demo's scenes are written by the engine's own
# serialiser from small descriptions (Demo/scenes/*.scenedesc).
add_executable(scenebuild ${CMAKE_SOURCE_DIR}/Engine/Tools/scenebuild/SceneBuild.cpp)
target_compile_options(scenebuild PRIVATE ${ENGINE_WARNINGS})
# soundbuild's GUIDs name the sound events that scenes refer to.
target_link_libraries(scenebuild PRIVATE GameEngineLib soundbuildlib)
set_target_properties(scenebuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The animation writer: the demo's animated values are made by the engine's
# own keyframed, single and compressed values and the packed values of the
# tools' encoder (animcodec) from small descriptions (Demo/anims/*.animdesc)
# and written by its serialiser.
add_executable(animbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/animbuild/AnimBuild.cpp
               ${CMAKE_SOURCE_DIR}/Engine/Tools/animbuild/SkeletonBuild.cpp)
target_compile_options(animbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(animbuild PRIVATE GameEngineLib animcodec)
set_target_properties(animbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The chore writer: chores are made from small descriptions (agents,
# attachments, tracks, curves and keys) and written by the engine's
# serialiser; the chore tests make their fixtures with the same reader. It
# writes style guides (classes, groups and their idles) the same way.
add_library(chorebuildlib STATIC ${CMAKE_SOURCE_DIR}/Engine/Tools/chorebuild/ChoreDescription.cpp
                          ${CMAKE_SOURCE_DIR}/Engine/Tools/chorebuild/StyleDescription.cpp)
target_include_directories(chorebuildlib PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/chorebuild)
target_compile_options(chorebuildlib PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(chorebuildlib PUBLIC GameEngineLib)
add_executable(chorebuild ${CMAKE_SOURCE_DIR}/Engine/Tools/chorebuild/ChoreBuild.cpp)
target_compile_options(chorebuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(chorebuild PRIVATE chorebuildlib toolcommon)
set_target_properties(chorebuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The particle writer: "sprite" and "particle" resources from small
# descriptions, written by the engine's serialiser.
add_library(particlebuildlib STATIC ${CMAKE_SOURCE_DIR}/Engine/Tools/particlebuild/ParticleDescription.cpp
                             ${CMAKE_SOURCE_DIR}/Engine/Tools/particlebuild/ParticleTextures.cpp)
target_include_directories(particlebuildlib PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/particlebuild)
target_compile_options(particlebuildlib PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(particlebuildlib PUBLIC GameEngineLib)
add_executable(particlebuild ${CMAKE_SOURCE_DIR}/Engine/Tools/particlebuild/ParticleBuild.cpp)
target_compile_options(particlebuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(particlebuild PRIVATE particlebuildlib toolcommon)
set_target_properties(particlebuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The dialog writer: node dialogs ("dlog") are made from small descriptions
# (folders, chains of nodes of every kind, children, conditions, lines and
# properties) and written by the engine's serialiser; the dialog tests make
# their fixtures with the same reader.
add_library(dlgbuildlib STATIC ${CMAKE_SOURCE_DIR}/Engine/Tools/dlgbuild/DlgDescription.cpp
                        ${CMAKE_SOURCE_DIR}/Engine/Tools/dlgbuild/DlgDescriptionBuild.cpp
                        ${CMAKE_SOURCE_DIR}/Engine/Tools/dlgbuild/LegacyDescription.cpp)
target_include_directories(dlgbuildlib PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/dlgbuild)
target_compile_options(dlgbuildlib PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(dlgbuildlib PUBLIC GameEngineLib)
add_executable(dlgbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/dlgbuild/DlgBuild.cpp)
target_compile_options(dlgbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(dlgbuild PRIVATE dlgbuildlib toolcommon)
set_target_properties(dlgbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The line writer: a game's localised lines are made from small descriptions
# (Demo/lines/*.landesc): per language a line database ("landb") written by
# the engine's serialiser, and per line its voice and lip-sync animation,
# spoken by the espeak-ng synthesiser with a pinned voice and speed. The
# tests make line databases with the same reader, without the synthesiser.
find_path(ESPEAK_NG_INCLUDE_DIR espeak-ng/speak_lib.h)
find_library(ESPEAK_NG_LIBRARY espeak-ng)
if(NOT ESPEAK_NG_INCLUDE_DIR OR NOT ESPEAK_NG_LIBRARY)
  message(FATAL_ERROR "espeak-ng not found (libespeak-ng-dev): the demo's voice lines are spoken with it. "
                      "Run scripts/install-deps.sh")
endif()
add_library(langbuildlib STATIC ${CMAKE_SOURCE_DIR}/Engine/Tools/langbuild/LangDescription.cpp
                         ${CMAKE_SOURCE_DIR}/Engine/Tools/langbuild/LangDescriptionBuild.cpp)
target_include_directories(langbuildlib PUBLIC ${CMAKE_SOURCE_DIR}/Engine/Tools/langbuild)
target_compile_options(langbuildlib PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(langbuildlib PUBLIC GameEngineLib)
add_executable(langbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/langbuild/LangBuild.cpp
                         ${CMAKE_SOURCE_DIR}/Engine/Tools/langbuild/LangVoice.cpp)
target_compile_options(langbuild PRIVATE ${ENGINE_WARNINGS})
target_include_directories(langbuild PRIVATE ${ESPEAK_NG_INCLUDE_DIR})
target_link_libraries(langbuild PRIVATE langbuildlib toolcommon ${ESPEAK_NG_LIBRARY})
set_target_properties(langbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The effect writer: the demo's effect binaries are made by the engine's own
# serialiser from small descriptions and GLSL sources (Demo/effects/*.fxdesc),
# each program compiled in a headless GL context before it is stored.
add_executable(fxbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/fxbuild/FxBuild.cpp)
target_compile_options(fxbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(fxbuild PRIVATE GameEngineLib)
set_target_properties(fxbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The texture writer: the demo's textures are made by the engine's own
# texture code from small descriptions (Demo/textures/*.texdesc) and written
# by its serialiser as "d3dtx" files; its font the same way as a "font" file.
# Fonts are rasterised from TrueType files with FreeType.
find_package(Freetype REQUIRED)
add_executable(texbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/texbuild/TexBuild.cpp
                        ${CMAKE_SOURCE_DIR}/Engine/Tools/texbuild/FontBuild.cpp)
target_compile_options(texbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(texbuild PRIVATE GameEngineLib toolcommon Freetype::Freetype)
set_target_properties(texbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The mesh writer: the demo's meshes are built from boxes, cylinders and
# planes in small descriptions (Demo/meshes/*.meshdesc) and written by the
# engine's serialiser as "d3dmesh" files.
add_executable(meshbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/meshbuild/MeshBuild.cpp)
target_compile_options(meshbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(meshbuild PRIVATE GameEngineLib)
set_target_properties(meshbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The walk-box writer: the demo's walk boxes are made from small descriptions
# (Demo/walkboxes/*.wboxdesc) and written by the engine's serialiser as "wbox"
# files.
add_executable(wboxbuild ${CMAKE_SOURCE_DIR}/Engine/Tools/wboxbuild/WBoxBuild.cpp)
target_compile_options(wboxbuild PRIVATE ${ENGINE_WARNINGS})
target_link_libraries(wboxbuild PRIVATE toolcommon)
set_target_properties(wboxbuild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The demo game, packed into the build folder: build/<config>/Demo.
# The tools that pack it may come from another build folder of the same
# source (ENGINE_DEMO_TOOLS_DIR): a sanitizer build's tools take a CPU second
# or more to start and the demo takes about a hundred runs, while an optimised
# build's write the same bytes in a fraction of that. This build's own tools
# are built either way, and its tool tests below run them.
set(ENGINE_DEMO_TOOLS_DIR "" CACHE PATH "Build folder of this source whose tools pack the demo; empty: this build's own")
set(DEMO_TOOLS scriptpack scenebuild animbuild chorebuild fxbuild texbuild meshbuild dlgbuild langbuild soundbuild particlebuild wboxbuild)
if(ENGINE_DEMO_TOOLS_DIR)
  set(DEMO_TOOL_DEPENDS "")
  foreach(tool ${DEMO_TOOLS})
    set(demo_${tool} ${ENGINE_DEMO_TOOLS_DIR}/${tool})
    if(NOT EXISTS ${demo_${tool}})
      message(FATAL_ERROR "ENGINE_DEMO_TOOLS_DIR: ${demo_${tool}} not found; build that folder's tools first")
    endif()
    list(APPEND DEMO_TOOL_DEPENDS ${demo_${tool}})
  endforeach()
else()
  foreach(tool ${DEMO_TOOLS})
    set(demo_${tool} ${tool})
  endforeach()
  set(DEMO_TOOL_DEPENDS ${DEMO_TOOLS})
endif()
file(GLOB_RECURSE DEMO_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/*.lua)
file(GLOB_RECURSE DEMO_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/*)
file(GLOB DEMO_SCENES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/scenes/*.scenedesc)
list(REMOVE_ITEM DEMO_DATA ${DEMO_SCRIPTS})
set(DEMO_SCENE_COMMANDS "")
foreach(desc ${DEMO_SCENES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_scenebuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_ANIMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/anims/*.animdesc ${CMAKE_SOURCE_DIR}/Demo/anims/*.skldesc
     ${CMAKE_SOURCE_DIR}/Demo/anims/*.tmapdesc)
foreach(desc ${DEMO_ANIMS})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_animbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_CHORES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/anims/*.choredesc ${CMAKE_SOURCE_DIR}/Demo/anims/*.ptabledesc)
foreach(desc ${DEMO_CHORES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_chorebuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_EFFECTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/effects/*.fxdesc)
foreach(desc ${DEMO_EFFECTS})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_fxbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_TEXTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/textures/*.texdesc)
foreach(desc ${DEMO_TEXTURES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_texbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_PARTICLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/particles/*.partdesc)
foreach(desc ${DEMO_PARTICLES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_particlebuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_MESHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/meshes/*.meshdesc)
foreach(desc ${DEMO_MESHES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_meshbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_WALKBOXES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/walkboxes/*.wboxdesc)
foreach(desc ${DEMO_WALKBOXES})
  get_filename_component(wbox_name ${desc} NAME_WE)
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_wboxbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo/${wbox_name}.wbox)
endforeach()
file(GLOB DEMO_DIALOGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/dialogs/*.dlgdesc)
foreach(desc ${DEMO_DIALOGS})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_dlgbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
file(GLOB DEMO_LINES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/lines/*.landesc)
foreach(desc ${DEMO_LINES})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_langbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
# The sound banks ("Master Bank.bank", its strings bank) and the bus tree
# ("master.audiobus"), with sounds the tool synthesises.
file(GLOB DEMO_SOUNDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/sounds/*.sounddesc)
foreach(desc ${DEMO_SOUNDS})
  list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_soundbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo)
endforeach()
# The second game folder, Demo/legacy (the legacy dialog system): its dialog
# and its line database are written into its own folder.
file(GLOB DEMO_LEGACY_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Demo/legacy/*.dlgdesc
     ${CMAKE_SOURCE_DIR}/Demo/legacy/*.landesc)
foreach(desc ${DEMO_LEGACY_CONTENT})
  if(desc MATCHES "\\.dlgdesc$")
    list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_dlgbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo/legacy)
  else()
    list(APPEND DEMO_SCENE_COMMANDS COMMAND ${demo_langbuild} ${desc} ${CMAKE_BINARY_DIR}/Demo/legacy)
  endif()
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Demo/.packed
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Demo ${CMAKE_BINARY_DIR}/Demo
  COMMAND ${demo_scriptpack} --dir ${CMAKE_SOURCE_DIR}/Demo ${CMAKE_BINARY_DIR}/Demo
  ${DEMO_SCENE_COMMANDS}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/Demo/.packed
  DEPENDS ${DEMO_TOOL_DEPENDS} ${DEMO_SCRIPTS} ${DEMO_DATA}
  COMMENT "Packing the demo game's scripts")
add_custom_target(demo ALL DEPENDS ${CMAKE_BINARY_DIR}/Demo/.packed)
# Tests find the demo's sources through this file (they run in the build folder).
file(WRITE ${CMAKE_BINARY_DIR}/demo_source_dir.txt "${CMAKE_SOURCE_DIR}/Demo")

# The demo's animation samples as its keys say, through the stored form, and
# the file the build wrote reads back through the engine's loader.
if(ENGINE_TESTS)
  add_test(NAME animbuild_samples_the_demo_tracks
    COMMAND animbuild --dump ${CMAKE_SOURCE_DIR}/Demo/anims/fountain.animdesc 0 0.5 1.25 2.5)
  set_tests_properties(animbuild_samples_the_demo_tracks PROPERTIES PASS_REGULAR_EXPRESSION
    "jet_height t=0.5 value=5.000000 contribution=1\n.*spray_offset t=0.5 value=0.2500[0-9]*,0.500[0-9]*,0.750[0-9]* contribution=1\n.*bob t=0.5 additive=[^|]*\\|0.000000,0.125000,0.000000 contribution=0\n.*basin_light t=1.25 value=0.000000,0.000000,1.000000,1.000000 contribution=1\n.*mood t=1.25 value=lively contribution=1\n.*drops t=0.5 value=1 contribution=1\n")
  # The guard's dialog as the build wrote it, read back through the engine's
  # loader: the folder's chain head, each chain's nodes with their kinds
  # (the choices' chains under them, each past its input condition), the
  # Wait that holds the offer, and the line ids of the exchanges.
  add_test(NAME dlgbuild_dumps_the_guard_dialog COMMAND dlgbuild --dump ${CMAKE_BINARY_DIR}/Demo/guard.dlog)
  set_tests_properties(dlgbuild_dumps_the_guard_dialog PROPERTIES PASS_REGULAR_EXPRESSION
    "dialog guard.dlog: 1 folders, 8 nodes\nfolder 1\n  child 2 DlgFolderChild -> 3\n    node 3 DlgNodeStart\n    node 4 DlgNodeExchange lines 101 102\n    node 5 DlgNodeChoices\n      child 6 DlgChoicesChildPre -> 7\n        node 7 DlgNodeExchange lines 103\n      child 8 DlgChoice -> 10\n        node 10 DlgNodeExchange lines 104\n      child 11 DlgChoice -> 13\n        node 13 DlgNodeExchange lines 105\n    node 14 DlgNodeWait\n    node 16 DlgNodeExit\n")
  # The inn's legacy dialog as the build wrote it, read back through the
  # engine's loader: the start branch with its enter, choice and exit items,
  # each item's exchanges with their line ids, parents linked by unique id.
  add_test(NAME dlgbuild_dumps_the_inn_dialog COMMAND dlgbuild --dump ${CMAKE_BINARY_DIR}/Demo/legacy/inn.dlg)
  set_tests_properties(dlgbuild_dumps_the_inn_dialog PROPERTIES PASS_REGULAR_EXPRESSION
    "resource: 1 dialogs, 1 branches, 4 items, 5 exchanges, 7 lines, 0 texts\ndialog 1 \"inn\" uid 1\n  branch 1 \"start\" uid 2 start\n    enter 1 \"welcome\" uid 3 parent 2\n      exchange 1 lines 301 302\n      exchange 2 lines 303\n    item 2 \"a room\" uid 9 parent 2\n      exchange 3 lines 311 312\n    item 3 \"the road\" uid 13 parent 2\n      exchange 4 lines 321\n    exit 4 \"farewell\" uid 16 parent 2\n      exchange 5 lines 331\n$")
  # The guard's lines as the build wrote them, read back through the
  # engine's loader: each language's database holds the dialog's five line
  # ids, each with its own voice and lip-sync animation and one entry
  # tagged with the database's language. (The spoken sound is not checked:
  # it depends on the synthesiser's version.)
  add_test(NAME langbuild_dumps_the_english_lines COMMAND langbuild --dump ${CMAKE_BINARY_DIR}/Demo/guard_english.landb)
  set_tests_properties(langbuild_dumps_the_english_lines PROPERTIES PASS_REGULAR_EXPRESSION
    "database guard_english.landb: id 0, project 0, next line 106, flags 0x0, 5 lines, 0 flag names, 0 id ranges\nline 101 guard_101.lang alias 0 flags 0x8\n  voice guard_101_english.wav\n  lip sync guard_101_english.anm\n  english flags 0x0 \"Guard\": \"Halt! Who goes there\\?\"\nline 102 .*line 103 .*line 104 .*line 105 guard_105.lang alias 0 flags 0x8\n  voice guard_105_english.wav\n  lip sync guard_105_english.anm\n  english flags 0x0 \"Guard\": \"Then be on your way.\"\n$")
  add_test(NAME langbuild_dumps_the_french_lines COMMAND langbuild --dump ${CMAKE_BINARY_DIR}/Demo/guard_french.landb)
  set_tests_properties(langbuild_dumps_the_french_lines PROPERTIES PASS_REGULAR_EXPRESSION
    "database guard_french.landb: id 0, project 0, next line 106, flags 0x0, 5 lines, 0 flag names, 0 id ranges\nline 101 guard_101.lang alias 0 flags 0x8\n  voice guard_101_french.wav\n  lip sync guard_101_french.anm\n  french flags 0x0 \"Garde\": \"Halte ! Qui va là \\?\"\n.*line 105 guard_105.lang ")
  # A line's lip-sync animation, as the engine reads it: its "Phoneme"
  # track holds mouth shapes while the guard speaks.
  add_test(NAME langbuild_writes_the_lip_sync_track
    COMMAND animbuild --dump ${CMAKE_BINARY_DIR}/Demo/guard_101_english.anm 0.5 1.5)
  set_tests_properties(langbuild_writes_the_lip_sync_track PROPERTIES PASS_REGULAR_EXPRESSION
    "^[0-9]+ t=0.5 value=(AA|EE|MM),[^\n]* contribution=1\n[0-9]+ t=1.5 value=(AA|EE|MM),[^\n]* contribution=1\n$")
  # The walker's skeleton and transition map as the build wrote them.
  add_test(NAME animbuild_dumps_the_walker_skeleton COMMAND animbuild --dump ${CMAKE_BINARY_DIR}/Demo/walker.skl)
  set_tests_properties(animbuild_dumps_the_walker_skeleton PROPERTIES PASS_REGULAR_EXPRESSION
    "joint 0 [0-9]+ parent=-1 pos=0,1,0\n.*joint 19 [0-9]+ parent=18 ")
  add_test(NAME animbuild_dumps_the_walker_map COMMAND animbuild --dump ${CMAKE_BINARY_DIR}/Demo/walker.tmap 0 0.5 1)
  set_tests_properties(animbuild_dumps_the_walker_map PROPERTIES PASS_REGULAR_EXPRESSION
    "group left_arm in=0 out=0\n.*group left_arm in=1 out=1\n")
  # Each kind of track of the built file, read back through the engine's
  # loader: keyframed and compressed tracks exactly, packed tracks within
  # their quantisation step (16-bit steps over a few units: well under 0.001).
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_fountain.checks
    "jet_height 0.5 5 5\n"
    "jet_height 1.25 8.453125 8.453125\n"
    "bob 0.5 0,0,0,1|0,0.125,0 0,0,0,1|0,0.125,0\n"
    "drops 0.5 1 1\n"
    "tilt 2.5 0,0,0,1 0,0,0,1\n"
    "basin_light 1.25 0,0,1,1 0,0,1,1\n"
    "basin_light 2.5 1,0.5,0,1 1,0.5,0,1\n"
    "spray_offset 0.5 0.249,0.499,0.749 0.251,0.501,0.751\n"
    "spray_offset 2 0.999,1.999,2.999 1.001,2.001,3.001\n"
    "spray_offset 2.5 0.999,1.999,2.999 1.001,2.001,3.001\n"
    "sway 0.5 -0.001,0.04898,-0.001,0.99775 0.001,0.05098,0.001,0.99975\n"
    "sway 2 -0.001,0.04898,-0.001,0.99775 0.001,0.05098,0.001,0.99975\n")
  add_test(NAME animbuild_dumps_the_built_animation
    COMMAND ${CMAKE_COMMAND} -DANIMBUILD=$<TARGET_FILE:animbuild> -DFILE=${CMAKE_BINARY_DIR}/Demo/fountain.anm
      -DDESC=${CMAKE_SOURCE_DIR}/Demo/anims/fountain.animdesc -DTIMES=0,0.5,1.25,2,2.5
      -DCHECKS=${CMAKE_BINARY_DIR}/animbuild_fountain.checks -P ${CMAKE_SOURCE_DIR}/cmake/CheckAnimDump.cmake)
  # Packed transform and phoneme tracks through the stored form.
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_packed.animdesc
    "animation packed.anm\n"
    "track Transform packed body additive\nkey 0 0,0,0,1|0,0,0\nkey 1 0,0.0998334,0,0.9950042|1,-2,0.5\n"
    "track PhonemeKey packed lips\nkey 0 AA,0.1,0.2,0.1,1\nkey 0.5 MM,0.05,0.1,0.05,0.5\n")
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_packed.checks
    "body 0.5 -0.001,0.04898,-0.001,0.99775|0.499,-1.001,0.249 0.001,0.05098,0.001,0.99975|0.501,-0.999,0.251\n"
    "body 1 -0.001,0.09883,-0.001,0.99400|0.999,-2.001,0.499 0.001,0.10083,0.001,0.99600|1.001,-1.999,0.501\n"
    "lips 0.25 AA,0.0999,0.1999,0.0999,1 AA,0.1001,0.2001,0.1001,1\n"
    "lips 0.75 MM,0.0499,0.0999,0.0499,0.4999 MM,0.0501,0.1001,0.0501,0.5001\n")
  add_test(NAME animbuild_packs_transform_and_phoneme_tracks
    COMMAND ${CMAKE_COMMAND} -DANIMBUILD=$<TARGET_FILE:animbuild> -DFILE=${CMAKE_BINARY_DIR}/animbuild_packed.animdesc
      -DDESC=${CMAKE_BINARY_DIR}/animbuild_packed.animdesc -DTIMES=0.25,0.5,0.75,1
      -DCHECKS=${CMAKE_BINARY_DIR}/animbuild_packed.checks -P ${CMAKE_SOURCE_DIR}/cmake/CheckAnimDump.cmake)
  # The walk's arms as packed whole poses, read back from the built file
  # (names print as numbers): the swing's far key, within the codes' steps.
  add_test(NAME animbuild_dumps_the_walk_arm_poses
    COMMAND animbuild --dump ${CMAKE_BINARY_DIR}/Demo/walker_walk.anm 0.5)
  set_tests_properties(animbuild_dumps_the_walk_arm_poses PROPERTIES PASS_REGULAR_EXPRESSION
    "[0-9]+/[0-9]+ t=0.5 value=-?0.00000[0-9],0.17364[0-9],-?0.00000[0-9],0.98480[0-9]\\|1.000000,0.000000,0.000000 contribution=1\n[0-9]+/[0-9]+ t=0.5 value=[^|]*\\|-1.000000,0.000000,0.000000 contribution=1\n")
  # A pose key names one Transform per bone.
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_bad_pose.animdesc
    "animation bad.anm\ntrack SkeletonPose pose arms\nbones a b\nkey 0 0,0,0,1|0,0,0\n")
  add_test(NAME animbuild_refuses_a_short_pose_key
    COMMAND animbuild ${CMAKE_BINARY_DIR}/animbuild_bad_pose.animdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(animbuild_refuses_a_short_pose_key PROPERTIES
    PASS_REGULAR_EXPRESSION "animbuild_bad_pose.animdesc:4: a pose key holds one Transform per bone")
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_bad.animdesc "animation bad.anm\ntrack float keyframed x\nkey 0 notanumber\n")
  add_test(NAME animbuild_refuses_a_bad_value
    COMMAND animbuild ${CMAKE_BINARY_DIR}/animbuild_bad.animdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(animbuild_refuses_a_bad_value PROPERTIES
    PASS_REGULAR_EXPRESSION "animbuild_bad.animdesc:3: cannot read \"notanumber\" as float")
  # What a packed stream cannot hold is refused, naming the track's line.
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_unpackable.animdesc
    "animation bad.anm\ntrack float packed x\nkey 0 1\n")
  add_test(NAME animbuild_refuses_a_type_without_a_packed_form
    COMMAND animbuild ${CMAKE_BINARY_DIR}/animbuild_unpackable.animdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(animbuild_refuses_a_type_without_a_packed_form PROPERTIES PASS_REGULAR_EXPRESSION
    "animbuild_unpackable.animdesc:2: a packed track holds Vector3, Quaternion, Transform or PhonemeKey keys, not float")
  file(WRITE ${CMAKE_BINARY_DIR}/animbuild_bad_phoneme.animdesc
    "animation bad.anm\ntrack PhonemeKey packed lips\nkey 0 AA,0,0,0,1\nkey 1 ZZ,0,0,0,1\n")
  add_test(NAME animbuild_refuses_an_unknown_packed_phoneme
    COMMAND animbuild ${CMAKE_BINARY_DIR}/animbuild_bad_phoneme.animdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(animbuild_refuses_an_unknown_packed_phoneme PROPERTIES PASS_REGULAR_EXPRESSION
    "animbuild_bad_phoneme.animdesc:2: track lips: a packed phoneme key names one of AA, ")
endif()

# The mesh writer: the demo's fountain read back through the engine's loader,
# and a line it cannot read named.
if(ENGINE_TESTS)
  add_test(NAME meshbuild_writes_a_mesh_the_loader_reads
    COMMAND meshbuild --check ${CMAKE_BINARY_DIR}/Demo/fountain.d3dmesh)
  set_tests_properties(meshbuild_writes_a_mesh_the_loader_reads PROPERTIES PASS_REGULAR_EXPRESSION
    "mesh fountain.d3dmesh version 17 flags 0x100847 vertices [0-9]+ indices [0-9]+ sets 2 textures 2 palettes 0 warnings 0\nbounds -1.5 0 -1.5 .. 1.5 1.6 1.5\nset 0 start 0 triangles [0-9]+ vertices 0..[0-9]+ alpha 0 flags 0x180 diffuse 0 lightmap -1 normalmap -1 reflectivity 0\nset 1 start [0-9]+ triangles 2 vertices [0-9]+..[0-9]+ alpha 1 flags 0x580 diffuse 1 lightmap -1 normalmap -1 reflectivity 0\n")
  # The walker: one palette of its skeleton's 20 joints, drawn skinned
  # (flag 0x800000).
  add_test(NAME meshbuild_writes_a_skinned_mesh
    COMMAND meshbuild --check ${CMAKE_BINARY_DIR}/Demo/walker.d3dmesh)
  set_tests_properties(meshbuild_writes_a_skinned_mesh PROPERTIES PASS_REGULAR_EXPRESSION
    "mesh walker.d3dmesh version 17 flags 0x[89a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f] vertices 480 indices 720 sets 1 textures 1 palettes 1 warnings 0\n")
  file(WRITE ${CMAKE_BINARY_DIR}/meshbuild_bad_bone.meshdesc "mesh bad.d3dmesh\npalette hip knee\nbone 2\n")
  add_test(NAME meshbuild_refuses_a_bone_past_the_palette
    COMMAND meshbuild ${CMAKE_BINARY_DIR}/meshbuild_bad_bone.meshdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(meshbuild_refuses_a_bone_past_the_palette PROPERTIES
    PASS_REGULAR_EXPRESSION "meshbuild_bad_bone.meshdesc:3: bone index past the palette")
  file(WRITE ${CMAKE_BINARY_DIR}/meshbuild_bad.meshdesc "mesh bad.d3dmesh\nset - alpha Sideways\n")
  add_test(NAME meshbuild_refuses_an_unknown_alpha_mode
    COMMAND meshbuild ${CMAKE_BINARY_DIR}/meshbuild_bad.meshdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(meshbuild_refuses_an_unknown_alpha_mode PROPERTIES
    PASS_REGULAR_EXPRESSION "meshbuild_bad.meshdesc:2: unknown alpha mode \"Sideways\"")
endif()

# The texture writer names the line it cannot read.
if(ENGINE_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/texbuild_bad.texdesc "texture bad.d3dtx 4 4\nfill 11223344\nrect 0 0 2 2 notacolour\n")
  add_test(NAME texbuild_refuses_a_bad_colour
    COMMAND texbuild ${CMAKE_BINARY_DIR}/texbuild_bad.texdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(texbuild_refuses_a_bad_colour PROPERTIES
    PASS_REGULAR_EXPRESSION "texbuild_bad.texdesc:3: rect <x> <y> <w> <h> <RRGGBBAA>")
  file(WRITE ${CMAKE_BINARY_DIR}/texbuild_bad_font.texdesc "font bad.font no-such-face.ttf 16\n")
  add_test(NAME texbuild_refuses_a_missing_truetype_file
    COMMAND texbuild ${CMAKE_BINARY_DIR}/texbuild_bad_font.texdesc ${CMAKE_BINARY_DIR})
  set_tests_properties(texbuild_refuses_a_missing_truetype_file PROPERTIES
    PASS_REGULAR_EXPRESSION "texbuild_bad_font.texdesc: cannot load the TrueType file .*no-such-face.ttf")
endif()

# The packer refuses source that does not compile.
if(ENGINE_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/scriptpack_bad.lua "local x = = 1\n")
  add_test(NAME scriptpack_refuses_source_that_does_not_compile
    COMMAND scriptpack ${CMAKE_BINARY_DIR}/scriptpack_bad.lua ${CMAKE_BINARY_DIR}/scriptpack_bad.out)
  set_tests_properties(scriptpack_refuses_source_that_does_not_compile PROPERTIES
    WILL_FAIL TRUE)
  add_test(NAME scriptpack_reports_luas_message
    COMMAND scriptpack ${CMAKE_BINARY_DIR}/scriptpack_bad.lua ${CMAKE_BINARY_DIR}/scriptpack_bad.out)
  set_tests_properties(scriptpack_reports_luas_message PROPERTIES
    PASS_REGULAR_EXPRESSION "scriptpack_bad.lua:1: unexpected symbol near '='")
endif()

# The effect writer refuses a program that does not compile, with the GLSL
# compiler's message, and a description it cannot read.
if(ENGINE_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/fxbuild_bad/bad.vert "void main() { gl_Position = vec4(0.0); }\n")
  file(WRITE ${CMAKE_BINARY_DIR}/fxbuild_bad/bad.frag "void main() {\n  oC0 = undeclaredColour;\n}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/fxbuild_bad/bad.fxdesc
    "type SceneSimple\nquality 0\nvariance 0\npass\nvertex bad.vert\npixel bad.frag\n")
  add_test(NAME fxbuild_refuses_glsl_that_does_not_compile
    COMMAND fxbuild ${CMAKE_BINARY_DIR}/fxbuild_bad/bad.fxdesc ${CMAKE_BINARY_DIR}/fxbuild_bad)
  set_tests_properties(fxbuild_refuses_glsl_that_does_not_compile PROPERTIES WILL_FAIL TRUE)
  add_test(NAME fxbuild_reports_the_glsl_message
    COMMAND fxbuild ${CMAKE_BINARY_DIR}/fxbuild_bad/bad.fxdesc ${CMAKE_BINARY_DIR}/fxbuild_bad)
  set_tests_properties(fxbuild_reports_the_glsl_message PROPERTIES
    PASS_REGULAR_EXPRESSION "bad.fxdesc:4: the pass does not compile for features 0x0, variance 0x0, quality 0[^\n]*\n[0-9]+:2\\([0-9]+\\): error: `undeclaredColour' undeclared")
  file(WRITE ${CMAKE_BINARY_DIR}/fxbuild_bad/unknown.fxdesc "type SceneSimple\nquality 0\nvariance FOG\npass\n")
  add_test(NAME fxbuild_refuses_a_variance_the_type_lacks
    COMMAND fxbuild ${CMAKE_BINARY_DIR}/fxbuild_bad/unknown.fxdesc ${CMAKE_BINARY_DIR}/fxbuild_bad)
  set_tests_properties(fxbuild_refuses_a_variance_the_type_lacks PROPERTIES
    PASS_REGULAR_EXPRESSION "unknown.fxdesc:3: variance 0x40 resolves to 0x0")
endif()
