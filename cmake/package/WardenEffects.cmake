# warden_add_effect(<name> <source>...)
#
# An effect DLL for the example host, <name>.dll (no "lib" prefix, whatever the toolchain), built from
# the sources with the effect kit of the SDK (share/Warden/effect) and the effect interface
# (include/effect), linked with Warden.dll's import library and opengl32. A mingw build links the C
# and C++ runtimes in, so that the DLL imports only system DLLs and Warden.dll. Where there is no C
# runtime (WARDEN_EFFECT_WITHOUT_C_RUNTIME, which the SDK's clang-cl toolchain file sets), the DLL is
# built without one: no exceptions, no security cookie, no entry point, the SDK's stand-ins for the
# little the compiler calls on its own (share/Warden/nocrt) and the SDK's import libraries of the
# system DLLs (lib/system).
get_filename_component(_warden_effect_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(WARDEN_EFFECT_INCLUDE_DIR "${_warden_effect_prefix}/include/effect" CACHE INTERNAL "")
file(GLOB _warden_effect_kit_sources "${_warden_effect_prefix}/share/Warden/effect/*.cpp")
set(WARDEN_EFFECT_KIT_SOURCES ${_warden_effect_kit_sources} CACHE INTERNAL "")
set(WARDEN_EFFECT_C_RUNTIME_STAND_IN "${_warden_effect_prefix}/share/Warden/nocrt/CRuntime.cpp" CACHE INTERNAL "")
set(WARDEN_EFFECT_SYSTEM_LIBRARIES
    "${_warden_effect_prefix}/lib/system/opengl32.lib"
    "${_warden_effect_prefix}/lib/system/kernel32.lib"
    CACHE INTERNAL "")
unset(_warden_effect_kit_sources)
unset(_warden_effect_prefix)

function(warden_add_effect name)
    if(NOT ARGN)
        message(FATAL_ERROR "warden_add_effect(${name}): no sources")
    endif()
    add_library(${name} SHARED ${ARGN} ${WARDEN_EFFECT_KIT_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_compile_features(${name} PRIVATE cxx_std_11)
    target_include_directories(${name} PRIVATE "${WARDEN_EFFECT_INCLUDE_DIR}")
    if(WARDEN_EFFECT_WITHOUT_C_RUNTIME)
        target_sources(${name} PRIVATE "${WARDEN_EFFECT_C_RUNTIME_STAND_IN}")
        target_compile_options(${name} PRIVATE /EHs-c- /GR- /GS- /Zl)
        target_link_options(${name} PRIVATE /noentry /nodefaultlib)
        target_link_libraries(${name} PRIVATE Warden::Warden ${WARDEN_EFFECT_SYSTEM_LIBRARIES})
    else()
        target_link_libraries(${name} PRIVATE Warden::Warden opengl32)
    endif()
    if(MINGW)
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
endfunction()
