# The install and the Debian package of the Unix builds.
set(QUILLMAR_MAINTAINER "QUILLMAR developers <quillmar-developers@users.noreply.github.com>"
    CACHE STRING "The package's maintainer, a name and a mail address")

# The manual page and the changelog go out compressed, as Debian has them.
add_custom_command(OUTPUT quillmar.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/quillmar.1 quillmar.1
  COMMAND gzip -9nf quillmar.1
  DEPENDS doc/quillmar.1 VERBATIM)
add_custom_command(OUTPUT changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/CHANGELOG.md
          -DOUT=${CMAKE_BINARY_DIR}/changelog.gz "-DMAINTAINER=${QUILLMAR_MAINTAINER}"
          -P ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS CHANGELOG.md cmake/debian_changelog.cmake VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS quillmar.1.gz changelog.gz)

include(GNUInstallDirs)
install(TARGETS quillmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/quillmar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md examples/SAMPLE.PRG ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VENDOR "QUILLMAR developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a bound file of procedures back into program files")
set(CPACK_PACKAGE_DESCRIPTION
    "quillmar reverses the binder ORNAVEL: it splits a bound file of .PRG\nprocedures back into one file per procedure, byte for byte, and lists\nthem in QUILLMAR.LST.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLMAR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

