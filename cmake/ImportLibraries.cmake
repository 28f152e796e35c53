# Run as a script (cmake -P) after Warden.dll is linked: makes its import libraries from DEF,
# MINGW_LIBRARY with mingw's DLLTOOL and MSVC_LIBRARY with LLVM_DLLTOOL. Each "Name = Name@n @ordinal"
# line of the .def becomes "Name@n @ordinal", so that the libraries define the symbols a WINAPI caller
# refers to (_Name@n), and -k imports them by the exported, undecorated name. mingw's dlltool writes
# GNU-style members (.idata$ objects), which link.exe and lld-link refuse under /SAFESEH and cannot
# delay-load; llvm-dlltool writes the short import members Microsoft's tools make.
file(STRINGS ${DEF} lines)
set(decorated "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([ \t]*)[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*([A-Za-z_][A-Za-z0-9_]*@[0-9]+)" "\\1\\2"
        line "${line}")
    string(APPEND decorated "${line}\n")
endforeach()
set(decorated_def ${WORK_DIR}/Warden.decorated.def)
file(WRITE ${decorated_def} "${decorated}")
# The libraries' internal symbols are named after the path dlltool is given: a bare file name, so
# that no path of the build machine gets into them.
function(make_import_library library)
    get_filename_component(folder ${library} DIRECTORY)
    get_filename_component(name ${library} NAME)
    execute_process(COMMAND ${ARGN} -k -d ${decorated_def} -D Warden.dll -l ${name}
        WORKING_DIRECTORY ${folder}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()
make_import_library(${MINGW_LIBRARY} ${DLLTOOL})
make_import_library(${MSVC_LIBRARY} ${LLVM_DLLTOOL} -m i386)
