# Warden's plug-in SDK for find_package(Warden): the imported target Warden::Warden (the public headers,
# Warden.dll and its import library), the imported executable Warden::shaderpack, warden_pack_shader
# from WardenShaders.cmake and warden_add_effect from WardenEffects.cmake. The cross toolchain file
# the SDK was built with lies beside this file (mingw-w64-i686.cmake). Every path is found from this file's place, so the
# installed folder may be moved.
get_filename_component(_warden_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Warden::Warden)
    # An MSVC build links the MSVC-style library; every other toolchain the mingw one.
    if(MSVC)
        set(_warden_implib "${_warden_prefix}/lib/Warden.lib")
    else()
        set(_warden_implib "${_warden_prefix}/lib/libWarden.dll.a")
    endif()
    add_library(Warden::Warden SHARED IMPORTED)
    set_target_properties(Warden::Warden PROPERTIES
        IMPORTED_LOCATION "${_warden_prefix}/bin/Warden.dll"
        IMPORTED_IMPLIB "${_warden_implib}"
        INTERFACE_INCLUDE_DIRECTORIES "${_warden_prefix}/include")
    unset(_warden_implib)
endif()

if(NOT TARGET Warden::shaderpack)
    add_executable(Warden::shaderpack IMPORTED)
    set_target_properties(Warden::shaderpack PROPERTIES IMPORTED_LOCATION "${_warden_prefix}/bin/shaderpack.exe")
endif()

unset(_warden_prefix)
include("${CMAKE_CURRENT_LIST_DIR}/WardenShaders.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/WardenEffects.cmake")
