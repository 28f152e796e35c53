# The library's layers, bottom up: the public contract (module/include), the platform helpers
# (platform/), the log (log/), the GL layer (Common/OpenGLHelpers/), and the assembly point (module/)
# that builds Warden.dll. Each layer is a library that links only the ones below it, and
# warden_layer makes the build fail when a file of a layer includes a header of a higher one.

# warden_layer(target FOLDER folder [MAY_USE lower folders...]); a target may check several folders.
function(warden_layer target)
    cmake_parse_arguments(L "" "FOLDER" "MAY_USE" ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.h ${CMAKE_SOURCE_DIR}/${L_FOLDER}/*.cpp)
    string(MAKE_C_IDENTIFIER ${L_FOLDER} name)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${L_FOLDER}
            "-DMAY_USE=${L_MAY_USE}" -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
        COMMENT "Checking the includes of layer ${L_FOLDER}"
        VERBATIM)
    add_custom_target(${name}_layer_check DEPENDS ${stamp})
    add_dependencies(${target} ${name}_layer_check)
endfunction()
