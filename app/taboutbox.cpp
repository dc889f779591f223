/*
 * Builds the modal about box and opens the makers' site from its two links. The constructor lays
 * out the icon, version line, links and OK in one centred column and fixes the dialog to that
 * column's size. It then centres the dialog on the primary screen. Each link's activation goes to
 * a handler that asks the desktop to open an address built from the stored web host, and OK
 * accepts the dialog.
 */
#include "app/taboutbox.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "app/programicon.h"
#include "app/captions.h"
#include "app/controls.h"
#include "updates/version.h"

using controls::named;

namespace {

// Every link points at "#": the target is never used, since activation is routed to a click
// handler that opens the real address.
QLabel* link(QWidget* parent, const QString& name, const QString& caption) {
    // The caption is ours; a rich-text link gives the label its look and keyboard focus.
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    named(label, name, caption);
    // Keyboard access lets Tab reach the link and Enter activate it, as well as the mouse.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(const QString& webHost, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_webHost(webHost) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(captions::kProgramTitle);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(64, 64));
    const QString versionText = QStringLiteral("Версия программы: ") + QLatin1String(updates::kOwnVersion);
    Version = named(new QLabel(versionText, this), QStringLiteral("Version"), versionText);
    Label1 = link(this, QStringLiteral("Label1"), QStringLiteral("Проверить обновления"));
    Label2 = link(this, QStringLiteral("Label2"), QStringLiteral("Написать разработчику"));
    OKButton = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKButton"), QStringLiteral("OK"));
    OKButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(Version, 0, Qt::AlignHCenter);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2, 0, Qt::AlignHCenter);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Label1, &QLabel::linkActivated, this, &TAboutBox::Label1Click);
    connect(Label2, &QLabel::linkActivated, this, &TAboutBox::Label2Click);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The size is settled first so that the frame geometry used for centring is the final one.
    adjustSize();
    // With no primary screen the dialog stays wherever the window system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TAboutBox::FormDestroy() {}

QUrl TAboutBox::updatesAddress() const {
    return QUrl(QStringLiteral("http://") + m_webHost + QStringLiteral("/index.php/obnovleniya"));
}

QUrl TAboutBox::startAddress() const {
    return QUrl(QStringLiteral("http://") + m_webHost + QStringLiteral("/index.php"));
}

void TAboutBox::Label1Click() {
    QDesktopServices::openUrl(updatesAddress());
}

void TAboutBox::Label2Click() {
    QDesktopServices::openUrl(startAddress());
}
