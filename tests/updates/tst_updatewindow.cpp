// The update window and its client against a test HTTP server: notes, the size query with its
// rounding, downloads with progress, cut downloads, and the installer's checksum.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "updates/tform3.h"
#include "webserver.h"

using testweb::Response;
using testweb::WebServer;
using Package = updates::Download::Package;

// Lets Response::Mode be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(testweb::Response::Mode)

namespace {

// How long each polling wait runs before it fails; downloads and message boxes both use it.
constexpr int kAnswerWaitMs = 20000;
// Notes served in every test; openWindow waits until the memo shows them decoded as UTF-8.
const QByteArray kNotes = "Что нового";
// The installer: a program that leaves a mark in its working folder.
const QByteArray kInstaller = "#!/bin/sh\necho started > started.txt\n";

// Serves the full body in Whole mode, with status 200 unless another is given.
Response whole(const QByteArray& body, int status = 200) {
    return {status, body, Response::Mode::Whole};
}

// Bytes that repeat every 251: index 0 gives 0, 1 gives 7, 35 gives 245, and 36 gives 252 % 251 =
// 1. Because of this, a block dropped or written at the wrong offset makes the body differ.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// A missing or unreadable file reads as empty, so the comparison fails on content instead of
// stopping the test here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message box the window shows, once it is shown.
QMessageBox* shownBox(const QWidget* window) {
    // findChildren searches the whole tree below the window. Only a visible box counts, so one
    // that is closed but not yet deleted is skipped.
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Waits for the window's message box, checks it and closes it with OK.
void closeBox(const QWidget* window, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox* box = nullptr;
    // Polls while running the event loop, because the box appears only after a network answer.
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(window)) != nullptr, kAnswerWaitMs);
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(box->text(), text);
    box->button(QMessageBox::Ok)->click();
    // Waits until no box is visible, so a later closeBox call cannot find this same box again.
    QTRY_VERIFY(shownBox(window) == nullptr);
}

// Caption and text of the box that reports a finished download; the refusal box reuses the
// caption.
const QString kDoneCaption = QStringLiteral("Загрузка обновлений..");
const QString kDoneText = QStringLiteral("Загрузка обновлений прошла успешно.");

}  // namespace

// Drives the TForm3 update window against a fresh WebServer for each test, saving downloads into a
// temporary folder.
class TestUpdateWindow : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test function and for each data row: a new server with the notes
    // route, and a new temporary folder.
    void init();
    void cleanup();

    void controls();
    void notesFailureShowsClientError();
    void folderCleared();
    void emptyFolder();
    void sizeQuery_data();
    void sizeQuery();
    void progressReachesMaximum();
    void cutDownload_data();
    void cutDownload();
    void installer_data();
    void installer();

private:
    // The window with its notes loaded; downloads go into m_folder.
    void openWindow();
    // Full path of a file name inside the download folder.
    QString target(const char* name) const { return QDir(m_folder).filePath(QString::fromLatin1(name)); }

    // Held by pointer so that cleanup can destroy them in a set order.
    std::unique_ptr<WebServer> m_server;
    std::unique_ptr<TForm3> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Starts as a path under m_dir that does not exist yet, so the window has to create it.
    QString m_folder;
};

void TestUpdateWindow::init() {
    m_server = std::make_unique<WebServer>();
    m_server->on("/update/opisanie.txt", whole(kNotes));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A folder that does not exist yet, two levels deep.
    m_folder = m_dir->filePath(QStringLiteral("updates/new"));
}

void TestUpdateWindow::cleanup() {
    // The window goes first, then the server it talks to, then the temporary folder, which
    // QTemporaryDir deletes with its contents.
    m_form.reset();
    m_server.reset();
    m_dir.reset();
}

void TestUpdateWindow::openWindow() {
    // The window gets only the host and fetches its notes itself.
    m_form = std::make_unique<TForm3>(m_server->host());
    m_form->show();
    // Waiting here means every test starts from a loaded window whose notes request has already
    // been counted.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->sMemo1->toPlainText(), QString::fromUtf8(kNotes), kAnswerWaitMs);
    // The download folder is entered through the line edit, the way a user would type it.
    m_form->sDirectoryEdit1->setText(m_folder);
}

void TestUpdateWindow::controls() {
    openWindow();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Обновления"));
    QCOMPARE(m_form->sLabel23->text(), QStringLiteral("Путь для сохранения файлов обновления"));
    QCOMPARE(m_form->sButton1->text(), QStringLiteral("Скачать Portable"));
    QCOMPARE(m_form->sButton2->text(), QStringLiteral("Скачать Setup"));
    QCOMPARE(m_form->sCheckBox7->text(), QStringLiteral("Установить сразу после загрузки"));
    QVERIFY(!m_form->sCheckBox7->isChecked());
    QCOMPARE(m_form->Label4->text(), QStringLiteral("Размер обновления : "));
    // The path field takes at most 255 characters, and the bar starts on a 0 to 100 scale until a
    // download resizes it.
    QCOMPARE(m_form->sDirectoryEdit1->maxLength(), 255);
    QCOMPARE(m_form->sProgressBar1->maximum(), 100);
    QCOMPARE(m_form->sProgressBar1->value(), 0);
    // The notes are fetched once, with the window's Accept header.
    const QList<testweb::Request> notes = m_server->requestsFor("/update/opisanie.txt");
    QCOMPARE(notes.size(), 1);
    // The window's own Accept header, shorter than the one the start-up check sends.
    QCOMPARE(notes.first().accept, QByteArray("text/html, */*"));
}

void TestUpdateWindow::notesFailureShowsClientError() {
    // Replaces init's notes route with a 404. openWindow is not used here because it would wait
    // for notes that never come.
    m_server->on("/update/opisanie.txt", whole("gone", 404));
    // A window on the stack, apart from m_form, so cleanup leaves it alone.
    TForm3 form(m_server->host());
    form.show();
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(&form)) != nullptr, kAnswerWaitMs);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // The client's own error text, which names the status.
    QVERIFY2(box->text().contains(QStringLiteral("Not Found")), qPrintable(box->text()));
    QVERIFY(form.sMemo1->toPlainText().isEmpty());
    box->button(QMessageBox::Ok)->click();
}

void TestUpdateWindow::folderCleared() {
    openWindow();
    // The browse action is a child of the line edit, found by its object name.
    auto* browse = m_form->sDirectoryEdit1->findChild<QAction*>(QStringLiteral("sDirectoryEdit1Button"));
    QVERIFY(browse);
    browse->trigger();
    // Emptied before the chooser shows; a cancelled chooser leaves it empty.
    QCOMPARE(m_form->sDirectoryEdit1->text(), QString());
    QFileDialog* chooser = nullptr;
    // The chooser is a child of the window; the test waits until it is visible before cancelling
    // it.
    QTRY_VERIFY((chooser = m_form->findChild<QFileDialog*>()) != nullptr && chooser->isVisible());
    chooser->reject();
    QCOMPARE(m_form->sDirectoryEdit1->text(), QString());
}

void TestUpdateWindow::emptyFolder() {
    openWindow();
    m_form->sDirectoryEdit1->clear();
    // Both buttons refuse with the same critical box and empty caption. closeBox waits for each
    // box to go before the next click.
    for (QPushButton* button : {m_form->sButton1, m_form->sButton2}) {
        button->click();
        closeBox(m_form.get(), QMessageBox::Critical, QString(), QStringLiteral("Выберите путь для сохранения обновлений!"));
    }
    QCOMPARE(m_server->requests().size(), 1);  // the notes only
}

// The shown size is bytes / 1024, rounded half to even. 1536 is 1.5, giving 2; 2560 is 2.5, giving
// 2; 3584 is 3.5, giving 4; 512 is 0.5, giving 0. 2559 and 2561 fall either side of 2.5. With no
// Content-Length the label reads 0 KB, although 5000 bytes arrive.
void TestUpdateWindow::sizeQuery_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<Response::Mode>("mode");
    QTest::addColumn<QString>("label");

    const auto whole = Response::Mode::Whole;
    QTest::newRow("1536 bytes") << qsizetype(1536) << whole << QStringLiteral("Размер обновления: 2 KB");
    QTest::newRow("2560 bytes, half to even") << qsizetype(2560) << whole << QStringLiteral("Размер обновления: 2 KB");
    QTest::newRow("3584 bytes, half to even") << qsizetype(3584) << whole << QStringLiteral("Размер обновления: 4 KB");
    QTest::newRow("512 bytes, half to even") << qsizetype(512) << whole << QStringLiteral("Размер обновления: 0 KB");
    QTest::newRow("just under a half") << qsizetype(2559) << whole << QStringLiteral("Размер обновления: 2 KB");
    QTest::newRow("just over a half") << qsizetype(2561) << whole << QStringLiteral("Размер обновления: 3 KB");
    QTest::newRow("no content length") << qsizetype(5000) << Response::Mode::NoLength
                                       << QStringLiteral("Размер обновления: 0 KB");
}

void TestUpdateWindow::sizeQuery() {
    QFETCH(qsizetype, length);
    QFETCH(Response::Mode, mode);
    QFETCH(QString, label);

    const QByteArray body = pattern(length);
    m_server->on("/update/portable.zip", {200, body, mode});
    openWindow();
    // sButton1 fetches portable.zip; the success box is closed before the label and file are read.
    m_form->sButton1->click();
    closeBox(m_form.get(), QMessageBox::Information, kDoneCaption, kDoneText);
    QCOMPARE(m_form->Label4->text(), label);
    QCOMPARE(readFile(target("portable.zip")), body);
    // Complete, so full, whether the length was announced or not.
    QCOMPARE(m_form->sProgressBar1->maximum(), int(length));
    QCOMPARE(m_form->sProgressBar1->value(), int(length));

    // The size query uses a client with default settings; the transfer the window's client.
    const QList<testweb::Request> requests = m_server->requestsFor("/update/portable.zip");
    // A HEAD request for the size comes first, then the GET for the body.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("HEAD"));
    QVERIFY(requests.at(0).accept != "text/html, */*");
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).accept, QByteArray("text/html, */*"));
}

void TestUpdateWindow::progressReachesMaximum() {
    // Large enough to arrive in pieces.
    const QByteArray body = pattern(3 * 1024 * 1024 + 17);
    m_server->on("/update/setup.exe", whole(body));
    openWindow();
    QList<qint64> positions;
    // Records each reported progress position so the test can check that they never go back.
    connect(m_form->IdHTTP1, &updates::Download::work, this, [&positions](qint64 done) { positions.append(done); });
    QSignalSpy begin(m_form->IdHTTP1, &updates::Download::workBegin);

    m_form->sButton2->click();
    // One download at a time while it runs.
    QVERIFY(!m_form->sButton1->isEnabled());
    QVERIFY(!m_form->sButton2->isEnabled());
    closeBox(m_form.get(), QMessageBox::Information, kDoneCaption, kDoneText);
    QVERIFY(m_form->sButton1->isEnabled());
    QVERIFY(m_form->sButton2->isEnabled());

    // workBegin fires once, carrying the full size, because the body is sent with its length.
    QCOMPARE(begin.size(), 1);
    QCOMPARE(begin.first().first().toLongLong(), body.size());
    QVERIFY(!positions.isEmpty());
    // Positions may repeat but never decrease.
    QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));
    QCOMPARE(m_form->sProgressBar1->maximum(), int(body.size()));
    QCOMPARE(m_form->sProgressBar1->value(), m_form->sProgressBar1->maximum());
    QCOMPARE(readFile(target("setup.exe")), body);
    // No temporary file is left beside it; the box was clear, so nothing was started.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("setup.exe")});
    QVERIFY(m_server->requestsFor("/update/setup.exe.sha256").isEmpty());
}

// The cut download runs once into an absent folder and once over an older file with the same name.
void TestUpdateWindow::cutDownload_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("nothing there before") << QByteArray();
    QTest::newRow("an older package in place") << QByteArray("the older package");
}

void TestUpdateWindow::cutDownload() {
    QFETCH(QByteArray, before);

    // 512 KiB announced, but the body is cut off halfway.
    m_server->on("/update/portable.zip", {200, pattern(512 * 1024), Response::Mode::CutHalfway});
    openWindow();
    if (!before.isEmpty()) {
        // The folder does not exist after init, so it is created before the old file goes in.
        QVERIFY(QDir().mkpath(m_folder));
        QFile old(target("portable.zip"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The file closes when the block ends, before the download starts.
        old.write(before);
    }
    QSignalSpy finished(m_form->IdHTTP1, &updates::Download::finished);
    m_form->sButton1->click();
    QVERIFY(finished.wait(kAnswerWaitMs));
    // The second argument is the success flag, false for a cut transfer.
    QCOMPARE(finished.first().at(1).toBool(), false);

    // Silent, and nothing truncated under the final name or beside it.
    QVERIFY(!shownBox(m_form.get()));
    const QStringList expected = before.isEmpty() ? QStringList() : QStringList{QStringLiteral("portable.zip")};
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), expected);
    if (!before.isEmpty())
        QCOMPARE(readFile(target("portable.zip")), before);
    // The button is enabled again after the failed download.
    QVERIFY(m_form->sButton1->isEnabled());
}

// Each row ticks or clears the install box, serves a checksum file with a given status and body,
// and names a phrase the refusal reason must contain. An empty phrase means the installer should
// start.
void TestUpdateWindow::installer_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("checksumStatus");
    QTest::addColumn<QByteArray>("checksum");
    QTest::addColumn<QString>("refusal");  // empty: the installer starts

    // The expected hex SHA-256 of the installer; the bad row hashes other bytes.
    const QByteArray good = QCryptographicHash::hash(kInstaller, QCryptographicHash::Sha256).toHex();
    const QByteArray bad = QCryptographicHash::hash("another file", QCryptographicHash::Sha256).toHex();
    QTest::newRow("good") << true << 200 << good << QString();
    // Upper-case hex, followed by two spaces and the file name, is also accepted.
    QTest::newRow("good, as sha256sum writes it, upper case")
        << true << 200 << good.toUpper() + "  setup.exe\n" << QString();
    QTest::newRow("bad") << true << 200 << bad << QStringLiteral("не совпадает");
    QTest::newRow("missing") << true << 404 << QByteArray("not found") << QStringLiteral("не получена");
    QTest::newRow("unreadable") << true << 200 << QByteArray("<html>moved</html>") << QStringLiteral("не читается");
    QTest::newRow("box clear") << false << 200 << good << QString();
}

void TestUpdateWindow::installer() {
    QFETCH(bool, ticked);
    QFETCH(int, checksumStatus);
    QFETCH(QByteArray, checksum);
    QFETCH(QString, refusal);

    m_server->on("/update/setup.exe", whole(kInstaller));
    m_server->on("/update/setup.exe.sha256", whole(checksum, checksumStatus));
    openWindow();
    m_form->sCheckBox7->setChecked(ticked);
    // programEndRequested shows the installer was started; installerRefused carries the reason.
    QSignalSpy end(m_form.get(), &TForm3::programEndRequested);
    QSignalSpy refused(m_form->IdHTTP1, &updates::Download::installerRefused);

    m_form->sButton2->click();
    // In every row the success box comes first, before any checksum decision.
    closeBox(m_form.get(), QMessageBox::Information, kDoneCaption, kDoneText);
    const QString installer = target("setup.exe");
    const QString mark = target("started.txt");
    if (!ticked) {
        // With the box clear, no checksum is asked for, nothing ends, and the file gets no
        // owner-execute bit.
        QVERIFY(m_server->requestsFor("/update/setup.exe.sha256").isEmpty());
        QVERIFY(end.isEmpty());
        QVERIFY(!(QFile::permissions(installer) & QFile::ExeOwner));
        return;
    }
    if (refusal.isEmpty()) {
        // Started from its folder, then the program is asked to end.
        QTRY_VERIFY_WITH_TIMEOUT(end.size() == 1, kAnswerWaitMs);
        // The installer writes its mark relative to its working folder, so finding the mark in
        // m_folder shows it ran there.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), kAnswerWaitMs);
        QVERIFY(refused.isEmpty());
        return;
    }
    // A refusal is reported once, with a reason that contains the row's phrase. A warning box then
    // shows that same reason under the success caption.
    QTRY_VERIFY_WITH_TIMEOUT(refused.size() == 1, kAnswerWaitMs);
    const QString reason = refused.first().first().toString();
    QVERIFY2(reason.contains(refusal), qPrintable(reason));
    closeBox(m_form.get(), QMessageBox::Warning, kDoneCaption, reason);
    // Kept as downloaded, never made runnable, and the program goes on.
    QCOMPARE(readFile(installer), kInstaller);
    QVERIFY(!(QFile::permissions(installer) & QFile::ExeOwner));
    QVERIFY(end.isEmpty());
    QVERIFY(!QFile::exists(mark));
}

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
