# One static library per subsystem, made of every source file in its folders (but the EXCLUDE
# files, which another target owns), so that adding a class is adding its two files.
function(zc_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
    set(sources)
    foreach(dir IN LISTS arg_UNPARSED_ARGUMENTS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h")
        list(APPEND sources ${found})
    endforeach()
    foreach(excluded IN LISTS arg_EXCLUDE)
        list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${excluded}")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/Source")
    target_link_libraries(${name} PUBLIC zc_juce PRIVATE zc_warnings)
endfunction()

# One library of test support made of the files of one folder of Tests/ (not its subfolders),
# linked publicly to what follows the kind.
function(zc_add_test_support name kind dir)
    file(GLOB sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    add_library(${name} ${kind} ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE zc_warnings)
endfunction()

# One GoogleTest program per folder of tests, registered with ctest; it links the libraries given.
function(zc_add_test_program name dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE zc_test_main GTest::gtest ${ARGN} zc_warnings)
    # Cases are named by the tests' own name generators, never by their parameters' bytes.
    gtest_discover_tests(${name}
        NO_PRETTY_VALUES
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "ZC_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
endfunction()

# A USB id as udev writes it: four lower-case hex digits ("0x1E" gives "001e").
function(zc_udev_id out value)
    math(EXPR padded "(${value}) + 0x10000" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${padded}" 3 4 digits)
    string(TOLOWER "${digits}" digits)
    set(${out} "${digits}" PARENT_SCOPE)
endfunction()
