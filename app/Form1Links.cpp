#include <QLabel>
#include <QTimer>

#include "app/Drawing.h"
#include "app/Form1.h"

// The phone session with its two links, what the window does when a phone arrives, and the
// status lines that say whether a phone is open.

namespace dialdeck::app {

StatusLines statusLinesOf(bool phoneOpen) {
    if (phoneOpen) return {QString(), QStringLiteral("Telephone phound")};
    return {QStringLiteral("Telephone not phound"), QStringLiteral("Try cable again")};
}

void TForm1::createLinks(usb::Host& host) {
    // Each link lists the phones attached now; the end of the start-up acts on them
    // (takePresentPhones).
    session_ = std::make_unique<session::PhoneSession>(host);
    MotoP2KMode1 = &session_->phones();
    MotoP2KMode1->SetOnArrival([this](p2k::TMotoP2KMode& sender) { MotoP2KMode1Arrival(sender); });
    MotoATMode1 = &session_->modems();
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
    // A phone plugged in before the start is served as if it had just arrived.
    MotoP2KMode1Arrival(*MotoP2KMode1);
    MotoATMode1Arrival(*MotoATMode1);
}

void TForm1::MotoP2KMode1Arrival(p2k::TMotoP2KMode&) {
    session_->servePhoneArrival();
}

void TForm1::MotoATMode1Arrival(at::TMotoATMode&) {
    session_->serveModemArrival();
}

void TForm1::Timer1Timer() {
    const StatusLines lines = statusLinesOf(session_->phoneOpen());
    setAutoSizedText(Label24, lines.telephone);
    setAutoSizedText(Label25, lines.cable);
}

}  // namespace dialdeck::app
