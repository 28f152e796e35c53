# Run as a script (cmake -P) at build time: the import library of a system DLL in Microsoft's short
# import format, for a plug-in linked with lld-link where there is no Microsoft SDK. The exports are
# those mingw-w64's import library (MINGW_LIBRARY) imports, written to OUTPUT_DIR/<DLL's name>.def,
# which llvm-dlltool (LLVM_DLLTOOL) turns into <DLL's name>.lib: each stdcall name with its argument
# bytes (Name@n), imported by the undecorated name (-k), as the system's own libraries do.
foreach(variable NM LLVM_DLLTOOL MINGW_LIBRARY DLL OUTPUT_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "SystemImportLibraries.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND ${NM} -g --defined-only ${MINGW_LIBRARY}
    OUTPUT_VARIABLE symbols
    COMMAND_ERROR_IS_FATAL ANY)
# The import slots (__imp__Name@n); the library's other code (mingw's intrinsics) is no export.
string(REGEX MATCHALL " I __imp__[A-Za-z_][A-Za-z0-9_]*@[0-9]+" slots "${symbols}")
list(TRANSFORM slots REPLACE "^ I __imp__" "    ")
list(REMOVE_DUPLICATES slots)
list(SORT slots)
if(NOT slots)
    message(FATAL_ERROR "${MINGW_LIBRARY} imports nothing from ${DLL}")
endif()
list(JOIN slots "\n" exports)

get_filename_component(name ${DLL} NAME_WE)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(WRITE ${OUTPUT_DIR}/${name}.def "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
# A bare file name, so that no path of the build machine gets into the library's member names.
execute_process(COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${name}.def -l ${name}.lib
    WORKING_DIRECTORY ${OUTPUT_DIR}
    COMMAND_ERROR_IS_FATAL ANY)
