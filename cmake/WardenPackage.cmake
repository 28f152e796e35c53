# The plug-in SDK as `cmake --install` lays it out under its prefix:
#   include/                 the public headers of module/include, and nothing else
#   bin/                     Warden.dll and shaderpack.exe
#   lib/                     libWarden.dll.a (mingw) and Warden.lib (MSVC-style), the import libraries
#   include/effect/          the example host's effect interface and the effect kit's headers
#   share/Warden/effect/     the effect kit's sources and their own headers, compiled into each effect
#                            by warden_add_effect
#   include/nocrt/, share/Warden/nocrt/
#                            for plug-ins built in Microsoft's ABI without Microsoft's libraries: stand-ins
#                            for the C and C++ library headers the public headers include, and for the
#                            few C runtime functions the compiler calls on its own
#   lib/system/              import libraries of opengl32.dll and kernel32.dll in Microsoft's format,
#                            with the .def files they are made from, for a linker without Microsoft's SDK
#   lib/cmake/Warden/        the package: Warden::Warden, Warden::shaderpack, warden_pack_shader,
#                            warden_add_effect, and the cross toolchain files mingw-w64-i686.cmake and
#                            clang-cl-i686.cmake
# Warden.dll, its import libraries and shaderpack are installed by their own folders' rules.
include(CMakePackageConfigHelpers)

set(WARDEN_PACKAGE_DIR lib/cmake/Warden)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/module/include/ DESTINATION include)
set(kit ${CMAKE_SOURCE_DIR}/examples/effectapi)
install(FILES ${kit}/EffectPlugin.h ${kit}/EffectCall.h ${kit}/PassState.h ${kit}/ProgramSource.h
    DESTINATION include/effect)
install(FILES
    ${kit}/EffectCall.cpp ${kit}/PassState.cpp ${kit}/ProgramSource.cpp
    ${kit}/ProgramCheck.h ${kit}/ProgramCheck.cpp ${kit}/ReasonText.h ${kit}/ReasonText.cpp
    ${kit}/ShaderText.h ${kit}/ShaderText.cpp
    DESTINATION share/Warden/effect)

install(FILES ${CMAKE_SOURCE_DIR}/examples/nocrt/iosfwd ${CMAKE_SOURCE_DIR}/examples/nocrt/math.h
    DESTINATION include/nocrt)
install(FILES ${CMAKE_SOURCE_DIR}/examples/nocrt/CRuntime.cpp DESTINATION share/Warden/nocrt)

# The system DLLs' import libraries, from the exports mingw-w64's own import libraries list.
set(WARDEN_SYSTEM_LIB_DIR ${CMAKE_BINARY_DIR}/lib/system)
set(system_libraries "")
foreach(dll opengl32 kernel32)
    find_library(WARDEN_MINGW_${dll} NAMES ${dll} REQUIRED)
    add_custom_command(OUTPUT ${WARDEN_SYSTEM_LIB_DIR}/${dll}.lib ${WARDEN_SYSTEM_LIB_DIR}/${dll}.def
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLLVM_DLLTOOL=${WARDEN_LLVM_DLLTOOL}
            -DMINGW_LIBRARY=${WARDEN_MINGW_${dll}} -DDLL=${dll}.dll -DOUTPUT_DIR=${WARDEN_SYSTEM_LIB_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/SystemImportLibraries.cmake
        DEPENDS ${WARDEN_MINGW_${dll}} ${CMAKE_SOURCE_DIR}/cmake/SystemImportLibraries.cmake
        VERBATIM)
    list(APPEND system_libraries ${WARDEN_SYSTEM_LIB_DIR}/${dll}.lib ${WARDEN_SYSTEM_LIB_DIR}/${dll}.def)
endforeach()
add_custom_target(system_import_libraries ALL DEPENDS ${system_libraries})
install(FILES ${system_libraries} DESTINATION lib/system)

# The version file refuses a 64-bit consumer as well as another major version: the DLL is 32-bit.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/WardenConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenConfig.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenShaders.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package/WardenEffects.cmake
    ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package/clang-cl-i686.cmake
    ${CMAKE_BINARY_DIR}/package/WardenConfigVersion.cmake
    DESTINATION ${WARDEN_PACKAGE_DIR})
