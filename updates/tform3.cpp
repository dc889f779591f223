/*
 * Builds the update window and turns its controls' events into calls on the Download client
 * IdHTTP1, and that client's signals into the window's labels, progress bar, notes and message
 * boxes. Both download buttons are disabled while a transfer runs and re-enabled by its finished
 * signal. A completed Setup download, with the install box ticked, asks the client to start the
 * installer once the success message is closed. Every message box opens without blocking and
 * deletes itself when closed.
 */
#include "updates/tform3.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <limits>
#include <type_traits>

namespace {

using Package = updates::Download::Package;

// Caption of both the success message and the installer refusal.
const QString kDoneCaption = QStringLiteral("Загрузка обновлений..");
constexpr int kMaxFolderLength = 255;

// A control gets its accessible name; a label is read by its text, with its role as the
// description where that says more than the text.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    // For example, sLabel23 has its caption as both text and name, so its description stays empty;
    // Label4's text "Размер обновления : " differs from its name, so the name becomes its
    // description.
    if constexpr (std::is_base_of_v<QLabel, T>)
        widget->setAccessibleDescription(accessibleName == widget->text() ? QString() : accessibleName);
    else
        widget->setAccessibleName(accessibleName);
    return widget;
}

}  // namespace

// With CustomizeWindowHint only the listed hints apply: a title, a system menu and a close button,
// with no minimize or maximize buttons.
TForm3::TForm3(const QString& webHost, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      IdHTTP1(new updates::Download(webHost, this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Обновления"));

    const QString folderCaption = QStringLiteral("Путь для сохранения файлов обновления");
    sLabel23 = named(new QLabel(folderCaption, this), QStringLiteral("sLabel23"), folderCaption);
    sDirectoryEdit1 = named(new QLineEdit(this), QStringLiteral("sDirectoryEdit1"), folderCaption);
    sDirectoryEdit1->setMaxLength(kMaxFolderLength);
    sLabel23->setBuddy(sDirectoryEdit1);
    QAction* browse =
        sDirectoryEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("sDirectoryEdit1Button"));
    browse->setText(QStringLiteral("Обзор"));
    sButton1 = named(new QPushButton(QStringLiteral("Скачать Portable"), this), QStringLiteral("sButton1"),
                     QStringLiteral("Скачать Portable"));
    sButton2 = named(new QPushButton(QStringLiteral("Скачать Setup"), this), QStringLiteral("sButton2"),
                     QStringLiteral("Скачать Setup"));
    sCheckBox7 = named(new QCheckBox(QStringLiteral("Установить сразу после загрузки"), this),
                       QStringLiteral("sCheckBox7"), QStringLiteral("Установить сразу после загрузки"));
    Label4 = named(new QLabel(QStringLiteral("Размер обновления : "), this), QStringLiteral("Label4"),
                   QStringLiteral("Размер обновления"));
    sProgressBar1 = named(new QProgressBar(this), QStringLiteral("sProgressBar1"), QStringLiteral("Загрузка"));
    // Placeholder range until the first workBegin sets the real maximum.
    sProgressBar1->setRange(0, 100);
    sProgressBar1->setValue(0);
    sMemo1 = named(new QPlainTextEdit(this), QStringLiteral("sMemo1"), QStringLiteral("Описание обновления"));
    sMemo1->setReadOnly(true);
    sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* grid = new QGridLayout(this);
    grid->addWidget(sLabel23, 0, 0, 1, 2);
    grid->addWidget(sDirectoryEdit1, 1, 0, 1, 2);
    grid->addWidget(sButton1, 2, 0);
    grid->addWidget(sButton2, 2, 1);
    grid->addWidget(sCheckBox7, 3, 0, 1, 2);
    grid->addWidget(Label4, 4, 0, 1, 2);
    grid->addWidget(sProgressBar1, 5, 0, 1, 2);
    grid->addWidget(sMemo1, 6, 0, 1, 2);
    // The window takes its layout's size and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(browse, &QAction::triggered, this, &TForm3::sDirectoryEdit1ButtonClick);
    connect(sButton1, &QPushButton::clicked, this, &TForm3::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm3::sButton2Click);
    connect(IdHTTP1, &updates::Download::workBegin, this, &TForm3::IdHTTP1WorkBegin);
    connect(IdHTTP1, &updates::Download::work, this, &TForm3::IdHTTP1Work);
    connect(IdHTTP1, &updates::Download::notesLoaded, sMemo1, &QPlainTextEdit::setPlainText);
    connect(IdHTTP1, &updates::Download::notesFailed, this,
            [this](const QString& error) { message(QMessageBox::Critical, QString(), error); });
    connect(IdHTTP1, &updates::Download::sizeKnown, this, [this](qint64 kilobytes) {
        Label4->setText(QStringLiteral("Размер обновления: %1 KB").arg(kilobytes));
    });
    connect(IdHTTP1, &updates::Download::finished, this, &TForm3::downloadFinished);
    // Signal to signal: the window only passes the start on to whoever listens.
    connect(IdHTTP1, &updates::Download::installerStarted, this, &TForm3::programEndRequested);
    connect(IdHTTP1, &updates::Download::installerRefused, this,
            [this](const QString& reason) { message(QMessageBox::Warning, kDoneCaption, reason); });
    // Runs after every connection, so even an answer reported at once finds its receiver.
    FormCreate();
}

void TForm3::FormCreate() {
    IdHTTP1->fetchNotes();
}

void TForm3::sButton1Click() {
    download(Package::Portable);
}

void TForm3::sButton2Click() {
    download(Package::Setup);
}

void TForm3::IdHTTP1WorkBegin(qint64 expected) {
    // Finds the smallest shift that fits the byte count into int. For 5 GiB (5,368,709,120), one
    // shift still gives 2,684,354,560, above 2,147,483,647, so the shift is 2 and the maximum is
    // 1,342,177,280. An expected 0 gives a 0..0 range, which Qt shows as a busy bar.
    m_progressShift = 0;
    while ((expected >> m_progressShift) > std::numeric_limits<int>::max())
        ++m_progressShift;
    sProgressBar1->setMaximum(int(expected >> m_progressShift));
}

void TForm3::IdHTTP1Work(qint64 done) {
    // Uses the same shift as the maximum, and the clamp keeps bytes beyond the expected size from
    // overshooting the bar.
    sProgressBar1->setValue(int(qMin<qint64>(done >> m_progressShift, sProgressBar1->maximum())));
}

void TForm3::sDirectoryEdit1ButtonClick() {
    sDirectoryEdit1->clear();
    // open() returns at once; the dialog deletes itself when closed.
    auto* chooser = new QFileDialog(this, sLabel23->text());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    // Emitted only when a folder is accepted.
    connect(chooser, &QFileDialog::fileSelected, sDirectoryEdit1, &QLineEdit::setText);
    chooser->open();
}

void TForm3::download(Package package) {
    const QString folder = sDirectoryEdit1->text();
    // Nothing starts without a folder, and the buttons stay enabled.
    if (folder.isEmpty())
        return message(QMessageBox::Critical, QString(), QStringLiteral("Выберите путь для сохранения обновлений!"));
    // One download at a time: both would share the progress bar, and the same file.
    sButton1->setEnabled(false);
    sButton2->setEnabled(false);
    // The buttons stay disabled until downloadFinished, which runs on success and on failure.
    IdHTTP1->start(package, folder);
}

void TForm3::downloadFinished(Package package, bool complete) {
    sButton1->setEnabled(true);
    sButton2->setEnabled(true);
    // A failed download only re-enables the buttons.
    if (!complete)
        return;
    message(QMessageBox::Information, kDoneCaption, QStringLiteral("Загрузка обновлений прошла успешно."),
            [this, package] {
                // The check box is read when the message is closed, so ticking it during the
                // transfer still counts.
                if (package == Package::Setup && sCheckBox7->isChecked())
                    IdHTTP1->startInstaller();
            });
}

void TForm3::message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                     std::function<void()> then) {
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With the window as context, `then` is dropped if the window is gone before the box closes.
    if (then)
        connect(box, &QMessageBox::finished, this, then);
    box->open();
}
