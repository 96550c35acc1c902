# Prints the stub's size, and fails the build when the stub imports anything
# beyond KERNEL32, USER32, GDI32 and ADVAPI32 (or not all four: a broken
# import directory would list none), or when it holds constructor or
# destructor entries (a section of the linker script's lists that is not
# empty), which nothing in the stub would run.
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
