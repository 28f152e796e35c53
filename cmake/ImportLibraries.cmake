# Run as a script (cmake -P) after Warden.dll is linked: makes its import libraries MINGW_LIBRARY and
# MSVC_LIBRARY with DLLTOOL from DEF. Each "Name = Name@n @ordinal" line of the .def becomes
# "Name@n @ordinal", so that the libraries define the symbols a WINAPI caller refers to (_Name@n),
# and -k imports them by the exported, undecorated name.
file(STRINGS ${DEF} lines)
set(decorated "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([ \t]*)[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*([A-Za-z_][A-Za-z0-9_]*@[0-9]+)" "\\1\\2"
        line "${line}")
    string(APPEND decorated "${line}\n")
endforeach()
set(decorated_def ${WORK_DIR}/Warden.decorated.def)
file(WRITE ${decorated_def} "${decorated}")
# dlltool names the libraries' internal symbols after the path it is given: a bare file name, so that
# no path of the build machine gets into them.
foreach(library ${MINGW_LIBRARY} ${MSVC_LIBRARY})
    get_filename_component(folder ${library} DIRECTORY)
    get_filename_component(name ${library} NAME)
    execute_process(COMMAND ${DLLTOOL} -k -d ${decorated_def} -D Warden.dll -l ${name}
        WORKING_DIRECTORY ${folder}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
