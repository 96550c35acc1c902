# The Deflate decoder's own compile options in the stub, on top of the stub's
# (TSFX_STUB_FLAGS), for the file of its symbol loop. bench/win32 compiles the
# decoder with the same lists, so the benchmark follows every change.
set(TSFX_DECODER_FLAGS -Oz)
set(TSFX_DECODER_FLAGS_FILES ${PROJECT_SOURCE_DIR}/inflate/coded_blocks.cpp)

set_source_files_properties(${TSFX_DECODER_FLAGS_FILES} PROPERTIES COMPILE_OPTIONS "${TSFX_DECODER_FLAGS}")
