# What the tests need and add on Windows, where they are cross-built here and
# run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).

include(googletest_sources.cmake)

set(QUORVEL_SYSTEM_END_TO_END_TESTS end_to_end_windows_test.cpp windows_guide_examples_test.cpp)

# The tests are listed when ctest runs, not at build time, so that building needs
# no Wine; the first start of Wine in a new prefix takes a while.
set(QUORVEL_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

function(add_windows_tests)
    # GetFileVersionInfoW, to read the program's version as Windows reads it.
    target_link_libraries(end_to_end_tests PRIVATE version)

    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME RoundTrip.DecodesToTheOriginalBytes
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/roundtrip_test.py
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvel>)

    add_test(NAME Decode.DecodesWhatBinasciiEncoded
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/decode_differential_test.py
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvel>)
    add_test(NAME Decode.DecodesAsGnuUudecodeDoes
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/decode_differential_test.py --uudecode
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvel>)
    set_tests_properties(Decode.DecodesAsGnuUudecodeDoes PROPERTIES SKIP_RETURN_CODE 77)

    add_test(NAME Package.ZipHoldsTheProgramAndItsTexts
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_package_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
            ${PROJECT_VERSION}
            ${CMAKE_CROSSCOMPILING_EMULATOR})

    # A Unix shell under Wine sending standard output or error into the run's
    # own files: Wine's handles made from Unix descriptors.
    add_test(NAME WineShell.StreamsSentIntoTheRunsFilesLeaveThemWhole
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_shell_test.sh ${PROJECT_SOURCE_DIR}/examples ${PROJECT_VERSION}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvel>)

    # A terminal as the console, as a user's window is: names in their own
    # script whatever the console's code page.
    add_test(NAME WineConsole.NamesShowInTheirScript
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_console_test.py ${PROJECT_SOURCE_DIR}/examples
            ${PROJECT_VERSION} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvel>)
endfunction()
