// The window on the Linux host: on a machine without a phone (an empty mocked sysfs), and with
// phones plugged in before the start.

// umockdev's headers come before Qt's, whose "signals" macro they would trip over.
#include "Testbed.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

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

// A phone in P2K mode and one in modem mode, both plugged in before the start: the first is
// opened and the second told to switch as the window starts, so the first tick finds a phone.
TEST(WindowTest, PhonesPresentAtStartAreOpenedAndSwitched) {
    Testbed bed;
    PhoneUsb phoneUsb(bed, "/dev/bus/usb/001/005");
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 5));
    bed.add(devices::modemPhone(devices::kModemPhone, 1, 6));
    bed.add(devices::modemTty(devices::kModemPhone, "ttyACM0", 0));
    LinuxHost host;
    NoFiles files;
    app::TForm1 form(files, host, [](const QString&, const QString&) {});

    p2k::TMotoP2KModemItem* phone = form.MotoP2KMode1->DeviseList().GetItem(0);
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->IsOpen());
    std::string line;
    pollfd readable{bed.ttyPeer("/dev/ttyACM0"), POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&readable, 1, 1000) == 1) {
        char buffer[64];
        const ssize_t n = ::read(readable.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(line, "AT+Mode=8\r\n");

    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Label25->text() != "Cable"; }, 3000));
    EXPECT_EQ(form.Label24->text(), "");
    EXPECT_EQ(form.Label25->text(), "Telephone phound");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
