# The Windows download: cpack -G ZIP gives quillmar-VERSION-win64.zip with,
# in its folder quillmar-VERSION-win64/, the program, a README written for
# Windows, its texts with CR LF line ends, the manual
# as Windows has it (the page rendered with the register W set) as text, and
# the sample.
set(crlf ${CMAKE_SOURCE_DIR}/packaging/windows/crlf.cmake)
foreach(text packaging/windows/README.txt LICENSE CHANGELOG.md)
  get_filename_component(stem ${text} NAME_WE)
  add_custom_command(OUTPUT ${stem}.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${text} -DOUT=${stem}.txt -P ${crlf}
    DEPENDS ${text} ${crlf} VERBATIM)
endforeach()
find_program(GROFF groff REQUIRED)
add_custom_command(OUTPUT quillmar.txt
  # -rHY=0: no word broken across lines, where a name split in two reads as two
  COMMAND ${GROFF} -man -rW1 -rHY=0 -Tascii -P-cbou ${CMAKE_SOURCE_DIR}/doc/quillmar.1 > manual.txt
  COMMAND ${CMAKE_COMMAND} -DIN=manual.txt -DOUT=quillmar.txt -P ${crlf}
  DEPENDS doc/quillmar.1 ${crlf})
add_custom_target(texts ALL DEPENDS README.txt LICENSE.txt CHANGELOG.txt quillmar.txt)

install(TARGETS quillmar RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
              ${CMAKE_BINARY_DIR}/CHANGELOG.txt ${CMAKE_BINARY_DIR}/quillmar.txt
              examples/SAMPLE.PRG DESTINATION .)

set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VENDOR "QUILLMAR developers")
set(CPACK_PACKAGE_FILE_NAME quillmar-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # all in quillmar-VERSION-win64/
set(CPACK_STRIP_FILES ON)
include(CPack)
