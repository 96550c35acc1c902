# The win32 preset: the stub (no C or C++ runtime, four system DLLs) and the
# Win32 programs of the test bench.

# Generated resources (the message table and password template streams).
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/CMakeLists.txt)
    add_subdirectory(resources)
endif()

# The stub's sources are compiled by clang (cmake/stub-cxx.sh), the rest of
# this preset by the toolchain's g++; the toolchain's ld links the stub.
# The stub is optimised as one program: its sources become LLVM bitcode
# (-flto), and cmake/stub-link.sh joins them into one module, makes every
# symbol but the entry point internal and compiles it into one object before
# ld links it (about 540 bytes less code than file by file).
# No -fdata-sections: with it zero-initialised globals land in the file's
# data instead of the zero-filled section. Win32 promises only 4-byte stack
# alignment and the stub uses no SSE, so it asks for no more; nor does it ask
# for more than a 386 (-march=i386: no cmov, which a 486 or a Pentium under
# Windows 95 would not run; the code is no larger).
# The stub's own functions take their first three arguments in registers
# (-mregparm=3, about 530 bytes less code). clang would apply that to the stdcall
# functions of the Windows API too, so __stdcall (behind WINAPI, CALLBACK,
# APIENTRY and STDMETHODCALLTYPE) is redefined to ask for no register
# arguments: every call into the system, and every procedure the system
# calls, keeps the system's convention. The compiler's own memcpy and memset
# calls use registers as well, which is right only because the stub supplies
# those itself (engine/runtime_support.cpp); nothing of a C runtime may be
# linked into a program built with these flags.
find_program(TSFX_CLANG NAMES clang clang-14 REQUIRED)
set(TSFX_STUB_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/stub-cxx.sh ${TSFX_CLANG})
set(TSFX_STUB_FLAGS
    -Oz -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-threadsafe-statics -fno-stack-protector -ffunction-sections
    -fomit-frame-pointer -mstack-alignment=4 -march=i386
    -mregparm=3 -U__stdcall "-D__stdcall=__attribute__((__stdcall__, __regparm__(0)))"
    -mno-sse -flto -Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type)

add_executable(tsfx32 WIN32 ${TSFX_ALL_SOURCES})
if(TARGET tsfx_resources)
    target_sources(tsfx32 PRIVATE $<TARGET_OBJECTS:tsfx_resources>)
    target_include_directories(tsfx32 PRIVATE $<TARGET_PROPERTY:tsfx_resources,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
target_include_directories(tsfx32 PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(tsfx32 PRIVATE ${TSFX_STUB_FLAGS})
set_target_properties(tsfx32 PROPERTIES CXX_COMPILER_LAUNCHER "${TSFX_STUB_LAUNCHER}"
    RULE_LAUNCH_LINK "${PROJECT_SOURCE_DIR}/cmake/stub-link.sh ${TSFX_CLANG}")
# Per-file options of the decoder's files (set_source_files_properties with
# COMPILE_OPTIONS on inflate/*.cpp) come after the flags above and win.
include(${PROJECT_SOURCE_DIR}/cmake/decoder_flags.cmake)
# The layout of the image is the linker script's (cmake/stub.ld).
set(TSFX_STUB_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/stub.ld)
target_link_options(tsfx32 PRIVATE
    -nostdlib -nostartfiles -Wl,-e,_EntryPoint@0 -Wl,-u,_HeaderBlock -mwindows
    -Wl,--gc-sections -s -Wl,--disable-runtime-pseudo-reloc -Wl,--no-insert-timestamp
    -Wl,-T,${TSFX_STUB_LINKER_SCRIPT} -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/tsfx32.map)
# A change to the script or to the steps behind the link links again.
set_target_properties(tsfx32 PROPERTIES LINK_DEPENDS
    "${TSFX_STUB_LINKER_SCRIPT};${PROJECT_SOURCE_DIR}/cmake/stub-link.sh;${PROJECT_SOURCE_DIR}/cmake/trim_stub.py;${PROJECT_SOURCE_DIR}/cmake/report_stub.cmake")
target_link_libraries(tsfx32 PRIVATE kernel32 user32 gdi32 advapi32 gcc)
set_target_properties(tsfx32 PROPERTIES OUTPUT_NAME tsfx32 SUFFIX .exe)

# Cut the zero-filled tail of the data section from the file (see
# cmake/stub.ld), then report the stub's size and check what it imports and
# that it holds no constructors, after every link.
find_program(TSFX_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_custom_command(TARGET tsfx32 POST_BUILD
    COMMAND ${TSFX_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/trim_stub.py
            $<TARGET_FILE:tsfx32> ${CMAKE_CURRENT_BINARY_DIR}/tsfx32.map
    COMMAND ${CMAKE_COMMAND} -DSTUB=$<TARGET_FILE:tsfx32> -P ${PROJECT_SOURCE_DIR}/cmake/report_stub.cmake
    VERBATIM)

add_subdirectory(bench/win32)
if(EXISTS ${PROJECT_SOURCE_DIR}/tests/driver/CMakeLists.txt)
    add_subdirectory(tests/driver)
endif()
