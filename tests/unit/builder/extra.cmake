# The builder's tests link its sources (not its main) and run the built tool;
# zlib's crc32 is the independent oracle for StubCrc.
find_package(ZLIB REQUIRED)
file(GLOB builder_sources ${PROJECT_SOURCE_DIR}/tools/*.cpp)
list(FILTER builder_sources EXCLUDE REGEX "build_main\\.cpp$")
target_sources(unit_builder PRIVATE ${builder_sources})
target_link_libraries(unit_builder PRIVATE ZLIB::ZLIB)
target_compile_definitions(unit_builder PRIVATE
    TSFX_BUILD_TOOL="$<TARGET_FILE:tsfx-build>"
    TSFX_REAL_STUB="${TSFX_STUB_FILE}"
    TSFX_HOST_BUILD="${CMAKE_BINARY_DIR}"
    TSFX_CMAKE="${CMAKE_COMMAND}")
add_dependencies(unit_builder tsfx-build)
