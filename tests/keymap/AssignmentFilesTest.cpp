#include "keymap/AssignmentFiles.h"

#include <gtest/gtest.h>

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

TEST_F(AssignmentFilesTest, KeyNamesFillEveryListAndLeaveTheTexts) {
    file("Items.itm") = "F1\r\n\r\nNum5\nnot a key\r\n";
    boxes.setAllTexts("t");
    files.LoadKeyNames();
    EXPECT_EQ(kBoxCount, disk.reads["Items.itm"]);  // read anew for each box
    for (int box = 1; box <= kBoxCount; ++box) {
        EXPECT_EQ((Lines{"F1", "", "Num5", "not a key"}), boxes.items[box]) << box;
        EXPECT_EQ("t" + std::to_string(box), boxes.texts[box]);
    }
}

TEST_F(AssignmentFilesTest, KeyNamesFailureChangesNoList) {
    EXPECT_EQ("Cannot open file \"/home/u/Items.itm\". No such file or directory",
              errorOf([&] { files.LoadKeyNames(); }));
    // A file that goes away halfway through the 44 reads changes no list either.
    file("Items.itm") = "F1";
    disk.failReadsAfter = 10;
    EXPECT_THROW(files.LoadKeyNames(), FileError);
    EXPECT_EQ(0, boxes.itemSets);
}

TEST_F(AssignmentFilesTest, LoadPutsLinesOneTo44IntoTheBoxes) {
    file("Items.itm") = "F1\r\n";
    file("itemindex.itm") = crlf(assignmentLines("line zero", "v", {"after"}));
    start();
    for (int box = 1; box <= kBoxCount; ++box)
        EXPECT_EQ("v" + std::to_string(box), boxes.texts[box]);
    EXPECT_EQ((Lines{"F1"}), boxes.items[1]);  // lists stay as the key names made them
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
    EXPECT_EQ(crlf(assignmentLines("zero", "new")), files.lineBuffer().text());

    disk.unwritable.clear();
    files.SaveAssignment();
    EXPECT_EQ(crlf(assignmentLines("zero", "new")), file("itemindex.itm"));
}

struct RoundTrip {
    const char* what;
    std::string before;  // "itemindex.itm" at start
    Lines loaded;        // the texts of the first boxes after the start; the others are empty
    std::string after;   // after the boxes got "b<i>" and the window closed
};

TEST_F(AssignmentFilesTest, SaveReplacesOnlyTheLinesTheBufferHas) {
    const std::string nine = "zero\r\nv1\r\nv2\r\nv3\r\nv4\r\nv5\r\nv6\r\nv7\r\nv8\r\nv9";
    const std::string nineSaved = "zero\r\nb1\r\nb2\r\nb3\r\nb4\r\nb5\r\nb6\r\nb7\r\nb8\r\nb9";
    Lines all = assignmentLines("", "v");
    all.erase(all.begin());
    const Lines first9(all.begin(), all.begin() + 9);
    const RoundTrip cases[] = {
        {"complete, extra lines kept", crlf(assignmentLines("# mine", "v", {"x", "", "y"})), all,
         crlf(assignmentLines("# mine", "b", {"x", "", "y"}))},
        {"lines 0-9 without final break", nine, first9, nineSaved},
        {"lines 0-9 with final break", nine + "\r\n", first9, nineSaved + "\r\nb10"},
        {"LF only", "zero\nv1\nv2\n", {"v1", "v2"}, "zero\r\nb1\r\nb2\r\nb3"},
        {"lone CR and LF CR", "zero\rv1\n\rv3", {"v1", "", "v3"}, "zero\r\nb1\r\nb2\r\nb3"},
        {"empty file", "", {}, ""},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFiles disk;
        FakeBoxes boxes;
        AssignmentFiles files(disk, boxes);
        disk.files["Items.itm"] = "F1";
        disk.files["itemindex.itm"] = c.before;
        files.LoadKeyNames();
        files.LoadAssignment();
        for (int box = 1; box <= kBoxCount; ++box) {
            const auto i = static_cast<std::size_t>(box - 1);
            EXPECT_EQ(i < c.loaded.size() ? c.loaded[i] : "", boxes.texts[box]) << box;
        }
        boxes.setAllTexts("b");
        files.SaveAssignment();
        EXPECT_EQ(c.after, disk.files["itemindex.itm"]);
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

// A start that could not read "itemindex.itm" must not end by emptying it.
TEST_F(AssignmentFilesTest, AnAssignmentNeverReadIsNeverEmptied) {
    const std::string mine = crlf(assignmentLines("mine", "m"));
    struct Start {
        const char* what;
        bool itemsReadable;
        bool assignmentReadable;
    };
    for (const Start s : {Start{"Items.itm missing", false, true},
                          Start{"itemindex.itm unreadable", true, false}}) {
        SCOPED_TRACE(s.what);
        MemoryFiles disk;
        FakeBoxes boxes;
        AssignmentFiles files(disk, boxes);
        if (s.itemsReadable) disk.files["Items.itm"] = "F1";
        disk.files["itemindex.itm"] = mine;
        if (!s.assignmentReadable) disk.unreadable.insert("itemindex.itm");
        try {
            files.LoadKeyNames();
            files.LoadAssignment();
        } catch (const FileError&) {
        }
        boxes.texts[1] = "F1";
        files.SaveAssignment();  // the window closes
        EXPECT_EQ(mine, disk.files["itemindex.itm"]);
        EXPECT_EQ(0, disk.writes);
        EXPECT_FALSE(files.holdsFileText());

        // "By default" fills the buffer; from then on a close saves.
        disk.files["default.itm"] = crlf(assignmentLines("defaults", "d"));
        files.RestoreDefaults();
        files.SaveAssignment();
        EXPECT_EQ(crlf(assignmentLines("defaults", "d")), disk.files["itemindex.itm"]);
    }
}

TEST_F(AssignmentFilesTest, WithNoAssignmentAnywhereACloseLeavesAnEmptyFile) {
    start();  // nothing readable
    boxes.texts[1] = "F1";
    files.SaveAssignment();
    EXPECT_EQ("", file("itemindex.itm"));
}

}  // namespace
}  // namespace dialdeck::keymap
