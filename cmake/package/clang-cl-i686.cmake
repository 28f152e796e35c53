# Cross toolchain for plug-ins built in Microsoft's ABI on a machine without Microsoft's SDK and
# libraries: clang-cl for 32-bit Windows (i686-pc-windows-msvc), lld-link and LLVM's librarian, with
# mingw-w64's Windows headers in place of the Windows SDK's and the SDK's stand-ins (include/nocrt) in
# place of the C and C++ library headers. No C runtime is linked: warden_add_effect builds each
# effect without one (WARDEN_EFFECT_WITHOUT_C_RUNTIME).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

find_program(WARDEN_CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14)
find_path(WARDEN_WINDOWS_HEADERS windows.h PATHS /usr/i686-w64-mingw32/include NO_DEFAULT_PATH REQUIRED)
set(CMAKE_C_COMPILER ${WARDEN_CLANG_CL})
set(CMAKE_CXX_COMPILER ${WARDEN_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)

get_filename_component(_warden_stand_ins "${CMAKE_CURRENT_LIST_DIR}/../../../include/nocrt" ABSOLUTE)
# mingw-w64's headers take the compiler for GCC's unless _X86_ is set and a GNU version is claimed.
set(_warden_flags "-D_X86_=1 -fgnuc-version=4.2.1 -imsvc ${_warden_stand_ins} -imsvc ${WARDEN_WINDOWS_HEADERS}")
set(CMAKE_C_FLAGS_INIT "${_warden_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_warden_flags}")
unset(_warden_flags)
unset(_warden_stand_ins)

# Nothing of a C runtime: no runtime library flag, none of the SDK's default libraries, and the
# compiler checks build a static library, which needs no entry point.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No Windows SDK libraries: the SDK's lib/system has its own")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No Windows SDK libraries: the SDK's lib/system has its own")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(WARDEN_EFFECT_WITHOUT_C_RUNTIME ON)
