# The files an installation holds, which the Debian package carries: installs the build
# tree into a stage and compares the list with the one expected.
#   cmake -DBUILD=<build dir> -DSTAGE=<empty folder> -P install_files.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
set(expected
  bin/draftlens
  bin/draftlens-convert
  bin/draftlens-thumbnail
  libexec/draftlens/draftlens-convert-gis
  libexec/draftlens/draftlens-convert-plot
  share/applications/org.draftlens.draftlens.desktop
  share/doc/draftlens/changelog.gz
  share/doc/draftlens/copyright
  share/icons/hicolor/128x128/apps/org.draftlens.draftlens.png
  share/icons/hicolor/16x16/apps/org.draftlens.draftlens.png
  share/icons/hicolor/24x24/apps/org.draftlens.draftlens.png
  share/icons/hicolor/256x256/apps/org.draftlens.draftlens.png
  share/icons/hicolor/32x32/apps/org.draftlens.draftlens.png
  share/icons/hicolor/48x48/apps/org.draftlens.draftlens.png
  share/icons/hicolor/64x64/apps/org.draftlens.draftlens.png
  share/man/man1/draftlens-convert.1.gz
  share/man/man1/draftlens-thumbnail.1.gz
  share/man/man1/draftlens.1.gz
  share/mime/packages/org.draftlens.draftlens.xml
  share/thumbnailers/draftlens.thumbnailer)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "installed:\n${files}\nexpected:\n${expected}")
endif()
