# Helpers shared by every target of the project: warnings, static runtime, test registration.

set(WARDEN_BIN_DIR      ${CMAKE_BINARY_DIR}/bin)
# A test's driver is chosen by the folder it runs from: the simulated opengl32.dll is built into
# WARDEN_SIM_TEST_DIR; WARDEN_REAL_TEST_DIR holds no opengl32.dll, so Wine's own (Mesa) is used.
set(WARDEN_SIM_TEST_DIR  ${CMAKE_BINARY_DIR}/tests/sim)
set(WARDEN_REAL_TEST_DIR ${CMAKE_BINARY_DIR}/tests/real)
# The example host loads Warden.dll from its own folder, which holds no opengl32.dll of ours.
set(WARDEN_HOST_DIR      ${CMAKE_BINARY_DIR}/examples/host)

# Project code: all warnings, as errors; __FILE__ relative to the source root; runtime libraries
# linked in so that only system DLLs are imported.
function(warden_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
        -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
    get_target_property(kind ${target} TYPE)
    if(NOT kind STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
endfunction()

# warden_add_test(NAME name DRIVER sim|real SOURCES ... [LIBS ...] [LOCKS ...])
# One executable and one CTest entry, run under Wine from the folder of its driver. A test that links
# the library's singletons (warden_module) also takes the registry lock: they read the DynamicLog switch
# when the executable starts, and a switch another test turned on meanwhile would have it write
# Warden.log under that test's feet.
function(warden_add_test)
    cmake_parse_arguments(T "" "NAME;DRIVER" "SOURCES;LIBS;LOCKS" ${ARGN})
    if(T_DRIVER STREQUAL "sim")
        set(dir ${WARDEN_SIM_TEST_DIR})
    elseif(T_DRIVER STREQUAL "real")
        set(dir ${WARDEN_REAL_TEST_DIR})
    else()
        message(FATAL_ERROR "warden_add_test(${T_NAME}): DRIVER must be sim or real")
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    warden_project_target(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
    if(T_DRIVER STREQUAL "sim")
        add_dependencies(${T_NAME} simgl)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${dir})
    if("warden_module" IN_LIST T_LIBS)
        list(APPEND T_LOCKS registry)
        list(REMOVE_DUPLICATES T_LOCKS)
    endif()
    if(T_LOCKS)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
endfunction()
