// The window on the Linux host, on a machine without a phone (an empty mocked sysfs).

// umockdev's headers come before Qt's, whose "signals" macro they would trip over.
#include "Testbed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/Form1.h"
#include "host/linux/LinuxHost.h"
#include "keymap/TextFiles.h"

namespace dialdeck::hostlinux::test {
namespace {

class NoFiles : public keymap::TextFiles {
  public:
    std::string readWhole(const std::string& name) override {
        throw keymap::FileError("Cannot open file \"" + name + "\". No such file or directory");
    }
    void writeWhole(const std::string&, const std::string&) override {}
    bool exists(const std::string&) override { return false; }
};

TEST(WindowTest, WithNoPhoneTheFirstTickSaysSo) {
    Testbed bed;
    LinuxHost host;
    NoFiles files;
    app::TForm1 form(files, host, [](const QString&, const QString&) {});
    EXPECT_EQ(form.Label24->text(), "Telephone");
    EXPECT_EQ(form.Label25->text(), "Cable");

    // The first tick comes one second after the window was built.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Label25->text() != "Cable"; }, 3000));
    EXPECT_EQ(form.Label24->text(), "Telephone not phound");
    EXPECT_EQ(form.Label25->text(), "Try cable again");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
