# Run as a script (cmake -P): installs the SDK of the build in BUILD into SDK, afresh so that it holds
# exactly what the install rules lay out, then builds the example plug-ins (SOURCE/examples/plugins)
# against it alone into PLUGINS (BuildEffectProject.cmake). Used by scripts/main and by the tests'
# fixture. With HOST, the effect DLLs are copied into that folder too, where the example host looks
# for them by default.
foreach(variable SOURCE BUILD SDK PLUGINS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildExamplePlugins.cmake needs -D${variable}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${SDK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SDK}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
set(PROJECT ${SOURCE}/examples/plugins)
set(BINARY ${PLUGINS})
include(${CMAKE_CURRENT_LIST_DIR}/BuildEffectProject.cmake)
if(DEFINED HOST)
    file(GLOB effects ${PLUGINS}/bin/*.dll)
    file(COPY ${effects} DESTINATION ${HOST})
endif()
