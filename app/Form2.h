#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class QToolButton;

namespace dialdeck::app {

// The author box: a black, borderless box of credits that "Autor" shows modally. Its timer runs
// from its creation on and closes the box at every tick, so a shown box goes away by itself
// within ten seconds.
class TForm2 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QTimer* Timer1 = nullptr;

  public slots:
    void SpeedButton1Click();

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace dialdeck::app
