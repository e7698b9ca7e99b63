#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::assignmentFile;
using testing::FormFixture;

TEST(ErrorBoxTest, TitleIsTheProgramFileNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/dialdeck", "dialdeck"},
        {"/opt/PROJECT2.EXE", "Project2"},
        {"/opt/x.y/DialDeck.bin.old", "Dialdeck"},
        {"/home/me/app_tests", "app_tests"},
        {"/home/me/.hidden", ""},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(errorBoxTitle(path), title) << path;
}

TEST(ErrorBoxTest, TextGetsAFullStopUnlessItEndsInOneOrBelowOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Cannot open file \"/a/Items.itm\". No such file",
         "Cannot open file \"/a/Items.itm\". No such file."},
        {"Done.", "Done."},
        {"Trailing blank ", "Trailing blank "},
        {"Quoted \"x\"", "Quoted \"x\""},  // '"' sorts below '.'
        {"Dash -", "Dash -"},
        {"Slash /", "Slash /."},                  // '/' sorts above '.'
        {"Accent \xC3\xA9", "Accent \xC3\xA9."},  // bytes above 0x7F count as unsigned
    };
    for (const auto& [message, text] : cases) EXPECT_EQ(withFullStop(message), text) << message;
}

class FilesAndErrorsTest : public ::testing::Test, public FormFixture {
  protected:
    std::vector<std::string> itemsOf(int box) const {
        std::vector<std::string> items;
        QComboBox* combo = form->comboBox(box);
        for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    std::string textOf(int box) const { return form->comboBox(box)->currentText().toStdString(); }
    bool read(const std::string& name) const {
        return std::count(files.reads.begin(), files.reads.end(), name) != 0;
    }
};

TEST_F(FilesAndErrorsTest, StartFillsListsAndTextsFromTheFiles) {
    makeForm();
    EXPECT_TRUE(errors.empty());
    for (int box = 1; box <= 44; ++box) {
        EXPECT_EQ(itemsOf(box), (std::vector<std::string>{"F1", "F2", "Num5", "Enter"})) << box;
    }
    EXPECT_EQ(textOf(1), "F1");
    EXPECT_EQ(textOf(2), "");
    EXPECT_EQ(textOf(44), "Enter");
}

TEST_F(FilesAndErrorsTest, MissingKeyNamesShowOneBoxAndSkipTheAssignment) {
    files.files.erase("Items.itm");
    TForm1& form = makeForm();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, errorBoxTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(errors[0].text, "Cannot open file \"/fake/Items.itm\". No such file or directory.");
    EXPECT_FALSE(read("itemindex.itm"));
    for (int box = 1; box <= 44; ++box) {
        EXPECT_EQ(form.comboBox(box)->count(), 0) << box;
        EXPECT_EQ(textOf(box), "") << box;
    }
    form.show();
    EXPECT_TRUE(form.isVisible());  // the window opens all the same
}

TEST_F(FilesAndErrorsTest, MissingAssignmentShowsOneBoxAndLeavesTextsEmpty) {
    files.files.erase("itemindex.itm");
    makeForm();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("\"/fake/itemindex.itm\"")) << errors[0].text.toStdString();
    EXPECT_EQ(itemsOf(30).size(), 4u);
    EXPECT_EQ(textOf(1), "");
}

TEST_F(FilesAndErrorsTest, EveryCloseSavesTheBoxes) {
    enum class Close { Method, Exit };
    for (Close how : {Close::Method, Close::Exit}) {
        SCOPED_TRACE(static_cast<int>(how));
        TForm1& form = makeForm();
        form.show();
        form.comboBox(3)->setEditText("F5");
        if (how == Close::Method) {
            EXPECT_TRUE(form.close());
        } else {
            form.N2->trigger();
        }
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(files.files["itemindex.itm"],
                  assignmentFile("saved", {{1, "F1"}, {3, "F5"}, {44, "Enter"}}));
        files.files["itemindex.itm"] = assignmentFile("saved", {{1, "F1"}, {44, "Enter"}});
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FilesAndErrorsTest, FailedSaveKeepsTheWindowOpenAndEveryCloseRetries) {
    TForm1& form = makeForm();
    form.show();
    files.failWrites = true;
    EXPECT_FALSE(form.close());
    form.N2->trigger();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].text, "Cannot create file \"/fake/itemindex.itm\". Permission denied.");

    files.failWrites = false;
    form.comboBox(9)->setEditText("Up");
    EXPECT_TRUE(form.close());
    EXPECT_EQ(files.files["itemindex.itm"],
              assignmentFile("saved", {{1, "F1"}, {9, "Up"}, {44, "Enter"}}));
}

TEST_F(FilesAndErrorsTest, ByDefaultLoadsTheDefaultsWithoutWriting) {
    TForm1& form = makeForm();
    const std::string saved = files.files["itemindex.itm"];
    form.N4->trigger();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(textOf(1), "");
    EXPECT_EQ(textOf(2), "F2");
    EXPECT_EQ(itemsOf(2).size(), 4u);  // lists stay
    EXPECT_EQ(files.files["itemindex.itm"], saved);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(files.files["itemindex.itm"], assignmentFile("defaults", {{2, "F2"}}));
}

TEST_F(FilesAndErrorsTest, ByDefaultWithoutTheDefaultsFileKeepsTheBoxes) {
    files.files.erase("default.itm");
    makeForm();
    form->comboBox(6)->setEditText("typed");
    form->N4->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("\"/fake/default.itm\""));
    EXPECT_EQ(textOf(1), "F1");
    EXPECT_EQ(textOf(6), "typed");
}

TEST(ComboAssignmentBoxesTest, ReplacingAListKeepsTheBoxText) {
    QComboBox combo;
    combo.setEditable(true);
    std::array<QComboBox*, keymap::kBoxCount> combos{};
    combos.fill(&combo);
    ComboAssignmentBoxes boxes(combos);
    for (const char* text : {"not an item", "F2", ""}) {
        boxes.setBoxText(7, text);
        boxes.setBoxItems(7, {"F1", "F2", ""});
        EXPECT_EQ(boxes.boxText(7), text);
        EXPECT_EQ(combo.count(), 3);
    }
    boxes.setBoxItems(7, {});
    EXPECT_EQ(boxes.boxText(7), "");
    EXPECT_EQ(combo.count(), 0);
}

}  // namespace
}  // namespace dialdeck::app
