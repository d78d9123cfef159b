# Renames every global symbol a static library defines to PREFIX<name>, in
# place, references between its own members included; what it takes from
# other libraries (the C library's functions) keeps its name.
# Usage: cmake -DNM=nm -DOBJCOPY=objcopy -DPREFIX=p_ -DLIBRARY=lib.a -P PrefixSymbols.cmake
foreach(var NM OBJCOPY PREFIX LIBRARY)
  if(NOT ${var})
    message(FATAL_ERROR "PrefixSymbols: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} --defined-only --extern-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "PrefixSymbols: ${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; member headers and blank lines do not match.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^${PREFIX}")
      list(APPEND names ${name})
    endif()
  endif()
endforeach()
if(NOT names)
  # Already renamed (the step ran before on the same file): nothing to do.
  return()
endif()
list(REMOVE_DUPLICATES names)
set(map "")
foreach(name IN LISTS names)
  string(APPEND map "${name} ${PREFIX}${name}\n")
endforeach()
set(map_file ${LIBRARY}.symbols)
file(WRITE ${map_file} "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${map_file} ${LIBRARY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "PrefixSymbols: ${OBJCOPY} failed on ${LIBRARY}")
endif()
