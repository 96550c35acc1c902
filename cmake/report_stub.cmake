# Prints the stub's size, and fails the build when the stub imports anything
# beyond KERNEL32, USER32, GDI32 and ADVAPI32 (or not all four: a broken
# import directory would list none), when it holds constructor or destructor
# entries (a section of the linker script's lists that is not empty), which
# nothing in the stub would run, or when a header field that the oldest
# loaders need, or ASLR and NX, changed: Wine loads images that Windows 95
# refuses, so the tests under Wine would not show it.
file(SIZE ${STUB} size)
math(EXPR kib "(${size} + 1023) / 1024")
message("tsfx32.exe: ${size} bytes (${kib} KiB)")
execute_process(COMMAND i686-w64-mingw32-objdump -h -p ${STUB} OUTPUT_VARIABLE dump
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump cannot read tsfx32.exe")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
set(names "")
foreach(d IN LISTS dlls)
    string(REPLACE "DLL Name: " "" name "${d}")
    string(TOUPPER "${name}" upper)
    if(NOT upper MATCHES "^(KERNEL32|USER32|GDI32|ADVAPI32)\\.DLL$")
        message(FATAL_ERROR "tsfx32.exe imports ${name}")
    endif()
    list(APPEND names ${upper})
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(NOT count EQUAL 4)
    message(FATAL_ERROR "tsfx32.exe imports ${count} of the four system DLLs: ${names}")
endif()
message("tsfx32.exe imports: ${names}")

# Windows 95 loads only images for subsystem and system version 4.0 or lower,
# with 512-byte file alignment and 4 KiB sections; ASLR needs the relocations.
set(expected
    "\nMajorOSystemVersion\t4\n" "\nMinorOSystemVersion\t0\n"
    "\nMajorSubsystemVersion\t4\n" "\nMinorSubsystemVersion\t0\n"
    "\nSectionAlignment\t00001000\n" "\nFileAlignment\t\t00000200\n"
    "DYNAMIC_BASE" "NX_COMPAT")
foreach(field IN LISTS expected)
    string(FIND "${dump}" "${field}" at)
    if(at LESS 0)
        string(STRIP "${field}" shown)
        message(FATAL_ERROR "tsfx32.exe lacks \"${shown}\" in its headers")
    endif()
endforeach()
if(dump MATCHES "Entry 5 00000000 00000000")
    message(FATAL_ERROR "tsfx32.exe has no base relocations")
endif()

# The section table: "  N .name  size  vma  lma  offset  align".
string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+ +[0-9a-f]+" sections "${dump}")
foreach(s IN LISTS sections)
    string(REGEX REPLACE "^\n +[0-9]+ ([^ ]+) +([0-9a-f]+)$" "\\1;\\2" fields "${s}")
    list(GET fields 0 name)
    list(GET fields 1 hex)
    math(EXPR bytes "0x${hex}")
    if(name MATCHES "^\\.(ctors|dtors|init_array|fini_array|CRT)" AND bytes GREATER 0)
        message(FATAL_ERROR "tsfx32.exe holds ${bytes} bytes of constructor or destructor entries "
            "(section ${name}); the stub runs none, so every process-wide object must be "
            "constant-initialised")
    endif()
endforeach()
