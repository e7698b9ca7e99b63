/*
 * Shows the state of a simulated phone in a column of labels, driven by the events passed to
 * takeEvent. A key event updates the row of typed symbols and the last key; a text event replaces
 * the composed text and its pending letter; a mode event changes the mode line. typed_, composed_
 * and pending_ hold the plain strings behind the labels, because the text label itself holds HTML.
 * The window sends nothing to the phone and only signals that a letter is pending.
 */
#include "app/VirtualPhoneWindow.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::app {

namespace {

// Gone leaves the switch for the last return, which also answers a value outside the enumeration.
QString modeName(sim::PhoneMode mode) {
    switch (mode) {
        case sim::PhoneMode::P2K:
            return QStringLiteral("P2K mode");
        case sim::PhoneMode::Modem:
            return QStringLiteral("modem mode");
        case sim::PhoneMode::Gone:
            break;
    }
    return QStringLiteral("not attached");
}

// takeEvent compares this pointer with the result of keyOfP2KCode, so both lookups must give the
// address of the same table entry.
constexpr const phonekeys::PhoneKey* kRedKey = phonekeys::keyNamed("red");
constexpr int kDisplayWidth = 16;
// The text panel shows as much as one text message holds.
constexpr int kTextShown = 160;

}  // namespace

// A key's symbol is preferred to its name. A code without a key is padded to two hex digits, so 5
// would read "key 0x05".
QString phoneKeyName(std::uint8_t keyCode) {
    const phonekeys::PhoneKey* key = phonekeys::keyOfP2KCode(keyCode);
    if (key == nullptr) return QStringLiteral("key 0x%1").arg(keyCode, 2, 16, QLatin1Char('0'));
    const std::string_view name = key->symbol.empty() ? key->name : key->symbol;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

VirtualPhoneWindow::VirtualPhoneWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Virtual phone"));
    setObjectName(QStringLiteral("VirtualPhone"));
    auto* layout = new QVBoxLayout(this);
    mode_ = new QLabel(this);
    display_ = new QLabel(this);
    lastKey_ = new QLabel(this);
    QFont big = display_->font();
    big.setPointSize(big.pointSize() * 2);
    big.setStyleHint(QFont::Monospace);
    big.setFamily(QStringLiteral("monospace"));
    display_->setFont(big);
    display_->setMinimumWidth(260);
    display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    textCase_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("ComposedText"));
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Twice the height of the display line, measured after the large font is set; before that the
    // hint would be too small. The maximum width below likewise builds on the minimum set above:
    // 260 + 40 = 300.
    text_->setMinimumHeight(display_->sizeHint().height() * 2);
    text_->setMaximumWidth(display_->minimumWidth() + 40);
    layout->addWidget(mode_);
    layout->addWidget(display_);
    layout->addWidget(textCase_);
    layout->addWidget(text_);
    layout->addWidget(lastKey_);
    textCase_->setText(QStringLiteral("Text (abc):"));
    mode_->setText(QStringLiteral("Mode: ") + modeName(sim::PhoneMode::Gone));
    lastKey_->setText(QStringLiteral("Last key: none"));
}

void VirtualPhoneWindow::takeEvent(const sim::PhoneEvent& event) {
    switch (event.kind) {
        case sim::PhoneEvent::Kind::Mode:
            mode_->setText(QStringLiteral("Mode: ") + modeName(event.mode));
            break;
        case sim::PhoneEvent::Kind::Key: {
            const QString name = phoneKeyName(event.key);
            const phonekeys::PhoneKey* key = phonekeys::keyOfP2KCode(event.key);
            // Red empties the row and a key with a symbol is appended to it; any other key leaves
            // the row alone and changes just the last key line. With 16 symbols shown, a 17th
            // pushes out the first.
            if (key == kRedKey) {
                typed_.clear();
            } else if (key != nullptr && !key->symbol.empty()) {
                // Only what the display shows is kept: a demo may run for days without Red.
                typed_ = (typed_ + name).right(kDisplayWidth);
            }
            display_->setText(typed_);
            lastKey_->setText(QStringLiteral("Last key: ") + name);
            break;
        }
        case sim::PhoneEvent::Kind::Text: {
            const QString text =
                QString::fromUtf8(event.text.data(), static_cast<qsizetype>(event.text.size()));
            pending_ = QString::fromUtf8(event.pending.data(),
                                         static_cast<qsizetype>(event.pending.size()));
            // The cut keeps the end of the text, where the pending letter stands. For the text
            // "hello" with "o" pending, done is "hell" and the "o" is drawn underlined after it.
            composed_ = text.right(kTextShown);
            const QString done = composed_.left(composed_.size() - pending_.size());
            // Rich text would fold a run of spaces into one, hence the &nbsp;. Escaping has to
            // come first, or it would turn the & of each &nbsp; into &amp; and show it as text.
            text_->setText(
                done.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) +
                QStringLiteral("<u style=\"background-color:#ffe680\">") +
                pending_.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) +
                QStringLiteral("</u>"));
            textCase_->setText(event.upperCase ? QStringLiteral("Text (ABC):")
                                               : QStringLiteral("Text (abc):"));
            // Emitted after the labels and strings are updated, so a directly connected receiver
            // already reads the new letter from pendingLetter.
            if (!pending_.isEmpty()) emit letterPending();
            break;
        }
        case sim::PhoneEvent::Kind::Request:
        case sim::PhoneEvent::Kind::At:
            break;
    }
}

QString VirtualPhoneWindow::modeText() const {
    return mode_->text();
}

QString VirtualPhoneWindow::displayText() const {
    return display_->text();
}

QString VirtualPhoneWindow::lastKeyText() const {
    return lastKey_->text();
}

// Returns the stored string, at most its last 160 characters, since text_->text() would give the
// markup.
QString VirtualPhoneWindow::composedText() const {
    return composed_;
}

QString VirtualPhoneWindow::pendingLetter() const {
    return pending_;
}

}  // namespace dialdeck::app
