// Engine hooks of the native decoder tests; see decoder_harness.h.
#include "decoder_harness.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/data_paths.h"
#include "engine/fatal_messages.h"
#include "engine/state.h"
#include "inflate/inflate.h"
#include "inflate/table_memory.h"

// Feeds a byte vector to Inflate piece by piece and gathers what it puts out. RunInflate sets up
// Feed, Sink and State, then calls Inflate through CallGuarded; the decoder calls back into
// NextInputByte and FlushOutput, which find the current run through those file-wide variables, so
// only one run can be active at a time. FatalMessage leaves by longjmp to the setjmp in
// CallGuarded.
TableMemoryCounters TableMemory;

namespace {

std::set<const void*> LiveBlocks;

struct InputFeed {
    const Bytes* stream = nullptr;
    size_t next = 0;           // next stream byte to be read into the buffer
    uint32 pieceSize = 2048;
    uint32 pastEnd = 0;
} Feed;

struct OutputSink {
    InflateRun* run = nullptr;
    size_t cap = 0;
    bool toMemory = false;
    const uint8* memoryStart = nullptr;
} Sink;

uint8 InputBuffer[2068];
uint8 OutputBuffer[2068];
std::jmp_buf Escape;
std::string FatalText;

// Overwrites the buffer from its start, so it may only be called once InputCount is 0. A stream of
// 5,000 bytes with pieces of 2,048 arrives as 2,048, 2,048 and 904; after that it returns 0 and
// leaves State as it was.
uint32 RefillInput() {
    size_t left = Feed.stream->size() - Feed.next;
    uint32 piece = left < Feed.pieceSize ? static_cast<uint32>(left) : Feed.pieceSize;
    if (piece == 0) return 0;
    std::memcpy(InputBuffer, Feed.stream->data() + Feed.next, piece);
    Feed.next += piece;
    State.InputPointer = InputBuffer;
    State.InputCount = piece;
    return piece;
}

// The decoder may take bytes from the current piece itself, so what it has
// consumed is what was refilled less what is left of the piece.
size_t BytesConsumed() {
    return Feed.next - State.InputCount;
}

}  // namespace

// At the end of the stream *slot keeps its old value and the result is 0 instead of 8.
int NextInputByte(uint16* slot) {
    if (State.InputCount == 0 && RefillInput() == 0) {
        Feed.pastEnd++;
        return 0;
    }
    *slot = *State.InputPointer++;
    State.InputCount--;
    return 8;
}

int FlushOutput() {
    InflateRun& run = *Sink.run;
    if (State.OutputFill != IoBufferUse) run.flushedPartialBuffer = true;
    // Recorded before the cap checks, so a flush that ends the run is counted too.
    run.takenAtFlush.push_back(BytesConsumed());
    if (Sink.toMemory) {
        State.OutputFill = 0;
        // The pointer is never set back in this mode, so its distance from the start is the whole
        // output so far. The check comes after the bytes were written.
        if (static_cast<size_t>(State.OutputPointer - Sink.memoryStart) > Sink.cap) {
            run.outputCapped = true;
            FatalMessage("output cap");
        }
        return 0;
    }
    run.output.insert(run.output.end(), OutputBuffer, OutputBuffer + State.OutputFill);
    State.OutputPointer = OutputBuffer;
    State.OutputFill = 0;
    if (run.output.size() > Sink.cap) {
        run.outputCapped = true;
        FatalMessage("output cap");
    }
    return 0;
}

void FatalMessage(const char* text) {
    FatalText = text;
    std::longjmp(Escape, 1);
}

void* AllocateTableMemory(uint32 bytes) {
    TableMemory.allocations++;
    // Counts down to the failing call: with failAt 2 the first call leaves 1 and succeeds, the
    // second reaches 0 and fails. From then on 0 means that no call fails.
    if (TableMemory.failAt != 0 && --TableMemory.failAt == 0) return nullptr;
    void* block = std::calloc(1, bytes);
    LiveBlocks.insert(block);
    TableMemory.live++;
    return block;
}

void FreeTableMemory(void* block) {
    if (LiveBlocks.erase(block) == 0) std::abort();  // not a block of ours
    TableMemory.live--;
    std::free(block);
}

bool IsLiveTableBlock(const void* block) {
    return LiveBlocks.count(block) != 0;
}

long FreeLeftoverTables() {
    long freed = 0;
    // FreeTableMemory erases the block from the set, so each round starts again at begin() instead
    // of advancing an iterator that has become invalid.
    while (!LiveBlocks.empty()) {
        FreeTableMemory(const_cast<void*>(*LiveBlocks.begin()));
        freed++;
    }
    return freed;
}

uint8* TestWindow() {
    static uint8* window = static_cast<uint8*>(std::calloc(1, 32768));
    return window;
}

void ResetWindow() {
    std::memset(TestWindow(), 0, 32768);
}

bool CallGuarded(void (*fn)(void*), void* arg, std::string* fatal) {
    FatalText.clear();
    // The jump is valid only while this frame is active, which is why fn is called from here.
    if (setjmp(Escape) != 0) {
        if (fatal) *fatal = FatalText;
        return false;
    }
    fn(arg);
    return true;
}

namespace {

void InflateInto(void* result) {
    *static_cast<int*>(result) = Inflate();
}

}  // namespace

InflateRun RunInflate(const Bytes& stream, const InflateOptions& options) {
    InflateRun run;
    Feed = InputFeed();
    Feed.stream = &stream;
    Feed.pieceSize = options.pieceSize;
    Sink.run = &run;
    Sink.cap = options.outputCap;
    Sink.toMemory = options.toMemory;
    // Blocks left by earlier runs are subtracted, so they don't count against this one.
    long liveBefore = TableMemory.live;

    State.SlidingWindow = TestWindow();
    State.InputCount = 0;
    State.InputPointer = nullptr;
    State.OutputFill = 0;
    Bytes memory;
    if (options.toMemory) {
        // The cap is noticed only at a flush, after the bytes are in place; the extra 32,768 bytes
        // take what lands beyond it.
        memory.resize(options.outputCap + 32768);
        State.OutputPointer = memory.data();
        Sink.memoryStart = memory.data();
    } else {
        State.OutputPointer = OutputBuffer;
    }

    int result = -1;
    if (CallGuarded(InflateInto, &result, &run.fatal)) {
        run.result = result;
        if (options.toMemory) {
            run.output.assign(memory.data(), State.OutputPointer);
        } else if (State.OutputFill > 0) {
            // Appended directly, since FlushOutput would report this last short fill as a partial
            // flush.
            run.output.insert(run.output.end(), OutputBuffer, OutputBuffer + State.OutputFill);
        }
    }
    run.bytesPastEnd = Feed.pastEnd;
    run.consumed = BytesConsumed();
    run.liveTablesAfter = TableMemory.live - liveBefore;
    return run;
}

InflateRun FlushWindowAfter(uint32 fill, uint16 count, uint32* fillAfter) {
    InflateRun run;
    Sink = OutputSink();
    Sink.run = &run;
    Sink.cap = 64u << 20;
    State.SlidingWindow = TestWindow();
    std::memset(OutputBuffer, 0x5A, fill);
    State.OutputPointer = OutputBuffer + fill;
    State.OutputFill = fill;
    FlushWindow(count);
    *fillAfter = State.OutputFill;
    // What FlushWindow left in the buffer is added here, so the output is complete whether or not
    // a flush took place.
    run.output.insert(run.output.end(), OutputBuffer, OutputBuffer + State.OutputFill);
    return run;
}
