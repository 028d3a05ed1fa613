# Writes the texts that go beside quorvel.exe, with CR LF line ends:
# cmake -DSOURCE=DIR -DTEXTS=DIR -P windows_texts.cmake
# quorvel.txt is the text written for Windows users, doc/quorvel-windows.txt;
# the manual page is for Unix and does not go into the package.

function(write_windows_text text destination)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
endfunction()

file(MAKE_DIRECTORY ${TEXTS})
file(READ ${SOURCE}/LICENSE licence)
write_windows_text("${licence}" ${TEXTS}/LICENSE.txt)
file(READ ${SOURCE}/doc/quorvel-windows.txt guide)
write_windows_text("${guide}" ${TEXTS}/quorvel.txt)
