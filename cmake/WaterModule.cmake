set(WATER_MODULE_MAP ${CMAKE_CURRENT_LIST_DIR}/module.map)

# add_water_module(<name> <sources...>)
#
# Builds modules/<group>/<name>/ as a plug-in library <group>/<name>.so in the
# program folder. Only ShowMDIForm and GetDescribe are exported; the module
# carries its own static copy of runtime and platform. A test source
# <name>_test.cpp beside the module becomes the test <name>_test.
function(add_water_module name)
    get_filename_component(group ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    get_filename_component(group ${group} NAME)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${WATER_DIST_DIR}/${group})
    target_link_libraries(${name} PRIVATE water_runtime)
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
        -Wl,--version-script=${WATER_MODULE_MAP})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${WATER_MODULE_MAP})
    set_property(GLOBAL APPEND PROPERTY WATER_MODULES ${name})
    set(test_source ${CMAKE_CURRENT_SOURCE_DIR}/${name}_test.cpp)
    if(EXISTS ${test_source})
        add_water_test(${name}_test ${test_source})
        add_dependencies(${name}_test ${name} skins)
    endif()
endfunction()

# add_water_test(<name> <sources...>): a GoogleTest program run by ctest against
# the test server that test.sh starts.
function(add_water_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE water_testsupport GTest::gtest)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;WATER_DIST_DIR=${WATER_DIST_DIR}"
        TIMEOUT 300)
endfunction()
