# Source lists shared by both builds. A file that includes "win32.h" or
# <windows.h> is a Win32 file and goes into the stub only; every other file of
# engine/, inflate/ and ui/ is a pure part that the host build compiles too.
function(tsfx_collect_sources out_all out_pure)
    file(GLOB all CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/engine/*.cpp
        ${PROJECT_SOURCE_DIR}/inflate/*.cpp
        ${PROJECT_SOURCE_DIR}/ui/*.cpp)
    set(pure "")
    foreach(f IN LISTS all)
        file(STRINGS ${f} hits REGEX "#include [<\"](.*/)?(win32|windows)\\.h[>\"]")
        if(NOT hits)
            list(APPEND pure ${f})
        endif()
    endforeach()
    set(${out_all} ${all} PARENT_SCOPE)
    set(${out_pure} ${pure} PARENT_SCOPE)
endfunction()
