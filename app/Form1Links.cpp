#include <QLabel>
#include <QTimer>

#include "app/Drawing.h"
#include "app/Form1.h"

// The two links, what the window does when a phone arrives, and the status lines that say
// whether a phone is open.

namespace dialdeck::app {

void TForm1::createLinks(usb::Host& host) {
    // Each link lists the phones attached now; the end of the start-up acts on them
    // (takePresentPhones).
    MotoP2KMode1 = std::make_unique<p2k::TMotoP2KMode>(host);
    MotoP2KMode1->SetOnArrival([this](p2k::TMotoP2KMode& sender) { MotoP2KMode1Arrival(sender); });
    MotoATMode1 = std::make_unique<at::TMotoATMode>(host);
    MotoATMode1->SetOnArrival([this](at::TMotoATMode& sender) { MotoATMode1Arrival(sender); });
}

void TForm1::createTimer() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
}

void TForm1::takePresentPhones() {
    // A phone that was plugged in before the start is served as if it had just arrived: the
    // first one in P2K mode is opened, every modem is told to switch. Without this it would wait
    // for the next arrival notice, a re-plug, while the status lines said it is not there.
    MotoP2KMode1Arrival(*MotoP2KMode1);
    MotoATMode1Arrival(*MotoATMode1);
}

void TForm1::MotoP2KMode1Arrival(p2k::TMotoP2KMode&) {
    // Only the first phone is ever opened; opening an open one does nothing.
    if (p2k::TMotoP2KModemItem* item = MotoP2KMode1->DeviseList().GetItem(0)) item->Open();
}

void TForm1::MotoATMode1Arrival(at::TMotoATMode&) {
    // Every listed modem that opens (or is open) is told to switch to P2K mode; it then leaves
    // as a modem and comes back with its P2K interface.
    at::TMotoATModemList& modems = MotoATMode1->DeviseList();
    const std::int32_t count = modems.Count();
    for (std::int32_t i = 0; i < count; ++i) {
        at::TMotoATModemItem* modem = modems.GetItem(i);
        if (modem != nullptr && modem->Open()) modem->SwitchMode(at::kModeP2K);
    }
}

void TForm1::Timer1Timer() {
    QString telephone = QStringLiteral("Telephone not phound");
    QString cable = QStringLiteral("Try cable again");
    if (p2k::TMotoP2KModemItem* item = MotoP2KMode1->DeviseList().GetItem(0);
        item != nullptr && item->IsOpen()) {
        telephone.clear();
        cable = QStringLiteral("Telephone phound");
    }
    setAutoSizedText(Label24, telephone);
    setAutoSizedText(Label25, cable);
}

}  // namespace dialdeck::app
