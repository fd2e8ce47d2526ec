# vorlane.exe in a Windows console under Wine (a terminal makes Wine's
# console): with --lang zh-CN in a console whose code page is not UTF-8, one
# line on standard error says so, written as UTF-16 so that the console
# shows it whatever its code page; with "chcp 65001" first, or in English,
# no such line. Run with -DSCRIPT= -DWINE= -DWINEPREFIX= -DEXE= -DDIR= -P.
cmake_minimum_required(VERSION 3.25)
file(WRITE ${DIR}/console.j "function main takes nothing returns nothing\n    call Missing()\nendfunction\n")
# cmd takes the program by its Windows name (Wine's drive Z: is the root).
string(REPLACE "/" "\\" windows_exe "Z:${EXE}")

# Runs a command line in a pseudo-terminal; answers what the terminal showed.
function(in_terminal out)
  string(JOIN " " line ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} WINEDEBUG=-all
                          WINEDLLOVERRIDES=mscoree,mshtml= --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          ${SCRIPT} -qec "${line}" /dev/null
                  WORKING_DIRECTORY ${DIR} OUTPUT_VARIABLE shown ERROR_VARIABLE errors TIMEOUT 120)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

function(expect text what)
  string(FIND "${shown}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: \"${text}\" not shown; the terminal showed:\n${shown}")
  endif()
endfunction()

function(expect_not text what)
  string(FIND "${shown}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what}: \"${text}\" shown; the terminal showed:\n${shown}")
  endif()
endfunction()

# Wine's console starts with the code page of its locale's OEM code page (437
# for English): the hint, readable, before the report.
in_terminal(shown ${WINE} ${EXE} --lang zh-CN console.j)
string(REGEX MATCH "vorlane: [^\r\n]*chcp 65001[^\r\n]*" hint "${shown}")
if(NOT hint)
  message(FATAL_ERROR "no hint about the code page; the terminal showed:\n${shown}")
endif()
string(REGEX MATCH "代码页 ([0-9]+)" page "${hint}")
if(NOT page OR CMAKE_MATCH_1 STREQUAL "65001")
  message(FATAL_ERROR "the hint names no code page other than 65001: ${hint}")
endif()

# After chcp 65001 the console shows UTF-8: the report is readable, no hint.
in_terminal(shown ${WINE} cmd /c "'chcp 65001 >nul & ${windows_exe} --lang zh-CN console.j'")
expect("未声明的标识符 'Missing'" "after chcp 65001")
expect_not("chcp" "after chcp 65001")

# English is ASCII: no hint in any code page.
in_terminal(shown ${WINE} ${EXE} console.j)
expect("Undeclared identifier 'Missing'" "in English")
expect_not("chcp" "in English")
message(STATUS "the code page hint: ${hint}")
