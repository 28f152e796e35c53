# Run as a script (cmake -P), or included by one: configures and builds the effect project in PROJECT
# against the installed SDK in SDK alone, into BINARY, with the SDK's toolchain file, as an outside
# author builds one. Its build runs shaderpack under wine.
foreach(variable PROJECT SDK BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildEffectProject.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT} -B ${BINARY}
        -DCMAKE_TOOLCHAIN_FILE=${SDK}/lib/cmake/Warden/mingw-w64-i686.cmake
        -DCMAKE_PREFIX_PATH=${SDK}
        -DCMAKE_BUILD_TYPE=Release
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel
    COMMAND_ERROR_IS_FATAL ANY)
