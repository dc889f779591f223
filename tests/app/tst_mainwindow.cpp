// The windows built in this process: every control in its place with its name, caption, hint,
// accessible name and visibility; ranges, list entries, menus and timers; the start-up's
// reading of Config.ini; the genre lists and the address composition as the window wires them.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QTableWidget>
#include <QCheckBox>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "app/accessibility.h"
#include "app/pages/chatpage.h"
#include "app/pages/controlpage.h"
#include "app/pages/mystationspage.h"
#include "app/pages/equalizerpage.h"
#include "app/pages/settingspage.h"
#include "app/paintbox.h"
#include "settings/inifile.h"
#include "settings/paths.h"
#include "app/taboutbox.h"
#include "app/themes.h"
#include "app/tform1.h"
#include "playback/player.h"
#include "scheduler/tform2.h"
#include "stations/catalog.h"
#include "stations/genres.h"
#include "video/tformplayer.h"
#include "video/tvideowindow.h"

namespace {

const QByteArray kHosts = "[Hosts]\nServer1=s1.test\nServer2=s2.test\nServer3=s3.test\nWeb=web.test\n"
                          "Chat=chat.test\nChatPort=2001\n";

// Truncate matters because the same path is rewritten between cases. A failed open records the
// failure and returns from this helper only, so the calling test carries on and fails later on the
// missing content.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The text a user sees on the control, chosen by type. The casts target unrelated classes, so
// their order does not matter. Any other type, such as a slider, frame or paint box, yields a null
// string, and QString's equality counts that as equal to the empty captions given in the data
// rows.
QString captionOf(const QWidget* w) {
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* list = qobject_cast<const QComboBox*>(w))
        return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return QString();
}

// All entry texts in list order, so one QCOMPARE against a QStringList checks the count, the order
// and every spelling at once.
QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Answers the modal dialogs of the lists as they open: input dialogs with the next answer (an
// empty one presses Cancel), message boxes with OK. What each dialog said is kept.
class ListDialogAnswers : public QObject {
public:
    // A polling timer rather than a direct call, because the click that opens a modal dialog does
    // not return until the dialog closes. The ticks are still delivered by the dialog's own event
    // loop, so the answer arrives while the click is blocked. Polling starts at construction and
    // stops when the object is destroyed.
    ListDialogAnswers() {
        connect(&m_timer, &QTimer::timeout, this, &ListDialogAnswers::answer);
        m_timer.start(20);
    }
    // Consumed from the front, one per input dialog, so the order must match the order the dialogs
    // open. In listsOnTheWindow the address is given first, then the name.
    QStringList answers;
    // Input dialogs are logged as "title|label" and message boxes by their text, so a test can
    // check both which prompts appeared and in what order.
    QStringList seen;

private:
    // A tick with no active modal widget, or with one whose object name is neither "listInput" nor
    // "listMessage", does nothing, so other dialogs are left alone.
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* input = qobject_cast<QInputDialog*>(modal); input && input->objectName() == u"listInput") {
            seen << input->windowTitle() + u'|' + input->labelText();
            // Once the answers run out, the text is empty and the dialog is cancelled. Extra
            // prompts are therefore closed rather than left blocking the test.
            const QString text = answers.isEmpty() ? QString() : answers.takeFirst();
            input->setTextValue(text);
            if (text.isEmpty())
                input->reject();
            else
                input->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->objectName() == u"listMessage") {
            seen << box->text();
            box->accept();
        }
    }
    // Owned by value, so the object's destruction at the end of the test's scope stops the
    // polling.
    QTimer m_timer;
};

// Takes the addresses the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices::setUrlHandler calls this method by name through the meta-object, which is
    // why it is a slot in a Q_OBJECT class. The address is only recorded and nothing is opened.
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

}  // namespace

// Qt Test runs the private slots in the order declared, and the windows built in initTestCase are
// shared by all of them. Earlier tests therefore see never-shown windows: timersTrayAndFlags and
// spectrumDrawsOnlyWhileSeen expect the main window's idle timers before anything shows it. Tests
// that change shared state either reset it first (addressBuilders) or undo it at their end (hide,
// the "ВСЕ СТАНЦИИ" entry, null windows).
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Each *_data slot fills the table its namesake runs once per row.
    void conformance_data();
    void conformance();
    void windowCaptions();
    void pagesInOrder();
    void ranges_data();
    void ranges();
    void listEntries_data();
    void listEntries();
    void menus_data();
    void menus();
    void timersTrayAndFlags();
    void spectrumDrawsOnlyWhileSeen();
    void spectrumModeAndPresetsThroughTheControls();

    void restore_data();
    void restore();
    void restoreWritesBack();
    void startupLoadsStationLists();
    void themeChoice();

    void listsOnTheWindow();

    void genreMenuShowsOneList();
    void genreChoiceSelectsMasterChannel();
    void addressBuilders_data();
    void addressBuilders();

    void clockAndTransparency();
    void closeCommandAsksToEnd();
    void minimiseWithoutTrayKeepsWindowReachable();
    void titleClocksStandStillOutOfSight();
    void windowsPresentAsFramesAndDialogs_data();
    void windowsPresentAsFramesAndDialogs();
    void keyboardReachesEveryControl();
    void aboutLinks();
    void openingOtherWindows();
    void timerDialogReadsAndSaves();

private:
    // A main window started in a folder of its own with this Config.ini.
    std::unique_ptr<TForm1> startWith(const QByteArray& config,
                                      const QHash<QString, QByteArray>& otherFiles = {});

    // The folder for the shared windows, and also XDG_CONFIG_HOME, so nothing written at start-up
    // or exit leaves it.
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TAboutBox> m_about;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TVideoWindow> m_videoWindow;
    std::unique_ptr<TFormPlayer> m_player;
    // Replaced on each startWith call. Replacing it deletes the previous case's folder, and the
    // settings override keeps pointing at the newest one until someone changes it.
    std::unique_ptr<QTemporaryDir> m_caseDir;
};

// Order matters here. The folder override and Config.ini must exist before TForm1 is constructed,
// because the about box and the video player are built from the Web host the main window has just
// read. accessibility::install is called before any window exists.
void TestMainWindow::initTestCase() {
    QVERIFY(m_dir.isValid());
    accessibility::install();
    // The autostart entry of a destroy step must land here, not in the real home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
    settings::overrideFolder(m_dir.path());
    writeFile(m_dir.filePath(QStringLiteral("Config.ini")), kHosts);
    m_form1 = std::make_unique<TForm1>();
    m_about = std::make_unique<TAboutBox>(m_form1->hosts().web);
    m_form2 = std::make_unique<TForm2>();
    m_videoWindow = std::make_unique<TVideoWindow>();
    m_player = std::make_unique<TFormPlayer>(m_videoWindow.get(), m_form1->hosts().web);
}

// Clears the override, so settings paths no longer lead into the temporary folders, which are
// removed with their owners.
void TestMainWindow::cleanupTestCase() {
    settings::overrideFolder(QString());
}

// Each call writes a fresh folder holding kHosts plus the case's text as Config.ini, and every
// other file under its name relative to that folder, such as Equalizer.ini, favorites.ini or
// Mystation.ini. Only then is the window built, since its constructor does the start-up reading.
// The override stays on this folder, so a later FormDestroy writes back here, where the test reads
// it.
std::unique_ptr<TForm1> TestMainWindow::startWith(const QByteArray& config,
                                                  const QHash<QString, QByteArray>& otherFiles) {
    m_caseDir = std::make_unique<QTemporaryDir>();
    settings::overrideFolder(m_caseDir->path());
    writeFile(m_caseDir->filePath(QStringLiteral("Config.ini")), kHosts + config);
    for (auto it = otherFiles.begin(); it != otherFiles.end(); ++it)
        writeFile(m_caseDir->filePath(it.key()), it.value());
    return std::make_unique<TForm1>();
}

void TestMainWindow::conformance_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("className");
    // An empty string is still compared, so "" asserts the control shows no text.
    QTest::addColumn<QString>("caption");  // null: not checked (changes at run time)
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("imageIndex");  // -1: not an image button

    // A nullptr caption becomes a null QString, which conformance skips. Window, page and class
    // names are Latin-1, while visible texts are UTF-8 because they are Cyrillic. The image index
    // defaults to -1 for controls that are not image buttons.
    const auto row = [](const char* window, const char* page, const char* name, const char* cls,
                        const char* caption, const char* hint, const char* accessible, bool hidden,
                        int image = -1) {
        // The tag "Window.Name" is the only place the control's object name travels. conformance
        // takes it back as the part after the first dot, so neither part may contain a dot.
        QTest::addRow("%s.%s", window, name)
            << QString::fromLatin1(window) << QString::fromLatin1(page) << QString::fromLatin1(cls)
            << (caption ? QString::fromUtf8(caption) : QString()) << QString::fromUtf8(hint)
            << QString::fromUtf8(accessible) << hidden << image;
    };
    const char* f = "TForm1";
    const char* p1 = "sTabSheet1";
    // Label2 starts with no text, so as a label it is read by its empty text, and "Название песни"
    // ends up as its accessible description.
    row(f, p1, "Label2", "TitleLabel", "", "Копировать в буфер", "Название песни", false);
    row(f, p1, "sImage1", "QToolButton", "", "Выключить звук", "Выключить звук", false, 22);
    row(f, p1, "PaintBox1", "PaintBox", "", "", "Спектроанализатор", false);
    row(f, p1, "sSpeedButton1", "QToolButton", "", "Поисковик", "Поисковик", false, 4);
    row(f, p1, "sLabelFX1", "QLabel", nullptr, "", "Часы", true);
    row(f, p1, "sSpeedButton6", "QToolButton", "", "Фильтр музыкальных жанров", "Фильтр музыкальных жанров",
        false, 20);
    row(f, p1, "sTrackBar1", "QSlider", "", "", "Громкость", false);
    // "50" is the volume slider's start position given in ranges, shown as text.
    row(f, p1, "Label12", "QLabel", "50", "", "Громкость, значение", false);
    row(f, p1, "sComboBox1", "QComboBox", "KFC So Good Musik", "", "Список станций", false);
    row(f, p1, "sComboBox6", "QComboBox", "КОММЕРЧЕСКОЕ РАДИО", "", "КОММЕРЧЕСКОЕ РАДИО", true);
    row(f, p1, "sComboBox19", "QComboBox", "ЗОЛОТАЯ КОЛЛЕКЦИЯ", "", "ЗОЛОТАЯ КОЛЛЕКЦИЯ", true);
    row(f, p1, "sComboBox23", "QComboBox", "ЭФИРНЫЕ СТАНЦИИ", "", "ЭФИРНЫЕ СТАНЦИИ", true);
    row(f, p1, "sComboBox4", "QComboBox", "Избранное", "", "Избранное", false);
    row(f, p1, "sPanel2", "QFrame", "", "", "Панель кнопок", false);
    row(f, p1, "sSpeedButton2", "QToolButton", "", "Играть/Стоп", "Играть/Стоп", false, 0);
    row(f, p1, "sSpeedButton3", "QToolButton", "", "Начать запись/Стоп запись", "Начать запись/Стоп запись", false,
        3);
    row(f, p1, "sSpeedButton5", "QToolButton", "", "Удалить из избранного", "Удалить из избранного", false, 6);
    row(f, p1, "sSpeedButton4", "QToolButton", "", "Добавить в избранное", "Добавить в избранное", false, 5);
    row(f, p1, "sSpeedButton8", "QToolButton", "", "Обновить звуковые устройства", "Обновить звуковые устройства",
        false, 23);
    row(f, p1, "sButton11", "QPushButton", "Видео", "", "Видео", false);
    row(f, p1, "sButton1", "QPushButton", "Воспроизвести", "", "Воспроизвести", true);
    row(f, p1, "sButton3", "QPushButton", "Начать запись", "", "Начать запись", true);
    row(f, p1, "sSpeedButton7", "QToolButton", "", "Звук Выкл/Вкл", "Звук Выкл/Вкл", true, 21);
    row(f, p1, "Label1", "QLabel", "", "", "Адрес потока", true);
    // Server1 of kHosts, prefixed with the scheme. addressBuilders shows this prefix following the
    // chosen server.
    row(f, p1, "Label7", "QLabel", "http://s1.test", "", "Адрес сервера", true);
    // The current-station label repeats the master list's chosen entry, the same text checked as
    // sComboBox1's caption.
    row(f, p1, "Label14", "QLabel", "KFC So Good Musik", "", "Текущая станция", true);
    row(f, p1, "sComboBox26", "QComboBox", "", "", "Записанные названия", true);
    row(f, p1, "sButton2", "QPushButton", "В избранное", "", "В избранное", true);
    row(f, p1, "sButton4", "QPushButton", "Удалить", "", "Удалить", true);
    row(f, p1, "sButton6", "QPushButton", "Поиск", "", "Поиск", true);

    const char* p2 = "sTabSheet2";
    row(f, p2, "sTrackBar2", "QSlider", "", "", "Задать прозрачность программы", false);
    row(f, p2, "sTrackBar14", "QSlider", "", "", "Пауза нарезки", false);
    // The cut pause slider starts at 0, shown here.
    row(f, p2, "Label5", "QLabel", "0", "", "Пауза нарезки, значение", false);
    row(f, p2, "sComboBox2", "QComboBox", "Сервер 1", "", "Выбор сервера", false);
    row(f, p2, "sComboBox3", "QComboBox", "", "", "Тема оформления", false);
    row(f, p2, "sDirectoryEdit1", "DirectoryEdit", "", "", "Путь файла записи", false);
    row(f, p2, "sComboBox24", "QComboBox", "120–180kbps", "", "Качество записи", false);
    row(f, p2, "ed_ProxyServer", "QLineEdit", "", "", "Прокси login:password@ip:port или ip:port", false);
    row(f, p2, "sCheckBox2", "QCheckBox", "Вкл. прокси", "", "Вкл. прокси", false);
    row(f, p2, "sComboBox25", "QComboBox", "Устройство вывода звука", "", "Устройство вывода звука", false);
    row(f, p2, "sButton7", "QPushButton", "Фон", "", "Фон", false);
    row(f, p2, "sButton8", "QPushButton", "Пики", "", "Пики", false);
    row(f, p2, "sCheckBox3", "QCheckBox", "Запуск в трей", "", "Запуск в трей", false);
    row(f, p2, "sCheckBox1", "QCheckBox", "Воспроизводить при запуске программы", "",
        "Воспроизводить при запуске программы", false);
    row(f, p2, "sCheckBox4", "QCheckBox", "Всплывающее окно с названием песни в трее", "",
        "Всплывающее окно с названием песни в трее", false);
    row(f, p2, "sCheckBox6", "QCheckBox", "Запуск с Windows", "", "Запуск с Windows", false);
    row(f, p2, "sCheckBox5", "QCheckBox", "Часы", "", "Часы", false);
    row(f, p2, "sRadioButton2", "QRadioButton", "22K", "", "22K", false);
    row(f, p2, "sRadioButton1", "QRadioButton", "128K", "", "128K", false);
    row(f, p2, "sButton14", "QPushButton", "Буфер", "", "Буфер", false);
    row(f, p2, "sButton10", "QPushButton", "Таймер Вкл/Выкл", "", "Таймер Вкл/Выкл", false);

    const char* p3 = "sTabSheet3";
    const char* bands[] = {"80 Гц", "170 Гц", "310 Гц", "600 Гц", "1 кГц", "3 кГц", "6 кГц", "12 кГц", "14 кГц", "16 кГц"};
    // Bands are numbered from sTrackBar3. For example, b = 0 gives "sTrackBar3" with "80 Гц", and
    // b = 9 gives "sTrackBar12" with "16 Гц", the same ten sliders ranges checks as vertical 0–30.
    for (int b = 0; b < 10; ++b) {
        const QByteArray name = "sTrackBar" + QByteArray::number(b + 3);
        // The temporary QByteArray outlives the row call, so constData stays valid while row
        // copies it into a QString.
        row(f, p3, name.constData(), "QSlider", "", "", bands[b], false);
    }
    row(f, p3, "sTrackBar13", "QSlider", "", "", "БАЛАНС", false);
    row(f, p3, "sComboBox5", "QComboBox", "Установки", "", "Установки", false);
    row(f, p3, "sButton5", "QPushButton", "Сохранить изменения в мои настройки", "",
        "Сохранить изменения в мои настройки", false);

    const char* p5 = "sTabSheet5";
    row(f, p5, "sMemo1", "QPlainTextEdit", "", "", "Описание обновления", false);
    row(f, p5, "sButton15", "QPushButton", "Скачать", "", "Скачать", false);
    row(f, p5, "sLabel21", "QLabel", "4.9.1.0", "", "Версия программы", true);

    const char* p4 = "sTabSheet4";
    row(f, p4, "ValueListEditor1", "QTableWidget", "", "", "Мои станции", false);
    row(f, p4, "Button1", "QPushButton", "Добавить", "", "Добавить", false);
    row(f, p4, "Button2", "QPushButton", "Удалить", "", "Удалить", false);

    const char* p6 = "sTabSheet6";
    row(f, p6, "sLabel24", "QLabel", "Имя в чате: ", "", "Имя в чате: ", false);
    row(f, p6, "sEdit2", "QLineEdit", "", "", "Имя в чате:", false);
    row(f, p6, "sCheckBox7", "QCheckBox", "Сигнал вошёл/вышел", "", "Сигнал вошёл/вышел", false);
    row(f, p6, "sCheckBox8", "QCheckBox", "Сигнал об общем сообщении", "", "Сигнал об общем сообщении", false);
    row(f, p6, "sCheckBox9", "QCheckBox", "Сигнал о личном сообщении", "", "Сигнал о личном сообщении", false);
    row(f, p6, "sCheckBox10", "QCheckBox", "Переподключаться при потере связи", "",
        "Переподключаться при потере связи", false);
    row(f, p6, "sButton16", "QPushButton", "Открыть чат", "", "Открыть чат", false);
    // The chat host and port come straight from kHosts (chat.test, 2001).
    row(f, p6, "sLabel22", "QLabel", "chat.test", "", "Адрес сервера чата", true);
    row(f, p6, "sLabel23", "QLabel", "2001", "", "Порт сервера чата", true);
    row(f, p6, "sEdit3", "QLineEdit", "", "", "Номер пользователя", true);

    const char* a = "TAboutBox";
    // The version also appears in the hidden sLabel21 of the updates page, so both must change
    // together.
    row(a, "", "Version", "QLabel", "Версия программы: 4.9.1.0", "", "Версия программы: 4.9.1.0", false);
    row(a, "", "Label1", "QLabel", nullptr, "", "Проверить обновления", false);
    row(a, "", "Label2", "QLabel", nullptr, "", "Написать разработчику", false);
    row(a, "", "OKButton", "QPushButton", "OK", "", "OK", false);

    const char* t = "TForm2";
    row(t, "", "sLabelFX1", "QLabel", "Выключение", "", "Выключение", false);
    row(t, "", "sTimePicker1", "QTimeEdit", nullptr, "", "Выключение", false);
    row(t, "", "sLabelFX2", "QLabel", "Включение", "", "Включение", false);
    row(t, "", "sTimePicker2", "QTimeEdit", nullptr, "", "Включение", false);
    row(t, "", "sCheckBox1", "QCheckBox", "Включить таймер", "", "Включить таймер", false);
    row(t, "", "sCheckBox2", "QCheckBox", "Выключить компьютер", "", "Выключить компьютер", false);
    row(t, "", "sButton1", "QPushButton", "Ок", "", "Ок", false);

    const char* v = "TFormPlayer";
    row(v, "", "Panel1", "QFrame", "", "", "Видео", false);
    row(v, "", "ValueListEditor1", "QTableWidget", "", "", "Видеоканалы", false);
    row(v, "", "Button5", "QPushButton", "Играть", "", "Играть", false);
    row(v, "", "Button7", "QPushButton", "Стоп", "", "Стоп", false);
    row(v, "", "sTrackBar1", "QSlider", "", "", "Громкость", false);
    row(v, "", "sComboBox1", "QComboBox", "VMR7 Windowed", "", "Видеорендер", false);
}

// For each row: find the window, find exactly one child with the tag's name, check that it sits on
// the named page, and then check its class, caption, hint, accessibility, visibility and icon in
// that order. A failing QCOMPARE returns at once, so later checks in the row are not reached.
void TestMainWindow::conformance() {
    QFETCH(QString, window);
    QFETCH(QString, page);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, accessible);
    QFETCH(bool, hidden);
    QFETCH(int, imageIndex);

    // Only the four windows named in the data rows. The video window is not listed, since
    // windowCaptions proves it has no children.
    const QHash<QString, QWidget*> windows{{QStringLiteral("TForm1"), m_form1.get()},
                                           {QStringLiteral("TAboutBox"), m_about.get()},
                                           {QStringLiteral("TForm2"), m_form2.get()},
                                           {QStringLiteral("TFormPlayer"), m_player.get()}};
    QWidget* top = windows.value(window);
    QVERIFY(top);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(u'.', 1);
    // A recursive search. A name used twice inside one window fails here, while the same name in
    // two different windows (sLabelFX1, sComboBox1) is allowed.
    const QList<QWidget*> found = top->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* w = found.first();
    if (!page.isEmpty()) {
        auto* pageWidget = top->findChild<QWidget*>(page);
        QVERIFY(pageWidget);
        // The page is looked up by object name, not by tab index, so the sTabSheet4/sTabSheet5
        // order in pagesInOrder makes no difference.
        QVERIFY2(pageWidget->isAncestorOf(w), qPrintable(name + QStringLiteral(" is not on ") + page));
    }
    // The most-derived class the meta-object reports, so TitleLabel, PaintBox and DirectoryEdit
    // must be exactly those classes, and a plain QLabel would fail the Label2 row.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    if (!caption.isNull())
        QCOMPARE(captionOf(w), caption);
    // An empty hint asserts that there is no tooltip at all.
    QCOMPARE(w->toolTip(), hint);
    QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(w);
    QVERIFY(exposed);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label is read by what it shows (the song, not the words "song title"): no
        // accessible name of its own, its role in the description unless that only
        // repeats the text. A link reads as its plain text.
        QVERIFY2(w->accessibleName().isEmpty(), qPrintable(w->accessibleName()));
        // A label counts as rich text if its format says so, or if its text looks like markup
        // under automatic format. The markup is then reduced to plain text, so a link label is
        // compared by its visible words only.
        const QString shown = label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                                  ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                  : label->text();
        QCOMPARE(exposed->text(QAccessible::Name), shown);
        // For example, Label12 shows "50" and the row gives "Громкость, значение", so that becomes
        // its description. sLabel24 shows "Имя в чате: ", the same as its row, so its description
        // must be empty.
        QCOMPARE(w->accessibleDescription(), accessible == shown ? QString() : accessible);
    } else {
        QCOMPARE(w->accessibleName(), accessible);
        // What assistive technology is told. On Linux Qt names a combo box by its chosen
        // entry and tells its caption through the label's buddy relation instead.
        auto* list = qobject_cast<QComboBox*>(w);
        // For example, sComboBox2 has "Сервер 1" chosen and so is exposed as "Сервер 1", while its
        // accessibleName is "Выбор сервера". sComboBox4 has nothing chosen and is exposed by the
        // row's own "Избранное".
        QCOMPARE(exposed->text(QAccessible::Name),
                 list && list->currentIndex() >= 0 ? list->currentText() : accessible);
    }
    // isHidden reflects explicit hiding. The windows have not been shown yet, so isVisible would
    // be false for every control and could not tell the rows apart.
    QCOMPARE(w->isHidden(), hidden);
    // Every row with an image index is a QToolButton, and the class was compared just above, so
    // the static cast matches. The dynamic "ImageIndex" property and a non-null icon are both
    // required.
    if (imageIndex >= 0) {
        QCOMPARE(w->property("ImageIndex").toInt(), imageIndex);
        QVERIFY(!static_cast<QAbstractButton*>(w)->icon().isNull());
    }
}

void TestMainWindow::windowCaptions() {
    // The leading and trailing spaces are part of the caption of a window never shown.
    // titleClocksStandStillOutOfSight sees the unpadded "Интернет радио Zarlo" once a window is on
    // screen.
    QCOMPARE(m_form1->windowTitle(), QStringLiteral(" Интернет радио Zarlo       "));
    QCOMPARE(m_about->windowTitle(), QStringLiteral("Интернет радио Zarlo"));
    QCOMPARE(m_form2->windowTitle(), QStringLiteral("Таймер"));
    QCOMPARE(m_videoWindow->windowTitle(), QStringLiteral("FullScreen"));
    QCOMPARE(m_player->windowTitle(), QStringLiteral("Видео"));
    // The full-screen window is built empty; any child widget would fail here.
    QVERIFY(m_videoWindow->findChildren<QWidget*>().isEmpty());
}

// Tab titles are checked in order. The fourth tab, "Обновления", is sTabSheet5 and the fifth is
// sTabSheet4, so object numbers do not follow tab positions. Code that switches pages by index (2
// for the equalizer, 1 for settings) relies on this order.
void TestMainWindow::pagesInOrder() {
    const QTabWidget* tabs = m_form1->sPageControl1;
    QStringList titles;
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) {
        titles << tabs->tabText(i);
        names << tabs->widget(i)->objectName();
    }
    QCOMPARE(titles, QStringList({QStringLiteral("Управление"), QStringLiteral("Настройки"),
                                  QStringLiteral("Эквалайзер"), QStringLiteral("Обновления"),
                                  QStringLiteral("Мои станции"), QStringLiteral("Чат")}));
    QCOMPARE(names.at(3), QStringLiteral("sTabSheet5"));
    // No earlier test has switched the page, so the control page is still current.
    QCOMPARE(tabs->currentIndex(), 0);
}

void TestMainWindow::ranges_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("orientation");
    // Volume 0–100 starting at 50, the value that Label12 and the keyboard test start from.
    QTest::newRow("volume") << QStringLiteral("sTrackBar1") << 0 << 100 << 50 << int(Qt::Horizontal);
    // The minimum of 100 bounds the window's opacity below at 100/255 ≈ 0.39, as
    // clockAndTransparency checks.
    QTest::newRow("transparency") << QStringLiteral("sTrackBar2") << 100 << 255 << 255 << int(Qt::Horizontal);
    QTest::newRow("cut pause") << QStringLiteral("sTrackBar14") << 0 << 5 << 0 << int(Qt::Horizontal);
    // Balance is centred: −50 to 50 starting at 0.
    QTest::newRow("balance") << QStringLiteral("sTrackBar13") << -50 << 50 << 0 << int(Qt::Horizontal);
    // The ten equalizer bands, sTrackBar3 to sTrackBar12, run from 0 to 30 with 15 as the middle.
    // The same value 15 is what the "default" preset sets on all bands.
    for (int band = 3; band <= 12; ++band)
        QTest::addRow("band %d", band) << QStringLiteral("sTrackBar%1").arg(band) << 0 << 30 << 15 << int(Qt::Vertical);
}

void TestMainWindow::ranges() {
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(int, orientation);
    // findChild searches recursively and takes a match. conformance's single-match check on these
    // names makes that match unambiguous.
    auto* slider = m_form1->findChild<QSlider*>(name);
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(slider->value(), position);
    QCOMPARE(int(slider->orientation()), orientation);
}

// The rows are built after initTestCase, so m_form1 and m_player already exist when their pointers
// are stored in the table.
void TestMainWindow::listEntries_data() {
    QTest::addColumn<QWidget*>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QWidget* f = m_form1.get();
    QTest::newRow("servers") << f << QStringLiteral("sComboBox2")
                             << QStringList{QStringLiteral("Сервер 1"), QStringLiteral("Сервер 2"), QStringLiteral("Сервер 3")};
    QTest::newRow("recording quality")
        << f << QStringLiteral("sComboBox24")
        << QStringList{QStringLiteral("120–180kbps"), QStringLiteral("160–210kbps"), QStringLiteral("190–240kbps")};
    QTest::newRow("presets") << f << QStringLiteral("sComboBox5")
                             << QStringList{QStringLiteral("Мои настройки"), QStringLiteral("default"),
                                            QStringLiteral("classical"), QStringLiteral("club"), QStringLiteral("dance"),
                                            QStringLiteral("fullbass"), QStringLiteral("fullbasstremble"),
                                            QStringLiteral("largehall"), QStringLiteral("live"), QStringLiteral("party"),
                                            QStringLiteral("pop"), QStringLiteral("reggae"), QStringLiteral("softrock"),
                                            QStringLiteral("ska")};
    QTest::newRow("themes")
        << f << QStringLiteral("sComboBox3")
        << QStringList{QStringLiteral("Acryl"), QStringLiteral("Afterburner"), QStringLiteral("AlterMetro"),
                       QStringLiteral("Aluminium"), QStringLiteral("Android OS"), QStringLiteral("Black Box"),
                       QStringLiteral("BlueIce"), QStringLiteral("BluePlastic"), QStringLiteral("Cappuccino"),
                       QStringLiteral("Cold"), QStringLiteral("DarkGlass"), QStringLiteral("DarkMetro"),
                       QStringLiteral("Deep"), QStringLiteral("DeepPurple"), QStringLiteral("Desert"),
                       QStringLiteral("Elegant"), QStringLiteral("Emerald"), QStringLiteral("FalloutStyle"),
                       QStringLiteral("Golden"), QStringLiteral("HeroesStyle"), QStringLiteral("iOS4"),
                       QStringLiteral("KaraKum"), QStringLiteral("Light Board"), QStringLiteral("Lucky"),
                       QStringLiteral("MacOS"), QStringLiteral("Matrix"), QStringLiteral("Nautilus"),
                       QStringLiteral("NeonNight"), QStringLiteral("UnderWater"), QStringLiteral("Winter2003"),
                       QStringLiteral("Wood"), QStringLiteral("WOT"), QStringLiteral("Windows 8"),
                       QStringLiteral("WLM"), QStringLiteral("Windows 10")};
    // The master list must hold every catalog entry, by name and in catalog order.
    QStringList names;
    for (const stations::Channel& channel : stations::catalog())
        names << QString::fromUtf8(channel.name);
    QTest::newRow("master list") << f << QStringLiteral("sComboBox1") << names;
    // Each genre's entries are indices into the catalog, turned into names here. Its listName
    // serves both as the row tag and as the object name of its combo box.
    for (const stations::Genre& genre : stations::genres()) {
        QStringList entries;
        for (int master : genre.entries)
            entries << QString::fromUtf8(stations::catalog()[std::size_t(master)].name);
        QTest::newRow(genre.listName) << f << QString::fromLatin1(genre.listName) << entries;
    }
    QTest::newRow("renderers") << static_cast<QWidget*>(m_player.get()) << QStringLiteral("sComboBox1")
                               << QStringList{QStringLiteral("VMR7 Windowed"), QStringLiteral("VMR9 Windowed"),
                                              QStringLiteral("VRM7 WindowLess"), QStringLiteral("VMR9 WindowLess"),
                                              QStringLiteral("Enhanced Video Renderer(Vista/7 Only)"),
                                              QStringLiteral("NULL Video Renderer")};
}

void TestMainWindow::listEntries() {
    QFETCH(QWidget*, window);
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    auto* list = window->findChild<QComboBox*>(name);
    QVERIFY(list);
    QCOMPARE(itemsOf(list), items);
}

void TestMainWindow::menus_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    // A QString() in both lists is the separator, an action with no name and no text, between N5
    // and N3.
    QTest::newRow("tray") << QStringLiteral("PopupMenu1")
                          << QStringList{QStringLiteral("N1"), QStringLiteral("N4"), QStringLiteral("N20"),
                                         QStringLiteral("N5"), QString(), QStringLiteral("N3")}
                          << QStringList{QStringLiteral("Развернуть"), QStringLiteral("О программе"),
                                         QStringLiteral("Звук Выкл/Вкл"), QStringLiteral("Открыть чат"), QString(),
                                         QStringLiteral("Выход")};
    // "ВСЕ СТАНЦИИ" comes first and then one entry per genre in genres() order.
    // genreMenuShowsOneList relies on this when it triggers entry g + 1 for genre list g.
    QStringList genreNames{QStringLiteral("N2")};
    QStringList genreCaptions{QStringLiteral("ВСЕ СТАНЦИИ")};
    for (const stations::Genre& genre : stations::genres()) {
        genreNames << QString::fromLatin1(genre.menuItem);
        genreCaptions << QString::fromUtf8(genre.caption);
    }
    QTest::newRow("genres") << QStringLiteral("PopupMenu3") << genreNames << genreCaptions;
    // Eleven captions: "Default", then "1 сек." through "10 сек.", matched one to one with the
    // eleven object names that follow.
    QStringList bufferCaptions{QStringLiteral("Default")};
    for (int s = 1; s <= 10; ++s)
        bufferCaptions << QStringLiteral("%1 сек.").arg(s);
    QTest::newRow("buffer") << QStringLiteral("PopupMenu4")
                            << QStringList{QStringLiteral("default1"), QStringLiteral("N01"), QStringLiteral("N110"),
                                           QStringLiteral("N111"), QStringLiteral("N21"), QStringLiteral("N22"),
                                           QStringLiteral("N31"), QStringLiteral("N32"), QStringLiteral("N41"),
                                           QStringLiteral("N42"), QStringLiteral("N51")}
                            << bufferCaptions;
    QStringList searchCaptions;
    for (const char* name : {"Mail.ru", "Yandex.ru", "Google.ru", "Youtube.com", "ВКонтакте", "Ololo.fm",
                             "Audiopoisk.com", "Muzofon.com", "Zvonko.me", "Zaycev.net"})
        searchCaptions << QStringLiteral("      ") + QString::fromUtf8(name);
    QTest::newRow("search") << QStringLiteral("PopupMenu2")
                            << QStringList{QStringLiteral("Mail1"), QStringLiteral("Yandex1"), QStringLiteral("Google1"),
                                           QStringLiteral("YouTube1"), QStringLiteral("VK1"), QStringLiteral("Ololo1"),
                                           QStringLiteral("Audiopoisk1"), QStringLiteral("Muzofon1"),
                                           QStringLiteral("Zvonko1"), QStringLiteral("Zaycev1")}
                            << searchCaptions;
}

void TestMainWindow::menus() {
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    auto* popup = m_form1->findChild<QMenu*>(menu);
    QVERIFY(popup);
    QStringList actualNames;
    QStringList actualCaptions;
    // actions() gives the entries in the order they were added to the menu, separators included,
    // which is what makes the lists comparable position by position.
    for (const QAction* action : popup->actions()) {
        actualNames << action->objectName();
        actualCaptions << action->text();
    }
    QCOMPARE(actualNames, names);
    QCOMPARE(actualCaptions, captions);
}

void TestMainWindow::timersTrayAndFlags() {
    // Intervals in milliseconds. Timer5's 35 ms is the one-pixel step of the title scroll that
    // titleClocksStandStillOutOfSight measures against.
    const std::pair<const char*, int> timers[] = {
        {"Timer1", 1000}, {"Timer2", 500}, {"Timer3", 10}, {"Timer4", 5000}, {"Timer5", 35}};
    for (const auto& [name, interval] : timers) {
        auto* timer = m_form1->findChild<QTimer*>(QString::fromLatin1(name));
        QVERIFY2(timer, name);
        QCOMPARE(timer->interval(), interval);
        // The spectrum's clock, the title's scroll and the caption's indicator wait until
        // there is something to see: this window has not been shown.
        QCOMPARE(timer->isActive(), qstrcmp(name, "Timer1") == 0 || qstrcmp(name, "Timer4") == 0);
    }
    // The player window's own Timer1, a different object from the main window's Timer1 with the
    // same name. It waits 30 s and is idle because no video plays.
    auto* screenSaver = m_player->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(screenSaver);
    QCOMPARE(screenSaver->interval(), 30000);
    QVERIFY(!screenSaver->isActive());

    // The flags that live in controls start cleared.
    for (const char* name : {"sButton1", "sButton3", "sSpeedButton7"}) {
        auto* control = m_form1->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        QCOMPARE(control->property("Tag"), QVariant(0));
    }

    // The start-up's title refresh found no stream, hence no metadata. The stream is opened
    // off the GUI thread, so the refresh comes once that opening has failed.
    QTRY_COMPARE_WITH_TIMEOUT(m_form1->TrayIcon1->toolTip(), QStringLiteral("Нет названия"), 10000);
    // The tray icon uses PopupMenu1 itself, the same object, so the menus test on PopupMenu1 also
    // covers the tray.
    QCOMPARE(m_form1->TrayIcon1->contextMenu(), m_form1->PopupMenu1);
    // Only the main window is shown at start; nothing here has been shown yet.
    QVERIFY(!m_about->isVisible() && !m_form2->isVisible() && !m_player->isVisible());
}

// This must run before anything else shows m_form1. It relies on Timer3 being idle at first, and
// hides the window again at the end for the tests that follow.
void TestMainWindow::spectrumDrawsOnlyWhileSeen() {
    QTimer* clock = m_form1->Timer3;
    PaintBox* box = m_form1->controlPage()->PaintBox1;
    QVERIFY(!clock->isActive());
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    QVERIFY(clock->isActive());
    // No Color1: the menu background of the palette, drawn as soon as frames run.
    box->clear(Qt::red);
    // The pixel is compared to the palette's Window colour. themeChoice, which changes the
    // application palette, runs later.
    QTRY_COMPARE(box->frame().pixel(0, 0), QGuiApplication::palette().color(QPalette::Window).rgb());

    // Another page, minimised, hidden: nothing runs; back in sight, it runs again.
    m_form1->sPageControl1->setCurrentIndex(2);
    QVERIFY(!clock->isActive());
    m_form1->sPageControl1->setCurrentIndex(0);
    QVERIFY(clock->isActive());
    m_form1->setWindowState(Qt::WindowMinimized);
    // The window state change reaches the form through events, so the check polls; hide below
    // takes effect at once.
    QTRY_VERIFY(!clock->isActive());
    // N1 is the tray's "Развернуть" entry, here called directly to restore the window.
    m_form1->N1Click();
    QTRY_VERIFY(clock->isActive());
    m_form1->hide();
    QVERIFY(!clock->isActive());
}

void TestMainWindow::spectrumModeAndPresetsThroughTheControls() {
    // Spectrum=1 sets the display mode the click below switches. The equalizer's stored user bands
    // come from a separate Equalizer.ini, with one value out of range (40) and the last band at 2,
    // and the balance starts at −30.
    const std::unique_ptr<TForm1> form =
        startWith("[Spectrum]\nSpectrum=1\n[balance]\nstrackbar13=-30\n",
                  {{QStringLiteral("Equalizer.ini"), "[Equalizer]\nstrackbar3=40\nstrackbar12=2\n"}});
    EqualizerPage* page = form->equalizerPage();
    QComboBox* presets = page->sComboBox5;
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // pick would do.
    const auto choose = [presets](int entry) {
        presets->setCurrentIndex(entry);
        emit presets->activated(entry);
    };
    const auto bands = [page] {
        QList<int> positions;
        for (const QSlider* band : page->bands)
            positions << band->value();
        return positions;
    };

    // Index 13 of the preset list is "ska" (0 is "Мои настройки", 1 "default", then classical …
    // softrock, ska). Choosing it sets the bands and leaves the balance alone.
    choose(13);  // "ska"
    QCOMPARE(bands(), (QList<int>{16, 19, 19, 15, 11, 10, 7, 6, 4, 6}));
    QCOMPARE(page->sTrackBar13->value(), -30);
    // Only the bands stored in Equalizer.ini change: the first becomes 40 clamped to 30 and the
    // last becomes 2. The middle eight stay at ska's 19, 19, 15, 11, 10, 7, 6, 4.
    choose(0);  // "Мои настройки": 40 is held at 30
    QCOMPARE(bands(), (QList<int>{30, 19, 19, 15, 11, 10, 7, 6, 4, 2}));
    // Saves the current bands as "Мои настройки", so choosing it again restores all ten, not only
    // the two from the file.
    page->sButton5->click();
    choose(1);  // "default"
    QCOMPARE(bands(), QList<int>(10, 15));
    // "default" also recentres the balance, unlike ska.
    QCOMPARE(page->sTrackBar13->value(), 0);
    choose(0);
    QCOMPARE(bands(), (QList<int>{30, 19, 19, 15, 11, 10, 7, 6, 4, 2}));

    // A click on the display switches the mode that the exit stores.
    QTest::mouseClick(form->controlPage()->PaintBox1, Qt::LeftButton);
    form->FormDestroy();
    const settings::IniFile ini(settings::filePath(QStringLiteral("Config.ini")));
    // Read with a default of −1, so a missing key cannot pass as the expected 0. The click turned
    // mode 1 into 0.
    QCOMPARE(ini.readInteger(QStringLiteral("Spectrum"), QStringLiteral("Spectrum"), -1), 0);
}

void TestMainWindow::restore_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    // Each row starts a fresh window on its own Config.ini and reads one control's state back.
    QTest::newRow("no file: 128K") << QByteArray() << QStringLiteral("sRadioButton1") << QByteArray("checked")
                                   << QVariant(true);
    // With both buttons stored as 1, RadioButton2 wins and 22K is chosen.
    QTest::newRow("RadioButton2=1 selects 22K")
        << QByteArray("[RadioButton]\nRadioButton1=1\nRadioButton2=1\n") << QStringLiteral("sRadioButton2")
        << QByteArray("checked") << QVariant(true);
    QTest::newRow("RadioButton2=1 deselects 128K")
        << QByteArray("[RadioButton]\nRadioButton2=1\n") << QStringLiteral("sRadioButton1") << QByteArray("checked")
        << QVariant(false);
    QTest::newRow("both 0 select 128K") << QByteArray("[RadioButton]\nRadioButton1=0\nRadioButton2=0\n")
                                        << QStringLiteral("sRadioButton1") << QByteArray("checked") << QVariant(true);
    // A value that is not a number keeps the slider's start position of 50.
    QTest::newRow("volume not a number") << QByteArray("[Volue]\nstrackbar1=loud\n") << QStringLiteral("sTrackBar1")
                                         << QByteArray("value") << QVariant(50);
    QTest::newRow("volume shown") << QByteArray("[Volue]\nstrackbar1=73\n") << QStringLiteral("Label12")
                                  << QByteArray("text") << QVariant(QStringLiteral("73"));
    // Out-of-range stored values are clamped to the slider's range, for example 150 to 100, −5 to
    // 0, 50 to the transparency minimum 100, 9 to the pause maximum 5, and −80 to −50.
    QTest::newRow("volume above range") << QByteArray("[Volue]\nstrackbar1=150\n") << QStringLiteral("sTrackBar1")
                                        << QByteArray("value") << QVariant(100);
    QTest::newRow("volume below range") << QByteArray("[Volue]\nstrackbar1=-5\n") << QStringLiteral("sTrackBar1")
                                        << QByteArray("value") << QVariant(0);
    QTest::newRow("transparency below range") << QByteArray("[Volue2]\nstrackbar2=50\n") << QStringLiteral("sTrackBar2")
                                              << QByteArray("value") << QVariant(100);
    QTest::newRow("cut pause above range, label") << QByteArray("[timeout]\nstrackbar14=9\n") << QStringLiteral("Label5")
                                                  << QByteArray("text") << QVariant(QStringLiteral("5"));
    QTest::newRow("balance below range") << QByteArray("[balance]\nstrackbar13=-80\n") << QStringLiteral("sTrackBar13")
                                         << QByteArray("value") << QVariant(-50);
    QTest::newRow("band 40 is 30") << QByteArray("[Equalizer]\nstrackbar5=40\n") << QStringLiteral("sTrackBar5")
                                   << QByteArray("value") << QVariant(30);
    QTest::newRow("band -3 is 0") << QByteArray("[Equalizer]\nstrackbar12=-3\n") << QStringLiteral("sTrackBar12")
                                  << QByteArray("value") << QVariant(0);
    // 193 is one past index 192, which addressBuilders treats as the master list's last row, so
    // nothing is chosen.
    QTest::newRow("channel outside the list") << QByteArray("[sComboBox]\nsComboBox1ItemIndex=193\n")
                                              << QStringLiteral("sComboBox1") << QByteArray("currentIndex")
                                              << QVariant(-1);
    QTest::newRow("channel") << QByteArray("[sComboBox]\nsComboBox1ItemIndex=41\n") << QStringLiteral("sComboBox1")
                             << QByteArray("currentIndex") << QVariant(41);
    QTest::newRow("channel names the station") << QByteArray("[sComboBox]\nsComboBox1ItemIndex=41\n")
                                               << QStringLiteral("Label14") << QByteArray("text")
                                               << QVariant(QStringLiteral("Zarlo Fresh"));
    // A negative stored index also leaves the list with nothing chosen.
    QTest::newRow("server outside the list") << QByteArray("[sComboBox]\nsComboBox2ItemIndex=-7\n")
                                             << QStringLiteral("sComboBox2") << QByteArray("currentIndex")
                                             << QVariant(-1);
    QTest::newRow("recording quality") << QByteArray("[sComboBox]\nsComboBox24ItemIndex=2\n")
                                       << QStringLiteral("sComboBox24") << QByteArray("currentIndex") << QVariant(2);
    QTest::newRow("clock on") << QByteArray("[Main]\nsCheckBox5Checked=1\n") << QStringLiteral("sLabelFX1")
                              << QByteArray("hidden") << QVariant(false);
    // Any non-zero stored value reads as checked, −2 included.
    QTest::newRow("any non-zero is true") << QByteArray("[Main]\nsCheckBox10Checked=-2\n")
                                          << QStringLiteral("sCheckBox10") << QByteArray("checked") << QVariant(true);
    QTest::newRow("recording folder") << QByteArray("[sDir]\nsDir=/home/x/Музыка\n") << QStringLiteral("sDirectoryEdit1")
                                      << QByteArray("folder") << QVariant(QStringLiteral("/home/x/Музыка"));
    QTest::newRow("chat name") << QByteArray("[nickname]\nnickname=Вася\n") << QStringLiteral("sEdit2")
                               << QByteArray("text") << QVariant(QStringLiteral("Вася"));
    // Master index 140 on server index 2 (s3.test) at 22K. Label1 shows the address that
    // BuildAddress22K composes at start-up.
    QTest::newRow("address of the stored channel at 22K")
        << QByteArray("[sComboBox]\nsComboBox1ItemIndex=140\nsComboBox2ItemIndex=2\n[RadioButton]\nRadioButton2=1\n")
        << QStringLiteral("Label1") << QByteArray("text") << QVariant(QStringLiteral("http://s3.test:8000/n4_1"));
}

// "hidden" and "folder" are not Qt properties. They are read from isHidden and from the
// DirectoryEdit's inner line edit instead. Every other name goes through QObject::property, so the
// variant's type (bool, int or QString) must match the expected one.
void TestMainWindow::restore() {
    QFETCH(QByteArray, config);
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    const std::unique_ptr<TForm1> form = startWith(config);
    auto* w = form->findChild<QWidget*>(control);
    QVERIFY(w);
    QVariant actual;
    if (property == "hidden")
        actual = w->isHidden();
    else if (property == "folder")
        actual = w->findChild<QLineEdit*>()->text();
    else
        actual = w->property(property.constData());
    QCOMPARE(actual, expected);
}

// The stored values are chosen to show each case. Theme index 99 lies outside the list and returns
// as −1; preset 4 is valid and kept; volume 900 is clamped and stored as 100; the in-range band 22
// and the checkbox are written back unchanged.
void TestMainWindow::restoreWritesBack() {
    // What the start-up cannot apply is not written back as if it had been: a list index
    // outside its list comes back as -1, a clamped slider as its new position.
    const std::unique_ptr<TForm1> form = startWith(
        "[sComboBox]\nsComboBox3ItemIndex=99\nsComboBox5ItemIndex=4\n[Volue]\nstrackbar1=900\n"
        "[Main]\nsCheckBox4Checked=1\n[Equalizer]\nstrackbar7=22\n");
    form->FormDestroy();
    const settings::IniFile ini(settings::filePath(QStringLiteral("Config.ini")));
    // The default given to readInteger is 0, so only a written −1 can pass.
    QCOMPARE(ini.readInteger(QStringLiteral("sComboBox"), QStringLiteral("sComboBox3ItemIndex"), 0), -1);
    QCOMPARE(ini.readInteger(QStringLiteral("sComboBox"), QStringLiteral("sComboBox5ItemIndex"), 0), 4);
    QCOMPARE(ini.readInteger(QStringLiteral("Volue"), QStringLiteral("strackbar1"), 0), 100);
    QCOMPARE(ini.readInteger(QStringLiteral("Main"), QStringLiteral("sCheckBox4Checked"), 0), 1);
    QCOMPARE(ini.readInteger(QStringLiteral("Equalizer"), QStringLiteral("strackbar7"), 0), 22);
    // The hosts are settings of their own, never written by the program.
    QCOMPARE(ini.readString(QStringLiteral("Hosts"), QStringLiteral("Server1"), QString()), QStringLiteral("s1.test"));
}

// Mystation.ini says Count=4 but holds keys for two stations; favorites.ini skips number 3.
void TestMainWindow::startupLoadsStationLists() {
    const std::unique_ptr<TForm1> form = startWith(
        {}, {{QStringLiteral("Mystation.ini"),
              "[RowCount]\nCount=4\n[Channel]\nName1=Супердискотека\nUrl1=http://a.test:8102/sd90_320\n"
              "Name2=Jazz\nUrl2=http://b.test/j\n"},
             {QStringLiteral("favorites.ini"), "[Section]\n1=Disco\n2=Trance\n4=House\n"}});
    // Count 4 means three rows; the third has no keys and stays empty.
    const QTableWidget* table = form->myStationsPage()->ValueListEditor1;
    // Three rows: the count minus one. The same rule shows in listsOnTheWindow, where one
    // remaining row is stored as Count=2.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QString());
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Супердискотека"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("http://a.test:8102/sd90_320"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("http://b.test/j"));
    // The favourites up to the first missing number, nothing chosen.
    const QComboBox* favourites = form->controlPage()->sComboBox4;
    // Number 4 ("House") is never read, because reading stops at the missing 3.
    QCOMPARE(itemsOf(favourites), QStringList({QStringLiteral("Disco"), QStringLiteral("Trance")}));
    QCOMPARE(favourites->currentIndex(), -1);

    // A damaged count does not keep the start-up reading for ever.
    const std::unique_ptr<TForm1> damaged = startWith(
        {}, {{QStringLiteral("Mystation.ini"), "[RowCount]\nCount=2000000000\n[Channel]\nName1=A\nUrl1=u\n"}});
    // With the huge count the table still ends with a single row, holding the one station the file
    // names.
    QCOMPARE(damaged->myStationsPage()->ValueListEditor1->rowCount(), 1);
    QCOMPARE(damaged->myStationsPage()->ValueListEditor1->item(0, 0)->text(), QStringLiteral("A"));
    // No file: the one empty row.
    const std::unique_ptr<TForm1> none = startWith({});
    QCOMPARE(none->myStationsPage()->ValueListEditor1->rowCount(), 1);
    const QTableWidgetItem* empty = none->myStationsPage()->ValueListEditor1->item(0, 0);
    // With no file, the one row may have no item at all or an empty one, and either is accepted.
    QVERIFY(!empty || empty->text().isEmpty());
}

void TestMainWindow::themeChoice() {
    // The stored theme is applied at start; a choice in the list applies at once.
    const std::unique_ptr<TForm1> form = startWith("[sComboBox]\nsComboBox3ItemIndex=25\n");
    QComboBox* list = form->settingsPage()->sComboBox3;
    QCOMPARE(list->currentText(), QStringLiteral("Matrix"));
    // The palette is application-wide, so the change persists for the tests that run after this
    // one.
    const QColor matrix = QApplication::palette().color(QPalette::Window);
    list->setCurrentIndex(list->findText(QStringLiteral("Winter2003")));
    emit list->activated(list->currentIndex());
    const QColor winter = QApplication::palette().color(QPalette::Window);
    QVERIFY(matrix != winter);
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // The applied colour must equal the one the themes module defines for that name, and the style
    // in use must be Fusion.
    QCOMPARE(winter, themes::palette(QStringLiteral("Winter2003")).color(QPalette::Window));
}

void TestMainWindow::listsOnTheWindow() {
    // The favourites, "Мои станции" and the search, as the window's controls drive them.
    const std::unique_ptr<TForm1> form =
        startWith("[sComboBox]\nsComboBox1ItemIndex=5\n[SearchHosts]\nGoogle=search.test\n",
                  {{QStringLiteral("favorites.ini"), "[Section]\n1=Trance\n"}});
    ControlPage* c = form->controlPage();
    QComboBox* favourites = c->sComboBox4;
    // Declared before the first click, so the message and input dialogs opened below are answered.
    ListDialogAnswers dialogs;

    // Add: the master list's channel; a second time the message.
    c->sSpeedButton4->click();
    // Channel 5's name, "Disco", is added after the stored "Trance", and the caption shows
    // "Добавлена".
    QCOMPARE(itemsOf(favourites), QStringList({QStringLiteral("Trance"), QStringLiteral("Disco")}));
    QCOMPARE(captionOf(favourites), QStringLiteral("Добавлена"));
    c->sSpeedButton4->click();
    // Adding the same station again changes nothing and only shows this message, which
    // ListDialogAnswers closes with OK.
    QCOMPARE(dialogs.seen, QStringList{QStringLiteral("Эта станция уже есть в избранном")});

    // Choose: the genre lists go, the channel plays; once it starts the list reads
    // "Избранное" again with the entry still chosen.
    form->showGenre(3);
    favourites->setCurrentIndex(0);
    emit favourites->activated(0);
    // The player is tuned by catalog index: the favourite's name is looked up among the master
    // channels.
    QCOMPARE(form->player()->selection().channel, stations::findChannel(QStringLiteral("Trance")));
    QCOMPARE(c->Label14->text(), QStringLiteral("Trance"));
    for (const QComboBox* genre : c->genreLists)
        QVERIFY(genre->isHidden());
    // The caption switches back only once playback starts on the stream's thread, hence the
    // polling for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(captionOf(favourites), QStringLiteral("Избранное"), 10000);
    // Only the chosen entry is set in bold; the others carry no font data at all.
    QVERIFY(favourites->itemData(0, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!favourites->itemData(1, Qt::FontRole).isValid());

    // Remove: the chosen entry, in the file at once.
    c->sSpeedButton5->click();
    QCOMPARE(itemsOf(favourites), QStringList{QStringLiteral("Disco")});
    QCOMPARE(captionOf(favourites), QStringLiteral("Удалена"));
    QCOMPARE(settings::IniFile(settings::filePath(QStringLiteral("favorites.ini")))
                 .readString(QStringLiteral("Section"), QStringLiteral("1"), QString()),
             QStringLiteral("Disco"));

    // "Мои станции": add through both dialogs, play by a double click, remove.
    MyStationsPage* own = form->myStationsPage();
    dialogs.seen.clear();
    // Given in the order the dialogs open: the address first, then the name.
    dialogs.answers = {QStringLiteral("http://own.test:8102/s"), QStringLiteral("Своя")};
    own->Button1->click();
    QCOMPARE(dialogs.seen, QStringList({QStringLiteral("Введите адрес радио|Например: http://stream.example.com:8102/sd90_320"),
                                        QStringLiteral("Введите имя радио|Например: Супердискотека 90-х")}));
    QTableWidget* table = own->ValueListEditor1;
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Своя"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("http://own.test:8102/s"));
    // A double-click plays the row by its own address. The master list is left with nothing
    // chosen, and once playback starts its placeholder shows the station's name.
    emit table->cellDoubleClicked(0, 0);
    QCOMPARE(c->Label1->text(), QStringLiteral("http://own.test:8102/s"));
    QCOMPARE(c->sComboBox1->currentIndex(), -1);
    QTRY_COMPARE_WITH_TIMEOUT(captionOf(c->sComboBox1), QStringLiteral("Своя"), 10000);
    // A favourite of the station that plays.
    c->sSpeedButton4->click();
    QCOMPARE(itemsOf(favourites), QStringList({QStringLiteral("Disco"), QStringLiteral("Своя")}));
    // Removing the only row leaves one empty row, not an empty table, and the file stores Count=2,
    // which reads back as one row.
    own->Button2->click();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QString());
    const settings::IniFile stations(settings::filePath(QStringLiteral("Mystation.ini")));
    QCOMPARE(stations.readInteger(QStringLiteral("RowCount"), QStringLiteral("Count"), 0), 2);

    // Search: the title as the label shows it, on the host of the settings.
    UrlCatcher browser;
    // https addresses go to the catcher instead of the desktop until the handler is removed, which
    // happens right after the trigger so later tests are unaffected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    // The characters "&" and "#" must survive as percent escapes in the query: space becomes %20,
    // & becomes %26 and # becomes %23.
    c->Label2->setText(QStringLiteral("Simon & Garfunkel #1"));
    form->PopupMenu2->findChild<QAction*>(QStringLiteral("Google1"))->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.urls.size(), 1);
    // The host comes from [SearchHosts] and the path "/search?q=" is added to it. The text is the
    // title label's, exactly as shown.
    QCOMPARE(browser.urls.front().toEncoded(), QByteArray("https://search.test/search?q=Simon%20%26%20Garfunkel%20%231"));

    // The end writes the favourites.
    form->FormDestroy();
    QFile file(settings::filePath(QStringLiteral("favorites.ini")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Section]\n1=Disco\n2=Своя\n"));
}

void TestMainWindow::genreMenuShowsOneList() {
    ControlPage* page = m_form1->controlPage();
    const QList<QAction*> entries = m_form1->PopupMenu3->actions();
    // Nineteen entries: "ВСЕ СТАНЦИИ" plus one per genre list.
    QCOMPARE(entries.size(), 19);
    for (int g = 0; g < ControlPage::kGenreListCount; ++g) {
        // Entry g + 1 shows genre list g and hides every other one. The master list is not hidden,
        // because a genre list is laid over it.
        entries.at(g + 1)->trigger();
        for (int other = 0; other < ControlPage::kGenreListCount; ++other)
            QCOMPARE(page->genreLists[std::size_t(other)]->isHidden(), other != g);
        QVERIFY(!page->sComboBox1->isHidden());
    }
    // A genre shown, then "ВСЕ СТАНЦИИ": no genre list is left, the master list is seen.
    entries.at(5)->trigger();
    entries.at(0)->trigger();
    for (QComboBox* list : page->genreLists)
        QVERIFY(list->isHidden());
    // The genre list covers the master list at the same place and size.
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    entries.at(3)->trigger();
    QCOMPARE(page->genreLists[2]->geometry(), page->sComboBox1->geometry());
    entries.at(0)->trigger();
    m_form1->hide();
}

void TestMainWindow::genreChoiceSelectsMasterChannel() {
    // Every entry of every genre list selects the master channel of the same name, and the
    // lists keep their own texts.
    ControlPage* page = m_form1->controlPage();
    // Counts every genre entry tried. The total must equal kChannelCount, so the genre lists
    // together hold as many entries as that constant.
    int tuned = 0;
    for (int g = 0; g < ControlPage::kGenreListCount; ++g) {
        QComboBox* list = page->genreLists[std::size_t(g)];
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            emit list->activated(i);
            // The genre list's pick selects the master entry of the same name; its index must be
            // valid, and both the master text and Label14 must match.
            const int master = page->sComboBox1->currentIndex();
            QVERIFY(master >= 0);
            QCOMPARE(page->sComboBox1->currentText(), list->itemText(i));
            QCOMPARE(page->Label14->text(), list->itemText(i));
            ++tuned;
        }
        // The list keeps its last pick as its own current text rather than being reset.
        QCOMPARE(list->currentText(), list->itemText(list->count() - 1));
    }
    QCOMPARE(tuned, stations::kChannelCount);
    // The master list keeps its selection while lists are switched.
    const int last = page->sComboBox1->currentIndex();
    // Back to "ВСЕ СТАНЦИИ": switching lists must not change the master selection.
    m_form1->PopupMenu3->actions().at(0)->trigger();
    QCOMPARE(page->sComboBox1->currentIndex(), last);
}

void TestMainWindow::addressBuilders_data() {
    // Server and master are list indices, where −1 means nothing chosen. k22 picks which builder
    // runs.
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("master");
    QTest::addColumn<bool>("k22");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("address");
    // Before each case: server 1, channel 0 at 128K, giving "http://s1.test:8000/c18_4".
    QTest::newRow("server 2, channel 0") << 1 << 0 << false << QStringLiteral("http://s2.test")
                                         << QStringLiteral("http://s2.test:8000/c18_4");
    QTest::newRow("server 3, 22K") << 2 << 41 << true << QStringLiteral("http://s3.test")
                                   << QStringLiteral("http://s3.test:8000/m13_25");
    QTest::newRow("relay at 22K") << 0 << 152 << true << QStringLiteral("http://s1.test")
                                  << QStringLiteral("http://s1.test:8000/nkp_1");
    QTest::newRow("single stream at 22K") << 0 << 11 << true << QStringLiteral("http://s1.test")
                                          << QStringLiteral("http://s1.test:8000/c18_17");
    QTest::newRow("last row") << 1 << 192 << false << QStringLiteral("http://s2.test")
                              << QStringLiteral("http://s2.test:8000/v15_1");
    // With no channel chosen, the address keeps the baseline text, while the prefix still follows
    // server 3.
    QTest::newRow("no channel keeps the address") << 2 << -1 << false << QStringLiteral("http://s3.test")
                                                  << QStringLiteral("http://s1.test:8000/c18_4");
    // With no server chosen, the prefix stays s1 from the baseline and the address is composed on
    // it, with channel 4's 128K path.
    QTest::newRow("no server keeps the prefix") << -1 << 4 << false << QStringLiteral("http://s1.test")
                                                << QStringLiteral("http://s1.test:8000/c4_2");
}

// m_form1 is shared, so every row first builds the known baseline address before trying its own
// case. The builders are called directly, without any signal.
void TestMainWindow::addressBuilders() {
    QFETCH(int, server);
    QFETCH(int, master);
    QFETCH(bool, k22);
    QFETCH(QString, prefix);
    QFETCH(QString, address);
    ControlPage* page = m_form1->controlPage();
    QComboBox* servers = m_form1->settingsPage()->sComboBox2;
    servers->setCurrentIndex(0);
    page->sComboBox1->setCurrentIndex(0);
    m_form1->BuildAddress128K();
    QCOMPARE(page->Label1->text(), QStringLiteral("http://s1.test:8000/c18_4"));

    servers->setCurrentIndex(server);
    page->sComboBox1->setCurrentIndex(master);
    k22 ? m_form1->BuildAddress22K() : m_form1->BuildAddress128K();
    QCOMPARE(page->Label7->text(), prefix);
    QCOMPARE(page->Label1->text(), address);
}

void TestMainWindow::clockAndTransparency() {
    ControlPage* page = m_form1->controlPage();
    SettingsPage* settingsPage = m_form1->settingsPage();
    // Starting with the clock checkbox off, so the two clicks below show and then hide the clock.
    settingsPage->sCheckBox5->setChecked(false);
    page->sLabelFX1->setText(QStringLiteral("00:00:00"));
    // The clock runs while hidden, so the schedule still sees the time.
    m_form1->Timer1Timer();
    QVERIFY(page->sLabelFX1->isHidden());
    QVERIFY(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"))
                .match(page->sLabelFX1->text())
                .hasMatch());
    settingsPage->sCheckBox5->click();
    QVERIFY(!page->sLabelFX1->isHidden());
    settingsPage->sCheckBox5->click();
    QVERIFY(page->sLabelFX1->isHidden());

    // Opacity is the slider value divided by 255: 100 gives about 0.392, and 255 gives fully
    // opaque. QCOMPARE on doubles allows for rounding.
    settingsPage->sTrackBar2->setValue(100);
    QCOMPARE(m_form1->windowOpacity(), 100 / 255.0);
    settingsPage->sTrackBar2->setValue(255);
    QCOMPARE(m_form1->windowOpacity(), 1.0);
}

void TestMainWindow::closeCommandAsksToEnd() {
    // The spy counts across both ways of ending, so the second check expects 2.
    QSignalSpy endRequests(m_form1.get(), &TForm1::programEndRequested);
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    // close() returns false: the close is refused and the window stays, and instead one end
    // request is signalled.
    QVERIFY(!m_form1->close());  // the end belongs to the program entry
    QCOMPARE(endRequests.size(), 1);
    auto* exitEntry = m_form1->PopupMenu1->findChild<QAction*>(QStringLiteral("N3"));
    QVERIFY(exitEntry);
    // N3 is the tray's "Выход" entry, which asks for the end the same way.
    exitEntry->trigger();
    QCOMPARE(endRequests.size(), 2);
    m_form1->hide();
}

void TestMainWindow::minimiseWithoutTrayKeepsWindowReachable() {
    // Requires a session without a system tray; the window must then stay reachable rather than be
    // hidden into a tray.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    m_form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form1.get()));
    m_form1->setWindowState(Qt::WindowMinimized);
    // A short wait lets the state change be processed before visibility is checked.
    QTest::qWait(50);
    QVERIFY(m_form1->isVisible());
    m_form1->N1Click();
    QVERIFY(!m_form1->isMinimized());
    m_form1->hide();
}

void TestMainWindow::titleClocksStandStillOutOfSight() {
    std::unique_ptr<TForm1> form = startWith(QByteArray());
    QLabel* title = form->controlPage()->Label2;
    // Long enough that the scroll does not carry it past the strip during the test.
    title->setText(QStringLiteral("Длинное название песни, чтобы она не ушла с полосы за время теста"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->Timer5->isActive());
    QVERIFY(form->Timer2->isActive());
    // Once shown, the caption loses the padding that windowCaptions sees on a window never shown.
    QCOMPARE(form->windowTitle(), QStringLiteral("Интернет радио Zarlo"));

    // Another page, then the window hidden: nobody sees the title, nothing ticks for it.
    form->sPageControl1->setCurrentIndex(1);
    QVERIFY(!form->Timer5->isActive());
    form->sPageControl1->setCurrentIndex(0);
    QVERIFY(form->Timer5->isActive());
    title->move(200, title->y());
    // outer starts before the hide and inner after it, so the hidden time lies between inner's and
    // outer's readings and bounds the expected jump.
    QElapsedTimer outer;
    outer.start();
    form->hide();
    QElapsedTimer inner;
    inner.start();
    QVERIFY(!form->Timer5->isActive());
    QVERIFY(!form->Timer2->isActive());
    QTest::qWait(700);
    const qint64 atLeast = inner.elapsed();
    // Nothing moved while the window was hidden.
    QCOMPARE(title->x(), 200);
    form->show();
    const qint64 atMost = outer.elapsed();
    // Shown again, the title stands where the clock (a pixel per 35 ms) would have moved it.
    QVERIFY(form->Timer5->isActive());
    // Example: if inner read 700 ms and outer 760 ms, the title must end between 200 − 21 = 179
    // and 200 − 20 = 180, using integer division by 35.
    QVERIFY2(title->x() <= 200 - atLeast / 35 && title->x() >= 200 - atMost / 35, qPrintable(QString::number(title->x())));

    // Minimising stops the scroll just as hiding does, and restoring through N1 starts it again.
    form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!form->Timer5->isActive());
    form->N1Click();
    QTRY_VERIFY(form->Timer5->isActive());
    form->hide();
}

void TestMainWindow::windowsPresentAsFramesAndDialogs_data() {
    QTest::addColumn<QObject*>("window");
    QTest::addColumn<int>("role");
    // Top-level windows are exposed as frames and the timer and about box as dialogs.
    QTest::newRow("main window") << static_cast<QObject*>(m_form1.get()) << int(QAccessible::Window);
    QTest::newRow("video player") << static_cast<QObject*>(m_player.get()) << int(QAccessible::Window);
    QTest::newRow("timer") << static_cast<QObject*>(m_form2.get()) << int(QAccessible::Dialog);
    QTest::newRow("about box") << static_cast<QObject*>(m_about.get()) << int(QAccessible::Dialog);
    // Qt's own pop-ups keep their roles.
    QTest::newRow("tray menu") << static_cast<QObject*>(m_form1->PopupMenu1) << int(QAccessible::PopupMenu);
    // A page is no window: a plain widget, as before.
    QTest::newRow("page") << static_cast<QObject*>(m_form1->controlPage()) << int(QAccessible::Client);
}

void TestMainWindow::windowsPresentAsFramesAndDialogs() {
    QFETCH(QObject*, window);
    QFETCH(int, role);
    QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(window);
    QVERIFY(exposed);
    QCOMPARE(int(exposed->role()), role);
}

void TestMainWindow::keyboardReachesEveryControl() {
    // A fresh window, shown and made active, since keyboard focus needs an active window.
    std::unique_ptr<TForm1> form = startWith(QByteArray());
    ControlPage* page = form->controlPage();
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    // The keyboard starts on the play button: Space plays and stops.
    QCOMPARE(QApplication::focusWidget(), page->sSpeedButton2);
    // Space on the focused play button toggles sButton1's Tag, 1 while playing and 0 after the
    // second press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(page->sButton1->property("Tag").toInt(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(page->sButton1->property("Tag").toInt(), 0);
    // Up and Down move the volume wherever the focused control does not use them; on the
    // slider every arrow key does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(page->sTrackBar1->value(), 54);
    QCOMPARE(form->player()->sound().volume, 54);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(page->sTrackBar1->value(), 52);
    QCOMPARE(QApplication::focusWidget(), page->sSpeedButton2);
    page->sTrackBar1->setFocus();
    // On the focused slider, Left also moves by 2, from 52 to 50.
    QTest::keyClick(page->sTrackBar1, Qt::Key_Left);
    QCOMPARE(form->player()->sound().volume, 50);

    // Tab goes through the page from top to bottom, left to right.
    page->sImage1->setFocus();
    const QList<QWidget*> order{page->sTrackBar1,   page->sComboBox1,    page->sSpeedButton6, page->sSpeedButton1,
                                page->sComboBox4,   page->sButton11,     page->sSpeedButton2, page->sSpeedButton3,
                                page->sSpeedButton5, page->sSpeedButton4, page->sSpeedButton8};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // The channel list finds a channel by the first letters of its name.
    const int wanted = 41;
    const QString name = QString::fromUtf8(stations::catalog()[wanted].name);
    int firstWithPrefix = -1;
    // The expected index is the first entry starting with those three letters, case ignored. It
    // may come before 41 when an earlier name shares the prefix.
    for (int i = 0; i < page->sComboBox1->count() && firstWithPrefix < 0; ++i) {
        if (page->sComboBox1->itemText(i).startsWith(name.left(3), Qt::CaseInsensitive))
            firstWithPrefix = i;
    }
    page->sComboBox1->setFocus();
    QTest::keyClicks(page->sComboBox1, name.left(3));
    QCOMPARE(page->sComboBox1->currentIndex(), firstWithPrefix);
    form->hide();
}

void TestMainWindow::aboutLinks() {
    QCOMPARE(m_about->updatesAddress().toString(), QStringLiteral("http://web.test/index.php/obnovleniya"));
    QCOMPARE(m_about->startAddress().toString(), QStringLiteral("http://web.test/index.php"));
}

void TestMainWindow::openingOtherWindows() {
    QWidget chat;
    QWidget timer;
    // The windows are handed in by pointer and set back to null at the end, because these locals
    // die before the shared main window.
    m_form1->setChatWindow(&chat);
    m_form1->setTimerWindow(&timer);
    m_form1->move(150, 120);

    // The chat window opens both from the chat page's button and from the tray's N5 entry.
    m_form1->chatPage()->sButton16->click();
    QVERIFY(chat.isVisible());
    chat.hide();
    auto* trayChat = m_form1->PopupMenu1->findChild<QAction*>(QStringLiteral("N5"));
    QVERIFY(trayChat);
    trayChat->trigger();
    QVERIFY(chat.isVisible());

    // The timer dialog opens 80 pixels right of and below the main window's corner.
    m_form1->settingsPage()->sButton10->click();
    QVERIFY(timer.isVisible());
    // The position is the main window's (150, 120) plus 80 pixels on each axis.
    QCOMPARE(timer.pos(), QPoint(230, 200));

    m_form1->setChatWindow(nullptr);
    m_form1->setTimerWindow(nullptr);
}

// Uses a folder of its own, with Time2 unreadable and CheckBox1 absent. At the end the override
// points back at the shared folder for the tests that follow.
void TestMainWindow::timerDialogReadsAndSaves() {
    QTemporaryDir dir;
    settings::overrideFolder(dir.path());
    writeFile(dir.filePath(QStringLiteral("Config.ini")), "[Time]\nTime1=23:15:07\nTime2=bad\n[OnOf]\nCheckBox2=1\n");
    TForm2 dialog;
    QCOMPARE(dialog.sTimePicker1->time(), QTime(23, 15, 7));
    // An unreadable time gives midnight, and a missing CheckBox1 leaves the box unchecked.
    QCOMPARE(dialog.sTimePicker2->time(), QTime(0, 0, 0));
    QVERIFY(!dialog.sCheckBox1->isChecked());
    QVERIFY(dialog.sCheckBox2->isChecked());
    dialog.sTimePicker2->setTime(QTime(7, 5, 0));
    dialog.sCheckBox1->setChecked(true);
    dialog.show();
    // Ok hides the dialog and writes both times as HH:MM:SS and both boxes as "1", including the
    // unchanged Time1 and CheckBox2.
    dialog.sButton1->click();
    QVERIFY(dialog.isHidden());
    const settings::IniFile ini(dir.filePath(QStringLiteral("Config.ini")));
    QCOMPARE(ini.readString(QStringLiteral("Time"), QStringLiteral("Time1"), QString()), QStringLiteral("23:15:07"));
    QCOMPARE(ini.readString(QStringLiteral("Time"), QStringLiteral("Time2"), QString()), QStringLiteral("07:05:00"));
    QCOMPARE(ini.readString(QStringLiteral("OnOf"), QStringLiteral("CheckBox1"), QString()), QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("OnOf"), QStringLiteral("CheckBox2"), QString()), QStringLiteral("1"));
    settings::overrideFolder(m_dir.path());
}

// Creates the application and runs the private slots in declaration order. The .moc include is
// needed because this file declares Q_OBJECT classes of its own.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
