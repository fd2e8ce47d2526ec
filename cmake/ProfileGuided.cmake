# Profile-guided optimisation (VORLANE_PGO, native GCC Release builds).
#
# An instrumented copy of the checker and the input generator are built in
# <build>/profile-training (a nested build of this same source), the copy is
# run over generated scripts (TakeProfile.cmake), and its profile in
# <build>/profile guides the optimisation of the checker built here. The
# scripts come from fixed seeds and the instrumented copy hashes names with
# fixed keys, so the same source always gives the same profile.
#
# The profile files are named after the object files' paths inside their
# build directory (-fprofile-prefix-path), which both builds share.

set(vorlane_profiled_targets vorlane_core vorlane_merge vorlane_lsp vorlane_frontend vorlane)

if(VORLANE_PROFILE_GENERATE)
  # The instrumented copy.
  foreach(target IN LISTS vorlane_profiled_targets)
    target_compile_options(${target} PRIVATE -fprofile-generate=${VORLANE_PROFILE_GENERATE}
                           -fprofile-update=single -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  endforeach()
  target_link_options(vorlane PRIVATE -fprofile-generate=${VORLANE_PROFILE_GENERATE})
  set_source_files_properties(src/scanner/NameHash.cpp TARGET_DIRECTORY vorlane_core
                              PROPERTIES COMPILE_DEFINITIONS VORLANE_FIXED_NAME_KEYS)
  return()
endif()

if(NOT VORLANE_PGO OR NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR VORLANE_SANITIZE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CROSSCOMPILING)
  message(STATUS "Profile-guided optimisation needs a native GCC build: not used")
  return()
endif()

include(ExternalProject)
set(vorlane_training_dir ${CMAKE_BINARY_DIR}/profile-training)
set(vorlane_profile_dir ${CMAKE_BINARY_DIR}/profile)
set(vorlane_profile_stamp ${vorlane_profile_dir}/profile.stamp)

# Under make the nested build shares the outer build's job slots.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(vorlane_training_command $(MAKE) vorlane vorlane_gen)
else()
  set(vorlane_training_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target vorlane vorlane_gen)
endif()

ExternalProject_Add(vorlane_training_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${vorlane_training_dir}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    # The same flags as here (a packager's, say), so that the profile fits
    # the code compiled here.
    -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
    -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
    -DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
    -DVORLANE_TESTS=OFF
    -DVORLANE_BENCH=OFF
    -DVORLANE_PGO=OFF
    -DVORLANE_WERROR=${VORLANE_WERROR}
    -DVORLANE_LTO=${VORLANE_LTO}
    -DVORLANE_STATIC=${VORLANE_STATIC}
    -DVORLANE_PROFILE_GENERATE=${vorlane_profile_dir}/data
  BUILD_COMMAND ${vorlane_training_command}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${vorlane_training_dir}/vorlane ${vorlane_training_dir}/bench/vorlane_gen
  INSTALL_COMMAND "")

add_custom_command(
  OUTPUT ${vorlane_profile_stamp}
  COMMAND ${CMAKE_COMMAND} -DTRAINING=${vorlane_training_dir} -DPROFILE=${vorlane_profile_dir}
          -P ${PROJECT_SOURCE_DIR}/cmake/TakeProfile.cmake
  DEPENDS ${vorlane_training_dir}/vorlane ${vorlane_training_dir}/bench/vorlane_gen
          ${PROJECT_SOURCE_DIR}/cmake/TakeProfile.cmake
  COMMENT "Taking the optimisation profile on generated scripts"
  VERBATIM)
add_custom_target(vorlane_profile DEPENDS ${vorlane_profile_stamp})
add_dependencies(vorlane_profile vorlane_training_build)

foreach(target IN LISTS vorlane_profiled_targets)
  add_dependencies(${target} vorlane_profile)
  # A function whose profile does not fit is compiled without one (a
  # warning, not an error).
  target_compile_options(${target} PRIVATE -fprofile-use=${vorlane_profile_dir}/data -fprofile-partial-training
                         -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile
                         -Wno-error=coverage-mismatch)
  # A new profile recompiles what it guides.
  get_target_property(sources ${target} SOURCES)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${vorlane_profile_stamp})
endforeach()
