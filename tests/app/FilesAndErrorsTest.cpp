/*
 * Follows the key assignment from the files into the window's 44 boxes and back, with the messages
 * shown when a file cannot be read or written. The files live in memory: Items.itm holds the key
 * names offered by the lists, itemindex.itm the saved assignment, and default.itm what the "by
 * default" action loads. A test changes `files` before makeForm() to shape the start, or sets
 * failWrites later to make saves fail. It then compares the text of itemindex.itm, the number of
 * writes and the collected `errors`. The free-standing tests cover the error boxes and the folder
 * lock without a form.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MemoryTextFiles.h"

namespace dialdeck::app {
namespace {

using testing::assignmentFile;
using testing::FormFixture;

// Only the last path component counts, so the dot in "x.y" cuts nothing. "PROJECT2.EXE" is cut to
// "PROJECT2" and becomes "Project2": the first character stays as it is and the rest turns to
// lower case, which is why "dialdeck" gets no capital. A name that begins with a dot leaves an
// empty title.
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

// The last byte decides: one above '.' (0x2E) gets a full stop, while '.' itself and lower ones
// such as the space (0x20) or '-' (0x2D) get none. The accented letter ends in 0xA9, which is 169
// unsigned; as a signed char it would be negative and wrongly count as below. An empty message
// stays empty.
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

// Without the list of key names the assignment is still read, and its keys work.
TEST_F(FilesAndErrorsTest, MissingKeyNamesLeaveTheListsEmptyAndTheKeysWorking) {
    // Removed before makeForm(), since the form reads its files as it is made.
    files.files.erase("Items.itm");
    TForm1& form = makeForm();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, errorBoxTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(errors[0].text, "Cannot open file \"/fake/Items.itm\". No such file or directory.");
    for (int box = 1; box <= 44; ++box) EXPECT_EQ(form.comboBox(box)->count(), 0) << box;
    EXPECT_EQ(textOf(1), "F1");
    EXPECT_EQ(textOf(44), "Enter");
    form.show();
    // Box 1 holds F1 and belongs to the phone key 1, so the click recorded is 1.
    QTest::keyClick(form.Edit1, Qt::Key_F1);
    EXPECT_EQ(clicks, std::vector<int>{1});
    form.comboBox(2)->setEditText("F2");
    EXPECT_TRUE(form.close());
    // The save goes by the boxes' texts, so it is complete although the lists have no items.
    EXPECT_EQ(files.files["itemindex.itm"],
              assignmentFile("saved", {{1, "F1"}, {2, "F2"}, {44, "Enter"}}));
}

TEST_F(FilesAndErrorsTest, EachFileThatFailsAtStartShowsItsOwnBox) {
    files.files.erase("Items.itm");
    files.files.erase("itemindex.itm");
    makeForm();
    // One failure does not stop the start: the key names are tried first, then the assignment, and
    // each reports for itself.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].text.contains("\"/fake/Items.itm\""));
    EXPECT_TRUE(errors[1].text.contains("\"/fake/itemindex.itm\""));
}

TEST_F(FilesAndErrorsTest, MissingAssignmentShowsOneBoxAndLeavesTextsEmpty) {
    files.files.erase("itemindex.itm");
    makeForm();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("\"/fake/itemindex.itm\"")) << errors[0].text.toStdString();
    // The lists come from the other file and are filled all the same.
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
        // Puts the starting content back, so that the second way of closing cannot pass on what
        // the first one wrote.
        files.files["itemindex.itm"] = assignmentFile("saved", {{1, "F1"}, {44, "Enter"}});
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FilesAndErrorsTest, FailedSaveKeepsTheWindowOpenAndEveryCloseRetries) {
    TForm1& form = makeForm();
    form.show();
    form.comboBox(9)->setEditText("Up");
    files.failWrites = true;
    EXPECT_FALSE(form.close());
    form.N2->trigger();
    EXPECT_TRUE(form.isVisible());
    // One message for each of the two attempts, close() and the menu's exit.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].text, "Cannot create file \"/fake/itemindex.itm\". Permission denied.");

    files.failWrites = false;
    // The failed attempts must not mark the edit as saved, or this close would write nothing and
    // box 9 would be lost.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(files.files["itemindex.itm"],
              assignmentFile("saved", {{1, "F1"}, {9, "Up"}, {44, "Enter"}}));
}

TEST_F(FilesAndErrorsTest, ByDefaultLoadsTheDefaultsAndSavesThemAtOnce) {
    TForm1& form = makeForm();
    form.N4->trigger();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(textOf(1), "");
    EXPECT_EQ(textOf(2), "F2");
    EXPECT_EQ(itemsOf(2).size(), 4u);  // lists stay
    // The first line changes with the assignment: it is now that of the defaults, and F1 and Enter
    // from the saved file are gone.
    EXPECT_EQ(files.files["itemindex.itm"], assignmentFile("defaults", {{2, "F2"}}));
    EXPECT_EQ(files.writes, 1);
    EXPECT_TRUE(form.close());
    // Still 1, because the boxes have not changed since the action saved them.
    EXPECT_EQ(files.writes, 1);
}

// An edit the user has finished is on disk before anything else happens: no close is needed, so
// that an ending that runs none of the program's code loses nothing finished. Typing alone, and
// the box's list opened, finish nothing.
TEST_F(FilesAndErrorsTest, EachFinishedEditIsSavedAtOnce) {
    enum class Finish { Tab, Return, ClickElsewhere, OtherWindow, PickFromList };
    for (const Finish finish : {Finish::Tab, Finish::Return, Finish::ClickElsewhere,
                                Finish::OtherWindow, Finish::PickFromList}) {
        SCOPED_TRACE(static_cast<int>(finish));
        const std::string saved = assignmentFile("saved", {{1, "F1"}, {44, "Enter"}});
        // Each way of finishing starts from the same file, whatever the round before it saved.
        files.files["itemindex.itm"] = saved;
        TForm1& form = makeForm();
        form.show();
        form.activateWindow();
        // Qt gives a widget the keyboard focus only in an active window, and several of these
        // endings work by taking that focus away.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QComboBox* box = form.comboBox(3);
        box->setFocus();
        std::string expected;
        if (finish == Finish::PickFromList) {
            box->showPopup();
            QTest::keyClick(box->view(), Qt::Key_Down);
            // Gives a save that came too early the time to show itself in the comparison below.
            QTest::qWait(10);
            EXPECT_EQ(files.files["itemindex.itm"], saved);  // the list open changes nothing
            QTest::keyClick(box->view(), Qt::Key_Return);
            EXPECT_NE(box->currentIndex(), -1);
            // The text is taken from the box, so the test does not depend on which item the Down
            // key reaches.
            expected = assignmentFile(
                "saved", {{1, "F1"}, {3, box->currentText().toStdString()}, {44, "Enter"}});
        } else {
            QTest::keyClicks(box->lineEdit(), "Up");
            QTest::qWait(10);
            EXPECT_EQ(files.files["itemindex.itm"], saved);
            // Lives until the switch is over; only the OtherWindow case, handled under default,
            // shows it.
            QWidget other;
            switch (finish) {
                case Finish::Tab:
                    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
                    break;
                case Finish::Return:
                    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
                    break;
                case Finish::ClickElsewhere:
                    QTest::mouseClick(form.Edit1, Qt::LeftButton);
                    break;
                default:
                    other.show();
                    other.activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
                    break;
            }
            expected = assignmentFile("saved", {{1, "F1"}, {3, "Up"}, {44, "Enter"}});
        }
        // Lets work still waiting in the event loop run before the file is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(files.files["itemindex.itm"], expected);
        EXPECT_TRUE(form.isVisible());
        // Counts from here, so that only writes made by the close are seen.
        files.writes = 0;
        EXPECT_TRUE(form.close());
        EXPECT_EQ(files.writes, 0);  // the close finds nothing left to write
        // The local `form` hides the fixture's member, hence the qualified name. The window goes
        // before the next round replaces the file and makes a new one.
        FormFixture::form.reset();
    }
    EXPECT_TRUE(errors.empty());
}

// Passing through the boxes and pressing Return in them without a change writes nothing.
TEST_F(FilesAndErrorsTest, FinishingAnEditThatChangedNothingWritesNothing) {
    TForm1& form = makeForm();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.comboBox(1)->setFocus();
    for (int i = 0; i < 5; ++i) {
        // The focus widget is asked for each time, because every Tab moves the focus on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(files.writes, 0);
}

// A save that fails as the user edits says so once, not at every edit; the saves go on being
// tried, and the close still says it with its own box. After a save that succeeds, the next
// failure is told again.
TEST_F(FilesAndErrorsTest, AFailingSaveWhileEditingIsToldOnce) {
    TForm1& form = makeForm();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    files.failWrites = true;
    // One finished edit: typing alone saves nothing, and the Tab at its end sets off the save.
    const auto edit = [&form](int box, const char* text) {
        form.comboBox(box)->setFocus();
        QTest::keyClicks(form.comboBox(box)->lineEdit(), text);
        QTest::keyClick(form.comboBox(box)->lineEdit(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    edit(3, "Up");
    edit(4, "Up");
    form.N4->trigger();
    const QString failure = "Cannot create file \"/fake/itemindex.itm\". Permission denied.";
    // Three saves have failed by now, those of the two edits and of the action that loads the
    // defaults, and only the first one was told.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, failure);
    EXPECT_FALSE(form.close());
    // The close adds its own message. The edit of box 5 that follows fails silently, as the
    // editing failure was already told.
    EXPECT_EQ(errors.size(), 2u);
    edit(5, "Up");
    EXPECT_EQ(errors.size(), 2u);

    files.failWrites = false;
    edit(6, "Up");  // the edit the failed save left behind goes too
    // The edits of boxes 3 and 4 are missing because the defaults replaced them in the window; box
    // 5, whose own save failed, is written along with box 6.
    EXPECT_EQ(files.files["itemindex.itm"],
              assignmentFile("defaults", {{2, "F2"}, {5, "Up"}, {6, "Up"}}));
    files.failWrites = true;
    edit(7, "Up");
    edit(8, "Up");
    // The successful save has rearmed the message: box 7 brings the third one and box 8 none.
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors.back().text, failure);
}

TEST_F(FilesAndErrorsTest, ByDefaultWithoutTheDefaultsFileKeepsTheBoxes) {
    files.files.erase("default.itm");
    makeForm();
    form->comboBox(6)->setEditText("typed");
    form->N4->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].text.contains("\"/fake/default.itm\""));
    // A defaults file that cannot be read must leave the boxes alone, both the loaded texts and
    // the one just typed.
    EXPECT_EQ(textOf(1), "F1");
    EXPECT_EQ(textOf(6), "typed");
}

TEST_F(FilesAndErrorsTest, AFailedSaveOffersToCloseWithoutSaving) {
    TForm1& form = makeForm();
    form.show();
    const std::string saved = files.files["itemindex.itm"];
    std::vector<QString> asked;
    bool closeAnyway = false;
    // Stands in for the box with the two buttons: false means OK, true means close without saving.
    form.setCloseWithoutSavingQuestion([&](const QString&, const QString& text) {
        asked.push_back(text);
        return closeAnyway;
    });
    files.failWrites = true;
    form.comboBox(3)->setEditText("F5");
    EXPECT_FALSE(form.close());  // OK: the window stays, the edits with it
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(textOf(3), "F5");
    closeAnyway = true;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    // The vector holds the same text twice, one question for each close().
    EXPECT_EQ(asked, std::vector<QString>(
                         2, "Cannot create file \"/fake/itemindex.itm\". Permission denied."));
    // Leaving without saving must keep the earlier file whole.
    EXPECT_EQ(files.files["itemindex.itm"], saved);
    // The question takes the place of the plain error box, so the same failure is not told twice.
    EXPECT_TRUE(errors.empty());
}

// The box of a failed save: the message, OK as the default and for Esc, and the way out.
TEST(ErrorBoxTest, TheSaveErrorBoxOffersOkAndCloseWithoutSaving) {
    QStringList buttons;
    QString text;
    auto answer = [&](bool closeAnyway) {
        // Queued before the box is shown, because showSaveErrorBox() blocks until it is answered.
        // `closeAnyway` is captured by value: the parameter is gone by the time the timer fires.
        QTimer::singleShot(0, [&, closeAnyway] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            buttons.clear();
            for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
            // The order of a message box's buttons depends on the platform, so the labels are
            // sorted before they are compared.
            buttons.sort();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
            if (closeAnyway) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == "Close without saving") button->click();
            } else {
                // Esc must have the same result as OK, so that dismissing the box never drops the
                // edits.
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
    };
    answer(true);
    EXPECT_EQ(showSaveErrorBox(nullptr, "Dialdeck", "Cannot create file."),
              SaveErrorChoice::CloseWithoutSaving);
    EXPECT_EQ(text, "Cannot create file.");
    EXPECT_EQ(buttons, (QStringList{"Close without saving", "OK"}));
    answer(false);
    EXPECT_EQ(showSaveErrorBox(nullptr, "Dialdeck", "Cannot create file."), SaveErrorChoice::Ok);
}

TEST(ErrorBoxTest, ASecondDialdeckInTheFolderSaysSoAndGetsNoLock) {
    struct HeldFolder : testing::MemoryTextFiles {
        std::unique_ptr<keymap::FolderLock> lockFolder() override {
            // Behaves like a folder held by process 7, without a second program.
            throw keymap::FolderInUse(keymap::folderInUseMessage("/fake", 7));
        }
    } held;
    std::vector<QString> shown;
    const ErrorPresenter present = [&](const QString&, const QString& text) {
        shown.push_back(text);
    };
    // The exception is turned into a message and a null lock, which tells the caller not to go on.
    EXPECT_EQ(lockWorkingFolder(held, present), nullptr);
    EXPECT_EQ(shown, std::vector<QString>{"Dialdeck is already running in \"/fake\" (process 7). "
                                          "Only one window may keep the assignment of a folder: "
                                          "use that one."});
    testing::MemoryTextFiles free;
    EXPECT_NE(lockWorkingFolder(free, present), nullptr);
    // Getting the lock adds no message to the one from the held folder.
    EXPECT_EQ(shown.size(), 1u);
}

// Lines that are not UTF-8 show through their bytes, a long line whole; left alone, they all go
// back byte for byte.
TEST_F(FilesAndErrorsTest, LinesTheUserLeftAloneGoBackByteForByte) {
    std::string file = assignmentFile("\xFF line zero", {{3, "\xCA\xEB\xE0\xE2\xE8\xF8\xE0"},
                                                         {4, "\xD0\x9A\xD0\xBB"},
                                                         {5, std::string(40000, 'x')}});
    // Text after the assignment has to survive as well, down to its last line end.
    file += "\r\n\x81\x8D after\r\n";
    files.files["itemindex.itm"] = file;
    files.files["Items.itm"] = "F1\r\n\xC4";
    TForm1& form = makeForm();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(form.comboBox(3)->currentText(),
              QStringLiteral("\u00CA\u00EB\u00E0\u00E2\u00E8\u00F8\u00E0"));
    EXPECT_EQ(form.comboBox(4)->currentText(), QStringLiteral("\u041A\u043B"));  // UTF-8 "Кл"
    EXPECT_EQ(form.comboBox(5)->currentText().size(), 40000);
    EXPECT_EQ(form.comboBox(1)->itemText(1), QStringLiteral("\u00C4"));
    EXPECT_TRUE(form.close());
    // The whole file is compared, so a single line re-encoded from its shown text would fail here.
    EXPECT_EQ(files.files["itemindex.itm"], file);
}

// The boxes share one list: replacing it keeps every box's text, and a box holds the whole of a
// text longer than an edit field takes by itself.
TEST_F(FilesAndErrorsTest, TheBoxesKeepTheirTextsWhateverTheirListAndLength) {
    TForm1& form = makeForm();
    ComboAssignmentBoxes boxes(form.ComboBoxes);
    // One model serves the first box and the last, so replacing the items reaches both at once.
    EXPECT_EQ(form.comboBox(1)->model(), form.comboBox(44)->model());
    // A text outside the list, one in it and an empty one: none may be changed when the list is
    // replaced, nor may box 1 lose its F1.
    for (const char* text : {"not an item", "F2", ""}) {
        boxes.setBoxText(7, text);
        boxes.setListItems({"F1", "F2", ""});
        EXPECT_EQ(boxes.boxText(7), text);
        EXPECT_EQ(boxes.boxText(1), "F1");
        EXPECT_EQ(form.comboBox(30)->count(), 3);
    }
    boxes.setListItems({});
    // Even an emptied list leaves the texts standing.
    EXPECT_EQ(boxes.boxText(1), "F1");
    EXPECT_EQ(form.comboBox(7)->count(), 0);

    const std::string longText(40000, 'x');
    boxes.setBoxText(9, longText);
    EXPECT_EQ(form.comboBox(9)->currentText().size(), 40000);
    EXPECT_EQ(boxes.boxText(9), longText);
    // Moves the cursor to the end without selecting, so that the backspace removes one character.
    // The result of 39999 shows that a long text can be edited without being cut to the field's
    // usual limit.
    form.comboBox(9)->lineEdit()->end(false);
    form.comboBox(9)->lineEdit()->backspace();
    EXPECT_EQ(boxes.boxText(9), std::string(39999, 'x'));
}

// A box takes the shared list when it first needs it: as it takes the focus, and every box once
// the window has shown itself. Its text, and what it says of it, are the same before and after.
TEST_F(FilesAndErrorsTest, EveryBoxTakesTheListOnceNeededAndKeepsWhatItShows) {
    files.files["itemindex.itm"] =
        assignmentFile("saved", {{1, "F1"}, {7, "Not an item"}, {8, "f2"}, {44, "Enter"}});
    TForm1& form = makeForm();
    const std::array<QComboBox*, keymap::kBoxCount>& boxes = form.ComboBoxes;  // asks no list
    std::array<QString, keymap::kBoxCount> descriptions;
    // Taken before the lists are needed, for the comparison once every box has its list.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        descriptions[i] = boxes[i]->accessibleDescription();
    const std::vector<std::string> items{"F1", "F2", "Num5", "Enter"};
    const auto listOf = [](const QComboBox* box) {
        std::vector<std::string> list;
        for (int i = 0; i < box->count(); ++i) list.push_back(box->itemText(i).toStdString());
        return list;
    };

    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);  // before the first paint
    // The event is sent by hand since the window is not shown yet. Index 6 is box 7, whose text is
    // not in the list.
    QCoreApplication::sendEvent(boxes[6], &focusIn);
    EXPECT_EQ(listOf(boxes[6]), items);
    EXPECT_EQ(textOf(7), "Not an item");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(listOf(boxes[i]), items);
        // Box 1 shows F1, which is an item, yet nothing may be selected: taking the list is not a
        // pick by the user.
        EXPECT_EQ(boxes[i]->currentIndex(), -1);
        EXPECT_EQ(boxes[i]->accessibleDescription(), descriptions[i]);
    }
    EXPECT_EQ(textOf(1), "F1");
    EXPECT_EQ(textOf(7), "Not an item");
    EXPECT_EQ(textOf(8), "f2");
    EXPECT_EQ(textOf(9), "");
    // Index 7 is box 8, which holds "f2"; the hint was there before the list was, and the loop
    // above found it unchanged.
    EXPECT_TRUE(descriptions[7].contains("Did you mean \"F2\"?"));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(files.files["itemindex.itm"],
              assignmentFile("saved", {{1, "F1"}, {7, "Not an item"}, {8, "f2"}, {44, "Enter"}}));
}

// Two items that show alike: "\xC4" through Windows-1252 and "Ä" in UTF-8. What the user types
// is saved as typed (UTF-8), whether Return, Tab or a menu ends the typing; an item's bytes only
// when the item is picked.
TEST_F(FilesAndErrorsTest, ATypedTextIsSavedAsTypedAndAPickedItemAsItsBytes) {
    files.files["Items.itm"] = "F1\r\n\xC4\r\n\xC3\x84";
    TForm1& form = makeForm();
    form.show();
    // The test rests on this: the two items differ in their bytes but not in what they show, so
    // the text alone cannot tell which one is meant.
    ASSERT_EQ(form.comboBox(2)->itemText(1), form.comboBox(2)->itemText(2));
    QLineEdit* edit = form.comboBox(2)->lineEdit();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("\u00C4"));
    QTest::keyClick(edit, Qt::Key_Return);  // the combo box picks the first item that shows it
    // The combo box now points at the item with the byte 0xC4, although the user only typed. Box 2
    // must still be saved as the UTF-8 bytes C3 84.
    EXPECT_EQ(form.comboBox(2)->currentIndex(), 1);
    // Typed, and then the focus goes: Tab to the next box, the File menu opened. The combo box
    // picks the item that shows the text as Return does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const int box : {5, 6}) {
        QLineEdit* typed = form.comboBox(box)->lineEdit();
        typed->setFocus();
        typed->clear();
        QTest::keyClicks(typed, QStringLiteral("\u00C4"));
        // An open completion list is closed first, so that the typing is ended by the Tab or the
        // menu.
        if (QWidget* completion = QApplication::activePopupWidget()) completion->close();
        if (box == 5) {
            QTest::keyClick(typed, Qt::Key_Tab);
        } else {
            form.N1->menu()->popup(form.mapToGlobal(QPoint(10, 10)));
            QTest::qWait(20);
            form.N1->menu()->close();
        }
        EXPECT_EQ(form.comboBox(box)->currentIndex(), 1) << box;
    }
    for (const int item : {1, 2}) {  // picked in the list
        // Item 1 goes to box 3 and item 2 to box 4.
        QComboBox* box = form.comboBox(item + 2);
        box->setCurrentIndex(item);
        // A change of index made by the program does not emit activated(), which a pick by the
        // user does, so the signal is sent here.
        emit box->activated(item);
    }
    EXPECT_TRUE(form.close());
    // Only box 3 gets the lone byte 0xC4, from the item picked there. Box 4 has C3 84 from its own
    // item, and boxes 2, 5 and 6 have it because the letter was typed.
    EXPECT_EQ(files.files["itemindex.itm"], assignmentFile("saved", {{1, "F1"},
                                                                     {2, "\xC3\x84"},
                                                                     {3, "\xC4"},
                                                                     {4, "\xC3\x84"},
                                                                     {5, "\xC3\x84"},
                                                                     {6, "\xC3\x84"},
                                                                     {44, "Enter"}}));
}

}  // namespace
}  // namespace dialdeck::app
