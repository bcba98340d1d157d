# What a build installs, and the packages CPack makes of it.
#
# `cmake --install BUILD --prefix DIR` puts the program into DIR/bin and README.md, with the picture
# it shows, the run viewer runs.html (viewer/runs.html) and LICENSE into DIR/share/doc/sortbench. Nothing else has install rules: GoogleTest,
# built from source for the cross builds, has its own switched off (cmake/cross-googletest.cmake).
#
# `cpack` in a build tree (or its package target) makes, in that tree:
# - Windows builds: sortbench-VERSION-win32.zip or sortbench-VERSION-win64.zip, a folder
#   sortbench-VERSION-winNN holding sortbench.exe, README.txt (packaging/README-windows.txt with
#   CRLF line ends), LICENSE.txt (LICENSE with CRLF line ends) and runs.html (the run viewer,
#   byte for byte), as a Windows user unpacks and runs it, without a bin folder;
# - other builds: sortbench-VERSION-SYSTEM-PROCESSOR.tar.gz, the install tree above in a folder of
#   the same name.
# The package_source target makes sortbench-VERSION-Source.tar.gz, the source tree without build
# trees and version control files.
include(GNUInstallDirs)

install(TARGETS sortbench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The installed README is README.md with its links to the maintainers' documents (docs/*.md, which
# are not installed) turned into their paths, and a line saying where those are.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md installed_readme)
string(REGEX REPLACE "\\[[^]]*\\]\\((docs/[A-Za-z0-9_-]+\\.md)(#[^)]*)?\\)" "`\\1`"
       installed_readme "${installed_readme}")
string(REPLACE "## For the people who work on the program\n"
       "## For the people who work on the program\n\nThese documents are not installed: they are in \
the source\npackage (`cmake --build BUILD --target package_source`) and the project's repository.\n"
       installed_readme "${installed_readme}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.md "${installed_readme}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT documentation)
install(FILES docs/run.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT documentation)
install(FILES viewer/runs.html DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)

# The variables reach CPack as written here, backslashes of regular expressions included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
if(WIN32)
  # The ZIP holds a component of its own, which a plain install leaves out.
  configure_file(packaging/README-windows.txt ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  # @ONLY, not COPYONLY, which takes no NEWLINE_STYLE; the licence holds no @NAME@ to replace.
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS sortbench RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt
          viewer/runs.html DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};windows_zip;/")
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()

# The source package leaves out, below the source directory only (it may itself lie in a folder
# called build): the build trees, build*/ and out/, and Git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" source_dir_regex "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_dir_regex}/build[^/]*/"
  "^${source_dir_regex}/out/"
  "^${source_dir_regex}/(.*/)?\\.git"
  "\\.swp$"
)

include(CPack)
