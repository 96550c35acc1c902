// bench_inflate DECODER FILE [LEVEL]: deflates FILE with zlib (raw, LEVEL,
// default 6), then decodes the stream once with DECODER, "ours" (Inflate) or
// "zlib" (inflate into one buffer), checks the output and prints its size.
// Only DecodeOurs and DecodeZlib are meant to be counted (callgrind's
// --toggle-collect), so the set-up stays out of the figures.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_hooks.h"

typedef std::vector<uint8> Bytes;

extern "C" __attribute__((noinline)) int DecodeOurs(const Bytes& stream, uint8* output, uint8* window,
                                                    size_t* produced) {
    return DecodeBenchStream(stream.data(), stream.size(), output, window, produced);
}

extern "C" __attribute__((noinline)) int DecodeZlib(const Bytes& stream, uint8* output, size_t room) {
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return -1;
    z.next_in = const_cast<uint8*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = output;
    z.avail_out = static_cast<uInt>(room);
    int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END ? 0 : 1;
}

static Bytes Deflate(const Bytes& input, int level) {
    z_stream z = {};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, input.size()));
    z.next_in = const_cast<uint8*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_inflate ours|zlib FILE [LEVEL]\n");
        return 2;
    }
    FILE* f = std::fopen(argv[2], "rb");
    if (!f) return 2;
    Bytes input;
    uint8 piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, f)) > 0) input.insert(input.end(), piece, piece + got);
    std::fclose(f);
    Bytes stream = Deflate(input, argc > 3 ? std::atoi(argv[3]) : 6);

    Bytes window(32776);
    Bytes output(input.size() + 65536);
    bool ours = std::strcmp(argv[1], "ours") == 0;
    size_t produced = input.size();
    int result = ours ? DecodeOurs(stream, output.data(), window.data(), &produced)
                      : DecodeZlib(stream, output.data(), output.size());
    if (result != 0 || produced != input.size() || std::memcmp(output.data(), input.data(), input.size()) != 0) {
        std::fprintf(stderr, "%s: wrong output (result %d)\n", argv[1], result);
        return 1;
    }
    std::printf("%zu %zu\n", input.size(), stream.size());
    return 0;
}
