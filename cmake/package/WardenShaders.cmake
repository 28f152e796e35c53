# warden_pack_shader(<target> <shader file> <name>)
#
# Packs the shader file (relative to the current source folder) into the scrambled transport form at
# build time and lets <target> include the result as "<name>.h", which declares <name>Pixels,
# <name>ByteLength, <name>TextLength and <name>Checksum for IResourceWarden::CreateShader. The packer
# is a Windows program: a cross build runs it through CMAKE_CROSSCOMPILING_EMULATOR (wine).
function(warden_pack_shader target shader name)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "warden_pack_shader: ${target} is not a target")
    endif()
    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "warden_pack_shader: ${name} is not a C identifier")
    endif()
    get_filename_component(source "${shader}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/warden_shaders/${target}")
    set(include "${folder}/${name}.h")

    set(runner "")
    if(CMAKE_CROSSCOMPILING)
        if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
            message(FATAL_ERROR "warden_pack_shader: a cross build needs CMAKE_CROSSCOMPILING_EMULATOR to run shaderpack")
        endif()
        set(runner ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()

    add_custom_command(OUTPUT "${include}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
        COMMAND ${runner} "$<TARGET_FILE:Warden::shaderpack>" "${source}" "${include}" "${name}"
        DEPENDS "${source}" "$<TARGET_FILE:Warden::shaderpack>"
        COMMENT "Packing ${shader} for ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${include}")
    target_include_directories(${target} PRIVATE "${folder}")
endfunction()
