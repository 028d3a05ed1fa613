# Whether a layer's sources reach exactly the folders they may: each header of
# SEES must be found, each of BLIND must not.  Run as
#   cmake -DCOMPILER=... -DFLAGS=... -DROOTS=a|b -DFOLDER=... -DINCLUDES=a|b
#         -DSEES=x.h|y.h -DBLIND=z.h -DSCRATCH=... -P layer_check.cmake
# it ends with an error for each header reached or missed wrongly.  ROOTS are
# the folders whose subfolders' headers are included as "folder/file.h".
#
# Each header is included by a probe that the compiler reads from standard
# input in FOLDER, the layer's own source folder, with INCLUDES, the layer's
# include directories: so the include is looked up as in one of the layer's
# sources, beside the includer first, then on its path.  Only the preprocessor
# runs.

foreach(required COMPILER ROOTS FOLDER INCLUDES SEES BLIND SCRATCH)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "layer_check: ${required} not given")
    endif()
endforeach()

string(REPLACE "|" ";" include_directories "${INCLUDES}")
string(REPLACE "|" ";" visible "${SEES}")
string(REPLACE "|" ";" hidden "${BLIND}")
string(REPLACE "|" ";" roots "${ROOTS}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(search_path)
foreach(directory IN LISTS include_directories)
    list(APPEND search_path "-I${directory}")
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

# Preprocesses an include of header; found is whether it succeeded, and diagnostics
# what the compiler said.
function(preprocess header found diagnostics)
    string(MAKE_C_IDENTIFIER "${header}" probe_name)
    set(probe "${SCRATCH}/${probe_name}.cpp")
    file(WRITE "${probe}" "#include \"${header}\"\n")
    execute_process(
        COMMAND "${COMPILER}" ${flags} ${search_path} -E -x c++ - -o "${SCRATCH}/${probe_name}.out"
        WORKING_DIRECTORY "${FOLDER}"
        INPUT_FILE "${probe}"
        RESULT_VARIABLE status
        OUTPUT_VARIABLE said
        ERROR_VARIABLE said)
    if(status EQUAL 0)
        set(${found} TRUE PARENT_SCOPE)
    else()
        set(${found} FALSE PARENT_SCOPE)
    endif()
    set(${diagnostics} "${said}" PARENT_SCOPE)
endfunction()

foreach(header IN LISTS visible)
    preprocess("${header}" found said)
    if(NOT found)
        message(SEND_ERROR "\"${header}\" should be found from ${FOLDER}, but:\n${said}")
    endif()
endforeach()

# Refused, and at the probe's own include: not a header deeper down that is
# missing for some other reason.  A header that is not in the source tree at
# all would be refused whatever the include path.
foreach(header IN LISTS hidden)
    set(exists FALSE)
    foreach(root IN LISTS roots)
        if(EXISTS "${root}/${header}")
            set(exists TRUE)
        endif()
    endforeach()
    if(NOT exists)
        message(SEND_ERROR "\"${header}\" is in none of ${roots}: name a header that is")
        continue()
    endif()
    preprocess("${header}" found said)
    string(FIND "${said}" "In file included from" nested)
    string(REGEX MATCH "^<stdin>:1:[^\n]*${header}" at_probe "${said}")
    if(found)
        message(SEND_ERROR "\"${header}\" is found from ${FOLDER}: a higher layer is on its include path")
    elseif(NOT nested EQUAL -1 OR at_probe STREQUAL "")
        message(SEND_ERROR "\"${header}\" from ${FOLDER} failed otherwise than as not found:\n${said}")
    endif()
endforeach()
