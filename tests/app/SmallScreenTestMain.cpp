#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Qt offscreen with three screens side by side: a laptop at 200 % (960 x 540 logical pixels), a
// large screen, and a narrow one that is too small both ways.
int main(int argc, char** argv) {
    // The file is named from the folder it is in: the platform's options are cut at each colon,
    // and a Windows path has one after its drive letter.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) return 2;
    QFile file(QStringLiteral("screens.json"));
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(R"({"windowFrameMargins": true, "synchronousWindowSystemEvents": true, "screens": [
        {"name": "laptop", "x": 0, "y": 0, "width": 960, "height": 540, "logicalDpi": 96},
        {"name": "large", "x": 960, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96},
        {"name": "narrow", "x": 2560, "y": 0, "width": 360, "height": 500, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
