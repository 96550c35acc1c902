// The resource step's output as the stub carries it: the stored message table
// (53 two-byte offsets, a two-byte zero, a raw Deflate stream) and the password template
// stream, inflated here with zlib; and the step's refusals of broken sources.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_streams.h"

namespace {

// Inflates a whole stream in a single call and returns just the bytes produced. The checks are
// EXPECTs because gtest's ASSERT macros return without a value and so do not compile in a function
// that returns one.
std::vector<uint8> RawInflate(const uint8* stream, uint32 length) {
    z_stream z = {};
    // Negative window bits select raw Deflate: zlib then expects neither its two-byte header nor a
    // checksum at the end, and 15 allows the full 32 KB window.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // Room for far more than the 5,617 bytes a table may have. Output that did not fit would keep
    // inflate from returning Z_STREAM_END and fail the check below.
    std::vector<uint8> out(65536);
    z.next_in = const_cast<uint8*>(stream);
    z.avail_in = length;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "a complete raw Deflate stream";
    // Input left over here would mean that the length constant counts bytes behind the stream's
    // end.
    EXPECT_EQ(z.avail_in, 0u) << "the stored length is the stream's length";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Assembles little-endian values byte by byte, so the address needs no alignment. The top byte is
// cast first because, promoted to a signed int, a value of 0x80 or more shifted by 24 would run
// into the sign bit.
uint32 Word(const uint8* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32>(at[3]) << 24; }
uint16 Half(const uint8* at) { return static_cast<uint16>(at[0] | at[1] << 8); }

std::vector<uint8> Table() {
    return RawInflate(MessageTableStored + MessageTableStreamStart, MessageTableStreamLength);
}

// The offset comes from the stored array, the characters from the inflated table. The result
// points into the caller's vector, which must therefore outlive it; passing a temporary Table()
// would leave a dangling pointer.
const char* Text(const std::vector<uint8>& table, int index) {
    return reinterpret_cast<const char*>(table.data()) + Half(MessageTableStored + 2 * index);
}

TEST(MessageTableStream, StoredLayout) {
    // 53 offsets of two bytes and the two-byte zero: the stream starts at byte 108.
    EXPECT_EQ(MessageTableStreamStart, 53u * 2 + 2);
    EXPECT_EQ(Half(MessageTableStored + 53 * 2), 0u) << "zero behind the offsets";
    std::vector<uint8> table = Table();
    EXPECT_EQ(table.size(), MessageTableInflatedLength);
    EXPECT_LE(table.size(), 5617u) << "the loader's limit";
    // Puts the highest possible template offset at 5619 - 1024 = 4595.
    EXPECT_LE(MainDialogTemplateOffset + 1024, 5619u) << "main copies 1,024 bytes of the template";
    // Texts packed without gaps: each offset is the previous one plus its
    // text's length and NUL; entry 52 directly behind text 51.
    uint32 expected = 0;
    // Runs through entry 52 to check its offset as well, but takes no string length there, since
    // the template rather than a text lies behind it.
    for (int i = 0; i <= 52; i++) {
        uint32 offset = Half(MessageTableStored + 2 * i);
        // Stops at the first wrong offset, because the strlen below would otherwise measure from a
        // wrong place. As an example, "NOAUTO" in entry 7 takes 6 + 1 bytes, so entry 8 starts 7
        // bytes later; an empty text still takes one byte for its NUL.
        ASSERT_EQ(offset, expected) << "entry " << i;
        if (i < 52) expected = offset + static_cast<uint32>(std::strlen(Text(table, i))) + 1;
    }
    EXPECT_EQ(Half(MessageTableStored + 2 * 52), MainDialogTemplateOffset);
}

// Every text of the table, by index; the entries that the program never
// shows are empty. The texts are plain ASCII, so that the conversion from
// the system's OEM code page leaves them as they are in every code page.
TEST(MessageTableStream, EveryText) {
    // The position in this array is the message index, so an unused entry has to stay as an empty
    // string; dropping one would shift all the texts behind it.
    static const char* const texts[52] = {
        /* 0 */ "This is an incomplete self-extractor;\nplease re-create the file and try again.",
        /* 1 */ "Please insert disk %d in drive %s.",
        /* 2 */ "Please insert last disk of set in drive %s.",
        /* 3 */ "",
        /* 4 */ "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number %d.",
        /* 5 */ "No password specified",
        /* 6 */ "Incorrect password specified",
        /* 7 */ "NOAUTO",
        /* 8 */ "Setup",
        /* 9 */ "AUTO",
        /* 10 */ "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT",
        /* 11 */ "Abort unzip operation?",
        /* 12 */ "",
        /* 13 */ "Unzip Aborted",
        /* 14 */ "",
        /* 15 */ "",
        /* 16 */ "File %s already exists.  Overwrite file?",
        /* 17 */ "No folder specified.",
        /* 18 */ "",
        /* 19 */ "",
        /* 20 */ "",
        /* 21 */ "%d file(s) unzipped successfully",
        /* 22 */ "To unzip all files in %s to the specified folder press the Unzip button.",
        /* 23 */ "",
        /* 24 */ "",
        /* 25 */ "",
        /* 26 */ "",
        /* 27 */ "Tolvane not found on your system.\n\nTolvane is an award-winning Windows archive utility "
                 "that brings the convenience of Windows to the use of Zip files.  Tolvane features built-in "
                 "ZIP and UNZIP and an easy to use drag-and-drop interface.  Fully functional evaluation "
                 "versions of Tolvane are available from the Tolvane web site: https://www.tolvane.example/",
        /* 28 */ "Can't create output file: %s",
        /* 29 */ "Unsupported compression method",
        /* 30 */ "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error.",
        /* 31 */ "Invalid ZIP header.  Possible cause: file transfer error.",
        /* 32 */ "Could not create \"%s\" - unzip operation cancelled.",
        /* 33 */ "",
        /* 34 */ "Unzipping %s",
        /* 35 */ "Error writing to %s.  Possible cause: disk full.",
        /* 36 */ "Error reading %s.  Possible cause: bad disk or file transfer error.",
        /* 37 */ "I/O error on file.  Possible cause: file transfer error.",
        /* 38 */ "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the folder "
                 "specified in the \"Unzip To Folder\" field. This folder will be created if it does not "
                 "exist.\n\nYou can also unzip this file with a standard zip utility like Tolvane or PKUNZIP.",
        /* 39 */ "Zip file is damaged, truncated, or has been changed since it was created.   "
                 "If you downloaded this file, try downloading again.",
        /* 40 */ "Zip contains the file name %s, which leads outside the target folder.  "
                 "Unzip operation cancelled.",
        /* 41 */ "",
        /* 42 */ "",
        /* 43 */ "Tolvane Self-Extractor\n\nUnpacks the Zip archive that it carries into a folder of your "
                 "choice.\nWritten by the Tolvane team in Malmo.",
        /* 44 */ "",
        /* 45 */ "Drive %s is not a valid drive, unzip operation cancelled.",
        /* 46 */ "",
        /* 47 */ "",
        /* 48 */ "Unzip to Folder:",
        /* 49 */ "TEMP",
        /* 50 */ "Zip contains filenames longer than are allowed by\nWindows. Tolvane Self-Extractor cannot "
                 "process this\nZip file.",
        /* 51 */ "this self-extractor file",
    };
    std::vector<uint8> table = Table();
    for (int i = 0; i < 52; i++) EXPECT_STREQ(Text(table, i), texts[i]) << "entry " << i;
    // Stops at the template, whose binary fields do hold bytes above 0x7F, such as the 0x90 in its
    // style.
    for (uint32 at = 0; at < MainDialogTemplateOffset; at++)
        EXPECT_LT(table[at], 0x80) << "a byte that the OEM code page decides, at " << at;
}

// The expected lists below fill this struct by position, so the order of the fields must not
// change. A class given by number is kept as "#" and the decimal number, which keeps it apart from
// a class given by name, such as "meter".
struct Item { uint32 style; int16_t x, y, cx, cy; uint16 id; std::string klass, text; };
// Here size is the number of bytes up to the end of the last item, without the zero bytes that
// follow the template.
struct Template { uint32 style; uint16 count; int16_t x, y, cx, cy; std::string caption, face; uint16 points; std::vector<Item> items; size_t size; };

// Reads a NUL-terminated UTF-16 string and moves the caller's position past the terminator, so
// that the next field can be read at once. An empty string still moves it by two. Just the low
// byte of each unit is kept, which is enough for the ASCII texts expected here.
std::string Utf16(const uint8* data, size_t& at) {
    std::string out;
    while (Half(data + at)) { out += static_cast<char>(Half(data + at)); at += 2; }
    at += 2;
    return out;
}

// Reads a DLGTEMPLATE with DS_SETFONT the way the dialog manager does,
// checking the four-byte alignment of every item.
Template ReadTemplate(const uint8* d) {
    Template t{};
    t.style = Word(d);
    // Bytes 4 to 7, the dialog's extended style, are passed over; the password test checks them
    // itself.
    t.count = Half(d + 8);
    t.x = Half(d + 10); t.y = Half(d + 12); t.cx = Half(d + 14); t.cy = Half(d + 16);
    size_t at = 18;
    // Zero words say that neither a menu nor a class is named. Another value would start a longer
    // field, and the fixed step of two bytes would misplace everything read after it.
    EXPECT_EQ(Half(d + at), 0) << "no menu"; at += 2;
    EXPECT_EQ(Half(d + at), 0) << "standard class"; at += 2;
    t.caption = Utf16(d, at);
    // Point size and font name are present because the style has the DS_SETFONT bit, 0x40; without
    // that bit the items would follow the caption directly.
    t.points = Half(d + at); at += 2;
    t.face = Utf16(d, at);
    for (int i = 0; i < t.count; i++) {
        // Rounds up to a multiple of four counted from the template's start: 42 becomes 44, while
        // 44 stays. It is done before each item, so the last one gets no padding behind it and
        // t.size is its true end.
        at = (at + 3) & ~size_t(3);
        Item item{};
        item.style = Word(d + at);
        EXPECT_EQ(Word(d + at + 4), 0u) << "extended style";
        item.x = Half(d + at + 8); item.y = Half(d + at + 10); item.cx = Half(d + at + 12); item.cy = Half(d + at + 14);
        item.id = Half(d + at + 16);
        // The fixed part of an item: two four-byte styles, four two-byte coordinates and the
        // two-byte id.
        at += 18;
        // The word 0xFFFF announces a class number in the next word instead of a name. The
        // predefined numbers used here are 128 for a button, 129 for an edit field and 130 for a
        // static text.
        if (Half(d + at) == 0xFFFF) { item.klass = "#" + std::to_string(Half(d + at + 2)); at += 4; }
        else item.klass = Utf16(d, at);
        item.text = Utf16(d, at);
        // A count of zero means that no extra bytes follow; the next item is looked for right
        // behind this word.
        EXPECT_EQ(Half(d + at), 0) << "no creation data"; at += 2;
        t.items.push_back(item);
    }
    t.size = at;
    return t;
}

// Every field of every item, in order.
void ExpectItems(const std::vector<Item>& got, const std::vector<Item>& want) {
    // The loop below indexes both lists, so their lengths must agree first. This ASSERT leaves
    // just this helper, which is why the callers also assert the number of items, to end the test
    // itself.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].id, want[i].id) << "item " << i;
        EXPECT_EQ(got[i].klass, want[i].klass) << "item " << i;
        EXPECT_EQ(got[i].style, want[i].style) << "item " << i;
        EXPECT_EQ(got[i].x, want[i].x) << "item " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "item " << i;
        EXPECT_EQ(got[i].cx, want[i].cx) << "item " << i;
        EXPECT_EQ(got[i].cy, want[i].cy) << "item " << i;
        EXPECT_EQ(got[i].text, want[i].text) << "item " << i;
    }
}

TEST(MessageTableStream, MainDialogTemplate) {
    std::vector<uint8> table = Table();
    const uint8* d = table.data() + MainDialogTemplateOffset;
    Template t = ReadTemplate(d);
    EXPECT_EQ(t.style, 0x90C800C4u);
    EXPECT_EQ(t.x, 94); EXPECT_EQ(t.y, 23); EXPECT_EQ(t.cx, 230); EXPECT_EQ(t.cy, 114);
    EXPECT_EQ(t.caption, "");
    EXPECT_EQ(t.points, 8); EXPECT_EQ(t.face, "MS Sans Serif");
    ASSERT_EQ(t.items.size(), 14u);
    const std::vector<Item> want = {
        {0x50020080, 6, 6, 162, 24, 101, "#130", ""},
        {0x50020000, 6, 32, 74, 8, 105, "#130", "Unzip to &folder: "},
        {0x50810080, 6, 40, 108, 12, 106, "#129", ""},
        {0x50010000, 118, 39, 50, 14, 115, "#128", "&Browse..."},
        {0x50010003, 6, 56, 161, 10, 102, "#128", "&Overwrite files without prompting"},
        {0x50010003, 6, 70, 166, 10, 111, "#128", ""},
        {0x50010001, 174, 6, 50, 14, 1, "#128", "&Unzip"},
        {0x50010000, 174, 24, 50, 14, 113, "#128", "Run &Tolvane"},
        {0x50010000, 174, 42, 50, 14, 2, "#128", "&Close"},
        {0x50010000, 174, 60, 50, 14, 112, "#128", "&About"},
        {0x50010000, 174, 78, 50, 14, 104, "#128", "&Help"},
        {0x50020080, 17, 82, 153, 8, 103, "#130", ""},
        {0x50020081, 0, 101, 230, 8, 109, "#130", ""},
        {0x50800000, 6, 98, 218, 12, 201, "meter", ""},
    };
    ExpectItems(t.items, want);
    // The template ends the table, followed by its 8 zero bytes.
    ASSERT_EQ(MainDialogTemplateOffset + t.size + 8, table.size());
    // The size check above keeps this loop inside the table; with a shorter tail it would read
    // past the vector's end.
    for (size_t i = t.size; i < t.size + 8; i++) EXPECT_EQ(d[i], 0);
}

TEST(PasswordTemplateStream, InflatesTo414Bytes) {
    std::vector<uint8> bytes = RawInflate(PasswordTemplateStream, PasswordTemplateStreamLength);
    // Asserted before parsing, because ReadTemplate has no length to go by and would run past the
    // end of a shorter buffer.
    ASSERT_EQ(bytes.size(), 414u);
    EXPECT_EQ(PasswordTemplateLength, 414u);
    Template t = ReadTemplate(bytes.data());
    // 406 bytes of template and 8 zero bytes behind it make up the 414.
    EXPECT_EQ(t.size, 406u);
    EXPECT_EQ(Word(bytes.data() + 4), 0u) << "extended style";
    EXPECT_EQ(t.style, 0x90C800C4u);
    EXPECT_EQ(t.x, 71); EXPECT_EQ(t.y, 71); EXPECT_EQ(t.cx, 186); EXPECT_EQ(t.cy, 76);
    EXPECT_EQ(t.caption, "Tolvane Self-Extractor - Password");
    EXPECT_EQ(t.points, 8);
    EXPECT_EQ(t.face, "MS Sans Serif");
    const std::vector<Item> want = {
        {0x50020000, 6, 6, 174, 24, 401, "#130",
         "This self-extracting Zip file is password protected.\n\nPlease type the &password:"},
        {0x508100A0, 6, 38, 174, 12, 402, "#129", ""},
        {0x50010001, 35, 56, 50, 14, 1, "#128", "OK"},
        {0x50010000, 101, 56, 50, 14, 2, "#128", "Cancel"},
    };
    ASSERT_EQ(t.items.size(), 4u);
    ExpectItems(t.items, want);
    for (size_t i = t.size; i < bytes.size(); i++) EXPECT_EQ(bytes[i], 0) << "tail byte " << i;
}

TEST(BuiltinStreams, HoldNoZipSignature) {
    // The third and fourth bytes of the signatures, each looked for behind 'P' and 'K'. Compressed
    // data can contain such a sequence by chance, and a program that searches the finished file
    // for ZIP records could then take it for one.
    const uint8 tails[5][3] = {{3, 4}, {1, 2}, {5, 6}, {0x30, 0x30}, {7, 8}};
    // Offsets, zero word and stream are scanned as one array, so a signature that straddles the
    // border between them is found too.
    struct { const uint8* data; uint32 length; } arrays[] = {
        {MessageTableStored, MessageTableStreamStart + MessageTableStreamLength},
        {PasswordTemplateStream, PasswordTemplateStreamLength},
    };
    for (auto& a : arrays)
        for (uint32 i = 0; i + 4 <= a.length; i++)
            for (auto& tail : tails)
                EXPECT_FALSE(a.data[i] == 'P' && a.data[i + 1] == 'K' && a.data[i + 2] == tail[0] &&
                             a.data[i + 3] == tail[1]) << "at " << i;
}

// The step on a copy of the sources with one change: it must refuse, name
// the reason and write nothing.
class BrokenSources : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tsfx_resources_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* name : {"messages.txt", "main_dialog.dlg", "password_dialog.dlg"})
            Write(name, Read(std::string(TSFX_RESOURCES_DIR) + "/" + name));
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // A file that cannot be opened gives an empty string rather than an error; the searches in
    // ReplaceLine and Constant then fail the test.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the step is run.
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    // Replaces the first line that begins with start. The newline put before the search text ties
    // the match to a line's beginning, so the very first line of a file cannot be replaced, and
    // the chosen line must end in a newline.
    void ReplaceLine(const std::string& name, const std::string& start, const std::string& line) {
        std::string text = Read(dir + "/" + name);
        size_t at = text.find("\n" + start);
        ASSERT_NE(at, std::string::npos);
        // The search starts behind the newline just found, or it would find that one again. The
        // closing newline is kept, so an empty replacement leaves a blank line.
        size_t end = text.find('\n', at + 1);
        Write(name, text.substr(0, at + 1) + line + text.substr(end));
    }
    int Run() {
        std::system(("rm -rf '" + dir + "/out'").c_str());
        std::string command = std::string(TSFX_PYTHON) + " " + TSFX_RESOURCES_DIR + "/make_resources.py --sources '" +
                              dir + "' --out '" + dir + "/out' 2>/dev/null";
        // The raw status from system(), not the script's exit code; the tests compare it with 0
        // and nothing else.
        return std::system(command.c_str());
    }
    // A failed run leaves no output behind: clear the last one first.
    bool Wrote() { return std::ifstream(dir + "/out/builtin_streams.cpp").good(); }
    // Reads a constant from the header that the last run generated. The constants compiled into
    // this test describe the unchanged sources and do not follow a replaced line.
    uint32 Constant(const std::string& name) {
        std::string header = Read(dir + "/out/builtin_streams.h");
        size_t at = header.find(name + " = ");
        EXPECT_NE(at, std::string::npos) << name;
        // Skips the name and the three characters of " = "; stoul stops by itself at the first
        // character that is not a digit.
        return at == std::string::npos ? 0 : static_cast<uint32>(std::stoul(header.substr(at + name.size() + 3)));
    }
    std::string dir;
};

// A letter above 127 in a text is stored in the OEM code page 437 (the
// o-umlaut as 0x94), for the stub to convert to the ANSI code page.
TEST_F(BrokenSources, StoresTextsInTheOemCodePage) {
    // The two bytes are the UTF-8 form of the letter, so the step has to turn them into the single
    // byte 0x94.
    ReplaceLine("messages.txt", "03:", "03: Malm\xc3\xb6");
    ASSERT_EQ(Run(), 0);
    std::string source = Read(dir + "/out/builtin_streams.cpp");
    size_t at = source.find("MessageTableStored[");
    ASSERT_NE(at, std::string::npos);
    std::vector<uint8> stored;
    // Collects the two-digit hex bytes up to the closing brace. Moving on by two steps over the
    // "0x" just read. When no "0x" is left, find returns npos, the largest size_t, which ends the
    // loop as well.
    for (size_t end = source.find("};", at); (at = source.find("0x", at)) < end; at += 2)
        stored.push_back(static_cast<uint8>(std::stoul(source.substr(at, 4), nullptr, 16)));
    ASSERT_GT(stored.size(), MessageTableStreamStart);
    std::vector<uint8> table = RawInflate(stored.data() + MessageTableStreamStart,
                                          static_cast<uint32>(stored.size() - MessageTableStreamStart));
    // Uses the offsets of the newly generated array; Text() would take the compiled-in ones, which
    // do not know the longer entry 3.
    const char* text = reinterpret_cast<const char*>(table.data()) + Half(stored.data() + 2 * 3);
    EXPECT_STREQ(text, "Malm\x94");
}

// The counterpart to the refusals: if the unchanged copy did not build, a failing run in the other
// tests would prove nothing about their change.
TEST_F(BrokenSources, TheCopyBuilds) {
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Wrote());
}

// The table grown to exactly 5,617 bytes loads; one byte more is refused.
// The growth goes into the template (item 103's text), which leaves entry
// 52's offset alone, and text 3 evens out the last odd byte.
TEST_F(BrokenSources, TableLimitOf5617Bytes) {
    const std::string item103 = "item id=103 class=static style=0x50020080 pos=17,82 size=153,8 text=\"";
    // A character takes two bytes in the template, hence the half. The constant is the compiled-in
    // length of the unchanged table.
    uint32 chars = (5617 - MessageTableInflatedLength) / 2;
    ReplaceLine("main_dialog.dlg", "item id=103 ", item103 + std::string(chars, 't') + "\"");
    // The next item starts at a multiple of four. With no text item 103 has 26 bytes and is padded
    // to 28; one character fills the 28, and two make 30, padded to 32. The table therefore grows
    // in steps of four, not two.
    if (Run() != 0) {  // item padding took two bytes more
        chars--;
        ReplaceLine("main_dialog.dlg", "item id=103 ", item103 + std::string(chars, 't') + "\"");
    }
    ASSERT_EQ(Run(), 0);
    uint32 length = Constant("MessageTableInflatedLength");
    ASSERT_LE(length, 5617u);
    // At most three bytes may be missing: one lost in halving an odd remainder and two through the
    // padding.
    ASSERT_GE(length + 3, 5617u);
    // Text 3 is empty in the unchanged sources and has one byte per character, so it fills the
    // remaining 0 to 3 bytes exactly.
    ReplaceLine("messages.txt", "03:", "03: " + std::string(5617 - length, 'x'));
    ASSERT_EQ(Run(), 0) << "a table of exactly 5,617 bytes";
    EXPECT_EQ(Constant("MessageTableInflatedLength"), 5617u);
    ReplaceLine("messages.txt", "03:", "03: " + std::string(5617 - length + 1, 'x'));
    EXPECT_NE(Run(), 0) << "5,618 bytes";
    EXPECT_FALSE(Wrote());
}

TEST_F(BrokenSources, TemplateCopyMustStayInsideTheTable) {
    // Lengthening text 3 moves the template back by one byte per character, so this many put it at
    // offset 4595. The subtraction is unsigned and relies on the unchanged offset not being above
    // that.
    uint32 fits = 5619 - 1024 - MainDialogTemplateOffset;
    ReplaceLine("messages.txt", "03:", "03: " + std::string(fits, 'x'));
    ASSERT_EQ(Run(), 0) << "entry 52 + 1,024 exactly 5,619";
    EXPECT_EQ(Constant("MainDialogTemplateOffset") + 1024, 5619u);
    ReplaceLine("messages.txt", "03:", "03: " + std::string(fits + 1, 'x'));
    EXPECT_NE(Run(), 0) << "one byte more";
    EXPECT_FALSE(Wrote());
}

// The OK button's text grown two bytes per character up to the 600-byte
// block of the password dialog, then past it.
TEST_F(BrokenSources, PasswordTemplateLimitOf600Bytes) {
    const std::string ok = "item id=1 class=button style=0x50010001 pos=35,56 size=50,14 text=\"";
    // Two characters for the "OK" being replaced and 186 / 2 = 93 more, 95 in all.
    uint32 chars = 2 + (600 - 414) / 2;
    ReplaceLine("password_dialog.dlg", "item id=1 ", ok + std::string(chars, 'k') + "\"");
    int result = Run();
    if (result != 0) {  // item padding took two bytes more
        chars--;
        ReplaceLine("password_dialog.dlg", "item id=1 ", ok + std::string(chars, 'k') + "\"");
        result = Run();
    }
    ASSERT_EQ(result, 0);
    // With 95 characters the item grows from 30 bytes, padded to 32, to 216 without padding. That
    // adds 184 bytes, and 414 + 184 = 598; the next step of four would be 602.
    EXPECT_GE(Constant("PasswordTemplateLength"), 598u);
    // Two characters more are needed to be sure of crossing the limit: going from 94 to 95 merely
    // uses up the padding and leaves the length at 598, whereas 97 characters give 602.
    ReplaceLine("password_dialog.dlg", "item id=1 ", ok + std::string(chars + 2, 'k') + "\"");
    EXPECT_NE(Run(), 0) << "above 600 bytes";
    EXPECT_FALSE(Wrote());
}

TEST_F(BrokenSources, RefusesTextsOutsideTheOemCodePageAndMissingEntries) {
    ReplaceLine("messages.txt", "03:", "03: \xe2\x82\xac");  // the euro sign has no place in 437
    EXPECT_NE(Run(), 0);
    // Starts again from a fresh copy, so that the next refusal comes from the missing entry and
    // not from the euro sign still in the old one.
    SetUp();
    ReplaceLine("messages.txt", "51:", "");
    EXPECT_NE(Run(), 0) << "51 texts";
    EXPECT_FALSE(Wrote());
}

}  // namespace
