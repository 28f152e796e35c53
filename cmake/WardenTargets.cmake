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

# warden_add_test(NAME name DRIVER sim|real SOURCES ... [LIBS ...] [LOCKS ...] [OWN_MAIN] [ARGS ...])
# One executable and one CTest entry, run under Wine from the folder of its driver with the ARGS.
# GoogleTest's main is linked in unless the sources bring a main of their own (OWN_MAIN).
function(warden_add_test)
    cmake_parse_arguments(T "OWN_MAIN" "NAME;DRIVER" "SOURCES;LIBS;LOCKS;ARGS" ${ARGN})
    if(T_DRIVER STREQUAL "sim")
        set(dir ${WARDEN_SIM_TEST_DIR})
    elseif(T_DRIVER STREQUAL "real")
        set(dir ${WARDEN_REAL_TEST_DIR})
    else()
        message(FATAL_ERROR "warden_add_test(${T_NAME}): DRIVER must be sim or real")
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    warden_project_target(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    if(NOT T_OWN_MAIN)
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
    if(T_DRIVER STREQUAL "sim")
        add_dependencies(${T_NAME} simgl)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS} WORKING_DIRECTORY ${dir})
    # The library's singletons read the DynamicLog switch at load, so an executable that carries them
    # must not start while another test has the switch set in the registry.
    if("warden_module" IN_LIST T_LIBS AND NOT "registry" IN_LIST T_LOCKS)
        list(APPEND T_LOCKS registry)
    endif()
    if(T_LOCKS)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
endfunction()
