# Run as a script (cmake -P) by CTest: a file planted in a room of the GL layer that includes a header
# of a room above it must stop the layer check with the file and the include named, and one that
# includes a room below must pass. CHECK_LAYER is the project's cmake/CheckLayer.cmake; WORK a folder
# of the test's own.
set(gl Common/OpenGLHelpers)
set(may_use "${gl}/holder;${gl}/wrappers;${gl}/extensions;log;platform")

function(check_planted include expect_refusal)
    file(REMOVE_RECURSE ${WORK})
    file(WRITE ${WORK}/${gl}/cache/Planted.cpp "#include \"${include}\"\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDER=${gl}/cache "-DMAY_USE=${may_use}"
                            -DSTAMP=${WORK}/stamp -P ${CHECK_LAYER}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expect_refusal)
        string(FIND "${output}" "${gl}/cache/Planted.cpp includes \"${include}\"" at)
        if(result EQUAL 0 OR at EQUAL -1)
            message(FATAL_ERROR "the upward include of ${include} was not refused by name:\n${output}")
        endif()
    elseif(NOT result EQUAL 0)
        message(FATAL_ERROR "the include of ${include}, a room below, was refused:\n${output}")
    endif()
endfunction()

check_planted(${gl}/manager/ResourceWarden.h TRUE)
check_planted(${gl}/window/InvisibleWindow.h TRUE)
check_planted(${gl}/holder/GLContextHelpers.h FALSE)
file(REMOVE_RECURSE ${WORK})
