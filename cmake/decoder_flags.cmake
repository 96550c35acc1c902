# The Deflate decoder's own compile options in the stub, on top of the stub's
# (TSFX_STUB_FLAGS), for the files of inflate/. bench/win32 compiles the
# decoder with the same two lists, so the benchmark follows every change.
set(TSFX_DECODER_FLAGS)

set(TSFX_DECODER_SOURCES ${TSFX_ALL_SOURCES})
list(FILTER TSFX_DECODER_SOURCES INCLUDE REGEX "/inflate/[^/]*\\.cpp$")
set_source_files_properties(${TSFX_DECODER_SOURCES} PROPERTIES COMPILE_OPTIONS "${TSFX_DECODER_FLAGS}")
