#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "MemoryTextFiles.h"
#include "app/Form2.h"
#include "app/UnattendedEnding.h"

namespace dialdeck::app {
namespace {

using testing::assignmentFile;
using testing::FormFixture;

class UnattendedEndingTest : public ::testing::Test, public FormFixture {
  protected:
    // The window as the programs make it: its own boxes, shown; box 3 edited.
    TForm1& makeEditedWindow() {
        form = std::make_unique<TForm1>(files, bus);
        form->show();
        form->comboBox(3)->setEditText("F5");
        return *form;
    }
    void waitForEnd(const UnattendedEnding& ending) {
        for (int i = 0; i < 300 && !ending.ended(); ++i) QTest::qWait(10);
    }

    const std::string before = assignmentFile("saved", {{1, "F1"}, {44, "Enter"}});
    const std::string edited = assignmentFile("saved", {{1, "F1"}, {3, "F5"}, {44, "Enter"}});
};

// Whatever is open when the request comes (a menu, the author box, the box of a save that
// failed), it is put away and the window closes with the edit saved.
TEST_F(UnattendedEndingTest, PutsAwayWhatIsOpenAndSavesTheEdit) {
    TForm2 authorBox;
    const std::vector<std::pair<std::string, std::function<void(UnattendedEnding&)>>> cases = {
        {"nothing open", [](UnattendedEnding& ending) { ending.closeLikeExit("SIGTERM"); }},
        {"the File menu",
         [this](UnattendedEnding& ending) {
             form->N1->menu()->popup(form->mapToGlobal(QPoint(10, 10)));
             ending.closeLikeExit("SIGTERM");
         }},
        {"the author box",
         [this, &authorBox](UnattendedEnding& ending) {
             form->setAuthorBox(&authorBox);
             QTimer::singleShot(0, &ending, [&ending] { ending.closeLikeExit("SIGHUP"); });
             form->N7->trigger();
         }},
        {"the box of a failed save",
         [this](UnattendedEnding& ending) {
             files.failWrites = true;
             QTimer::singleShot(0, &ending, [this, &ending] {
                 files.failWrites = false;  // space was made meanwhile
                 ending.closeLikeExit("SIGINT");
             });
             EXPECT_FALSE(form->close());
         }},
    };
    for (const auto& [situation, endNow] : cases) {
        SCOPED_TRACE(situation);
        files.files["itemindex.itm"] = before;
        UnattendedEnding ending("dialdeck");
        makeEditedWindow();
        ending.setWindow(form.get());
        endNow(ending);
        waitForEnd(ending);
        EXPECT_TRUE(ending.ended());
        EXPECT_EQ(ending.status(), 0);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(files.files["itemindex.itm"], edited);
        form.reset();
    }
}

// A save that fails asks nobody: the window closes, the file stays as it was, status 1.
TEST_F(UnattendedEndingTest, AFailedSaveAsksNobodyAndLeavesTheFile) {
    UnattendedEnding ending("dialdeck");
    makeEditedWindow();
    ending.setWindow(form.get());
    files.failWrites = true;
    bool boxShown = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&boxShown] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    watchdog.start(50);
    EXPECT_TRUE(ending.closeLikeExit("SIGTERM"));
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(ending.status(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(files.files["itemindex.itm"], before);
}

// The X11 plugin's last words before it ends the process: the edit is saved while the boxes
// are still there. Other warnings change nothing.
TEST_F(UnattendedEndingTest, ALostDisplaySavesAtOnce) {
    UnattendedEnding ending("dialdeck");
    makeEditedWindow();
    ending.setWindow(form.get());
    qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
    EXPECT_FALSE(ending.ended());
    EXPECT_EQ(files.files["itemindex.itm"], before);
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    EXPECT_TRUE(ending.ended());
    EXPECT_EQ(ending.status(), 0);
    EXPECT_EQ(files.files["itemindex.itm"], edited);
}

}  // namespace
}  // namespace dialdeck::app
