# The host preset: native unit tests of the pure parts, the builder, and
# (where their folders exist) fuzz targets and benchmarks.
enable_testing()

option(TSFX_SANITIZE "Build the unit tests with address and undefined-behaviour sanitizers" ON)
if(TSFX_SANITIZE)
    set(TSFX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()

# The pure parts, as a static library: a test program pulls in only the files
# it uses and supplies the engine hooks those files call.
add_library(tsfx_pure STATIC ${TSFX_PURE_SOURCES})
target_include_directories(tsfx_pure PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(tsfx_pure PRIVATE -Wall -Wextra -Wno-unused-parameter ${TSFX_SANITIZER_FLAGS})

# The stub of the win32 preset's build, which the builder of this tree uses
# by default, its tests build with and `cmake --install` installs.
set(TSFX_STUB_FILE ${PROJECT_SOURCE_DIR}/build/win32/tsfx32.exe CACHE FILEPATH
    "The stub of the win32 build")

find_package(GTest REQUIRED)
include(GoogleTest)

# One test program per folder of tests/unit: each folder may supply the
# engine hooks (NextInputByte, FatalMessage, ...) its own way.
file(GLOB unit_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/unit/*)
foreach(dir IN LISTS unit_dirs)
    if(IS_DIRECTORY ${dir})
        get_filename_component(area ${dir} NAME)
        file(GLOB unit_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
        if(unit_sources)
            add_executable(unit_${area} ${unit_sources})
            target_include_directories(unit_${area} PRIVATE ${PROJECT_SOURCE_DIR} ${dir})
            target_compile_options(unit_${area} PRIVATE ${TSFX_SANITIZER_FLAGS})
            target_link_options(unit_${area} PRIVATE ${TSFX_SANITIZER_FLAGS})
            target_link_libraries(unit_${area} PRIVATE tsfx_pure GTest::gtest GTest::gtest_main)
            if(EXISTS ${dir}/extra.cmake)
                include(${dir}/extra.cmake)
            endif()
            gtest_discover_tests(unit_${area} DISCOVERY_TIMEOUT 60)
        endif()
    endif()
endforeach()

foreach(sub tools tests/fuzz bench)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${sub}/CMakeLists.txt)
        add_subdirectory(${sub})
    endif()
endforeach()
