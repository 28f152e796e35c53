# Run as a script (cmake -P) by CTest's fixture: builds the MSVC-ABI plug-in the way a plug-in author
# with Microsoft's tools would, against the SDK of the build in BUILD installed afresh into WORK/sdk.
# clang-cl (CLANG_CL) compiles in the MSVC ABI with mingw-w64's Windows headers (MINGW_INCLUDE) and
# the SDK's stand-ins (include/nocrt) for the C and C++ library headers this machine lacks; lld-link
# (LLD_LINK) links with its defaults, /SAFESEH among them, and without a C runtime, whose few functions
# the compiler calls come from the SDK's share/Warden/nocrt. Three programs come out in WORK/bin
# beside the SDK's Warden.dll: msvc_plugin.exe binds the exports through Warden.lib,
# msvc_plugin_delayload.exe too but under /DELAYLOAD:Warden.dll, msvc_plugin_loadlibrary.exe through
# LoadLibrary. kernel32 and opengl32 are imported through the SDK's lib/system; user32's import
# library is made from imports/user32.def with LLVM_DLLTOOL, as those are.
foreach(variable SOURCE BUILD WORK CLANG_CL LLD_LINK LLVM_DLLTOOL MINGW_INCLUDE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BuildMsvcPlugin.cmake needs -D${variable}=...")
    endif()
endforeach()

set(sdk ${WORK}/sdk)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/obj ${WORK}/lib ${WORK}/bin)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${sdk}
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${SOURCE}/imports/user32.def -l user32.lib
    WORKING_DIRECTORY ${WORK}/lib
    COMMAND_ERROR_IS_FATAL ANY)
set(system_libraries ${WORK}/lib/user32.lib ${sdk}/lib/system/kernel32.lib ${sdk}/lib/system/opengl32.lib)

# /GS- and /Zl: no security cookie and no default library, both of which need the C runtime. mingw's
# headers take the target for GCC's unless _X86_ is set and a GNU version is claimed.
set(compile_flags --target=i686-pc-windows-msvc /nologo /c /O2 /GS- /Zl /W4 /WX -D_X86_=1 -fgnuc-version=4.2.1
    -imsvc ${sdk}/include/nocrt -imsvc ${MINGW_INCLUDE} -I${sdk}/include)
# "--": a path that starts with '/' would otherwise be read as an option.
function(compile_file path object)
    execute_process(COMMAND ${CLANG_CL} ${compile_flags} ${ARGN} /Fo${WORK}/obj/${object}.obj -- ${path}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()
function(compile source)
    compile_file(${SOURCE}/${source}.cpp ${source} ${ARGN})
endfunction()
compile_file(${sdk}/share/Warden/nocrt/CRuntime.cpp CRuntime)
set(common_objects ${WORK}/obj/CRuntime.obj)
foreach(source MsvcPlugin InterfaceIdChecks LoggerChecks ContextChecks TextureChecks
        BufferAndQueryChecks ShaderChecks ExternalContextChecks)
    compile(${source})
    list(APPEND common_objects ${WORK}/obj/${source}.obj)
endforeach()
compile(PackedOneChecks /Zp1)
list(APPEND common_objects ${WORK}/obj/PackedOneChecks.obj)
foreach(source ImportedExports DelayLoadedExports DelayLoadHelper LoadedExports)
    compile(${source})
endforeach()

set(link_flags /nologo /entry:PluginEntry /subsystem:console /nodefaultlib)
# Links one program from the common objects, the route's and the libraries in ARGN; the linker's
# result and words come back in link_result and link_output.
function(link_program program exports_object)
    execute_process(COMMAND ${LLD_LINK} ${link_flags} /out:${WORK}/bin/${program}.exe ${common_objects}
            ${WORK}/obj/${exports_object}.obj ${ARGN} ${system_libraries}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(link_result ${result} PARENT_SCOPE)
    set(link_output "${output}" PARENT_SCOPE)
endfunction()

function(link_plugin program exports_object)
    link_program(${program} ${exports_object} ${ARGN})
    if(NOT link_result EQUAL 0)
        message(FATAL_ERROR "lld-link refused ${program}:\n${link_output}")
    endif()
endfunction()

link_plugin(msvc_plugin ImportedExports ${sdk}/lib/Warden.lib)
link_plugin(msvc_plugin_delayload DelayLoadedExports ${WORK}/obj/DelayLoadHelper.obj ${sdk}/lib/Warden.lib
    /delayload:Warden.dll)
link_plugin(msvc_plugin_loadlibrary LoadedExports)
# The mingw-format library is refused under the same flags: /SAFESEH is in force in the links above.
link_program(msvc_plugin_gnu_library ImportedExports ${sdk}/lib/libWarden.dll.a)
if(link_result EQUAL 0 OR NOT link_output MATCHES "not compatible with SEH")
    message(FATAL_ERROR "lld-link's defaults no longer check SafeSEH:\n${link_output}")
endif()

file(COPY ${sdk}/bin/Warden.dll DESTINATION ${WORK}/bin)
