# Runs the instrumented checker of the profile-guided build over generated
# scripts: a set shaped like a real map's and a script of many globals, both
# from fixed seeds. Called as
#   cmake -DTRAINING=<instrumented build> -DPROFILE=<profile directory> -P TakeProfile.cmake
# The profile is written to PROFILE/data, afresh each time (counts would
# otherwise add up over runs).

file(REMOVE_RECURSE ${PROFILE})
set(sets ${PROFILE}/sets)
file(MAKE_DIRECTORY ${sets})

execute_process(COMMAND ${TRAINING}/bench/vorlane_gen --map ${sets}/map 4M 1 OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${TRAINING}/bench/vorlane_gen ${sets}/script 8M 1 OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The map set has deliberate faults: 1 (diagnostics) is the expected status.
foreach(files IN ITEMS "map/natives.j;map/library.j;map/map.j" "script/natives.j;script/script.j")
  execute_process(COMMAND ${TRAINING}/vorlane ${files} WORKING_DIRECTORY ${sets} OUTPUT_QUIET
                  RESULT_VARIABLE status)
  if(NOT status MATCHES "^[01]$")
    message(FATAL_ERROR "The instrumented checker failed (${status}) on ${files}")
  endif()
endforeach()

file(REMOVE_RECURSE ${sets})
file(TOUCH ${PROFILE}/profile.stamp)
