# Writes CHANGELOG.md as a Debian changelog, compressed as Debian wants it:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog.gz -DMAINTAINER="..." -P debian_changelog.cmake
# Each "## VERSION (YYYY-MM-DD)" section becomes an entry; its "- " items
# (with their continuation lines) become the entry's "* " lines.
file(STRINGS "${IN}" lines)
set(text "")
set(entry "")
macro(close_entry)
  if(version)
    string(APPEND text "quillmar (${version}) unstable; urgency=medium\n\n${entry}\n")
    string(APPEND text " -- ${MAINTAINER}  ${stamp}\n\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)")
    close_entry()
    set(version ${CMAKE_MATCH_1})
    set(entry "")
    # The day of the week comes from the date itself.
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}"
                            "+%a, %d %b %Y 00:00:00 +0000"
                    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE)
  elseif(line MATCHES "^- (.*)")
    string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)" AND version)
    string(APPEND entry "    ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^[A-Za-z]" AND version)
    string(APPEND entry "  * ${line}\n")
  endif()
endforeach()
close_entry()
string(REGEX REPLACE "\n\n$" "\n" text "${text}")
get_filename_component(plain "${OUT}" NAME_WLE)
get_filename_component(folder "${OUT}" DIRECTORY)
file(WRITE "${folder}/${plain}" "${text}")
execute_process(COMMAND gzip -9nf "${folder}/${plain}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${folder}/${plain}")
endif()
