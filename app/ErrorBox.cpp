#include "app/ErrorBox.h"

#include <QFileInfo>
#include <QMessageBox>

namespace dialdeck::app {

QString errorBoxTitle(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).fileName().section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

std::string withFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace dialdeck::app
