// The recorder on the main window: the record control and its state, the settings restored
// into the recorder and written back at the end, the hidden list of written titles, the
// message box, and the folder field's browse button. A loopback Icecast server carries the
// channel; a private PulseAudio daemon plays it.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/directoryedit.h"
#include "app/pages/controlpage.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
#include "fixtures/icecastserver.h"
#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/stations.h"
#include "playback/player.h"
#include "recording/recorder.h"
#include "settings/inifile.h"
#include "settings/paths.h"
#include "stations/catalog.h"

namespace {

// Index of the channel in stations::catalog(); it picks the Icecast mount and the subfolder, named
// after that catalogue entry, that recordings go into.
constexpr int kChannel = 0;
// Upper bound for the QTRY waits on stream titles and list growth, not a measure.
constexpr int kTimeoutMs = 15000;

// The record control as the window shows it: Tag, caption, the glyph's picture.
QString recordControl(const ControlPage* page) {
    // Tag, caption and image index joined by spaces, so that one comparison checks all three
    // together; when idle it reads "0 Начать запись 3".
    return QStringLiteral("%1 %2 %3")
        .arg(page->sButton3->property("Tag").toInt())
        .arg(page->sButton3->text())
        .arg(page->sSpeedButton3->property("ImageIndex").toInt());
}
// The idle state has Tag 0 and glyph 3; while recording, Tag is 1 and glyph 2.
const QString kIdle = QStringLiteral("0 Начать запись 3");
const QString kRecording = QStringLiteral("1 Стоп запись 2");

}  // namespace

// Each case builds a fresh TForm1 through startWith from a Config.ini of its own. cleanup destroys
// it and drops the folder override. The PulseAudio server, the Icecast server and the listener
// live for the whole run.
class TestRecordingWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void recordsThroughTheWindow();
    void emptyFolderShowsTheMessage();
    void browseClearsTheFieldFirst();

private:
    TForm1* startWith(const QByteArray& config);

    fixtures::PulseServer m_pulse;
    fixtures::IcecastServer m_icecast;
    // Started once against the private PulseAudio server in initTestCase and kept until the end.
    std::unique_ptr<fixtures::SinkRecorder> m_listener;
    // Replaced on each startWith, which deletes the previous case folder. It still holds
    // Config.ini after FormDestroy, so the values written back can be read.
    std::unique_ptr<QTemporaryDir> m_caseDir;
    std::unique_ptr<TForm1> m_form1;
    QString m_mount;
};

void TestRecordingWindow::initTestCase() {
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.lastError()));
    m_icecast.setBurstSize(16384);
    QVERIFY2(m_icecast.start(), qPrintable(m_icecast.lastError()));
    m_mount = stations::mount(kChannel, stations::Quality::K128);
    QVERIFY2(fixtures::addCatalogTone(m_icecast, kChannel, stations::Quality::K128, 440),
             qPrintable(m_icecast.lastError()));
    m_listener = std::make_unique<fixtures::SinkRecorder>();
    QVERIFY2(m_listener->start(m_pulse), qPrintable(m_listener->lastError()));
}

void TestRecordingWindow::cleanup() {
    // The form goes first, while the override still points at the case folder; then the override
    // is cleared so that no later case inherits it.
    m_form1.reset();
    settings::overrideFolder(QString());
}

TForm1* TestRecordingWindow::startWith(const QByteArray& config) {
    m_caseDir = std::make_unique<QTemporaryDir>();
    // Set before Config.ini is written and before the form is built, because the form's settings
    // are checked right after construction.
    settings::overrideFolder(m_caseDir->path());
    QFile file(m_caseDir->filePath(QStringLiteral("Config.ini")));
    // A null form makes the caller's QVERIFY(form1) fail.
    if (!file.open(QIODevice::WriteOnly)) return nullptr;
    // The hosts section aims the program at the loopback Icecast port; the caller's sections
    // follow it.
    file.write(fixtures::hostsSection({m_icecast.port()}) + config);
    file.close();
    m_form1 = std::make_unique<TForm1>();
    return m_form1.get();
}

void TestRecordingWindow::recordsThroughTheWindow() {
    QVERIFY(m_icecast.setTitle(m_mount, QStringLiteral("Окно - Первая")));
    QTemporaryDir folder;
    // Quality index 2 and a cut pause of 0 are stored here; the first is read back at once from
    // the recorder.
    TForm1* form1 = startWith(
        "[sComboBox]\nsComboBox1ItemIndex=0\nsComboBox24ItemIndex=2\n[Main]\nsCheckBox1Checked=1\n"
        "[timeout]\nstrackbar14=0\n[sDir]\nsDir=" +
        folder.path().toUtf8() + "\n");
    QVERIFY(form1);
    ControlPage* c = form1->controlPage();
    SettingsPage* s = form1->settingsPage();
    recording::Recorder* recorder = form1->recorder();
    // The stored settings are the recorder's.
    QCOMPARE(recorder->folder(), folder.path());
    QCOMPARE(recorder->quality(), 2);
    QCOMPARE(recordControl(c), kIdle);
    // The label only shows the title once stream metadata has arrived, so recording does not start
    // before it.
    QTRY_COMPARE_WITH_TIMEOUT(c->Label2->text(), QStringLiteral("Окно - Первая"), kTimeoutMs);

    c->sSpeedButton3->click();
    QCOMPARE(recordControl(c), kRecording);
    // Recorded files go to folder/catalogue name/title.mp3.
    const QString channel = folder.filePath(QString::fromUtf8(stations::catalog()[kChannel].name));
    QCOMPARE(recorder->currentFile(), channel + QStringLiteral("/Окно - Первая.mp3"));
    // With quality 2, the encoder command's third argument is "extreme".
    QCOMPARE(recorder->commandLine().at(2), std::string("extreme"));
    // sComboBox26 gets one entry per written title; the first appears as recording starts.
    QCOMPARE(c->sComboBox26->count(), 1);

    // The song change reaches the label and the cut.
    QVERIFY(m_icecast.setTitle(m_mount, QStringLiteral("Окно - Вторая")));
    // A new stream title adds a second entry and moves the recorder to a file named after it.
    QTRY_COMPARE_WITH_TIMEOUT(c->sComboBox26->count(), 2, kTimeoutMs);
    QCOMPARE(c->sComboBox26->itemText(1), QStringLiteral("Окно - Вторая"));
    QCOMPARE(c->Label2->text(), QStringLiteral("Окно - Вторая"));
    QCOMPARE(recorder->currentFile(), channel + QStringLiteral("/Окно - Вторая.mp3"));

    c->sSpeedButton3->click();
    QCOMPARE(recordControl(c), kIdle);
    // Stopping clears the current file.
    QVERIFY(recorder->currentFile().isEmpty());

    // Settings changed on the page reach the recorder and Config.ini at the end.
    s->sTrackBar14->setValue(3);
    QCOMPARE(s->Label5->text(), QStringLiteral("3"));
    QCOMPARE(recorder->cutPause(), 3);
    s->sComboBox24->setCurrentIndex(1);
    QCOMPARE(recorder->quality(), 1);
    s->sDirectoryEdit1->setText(QStringLiteral("/музыка/записи"));
    QCOMPARE(recorder->folder(), QStringLiteral("/музыка/записи"));
    // FormDestroy writes the settings to Config.ini, which is then read back from disk.
    form1->FormDestroy();
    settings::IniFile config(m_caseDir->filePath(QStringLiteral("Config.ini")));
    QCOMPARE(config.readInteger(QStringLiteral("timeout"), QStringLiteral("strackbar14"), -1), 3);
    QCOMPARE(
        config.readInteger(QStringLiteral("sComboBox"), QStringLiteral("sComboBox24ItemIndex"), -1),
        1);
    QCOMPARE(config.readString(QStringLiteral("sDir"), QStringLiteral("sDir"), QString()),
             QStringLiteral("/музыка/записи"));
}

// No [sDir] section, so the folder is empty. Pressing record shows a critical box, found by its
// object name through QTRY, and the control stays idle.
void TestRecordingWindow::emptyFolderShowsTheMessage() {
    TForm1* form1 = startWith("[sComboBox]\nsComboBox1ItemIndex=0\n[Main]\nsCheckBox1Checked=1\n");
    QVERIFY(form1);
    ControlPage* c = form1->controlPage();
    c->sSpeedButton3->click();
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = form1->findChild<QMessageBox*>(QStringLiteral("recordingMessage"))) !=
                nullptr);
    QCOMPARE(box->text(), QStringLiteral("Выберите путь для сохранения файла!"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QCOMPARE(recordControl(c), kIdle);
    box->accept();
}

// The stored folder is cleared as soon as browse is clicked, so cancelling the chooser leaves both
// the field and the recorder empty.
void TestRecordingWindow::browseClearsTheFieldFirst() {
    TForm1* form1 = startWith(QByteArray("[sDir]\nsDir=/было/здесь\n"));
    QVERIFY(form1);
    DirectoryEdit* field = form1->settingsPage()->sDirectoryEdit1;
    QCOMPARE(field->text(), QStringLiteral("/было/здесь"));
    // The chooser is modal: it is cancelled from the event loop it runs.
    bool cancelled = false;
    // click() does not return while the modal chooser runs its own loop; this 20 ms timer runs
    // inside that loop and rejects the chooser.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            cancelled = true;
            chooser->reject();
        }
    });
    look.start(20);
    field->browseButton()->click();
    look.stop();
    // Only set if a QFileDialog really was the active modal widget.
    QVERIFY(cancelled);
    QCOMPARE(field->text(), QString());
    QCOMPARE(form1->recorder()->folder(), QString());
}

QTEST_MAIN(TestRecordingWindow)
#include "tst_recordingwindow.moc"
