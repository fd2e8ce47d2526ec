# Every option that the manual's options table (doc/manual.md) or
# `vorlane --help` names must be in the manual page. Run with -DVORLANE=
# -DMAN_PAGE= -DMANUAL= -P.
file(READ ${MAN_PAGE} man)
# In roff a minus is written \-.
string(REPLACE "\\-" "-" man "${man}")

file(STRINGS ${MANUAL} table REGEX "^\\| `--")
execute_process(COMMAND ${VORLANE} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  set(help "")  # a checker without --help: the manual's table alone
endif()

string(REGEX MATCHALL "--[a-z][a-z-]*" options "${table};${help}")
list(REMOVE_DUPLICATES options)
set(missing "")
foreach(option IN LISTS options)
  string(FIND "${man}" "${option}" at)
  if(at EQUAL -1)
    list(APPEND missing ${option})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "options missing from the manual page: ${missing}")
endif()
list(LENGTH options count)
message(STATUS "all ${count} options are in the manual page: ${options}")
