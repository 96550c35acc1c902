// inflate_timing STREAM ORIGINAL REPS [both|ours|zlib]: the decoder as built
// for the stub against zlib built for the same target, in one Win32 program.
// STREAM is a raw Deflate stream of ORIGINAL; each repetition decodes it with
// our Inflate and with zlib's inflate in turn (or with one of them), each
// into the same poisoned output buffer, checks the output outside the timed
// call and keeps the wall time of the call (QueryPerformanceCounter). Prints
// one line: output bytes, then the minimum and median seconds of each.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_hooks.h"

typedef std::vector<uint8> Bytes;

static bool ReadWholeFile(const char* path, Bytes* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8 piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, f)) > 0) out->insert(out->end(), piece, piece + got);
    std::fclose(f);
    return true;
}

static size_t DecodeOurs(const Bytes& stream, uint8* output, uint8* window) {
    size_t produced;
    if (DecodeBenchStream(stream.data(), stream.size(), output, window, &produced) != 0) return 0;
    return produced;
}

static size_t DecodeZlib(const Bytes& stream, uint8* output, size_t room) {
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return 0;
    z.next_in = const_cast<uint8*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = output;
    z.avail_out = static_cast<uInt>(room);
    int r = inflate(&z, Z_FINISH);
    size_t produced = z.total_out;
    inflateEnd(&z);
    return r == Z_STREAM_END ? produced : 0;
}

static double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency;
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: inflate_timing STREAM ORIGINAL REPS [both|ours|zlib]\n");
        return 2;
    }
    Bytes stream, original;
    if (!ReadWholeFile(argv[1], &stream) || !ReadWholeFile(argv[2], &original)) {
        std::fprintf(stderr, "inflate_timing: cannot read the input files\n");
        return 2;
    }
    int reps = std::atoi(argv[3]);
    const char* which = argc > 4 ? argv[4] : "both";
    bool runOurs = std::strcmp(which, "zlib") != 0;
    bool runZlib = std::strcmp(which, "ours") != 0;

    Bytes window(32776);
    Bytes output(original.size() + 65536);
    std::vector<double> ours, zlib;
    for (int rep = 0; rep < reps; rep++) {
        for (int decoder = 0; decoder < 2; decoder++) {
            if (decoder == 0 ? !runOurs : !runZlib) continue;
            std::memset(output.data(), 0xA5, output.size());
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            size_t produced = decoder == 0 ? DecodeOurs(stream, output.data(), window.data())
                                           : DecodeZlib(stream, output.data(), output.size());
            QueryPerformanceCounter(&end);
            if (produced != original.size() || std::memcmp(output.data(), original.data(), produced) != 0) {
                std::fprintf(stderr, "inflate_timing: %s decoded %s wrongly\n", decoder == 0 ? "ours" : "zlib",
                             argv[1]);
                return 1;
            }
            (decoder == 0 ? ours : zlib).push_back(Seconds(start, end));
        }
    }
    std::printf("%zu", original.size());
    for (std::vector<double>* times : {&ours, &zlib}) {
        if (times->empty()) {
            std::printf(" - -");
            continue;
        }
        std::sort(times->begin(), times->end());
        size_t n = times->size();
        double median = n % 2 ? (*times)[n / 2] : ((*times)[n / 2 - 1] + (*times)[n / 2]) / 2;
        std::printf(" %.4f %.4f", times->front(), median);
    }
    std::printf("\n");
    return 0;
}
