// The baseline of the start-up benchmark: a minimal Qt 6 Widgets program, a QMainWindow with a
// label. Like dialdeck, with DIALDECK_EXIT_WHEN_SHOWN set its first paint prints the wall clock
// ("shown <ns since the epoch>") and ends the program.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace {

class MinimalWindow : public QMainWindow {
  public:
    MinimalWindow() : exitWhenShown_(qEnvironmentVariableIsSet("DIALDECK_EXIT_WHEN_SHOWN")) {
        setWindowTitle(QStringLiteral("Minimal"));
        setCentralWidget(new QLabel(QStringLiteral("A minimal Qt Widgets window"), this));
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (exitWhenShown_) {
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            std::printf("shown %lld\n", ns);
            std::fflush(stdout);
            std::_Exit(0);
        }
        QMainWindow::paintEvent(event);
    }

  private:
    bool exitWhenShown_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    MinimalWindow window;
    window.show();
    return QApplication::exec();
}
