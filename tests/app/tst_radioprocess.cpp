// The real program as a child process: first start without Config.ini, a round trip of
// every setting, and a start-up that stops at a stored output device that fails; each ended
// by a termination signal as a session logout would end it.
//
// The program keeps its settings beside its executable when that folder is writable, so each
// case copies the executable into a temporary folder: the program then reads and writes
// exactly what a portable install would, with nothing added for tests. XDG_CONFIG_HOME points
// into the same folder, so the autostart entry lands there too.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using Entries = QList<std::pair<QString, QString>>;  // "Section/Key", value, in file order

// The file's keys as the INI format lays them out: a key joins the section where that
// section first appears.
Entries readEntries(const QString& path) {
    QFile file(path);
    Entries entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QString section;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (line.contains(u'='))
            entries.append({section + u'/' + line.section(u'=', 0, 0), line.section(u'=', 1)});
    }
    return entries;
}

// Keys in the order an INI file collects them when written one after another.
QStringList fileOrder(const QStringList& writes) {
    QStringList sections;
    QHash<QString, QStringList> keys;
    for (const QString& write : writes) {
        const QString section = write.section(u'/', 0, 0);
        if (!sections.contains(section))
            sections << section;
        keys[section] << write;
    }
    QStringList order;
    for (const QString& section : sections)
        order << keys.value(section);
    return order;
}

// The main window's writing, in its order, with the values of a first start.
const Entries kMainWriting{
    {QStringLiteral("Volue/strackbar1"), QStringLiteral("50")},
    {QStringLiteral("timeout/strackbar14"), QStringLiteral("0")},
    {QStringLiteral("balance/strackbar13"), QStringLiteral("0")},
    {QStringLiteral("Form info/Left"), QStringLiteral("204")},
    {QStringLiteral("Form info/Top"), QStringLiteral("282")},
    {QStringLiteral("Form info/Width"), QString()},
    {QStringLiteral("Form info/Height"), QString()},
    {QStringLiteral("sComboBox/sComboBox24ItemIndex"), QStringLiteral("0")},
    {QStringLiteral("sComboBox/sComboBox1ItemIndex"), QStringLiteral("-1")},
    {QStringLiteral("sComboBox/sComboBox2ItemIndex"), QStringLiteral("0")},
    {QStringLiteral("sComboBox/sComboBox3ItemIndex"), QStringLiteral("-1")},
    {QStringLiteral("sComboBox/sComboBox5ItemIndex"), QStringLiteral("-1")},
    {QStringLiteral("sComboBox/sComboBox25ItemIndex"), QStringLiteral("-1")},
    {QStringLiteral("Main/sCheckBox1Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox3Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox4Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox5Checked"), QStringLiteral("0")},
    {QStringLiteral("Volue2/strackbar2"), QStringLiteral("255")},
    {QStringLiteral("Spectrum/Spectrum"), QStringLiteral("1")},
    {QStringLiteral("sDir/sDir"), QString()},
    {QStringLiteral("nickname/nickname"), QString()},
    {QStringLiteral("RadioButton/RadioButton1"), QStringLiteral("1")},
    {QStringLiteral("RadioButton/RadioButton2"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox6Checked"), QStringLiteral("0")},
    {QStringLiteral("Equalizer/strackbar3"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar4"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar5"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar6"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar7"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar8"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar9"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar10"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar11"), QStringLiteral("15")},
    {QStringLiteral("Equalizer/strackbar12"), QStringLiteral("15")},
    {QStringLiteral("Main/sCheckBox7Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox8Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox9Checked"), QStringLiteral("0")},
    {QStringLiteral("Main/sCheckBox10Checked"), QStringLiteral("0")},
};

// The chat window's destroy step runs before the main window's.
const QStringList kChatWriting{QStringLiteral("Form4 info/Left"), QStringLiteral("Form4 info/Top"),
                               QStringLiteral("Form4 info/Width"), QStringLiteral("Form4 info/Height"),
                               QStringLiteral("panel2/panel2")};

// True once the process has a handler for SIGTERM (bit 15 of SigCgt): from then on a
// signal is turned into the program's own end rather than killing it.
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpression sigCgt(QStringLiteral("^SigCgt:\\s*([0-9a-fA-F]+)$"), QRegularExpression::MultilineOption);
    const auto match = sigCgt.match(QString::fromLatin1(status.readAll()));
    bool ok = false;
    const qulonglong mask = match.captured(1).toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (SIGTERM - 1)));
}

}  // namespace

class TestRadioProcess : public QObject {
    Q_OBJECT

private slots:
    void firstStartThenSignal_data();
    void firstStartThenSignal();
    void settingsRoundTrip();
    void storedDeviceThatFailsEndsTheProgram();

private:
    // Copies the program into `dir` and starts it there; returns once it catches signals.
    void start(const QTemporaryDir& dir, QProcess& radio);
    // Ends the program with `signalNumber` and expects a normal end with `exitCode`.
    void endBySignal(QProcess& radio, int signalNumber, int exitCode);
    // A start ended by `signalNumber`: the end of a normal session.
    void runAndEnd(const QTemporaryDir& dir, int signalNumber);
};

void TestRadioProcess::start(const QTemporaryDir& dir, QProcess& radio) {
    const QString program = dir.filePath(QStringLiteral("radio"));
    QVERIFY(QFile::copy(QStringLiteral(RADIO_EXECUTABLE), program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
    radio.setProcessEnvironment(env);
    radio.setWorkingDirectory(dir.path());
    radio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    radio.start(program, {});
    QVERIFY2(radio.waitForStarted(5000), qPrintable(radio.errorString()));

    QElapsedTimer waited;
    waited.start();
    while (!catchesSigterm(radio.processId()) && waited.elapsed() < 15000
           && radio.state() == QProcess::Running)
        QTest::qWait(20);
    QVERIFY2(catchesSigterm(radio.processId()), "the program never installed its signal handlers");
}

void TestRadioProcess::endBySignal(QProcess& radio, int signalNumber, int exitCode) {
    QCOMPARE(::kill(pid_t(radio.processId()), signalNumber), 0);
    if (!radio.waitForFinished(15000)) {
        radio.kill();
        radio.waitForFinished(5000);
        QFAIL("the program did not end on the signal");
    }
    QCOMPARE(radio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(radio.exitCode(), exitCode);
}

void TestRadioProcess::runAndEnd(const QTemporaryDir& dir, int signalNumber) {
    QProcess radio;
    start(dir, radio);
    if (QTest::currentTestFailed())
        return;
    endBySignal(radio, signalNumber, 0);
}

void TestRadioProcess::firstStartThenSignal_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestRadioProcess::firstStartThenSignal() {
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    runAndEnd(dir, signalNumber);
    if (QTest::currentTestFailed())
        return;

    const Entries written = readEntries(dir.filePath(QStringLiteral("Config.ini")));
    QStringList writes = kChatWriting;
    for (const auto& [key, value] : kMainWriting)
        writes << key;
    QStringList keys;
    for (const auto& entry : written)
        keys << entry.first;
    // Exactly these keys, in this order: nothing of "Color", "Time", "OnOf" or "Hosts".
    QCOMPARE(keys, fileOrder(writes));

    const QHash<QString, QString> values(written.begin(), written.end());
    for (const auto& [key, value] : kMainWriting) {
        if (key.endsWith(QStringLiteral("Width")) || key.endsWith(QStringLiteral("Height")))
            QVERIFY2(values.value(key).toInt() > 0, qPrintable(key));
        else
            QCOMPARE(values.value(key), value);
    }
    QCOMPARE(values.value(QStringLiteral("panel2/panel2")), QStringLiteral("75"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("xdg/autostart/zarlo-radio.desktop"))));
}

void TestRadioProcess::settingsRoundTrip() {
    // Every key of the main writing with a value other than its default. The output device
    // is left out: the devices are those of the machine. The window's size follows its
    // pages, so only its position is stored back as given.
    const Entries stored{
        {QStringLiteral("Volue/strackbar1"), QStringLiteral("37")},
        {QStringLiteral("timeout/strackbar14"), QStringLiteral("4")},
        {QStringLiteral("balance/strackbar13"), QStringLiteral("-21")},
        {QStringLiteral("Form info/Left"), QStringLiteral("90")},
        {QStringLiteral("Form info/Top"), QStringLiteral("60")},
        {QStringLiteral("sComboBox/sComboBox24ItemIndex"), QStringLiteral("2")},
        {QStringLiteral("sComboBox/sComboBox1ItemIndex"), QStringLiteral("147")},
        {QStringLiteral("sComboBox/sComboBox2ItemIndex"), QStringLiteral("2")},
        {QStringLiteral("sComboBox/sComboBox3ItemIndex"), QStringLiteral("11")},
        {QStringLiteral("sComboBox/sComboBox5ItemIndex"), QStringLiteral("9")},
        {QStringLiteral("Main/sCheckBox1Checked"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox3Checked"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox4Checked"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox5Checked"), QStringLiteral("1")},
        {QStringLiteral("Volue2/strackbar2"), QStringLiteral("180")},
        {QStringLiteral("Spectrum/Spectrum"), QStringLiteral("0")},
        {QStringLiteral("sDir/sDir"), QStringLiteral("/home/слушатель/Запись")},
        {QStringLiteral("nickname/nickname"), QStringLiteral("Ночной слушатель")},
        {QStringLiteral("RadioButton/RadioButton1"), QStringLiteral("0")},
        {QStringLiteral("RadioButton/RadioButton2"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox6Checked"), QStringLiteral("1")},
        {QStringLiteral("Equalizer/strackbar3"), QStringLiteral("0")},
        {QStringLiteral("Equalizer/strackbar4"), QStringLiteral("3")},
        {QStringLiteral("Equalizer/strackbar5"), QStringLiteral("7")},
        {QStringLiteral("Equalizer/strackbar6"), QStringLiteral("11")},
        {QStringLiteral("Equalizer/strackbar7"), QStringLiteral("19")},
        {QStringLiteral("Equalizer/strackbar8"), QStringLiteral("22")},
        {QStringLiteral("Equalizer/strackbar9"), QStringLiteral("25")},
        {QStringLiteral("Equalizer/strackbar10"), QStringLiteral("27")},
        {QStringLiteral("Equalizer/strackbar11"), QStringLiteral("29")},
        {QStringLiteral("Equalizer/strackbar12"), QStringLiteral("30")},
        {QStringLiteral("Main/sCheckBox7Checked"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox8Checked"), QStringLiteral("0")},
        {QStringLiteral("Main/sCheckBox9Checked"), QStringLiteral("1")},
        {QStringLiteral("Main/sCheckBox10Checked"), QStringLiteral("1")},
        {QStringLiteral("Color/Color1"), QStringLiteral("255")},
        {QStringLiteral("Color/Color2"), QStringLiteral("65280")},
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString text;
    QString section;
    for (const auto& [key, value] : stored) {
        const QString keySection = key.section(u'/', 0, 0);
        if (keySection != section)
            text += u'[' + keySection + QStringLiteral("]\n");
        section = keySection;
        text += key.section(u'/', 1) + u'=' + value + u'\n';
    }
    {
        QFile config(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(text.toUtf8());
    }
    runAndEnd(dir, SIGTERM);
    if (QTest::currentTestFailed())
        return;

    const Entries written = readEntries(dir.filePath(QStringLiteral("Config.ini")));
    const QHash<QString, QString> values(written.begin(), written.end());
    for (const auto& [key, value] : stored)
        QCOMPARE(values.value(key), value);
    QFile entry(dir.filePath(QStringLiteral("xdg/autostart/zarlo-radio.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains((QStringLiteral("\nExec=") + dir.filePath(QStringLiteral("radio")) + u'\n').toUtf8()));
}

void TestRadioProcess::storedDeviceThatFailsEndsTheProgram() {
    // An output device index from a machine with more outputs: the start-up stops at the
    // audio initialisation with its message, and the end saves nothing over the listener's
    // files (the settings were never read, so the defaults would be written).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray config = "[sComboBox]\nsComboBox25ItemIndex=7\nsComboBox1ItemIndex=3\n[Volue]\nstrackbar1=33\n"
                              "[Main]\nsCheckBox6Checked=1\n";
    const QByteArray favourites = "[Favorites]\nCount=1\nItem0=Disco\n";
    const QByteArray autostartEntry = "[Desktop Entry]\nName=Интернет радио Zarlo\n";
    const QHash<QString, QByteArray> files{{QStringLiteral("Config.ini"), config},
                                           {QStringLiteral("favorites.ini"), favourites},
                                           {QStringLiteral("xdg/autostart/zarlo-radio.desktop"), autostartEntry}};
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("xdg/autostart")));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(dir.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }

    QProcess radio;
    start(dir, radio);
    if (QTest::currentTestFailed())
        return;
    // The message box waits for the listener; a session logout ends the program there.
    QVERIFY(!radio.waitForFinished(1500));
    endBySignal(radio, SIGTERM, 1);
    if (QTest::currentTestFailed())
        return;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(dir.filePath(it.key()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QCOMPARE(file.readAll(), it.value());
    }
}

QTEST_MAIN(TestRadioProcess)
#include "tst_radioprocess.moc"
