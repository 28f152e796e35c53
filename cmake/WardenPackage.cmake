# The plug-in SDK as `cmake --install` lays it out under its prefix:
#   include/                 the public headers of module/include, and nothing else
#   bin/                     Warden.dll and shaderpack.exe
#   lib/                     libWarden.dll.a (mingw) and Warden.lib (MSVC-style), the import libraries
#   include/effect/          the example host's effect interface and the effect kit's headers
#   share/Warden/effect/     the effect kit's sources and their own headers, compiled into each effect
#                            by warden_add_effect
#   lib/cmake/Warden/        the package: Warden::Warden, Warden::shaderpack, warden_pack_shader,
#                            warden_add_effect, and the cross toolchain file mingw-w64-i686.cmake
# Warden.dll, its import libraries and shaderpack are installed by their own folders' rules.
include(CMakePackageConfigHelpers)

set(WARDEN_PACKAGE_DIR lib/cmake/Warden)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/module/include/ DESTINATION include)
set(kit ${CMAKE_SOURCE_DIR}/examples/effectapi)
install(FILES ${kit}/EffectPlugin.h ${kit}/EffectCall.h ${kit}/ProgramSource.h DESTINATION include/effect)
install(FILES ${kit}/EffectCall.cpp ${kit}/ProgramSource.cpp ${kit}/ReasonText.h ${kit}/ReasonText.cpp
    DESTINATION share/Warden/effect)

# The version file refuses a 64-bit consumer as well as another major version: the DLL is 32-bit.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/WardenConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenConfig.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenShaders.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenEffects.cmake
    ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    ${CMAKE_BINARY_DIR}/package/WardenConfigVersion.cmake
    DESTINATION ${WARDEN_PACKAGE_DIR})
