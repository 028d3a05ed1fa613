# Writes the texts that go beside quorvel.exe, with CR LF line ends:
# cmake -DSOURCE=DIR -DTEXTS=DIR -P windows_texts.cmake
# The manual page is rendered by groff as plain ASCII, with no escape sequences
# and no overstriking for bold or underline.

function(write_windows_text text destination)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
endfunction()

file(MAKE_DIRECTORY ${TEXTS})
file(READ ${SOURCE}/README.md readme)
write_windows_text("${readme}" ${TEXTS}/README.md)
file(READ ${SOURCE}/LICENSE licence)
write_windows_text("${licence}" ${TEXTS}/LICENSE.txt)

find_program(GROFF groff REQUIRED)
execute_process(
    COMMAND ${GROFF} -man -Tascii -P-cbou ${SOURCE}/doc/quorvel.1
    OUTPUT_VARIABLE manual
    ERROR_VARIABLE problems
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT problems STREQUAL "")
    message(FATAL_ERROR "groff could not render the manual page: ${problems}")
endif()
write_windows_text("${manual}" ${TEXTS}/quorvel.txt)
