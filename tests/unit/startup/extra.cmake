# The start-up tests also check the resource step's output: the generated
# streams are compiled in and inflated with zlib, and the step itself is run
# on broken sources.
if(NOT TARGET tsfx_resources)
    add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${CMAKE_BINARY_DIR}/resources)
endif()
find_package(ZLIB REQUIRED)
target_sources(unit_${area} PRIVATE $<TARGET_OBJECTS:tsfx_resources>)
target_include_directories(unit_${area} PRIVATE $<TARGET_PROPERTY:tsfx_resources,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(unit_${area} PRIVATE ZLIB::ZLIB)
target_compile_definitions(unit_${area} PRIVATE
    TSFX_PYTHON="${TSFX_PYTHON}"
    TSFX_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
