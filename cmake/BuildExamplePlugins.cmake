# Run as a script (cmake -P): installs the SDK of the build in BUILD into SDK, afresh so that it holds
# exactly what the install rules lay out, then configures and builds the example plug-ins
# (SOURCE/examples/plugins) against it alone into PLUGINS, with the project's toolchain file. Used by
# scripts/main and by the tests' fixture. The plug-ins' build runs shaderpack under wine.
foreach(variable SOURCE BUILD SDK PLUGINS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildExamplePlugins.cmake needs -D${variable}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${SDK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SDK}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/examples/plugins -B ${PLUGINS}
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/mingw-w64-i686.cmake
        -DCMAKE_PREFIX_PATH=${SDK}
        -DCMAKE_BUILD_TYPE=Release
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PLUGINS} --parallel
    COMMAND_ERROR_IS_FATAL ANY)
