# zlib is the oracle of the differential tests only; the stub never links it.
find_package(ZLIB REQUIRED)
target_link_libraries(unit_${area} PRIVATE ZLIB::ZLIB)
