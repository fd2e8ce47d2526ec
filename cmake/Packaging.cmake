# Installing and packaging: `cmake --install` puts vorlane in bin/ and its
# manual page in share/man/man1/ (Linux), and CPack makes a .tar.gz and a .deb
# on Linux and a .zip on Windows (vorlane.exe, the README, the licence, the
# manual page as HTML and the examples). Every package carries the MIT licence
# (LICENSE; in the .deb also as the copyright file Debian looks for).

# The manual page is written in roff (doc/vorlane.1.in); the build fills in
# the version and the date.
string(TIMESTAMP VORLANE_MAN_DATE "%Y-%m-%d" UTC)
set(VORLANE_MAN_PAGE ${CMAKE_BINARY_DIR}/vorlane.1)
configure_file(doc/vorlane.1.in ${VORLANE_MAN_PAGE} @ONLY)
find_program(VORLANE_GROFF groff)

if(WIN32)
  # Everything at the top of the zip, beside vorlane.exe.
  install(TARGETS vorlane RUNTIME DESTINATION .)
  install(FILES README.md README.zh-CN.md LICENSE CHANGELOG.md DESTINATION .)
  install(DIRECTORY examples DESTINATION .)
  if(VORLANE_GROFF)
    # Windows has no man: the page goes into the zip as HTML, which Debian's
    # groff-base (what man needs) cannot write; the groff package can.
    execute_process(COMMAND ${VORLANE_GROFF} -man -Thtml ${VORLANE_MAN_PAGE} RESULT_VARIABLE vorlane_groff_html
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT vorlane_groff_html EQUAL 0)
      message(FATAL_ERROR "${VORLANE_GROFF} cannot write the manual page as HTML for the .zip "
                          "(Debian's groff-base has no html device): install groff (scripts/setup.sh --release)")
    endif()
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vorlane.html
                       COMMAND ${VORLANE_GROFF} -man -Thtml ${VORLANE_MAN_PAGE} > ${CMAKE_BINARY_DIR}/vorlane.html
                       DEPENDS ${VORLANE_MAN_PAGE} VERBATIM)
    add_custom_target(vorlane_manual_html ALL DEPENDS ${CMAKE_BINARY_DIR}/vorlane.html)
    install(FILES ${CMAKE_BINARY_DIR}/vorlane.html DESTINATION .)
  endif()
else()
  include(GNUInstallDirs)
  set(VORLANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorlane)
  install(TARGETS vorlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VORLANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md README.zh-CN.md LICENSE CHANGELOG.md DESTINATION ${VORLANE_DOC_DIR})
  install(FILES LICENSE DESTINATION ${VORLANE_DOC_DIR} RENAME copyright)
  install(DIRECTORY examples DESTINATION ${VORLANE_DOC_DIR})
endif()

set(CPACK_PACKAGE_NAME vorlane)
set(CPACK_PACKAGE_VENDOR "Vorlane")
set(CPACK_PACKAGE_CONTACT "Vorlane developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorlane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fast, exact syntax and type checker for JASS map scripts")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlane checks JASS source files, the scripts of game maps, in one pass and reports every syntax and type fault. MIT licence.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The .deb installs under /usr; the .tar.gz holds bin/ and share/ at its top.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
endif()
include(CPack)
