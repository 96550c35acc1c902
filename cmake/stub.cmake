# The win32 preset: the stub (no C or C++ runtime, four system DLLs) and the
# Win32 programs of the test bench.

# Generated resources (the message table and password template streams).
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
    add_subdirectory(resources)
endif()

# No -fdata-sections: with it mingw places zero-initialised globals in .data
# instead of .bss, and the file carries them as bytes. mingw keeps the frame
# pointer at -Os on i686; without it the code is about 800 bytes smaller.
# Win32 promises only 4-byte stack alignment and the stub uses no SSE, so it
# asks for no more.
set(TSFX_STUB_FLAGS
    -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -fno-stack-protector -ffunction-sections
    -fomit-frame-pointer -mpreferred-stack-boundary=2
    -mno-sse -Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)
include(cmake/decoder_flags.cmake)

add_executable(tsfx32 WIN32 ${TSFX_ALL_SOURCES})
if(TARGET tsfx_resources)
    target_sources(tsfx32 PRIVATE $<TARGET_OBJECTS:tsfx_resources>)
    target_include_directories(tsfx32 PRIVATE $<TARGET_PROPERTY:tsfx_resources,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
target_include_directories(tsfx32 PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(tsfx32 PRIVATE ${TSFX_STUB_FLAGS})
target_link_options(tsfx32 PRIVATE
    -nostdlib -nostartfiles -Wl,-e,_EntryPoint@0 -Wl,-u,_HeaderBlock -mwindows
    -Wl,--gc-sections -s -Wl,--disable-runtime-pseudo-reloc -Wl,--no-insert-timestamp)
target_link_libraries(tsfx32 PRIVATE kernel32 user32 gdi32 advapi32 gcc)
set_target_properties(tsfx32 PROPERTIES OUTPUT_NAME tsfx32 SUFFIX .exe)

# Report the stub's size and check what it imports after every build.
add_custom_command(TARGET tsfx32 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSTUB=$<TARGET_FILE:tsfx32> -P ${PROJECT_SOURCE_DIR}/cmake/report_stub.cmake
    VERBATIM)

add_subdirectory(bench/win32)
if(EXISTS ${PROJECT_SOURCE_DIR}/tests/driver/CMakeLists.txt)
    add_subdirectory(tests/driver)
endif()
