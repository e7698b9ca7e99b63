#include "keymap/AssignmentFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "Fakes.h"

namespace dialdeck::keymap {
namespace {

using testing::assignmentLines;
using testing::crlf;
using testing::errorOf;
using testing::FakeBoxes;
using testing::MemoryFiles;

using Lines = std::vector<std::string>;

class AssignmentFilesTest : public ::testing::Test {
  protected:
    // FormCreate's order: the key names, then the assignment; a failure skips the rest.
    void start() {
        try {
            files.LoadKeyNames();
            files.LoadAssignment();
        } catch (const FileError&) {
        }
    }

    std::string& file(const std::string& name) { return disk.files[name]; }

    MemoryFiles disk;
    FakeBoxes boxes;
    AssignmentFiles files{disk, boxes};
};

TEST_F(AssignmentFilesTest, KeyNamesFillTheListOnceAndLeaveTheTexts) {
    file("Items.itm") = "F1\r\n\r\nNum5\nnot a key\r\n\xC4\xEB\r\n";
    boxes.setAllTexts("t");
    files.LoadKeyNames();
    EXPECT_EQ(1, disk.reads["Items.itm"]);
    EXPECT_EQ(1, boxes.itemSets);
    // A line that is not UTF-8 shows byte by byte (Windows-1252).
    EXPECT_EQ((Lines{"F1", "", "Num5", "not a key", "\xC3\x84\xC3\xAB"}), boxes.items);
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ("t" + std::to_string(box), boxes.texts[box]);
}

TEST_F(AssignmentFilesTest, KeyNamesFailureChangesNoList) {
    EXPECT_EQ("Cannot open file \"/home/u/Items.itm\". No such file or directory",
              errorOf([&] { files.LoadKeyNames(); }));
    // More lines than a list takes: the memory message, before any item is made.
    file("Items.itm") = std::string(kMaxListItems + 1, '\n');
    EXPECT_EQ("Unable to insert a line (\"/home/u/Items.itm\")",
              errorOf([&] { files.LoadKeyNames(); }));
    EXPECT_EQ(0, boxes.itemSets);
}

TEST_F(AssignmentFilesTest, LoadPutsLinesOneTo44IntoTheBoxes) {
    file("Items.itm") = "F1\r\n";
    file("itemindex.itm") = crlf(assignmentLines("line zero", "v", {"after"}));
    start();
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ("v" + std::to_string(box), boxes.texts[box]);
    EXPECT_EQ((Lines{"F1"}), boxes.items);  // the list stays as the key names made it
    EXPECT_EQ(file("itemindex.itm"), files.lineBuffer().text());
}

// What each failing read leaves behind: the buffer and every box as they were.
TEST_F(AssignmentFilesTest, FailedReadsKeepBufferAndBoxes) {
    file("itemindex.itm") = crlf(assignmentLines("zero", "v"));
    files.LoadAssignment();
    boxes.setAllTexts("typed");
    const std::string before = files.lineBuffer().text();

    disk.files.erase("default.itm");
    EXPECT_EQ("Cannot open file \"/home/u/default.itm\". No such file or directory",
              errorOf([&] { files.RestoreDefaults(); }));
    disk.unreadable.insert("itemindex.itm");
    EXPECT_THROW(files.LoadAssignment(), FileError);

    EXPECT_EQ(before, files.lineBuffer().text());
    for (int box = 1; box <= kBoxCount; ++box) {
        EXPECT_EQ("typed" + std::to_string(box), boxes.texts[box]);
    }
    EXPECT_EQ(0, disk.writes);
}

TEST_F(AssignmentFilesTest, FailedWriteLeavesTheFileAndIsTriedAgain) {
    file("itemindex.itm") = crlf(assignmentLines("zero", "v"));
    files.LoadAssignment();
    boxes.setAllTexts("new");
    disk.unwritable.insert("itemindex.itm");
    EXPECT_EQ("Cannot create file \"/home/u/itemindex.itm\". Permission denied",
              errorOf([&] { files.SaveAssignment(); }));
    EXPECT_EQ(crlf(assignmentLines("zero", "v")), file("itemindex.itm"));
    EXPECT_EQ(crlf(assignmentLines("zero", "v")), files.lineBuffer().text());

    disk.unwritable.clear();
    files.SaveAssignment();
    EXPECT_EQ(crlf(assignmentLines("zero", "new")), file("itemindex.itm"));
}

// The lines with some replaced, after extending them with empty lines to `count` lines.
Lines edited(Lines lines, const std::map<int, std::string>& edits, std::size_t count = 0) {
    if (lines.size() < count) lines.resize(count);
    for (const auto& [line, text] : edits) lines.at(static_cast<std::size_t>(line)) = text;
    return lines;
}

struct RoundTrip {
    const char* what;
    std::string before;                // "itemindex.itm" at start
    std::map<int, std::string> typed;  // the user's texts
    Lines after;                       // the file after the close
};

// Boxes the user left alone keep their lines; a file shorter than 45 lines grows to line 44 only
// when a box past its end holds text.
TEST_F(AssignmentFilesTest, SaveWritesEveryBoxTheUserFilled) {
    const Lines nine{"zero", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
    const Lines complete = assignmentLines("# mine", "v", {"x", "", "y"});
    const RoundTrip cases[] = {
        {"complete, lines after 44 kept",
         crlf(complete),
         {{1, "b1"}, {44, "b44"}},
         edited(complete, {{1, "b1"}, {44, "b44"}})},
        {"lines 0-9, boxes within",
         crlf(nine),
         {{1, "b1"}, {9, "b9"}},
         edited(nine, {{1, "b1"}, {9, "b9"}})},
        {"lines 0-9, box 9 emptied", crlf(nine), {{9, ""}}, edited(nine, {{9, ""}})},
        {"lines 0-9, box 10 filled",
         crlf(nine),
         {{1, "b1"}, {10, "b10"}},
         edited(nine, {{1, "b1"}, {10, "b10"}}, 45)},
        {"lines 0-9, box 44 filled", crlf(nine), {{44, "b44"}}, edited(nine, {{44, "b44"}}, 45)},
        {"lines 0-9 and a break",
         crlf(nine) + "\r\n",
         {{10, "b10"}},
         edited(nine, {{10, "b10"}}, 11)},
        {"LF only", "zero\nv1\nv2", {{2, "b2"}}, {"zero", "v1", "b2"}},
        {"lone CR and LF CR", "zero\rv1\n\rv3", {{2, "b2"}}, {"zero", "v1", "b2", "v3"}},
        {"empty file, nothing typed", "", {}, {""}},
        {"empty file, box 2 typed", "", {{2, "F2"}}, edited({""}, {{2, "F2"}}, 45)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFiles disk;
        FakeBoxes boxes;
        AssignmentFiles files(disk, boxes);
        disk.files["itemindex.itm"] = c.before;
        files.LoadAssignment();
        const Lines read = splitLines(c.before);
        for (int box = 1; box <= kBoxCount; ++box) {
            const auto i = static_cast<std::size_t>(box);
            EXPECT_EQ(i < read.size() ? read[i] : "", boxes.texts[box]) << box;
        }
        for (const auto& [box, text] : c.typed) boxes.texts[box] = text;
        files.SaveAssignment();
        EXPECT_EQ(crlf(c.after), disk.files["itemindex.itm"]);
    }
}

TEST_F(AssignmentFilesTest, ChangingOneBoxChangesOnlyItsLine) {
    Lines lines = assignmentLines("comment", "Num", {"tail 1", "tail 2"});
    file("Items.itm") = "F1\r\nF5\r\n";
    file("itemindex.itm") = crlf(lines) + "\r\n";
    start();
    boxes.texts[3] = "F5";
    files.SaveAssignment();
    lines[3] = "F5";
    EXPECT_EQ(crlf(lines) + "\r\n", file("itemindex.itm"));
}

TEST_F(AssignmentFilesTest, OddTextsTravelUnchanged) {
    file("Items.itm") = "F1";
    file("itemindex.itm") = crlf(assignmentLines("", "v"));
    start();
    boxes.texts[1] = " F1";
    boxes.texts[2] = "num5";
    boxes.texts[3] = "Num 5";
    boxes.texts[4] = "";
    boxes.texts[5] = "whatever\tthis is";
    const FakeBoxes saved = boxes;
    files.SaveAssignment();
    boxes.setAllTexts("other");
    files.LoadAssignment();
    EXPECT_EQ(saved.texts, boxes.texts);
}

// A box's edit field keeps a pasted line break; the file must still hold one line per box.
TEST_F(AssignmentFilesTest, ALineBreakInABoxMovesNoOtherLine) {
    file("Items.itm") = "F1";
    file("itemindex.itm") = crlf(assignmentLines("zero", "v", {"tail"}));
    start();
    boxes.texts[2] = "F1\r\nF2";
    boxes.texts[3] = "F3\rF4";
    boxes.texts[4] = "\nF5";
    files.SaveAssignment();
    Lines expected = assignmentLines("zero", "v", {"tail"});
    expected[2] = "F1";
    expected[3] = "F3";
    expected[4] = "";
    EXPECT_EQ(crlf(expected), file("itemindex.itm"));
}

TEST_F(AssignmentFilesTest, DefaultsAreSavedOverAMissingAssignment) {
    file("Items.itm") = "F1\r\n";
    file("default.itm") = crlf(assignmentLines("defaults", "d", {"keep"})) + "\r\n";
    start();  // "itemindex.itm" is missing
    files.RestoreDefaults();
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ("d" + std::to_string(box), boxes.texts[box]);
    EXPECT_EQ(0, disk.writes);  // nothing is written until the close
    boxes.texts[44] = "F4";
    files.SaveAssignment();
    Lines expected = assignmentLines("defaults", "d", {"keep"});
    expected[44] = "F4";
    EXPECT_EQ(crlf(expected) + "\r\n", file("itemindex.itm"));
}

// An "itemindex.itm" the start could not read is read at the close, and only what the user typed
// goes into it; while it cannot be read, the close fails and leaves it alone.
TEST_F(AssignmentFilesTest, AnAssignmentNotReadAtStartIsReadAtTheClose) {
    const Lines mine = assignmentLines("mine", "m", {"tail"});
    file("itemindex.itm") = crlf(mine);
    disk.unreadable.insert("itemindex.itm");
    EXPECT_THROW(files.LoadAssignment(), FileError);
    boxes.texts[1] = "F1";

    EXPECT_EQ("Cannot open file \"/home/u/itemindex.itm\". No such file or directory",
              errorOf([&] { files.SaveAssignment(); }));
    EXPECT_EQ(0, disk.writes);
    EXPECT_FALSE(files.holdsFileText());

    disk.unreadable.clear();
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited(mine, {{1, "F1"}})), file("itemindex.itm"));

    // From then on the buffer holds the file: a later close reads nothing.
    disk.unreadable.insert("itemindex.itm");
    boxes.texts[2] = "F2";
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited(mine, {{1, "F1"}, {2, "F2"}})), file("itemindex.itm"));
}

TEST_F(AssignmentFilesTest, ByDefaultAfterAnUnreadAssignmentSavesTheDefaults) {
    file("itemindex.itm") = crlf(assignmentLines("mine", "m"));
    disk.unreadable.insert("itemindex.itm");
    start();
    file("default.itm") = crlf(assignmentLines("defaults", "d"));
    files.RestoreDefaults();
    files.SaveAssignment();
    EXPECT_EQ(crlf(assignmentLines("defaults", "d")), file("itemindex.itm"));
}

TEST_F(AssignmentFilesTest, AMissingAssignmentIsMadeFromTheBoxes) {
    start();  // nothing readable
    files.SaveAssignment();
    EXPECT_EQ(0u, disk.files.count("itemindex.itm"));  // nothing typed: nothing made
    boxes.texts[3] = "";                               // a box past the end emptied: nothing either
    files.SaveAssignment();
    EXPECT_EQ(0, disk.writes);

    boxes.texts[1] = "F1";
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited({""}, {{1, "F1"}}, 45)), file("itemindex.itm"));
}

// Lines that are not UTF-8 show through the Windows-1252 bytes; left alone, every line goes back
// as it came, however long; a changed box is written in UTF-8, a picked list item as its bytes.
TEST_F(AssignmentFilesTest, LinesTheUserDidNotChangeAreWrittenBackByteForByte) {
    const std::string cyrillic1251 = "\xCA\xEB\xE0\xE2\xE8\xF8\xE0";  // "Клавиша"
    const std::string longLine(100000, 'L');
    Lines lines = assignmentLines("\xFF zero", "v", {"\x81\x8D\x8F\x90\x9D after"});
    lines[3] = cyrillic1251;
    lines[4] = "\xD0\x9A\xD0\xBB";  // "Кл" in UTF-8
    lines[5] = longLine;
    lines[6] = std::string("N\0m\x80", 4);
    file("Items.itm") = "F1\r\n" + cyrillic1251 + "\r\n";
    file("itemindex.itm") = crlf(lines) + "\r\n";
    start();
    EXPECT_EQ("\xC3\x8A\xC3\xAB\xC3\xA0\xC3\xA2\xC3\xA8\xC3\xB8\xC3\xA0", boxes.texts[3]);
    EXPECT_EQ(lines[4], boxes.texts[4]);
    EXPECT_EQ(longLine, boxes.texts[5]);
    EXPECT_EQ(std::string("N\0m\xE2\x82\xAC", 6), boxes.texts[6]);  // 0x80 is the euro sign

    files.SaveAssignment();
    EXPECT_EQ(crlf(lines) + "\r\n", file("itemindex.itm"));

    boxes.texts[4] = "\xC3\x84";            // typed: "Ä" in UTF-8
    boxes.pick(7, 1);                       // picked: the list's second item
    boxes.texts[8] = boxes.texts[3] + "!";  // edited: now UTF-8
    files.SaveAssignment();
    EXPECT_EQ(
        crlf(edited(lines, {{4, "\xC3\x84"},
                            {7, cyrillic1251},
                            {8, "\xC3\x8A\xC3\xAB\xC3\xA0\xC3\xA2\xC3\xA8\xC3\xB8\xC3\xA0!"}})) +
            "\r\n",
        file("itemindex.itm"));
}

// A text too big to hold ends the operation with the memory message and changes nothing.
TEST_F(AssignmentFilesTest, TextsTooBigToHoldChangeNothing) {
    file("Items.itm") = "F1";
    file("itemindex.itm") = crlf(assignmentLines("zero", "v"));
    start();
    file("default.itm") = std::string(kMaxFileBytes + 1, 'x');
    EXPECT_EQ("Text exceeds memo capacity (\"/home/u/default.itm\")",
              errorOf([&] { files.RestoreDefaults(); }));

    struct NoMemory : MemoryFiles {
        std::string readWhole(const std::string&) override { throw std::bad_alloc(); }
    } noMemory;
    AssignmentFiles starved(noMemory, boxes);
    EXPECT_EQ("Text exceeds memo capacity (\"/home/u/itemindex.itm\")",
              errorOf([&] { starved.LoadAssignment(); }));
    EXPECT_EQ("Unable to insert a line (\"/home/u/Items.itm\")",
              errorOf([&] { starved.LoadKeyNames(); }));

    EXPECT_EQ(crlf(assignmentLines("zero", "v")), files.lineBuffer().text());
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ("v" + std::to_string(box), boxes.texts[box]);
    EXPECT_EQ((Lines{"F1"}), boxes.items);
}

// Another program rewrote the file while the window was open: the close puts only the boxes
// the user changed into the file as it is now; with no change it writes nothing at all.
TEST_F(AssignmentFilesTest, AnotherProgramsChangeIsNotUndone) {
    for (const bool stamps : {true, false}) {
        SCOPED_TRACE(stamps ? "files with stamps" : "files that cannot tell");
        MemoryFiles disk;
        disk.stamps = stamps;
        FakeBoxes boxes;
        AssignmentFiles files(disk, boxes);
        disk.files["itemindex.itm"] = crlf(assignmentLines("mine", "m", {"tail"}));
        files.LoadAssignment();
        // Another program's version: other line 0, box lines and tail, LF breaks.
        Lines theirs = assignmentLines("theirs", "t", {"their tail"});
        std::string theirBytes;
        for (const std::string& line : theirs) theirBytes += line + "\n";
        disk.files["itemindex.itm"] = theirBytes;

        files.SaveAssignment();
        EXPECT_EQ(theirBytes, disk.files["itemindex.itm"]);
        EXPECT_EQ(0, disk.writes);

        boxes.texts[3] = "F3";
        files.SaveAssignment();
        theirs[3] = "F3";
        EXPECT_EQ(crlf(theirs) + "\r\n", disk.files["itemindex.itm"]);
        // A second close in the same session: box 3 is saved, nothing more to write.
        files.SaveAssignment();
        EXPECT_EQ(1, disk.writes);
    }
}

TEST_F(AssignmentFilesTest, ACloseWithNothingChangedWritesNothing) {
    // LF breaks and a box past a short file's end left empty: nothing to save.
    file("itemindex.itm") = "zero\nv1\nv2\n";
    files.LoadAssignment();
    files.SaveAssignment();
    // A box changed and changed back, or typed as the file has it.
    boxes.texts[1] = "x";
    boxes.texts[1] = "v1";
    files.SaveAssignment();
    EXPECT_EQ(0, disk.writes);
    EXPECT_EQ("zero\nv1\nv2\n", file("itemindex.itm"));

    // The file went away: a changed box makes it again from what was read.
    disk.files.erase("itemindex.itm");
    boxes.texts[2] = "F2";
    files.SaveAssignment();
    EXPECT_EQ("zero\r\nv1\r\nF2\r\n", file("itemindex.itm"));
}

// "By default" counts as changing every box, and brings line 0 and the lines after 44 along,
// whatever the file on disk holds by then.
TEST_F(AssignmentFilesTest, ByDefaultChangesEveryBoxWhateverTheFileHolds) {
    file("itemindex.itm") = crlf(assignmentLines("mine", "m", {"my tail"}));
    file("default.itm") = crlf(assignmentLines("defaults", "d", {"default tail"}));
    files.LoadAssignment();
    files.RestoreDefaults();
    file("itemindex.itm") = crlf(assignmentLines("theirs", "t"));
    boxes.texts[5] = "F5";
    files.SaveAssignment();
    Lines expected = assignmentLines("defaults", "d", {"default tail"});
    expected[5] = "F5";
    EXPECT_EQ(crlf(expected), file("itemindex.itm"));
}

TEST_F(AssignmentFilesTest, DefaultsWithoutAnyTextChangeNothing) {
    file("itemindex.itm") = crlf(assignmentLines("mine", "m", {"tail"}));
    files.LoadAssignment();
    boxes.texts[1] = "F1";
    for (const std::string empty : {"", "\xEF\xBB\xBF", "\xFF\xFE"}) {
        file("default.itm") = empty;
        EXPECT_EQ("\"/home/u/default.itm\" holds no assignment: nothing was changed",
                  errorOf([&] { files.RestoreDefaults(); }));
    }
    EXPECT_EQ("F1", boxes.texts[1]);
    EXPECT_EQ("m2", boxes.texts[2]);
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited(assignmentLines("mine", "m", {"tail"}), {{1, "F1"}})),
              file("itemindex.itm"));
}

// UTF-16 (either byte order) and UTF-8 with a byte order mark: read as text, shown as such, and
// written back in the same encoding, every untouched byte as it was.
TEST_F(AssignmentFilesTest, FilesWithAByteOrderMarkKeepTheirEncoding) {
    const auto utf16 = [](std::string_view ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // box 2 typed "F2"
    };
    const std::string lines = crlf(assignmentLines("zero", "v", {"tail"}));
    const std::string typed = crlf(edited(assignmentLines("zero", "v", {"tail"}), {{2, "F2"}}));
    // "é" (U+00E9) and a lone high surrogate in line 1 go back as they came.
    const std::string oddLe = std::string("\xFF\xFE", 2) + std::string("z\0\r\0\n\0", 6) +
                              std::string("\xE9\0\x00\xD8\r\0\n\0v\0", 10) + "\x07";
    const Case cases[] = {
        {"UTF-16 LE", utf16(lines, false), utf16(typed, false)},
        {"UTF-16 BE", utf16(lines, true), utf16(typed, true)},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + lines, "\xEF\xBB\xBF" + typed},
        {"UTF-16 LE, odd length, lone surrogate", oddLe,
         oddLe.substr(0, oddLe.size() - 3) +
             std::string("F\0"
                         "2\0",
                         4) +
             "\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFiles disk;
        FakeBoxes boxes;
        AssignmentFiles files(disk, boxes);
        disk.files["itemindex.itm"] = c.before;
        files.LoadAssignment();
        if (c.before != oddLe) {
            EXPECT_EQ("v1", boxes.texts[1]);
        }
        files.SaveAssignment();
        EXPECT_EQ(0, disk.writes);
        boxes.texts[2] = "F2";
        files.SaveAssignment();
        EXPECT_EQ(c.after, disk.files["itemindex.itm"]);
    }
}

// Two items that show alike ("Ä" in UTF-8 and in Windows-1252): typing gives UTF-8, and each
// item gives its own bytes only when picked.
TEST_F(AssignmentFilesTest, BytesComeFromAnItemOnlyWhenItIsPicked) {
    file("Items.itm") = "\xC4\r\n\xC3\x84\r\n";
    file("itemindex.itm") = crlf(assignmentLines("zero", "v"));
    start();
    ASSERT_EQ((Lines{"\xC3\x84", "\xC3\x84"}), boxes.items);
    boxes.texts[1] = "\xC3\x84";  // typed
    boxes.pick(2, 0);
    boxes.pick(3, 1);
    files.SaveAssignment();
    EXPECT_EQ(
        crlf(edited(assignmentLines("zero", "v"), {{1, "\xC3\x84"}, {2, "\xC4"}, {3, "\xC3\x84"}})),
        file("itemindex.itm"));
}

// A very long item shows cut in the list, and a box that picks it saves it whole.
TEST_F(AssignmentFilesTest, LongItemsShowCutAndArePickedWhole) {
    const std::string longItem(1 << 20, 'L');
    const std::string longLatin1(kMaxListItemChars + 1, '\xE9');
    file("Items.itm") = "F1\r\n" + longItem + "\r\n" + longLatin1;
    file("itemindex.itm") = crlf(assignmentLines("zero", "v"));
    start();
    ASSERT_EQ(3u, boxes.items.size());
    EXPECT_EQ(std::string(kMaxListItemChars, 'L') + "\xE2\x80\xA6", boxes.items[1]);
    std::string shownLatin1;
    for (std::size_t i = 0; i < kMaxListItemChars; ++i) shownLatin1 += "\xC3\xA9";
    EXPECT_EQ(shownLatin1 + "\xE2\x80\xA6", boxes.items[2]);
    boxes.pick(4, 1);
    boxes.pick(5, 2);
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited(assignmentLines("zero", "v"), {{4, longItem}, {5, longLatin1}})),
              file("itemindex.itm"));
}

// A save that would make a file the next start refuses is refused; the old file stays.
TEST_F(AssignmentFilesTest, ASaveLargerThanTheReadLimitIsRefused) {
    Lines lines = assignmentLines("zero", "v");
    lines[0] = std::string(kMaxFileBytes - 1000, 'z');
    file("itemindex.itm") = crlf(lines);
    files.LoadAssignment();
    boxes.texts[1] = std::string(1000, 'x');
    EXPECT_EQ("Text exceeds memo capacity (\"/home/u/itemindex.itm\")",
              errorOf([&] { files.SaveAssignment(); }));
    EXPECT_EQ(crlf(lines), file("itemindex.itm"));
    boxes.texts[1] = "F1";
    files.SaveAssignment();
    EXPECT_EQ(crlf(edited(lines, {{1, "F1"}})), file("itemindex.itm"));
}

}  // namespace
}  // namespace dialdeck::keymap
