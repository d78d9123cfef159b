# Checks the values animbuild prints for an animation file against ranges.
#
#   cmake -DANIMBUILD=<tool> -DDESC=<description> -DFILE=<animation file>
#         -DTIMES=<t,t,...> -DCHECKS=<checks file> -P CheckAnimDump.cmake
#
# The file and its description are both dumped at the times: the file must
# read back through the engine's loader to the same values as the
# description written to memory and read back, line for line (the file
# keeps no track names, so they are taken from the description's lines in
# the same order). Each line of the checks file, "<track> <time> <lo> <hi>",
# then asks that every component of that track's value at that time lies in
# [lo, hi] (components split at ',' and '|'; a component that is not a
# number must equal lo's).
cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" times "${TIMES}")
foreach(what FILE DESC)
  execute_process(COMMAND ${ANIMBUILD} --dump ${${what}} ${times}
    OUTPUT_VARIABLE out_${what} ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "animbuild --dump ${${what}} failed (${rc}): ${err}")
  endif()
  string(REGEX REPLACE "\n$" "" out_${what} "${out_${what}}")
  string(REPLACE "\n" ";" lines_${what} "${out_${what}}")
endforeach()

list(LENGTH lines_FILE file_count)
list(LENGTH lines_DESC desc_count)
if(NOT file_count EQUAL desc_count)
  message(FATAL_ERROR "the file prints ${file_count} lines, its description ${desc_count}")
endif()
math(EXPR last "${file_count} - 1")
set(named "")
foreach(i RANGE ${last})
  list(GET lines_FILE ${i} file_line)
  list(GET lines_DESC ${i} desc_line)
  string(REGEX MATCH "^[^ ]+ (.*)$" unused "${file_line}")
  set(file_rest "${CMAKE_MATCH_1}")
  string(REGEX MATCH "^([^ ]+) (.*)$" unused "${desc_line}")
  set(name "${CMAKE_MATCH_1}")
  set(desc_rest "${CMAKE_MATCH_2}")
  # Symbol values print as text from the description and as numbers from
  # the file (it keeps no texts of them); everything else must match.
  if(desc_rest MATCHES "^(t=[^ ]+ value=)[A-Za-z][^ ,|]* (.*)$")
    set(desc_rest "${CMAKE_MATCH_1}SYMBOL ${CMAKE_MATCH_2}")
    if(file_rest MATCHES "^(t=[^ ]+ value=)[^ ,|]+ (.*)$")
      set(file_rest "${CMAKE_MATCH_1}SYMBOL ${CMAKE_MATCH_2}")
    endif()
  endif()
  if(NOT file_rest STREQUAL desc_rest)
    message(FATAL_ERROR "the file reads back as\n  ${file_line}\nits description as\n  ${desc_line}")
  endif()
  list(APPEND named "${name} ${file_rest}")
endforeach()

file(STRINGS ${CHECKS} checks)
foreach(check ${checks})
  string(REPLACE " " ";" fields "${check}")
  list(GET fields 0 name)
  list(GET fields 1 time)
  list(GET fields 2 lo)
  list(GET fields 3 hi)
  set(found "")
  foreach(line ${named})
    if(line MATCHES "^${name} t=${time} (value|additive)=([^ ]+) ")
      set(found "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(found STREQUAL "")
    message(FATAL_ERROR "no value of ${name} at ${time}")
  endif()
  string(REGEX REPLACE "[,|]" ";" values "${found}")
  string(REGEX REPLACE "[,|]" ";" los "${lo}")
  string(REGEX REPLACE "[,|]" ";" his "${hi}")
  list(LENGTH values n)
  list(LENGTH los n_lo)
  if(NOT n EQUAL n_lo)
    message(FATAL_ERROR "${name} at ${time} is ${found}, expected ${n_lo} components")
  endif()
  math(EXPR last "${n} - 1")
  foreach(k RANGE ${last})
    list(GET values ${k} v)
    list(GET los ${k} l)
    list(GET his ${k} h)
    if(v MATCHES "^-?[0-9.]+$" AND l MATCHES "^-?[0-9.]+$")
      if(v LESS l OR v GREATER h)
        message(FATAL_ERROR "${name} at ${time} is ${found}, not within ${lo} .. ${hi}")
      endif()
    elseif(NOT v STREQUAL l)
      message(FATAL_ERROR "${name} at ${time} is ${found}, not ${lo}")
    endif()
  endforeach()
endforeach()
list(LENGTH checks check_count)
message(STATUS "${file_count} values read back as described; ${check_count} checks passed")
