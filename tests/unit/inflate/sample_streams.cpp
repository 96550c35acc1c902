// Sample inputs and their Deflate streams; see sample_streams.h.
#include "sample_streams.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace {

// Words in sentences with punctuation, numbers and line breaks.
Bytes MakeText(size_t size, uint32 seed) {
    static const char* words[] = {
        "the", "archive", "member", "window", "stream", "of", "and", "a", "to", "in", "decoder",
        "block", "length", "distance", "code", "table", "is", "that", "for", "with", "Tolvane",
        "self-extractor", "folder", "file", "bytes", "which", "when", "from", "every", "Huffman",
        "literal", "output", "input", "buffer", "dialog", "message", "version", "Windows", "disk"};
    // The standard fixes the output sequence of mt19937, and the draws are reduced with % rather
    // than a library distribution, so a seed gives the same text with every standard library.
    std::mt19937 random(seed);
    std::string text;
    size_t sentence = 0;
    while (text.size() < size) {
        text += words[random() % (sizeof words / sizeof *words)];
        if (random() % 17 == 0) text += " " + std::to_string(random() % 100000);
        // The word count is not reset at a full stop; a sentence ends when the running count is a
        // multiple of a fresh divisor from 5 to 13. Word 10 ends one if 5 or 10 is drawn, while
        // words 1 to 4 cannot.
        if (++sentence % (5 + random() % 9) == 0) {
            text += random() % 4 == 0 ? ".\n" : ". ";
        } else {
            text += random() % 11 == 0 ? ", " : " ";
        }
    }
    // The loop stops only after a whole word and its separator, so the surplus is cut off here,
    // perhaps inside a word.
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Records of little-endian words with small deltas, zero padding, a string
// table and some noise, roughly as in an executable's data.
Bytes MakeBinary(size_t size, uint32 seed) {
    std::mt19937 random(seed);
    Bytes b;
    // Kept across records, so a later run of words goes on from where the last one stopped.
    uint32 counter = 0x401000;
    while (b.size() < size) {
        switch (random() % 4) {
        case 0:
            for (int i = 0; i < 64; i++) {
                // Steps of 0 to 15 mostly leave the upper three bytes alone, which gives near
                // matches at distance 4. 0x401005 is stored as 05 10 40 00.
                counter += random() % 16;
                for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8>(counter >> (8 * k)));
            }
            break;
        case 1:
            // The run is 0 to 299 bytes long; an empty one only costs another turn of the loop.
            b.insert(b.end(), random() % 300, 0);
            break;
        case 2: {
            const char* names[] = {"GetProcAddress", "LoadLibraryA", "MessageBoxA", "_lread", "LocalAlloc"};
            for (int i = 0; i < 8; i++) {
                const char* n = names[random() % 5];
                while (*n) b.push_back(static_cast<uint8>(*n++));
                b.push_back(0);
            }
            break;
        }
        default:
            for (int i = 0; i < 96; i++) b.push_back(static_cast<uint8>(random() % 7 == 0 ? random() : 0x90));
        }
    }
    b.resize(size);
    return b;
}

Bytes MakeRandom(size_t size, uint32 seed) {
    std::mt19937 random(seed);
    Bytes b(size);
    for (auto& x : b) x = static_cast<uint8>(random());
    return b;
}

// Runs of one byte from 1 to 100,000 long.
Bytes MakeRuns(size_t size, uint32 seed) {
    std::mt19937 random(seed);
    Bytes b;
    while (b.size() < size) {
        // About one draw in five takes the long range, 0 to 99,999; the others give 1 to 600. With
        // only four byte values, neighbouring runs often merge into a longer one.
        size_t run = random() % 5 == 0 ? random() % 100000 : 1 + random() % 600;
        b.insert(b.end(), run, static_cast<uint8>(random() % 4));
    }
    b.resize(size);
    return b;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes b;
    for (auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

std::string TempDir() {
    // Made on the first call and shared by all later ones. mkdtemp writes the final name into its
    // argument, hence the writable array; if it fails, /tmp itself is used.
    static std::string dir = [] {
        char pattern[] = "/tmp/tsfx-inflate-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

bool ReadFile(const std::string& path, Bytes* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

uint32 Le(const Bytes& b, size_t at, int n) {
    uint32 v = 0;
    // Goes from the highest offset down, so the byte at b[at] ends up lowest: 50 4B 01 02 reads as
    // 0x02014B50. The caller keeps at + n within b, and n is at most 4.
    for (int i = n; i-- > 0;) v = (v << 8) | b[at + i];
    return v;
}

// The raw data of an archive's first member through its central header.
// False when the member is not deflated.
bool FirstDeflatedMember(const Bytes& zip, Bytes* stream) {
    if (zip.size() < 22) return false;
    // The end record takes 22 bytes plus an optional archive comment, so the search starts at the
    // last place it can stand and moves backwards.
    size_t end = zip.size() - 22;
    while (end > 0 && Le(zip, end, 4) != 0x06054B50) end--;
    size_t central = Le(zip, end + 16, 4);
    if (Le(zip, central, 4) != 0x02014B50 || Le(zip, central + 10, 2) != 8) return false;
    // The size comes from the central header because the local one may hold zero when a data
    // descriptor follows the data.
    uint32 size = Le(zip, central + 20, 4);
    size_t local = Le(zip, central + 42, 4);
    // The local header's own name and extra lengths count here, since its extra field may differ
    // from the central one. With the name member.bin and no extra field, the data starts 30 + 10 =
    // 40 bytes after the local header.
    size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    stream->assign(zip.begin() + data, zip.begin() + data + size);
    return true;
}

}  // namespace

const std::vector<SampleInput>& MediumInputs() {
    // Built once and never changed, so the pointers to its data that ZlibStreams stores stay
    // valid.
    static const std::vector<SampleInput> inputs = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"short text", MakeText(300, 1)},
        {"text", MakeText(120000, 2)},
        {"binary", MakeBinary(150000, 3)},
        {"random", MakeRandom(70000, 4)},
        {"runs", MakeRuns(400000, 5)},
        {"compressed", ZlibDeflate(MakeText(150000, 6), 9, Z_DEFAULT_STRATEGY)},
        {"mix", Concat({MakeText(30000, 7), MakeRandom(20000, 8), MakeRuns(40000, 9), MakeBinary(30000, 10)})},
    };
    return inputs;
}

const std::vector<SampleInput>& LargeInputs() {
    static const std::vector<SampleInput> inputs = {
        {"large text", MakeText(3u << 20, 11)},
        {"large binary", MakeBinary(2u << 20, 12)},
        {"large random", MakeRandom(1u << 20, 13)},
        {"large mix", Concat({MakeText(1u << 20, 14), MakeRuns(1u << 20, 15), MakeRandom(256u << 10, 16),
                              MakeBinary(768u << 10, 17)})},
    };
    return inputs;
}

Bytes ZlibDeflate(const Bytes& input, int level, int strategy, size_t syncEvery) {
    z_stream z = {};
    // Negative window bits select raw Deflate with a 32 KB window, without zlib header or
    // checksum.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) std::abort();
    // Must hold the whole stream, because each piece gets a single deflate call. deflateBound does
    // not count the sync flushes, so 8 bytes are added for each: 120,000 bytes cut every 10,000
    // add 96.
    Bytes out(deflateBound(&z, input.size()) + 64 + (syncEvery ? input.size() / syncEvery * 8 : 0));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    size_t at = 0;
    // The test stands at the end so that empty input still gets its one Z_FINISH call and yields a
    // complete stream.
    do {
        size_t piece = syncEvery ? std::min(syncEvery, input.size() - at) : input.size() - at;
        z.next_in = const_cast<uint8*>(input.data() + at);
        z.avail_in = static_cast<uInt>(piece);
        at += piece;
        // The last piece finishes the stream instead of being flushed: 25,000 bytes cut every
        // 10,000 give two sync flushes, and 20,000 give one.
        int flush = at == input.size() ? Z_FINISH : Z_SYNC_FLUSH;
        int r = deflate(&z, flush);
        if (r != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)) std::abort();
    } while (at < input.size());
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool ZlibInflate(const Bytes& stream, Bytes* output) {
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    output->clear();
    z.next_in = const_cast<uint8*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint8 piece[65536];
    int r;
    // Goes on while input is left or the piece was filled, as more output may then be pending. A
    // truncated stream runs out of both and leaves the loop without Z_STREAM_END; the output then
    // holds what was decoded so far.
    do {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        r = inflate(&z, Z_NO_FLUSH);
        output->insert(output->end(), piece, piece + (sizeof piece - z.avail_out));
    } while (r == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

const std::vector<SampleStream>& ZlibStreams() {
    // Each input gives 10 levels times 5 strategies plus one flushed stream, 51 in all.
    static const std::vector<SampleStream> streams = [] {
        const struct {
            const char* name;
            int strategy;
        } strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED},
                          {"huffman-only", Z_HUFFMAN_ONLY}, {"rle", Z_RLE}, {"fixed", Z_FIXED}};
        std::vector<SampleStream> all;
        for (const SampleInput& input : MediumInputs()) {
            for (int level = 0; level <= 9; level++)
                for (auto& s : strategies)
                    all.push_back({"zlib level " + std::to_string(level) + " " + s.name + ", " + input.name,
                                   ZlibDeflate(input.data, level, s.strategy), &input.data});
            all.push_back({"zlib level 6 with sync flushes, " + input.name,
                           ZlibDeflate(input.data, 6, Z_DEFAULT_STRATEGY, 10000), &input.data});
        }
        return all;
    }();
    return streams;
}

std::vector<SampleStream> ArchiverStreams(const std::string& tool, const std::vector<SampleInput>& inputs,
                                          const std::vector<int>& levels) {
    std::vector<SampleStream> all;
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return all;
    std::string dir = TempDir();
    for (const SampleInput& input : inputs) {
        std::string file = dir + "/member.bin", zip = dir + "/archive.zip";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the archiver reads it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(input.data.data()),
                                                    static_cast<std::streamsize>(input.data.size()));
        for (int level : levels) {
            // Both tools would update an archive that already exists, so the previous level's file
            // must go first.
            std::remove(zip.c_str());
            // The cd runs in the child shell and leaves the test's own working directory alone.
            // Every tool name other than zip takes the 7z command.
            std::string command = tool == "zip"
                ? "cd " + dir + " && zip -q -X -" + std::to_string(level) + " archive.zip member.bin"
                : "cd " + dir + " && 7z a -bd -bso0 -bsp0 -tzip -mm=Deflate -mx=" + std::to_string(level) +
                      " archive.zip member.bin";
            Bytes archive, stream;
            if (std::system(command.c_str()) != 0 || !ReadFile(zip, &archive)) continue;
            if (!FirstDeflatedMember(archive, &stream)) continue;  // stored: nothing to inflate
            // Only the address of the input is kept, so the caller's vector must outlive the
            // returned streams and stay unchanged.
            all.push_back({tool + " -" + std::to_string(level) + ", " + input.name, stream, &input.data});
        }
        std::remove(file.c_str());
        std::remove(zip.c_str());
    }
    return all;
}
