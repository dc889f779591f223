/*
 * Builds the settings page in three columns. The left column holds sliders and lists, the middle
 * one recording, proxy, output device and spectrum colour buttons, and the right one the start-up
 * check boxes, stream quality and the buffer and timer buttons. The constructor only creates and
 * arranges the controls, giving each an object name and accessible name through named. All of them
 * are public fields, so reading them and reacting to them happens through those pointers. The
 * buffer-length menu is built here as a child of the page with one Default entry and ten entries
 * of whole seconds.
 */
#include "app/pages/settingspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/directoryedit.h"

using controls::named;

namespace {

// The recording folder is handed to the encoder as part of a path.
constexpr int kFolderMaxLength = 255;

// Makes a caption label tied to the control it names through setBuddy.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// A control under its caption in one of the page's columns.
void addCaptioned(QVBoxLayout* column, const QString& text, QWidget* control, QWidget* parent) {
    column->addWidget(caption(text, control, parent));
    column->addWidget(control);
}

// A check box whose accessible name is the same as its visible text.
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    return named(new QCheckBox(text, parent), name, text);
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    const QString transparencyCaption = QStringLiteral("Задать прозрачность программы");
    sTrackBar2 = named(new QSlider(Qt::Horizontal, this), QStringLiteral("sTrackBar2"), transparencyCaption);
    // Values run from 100 to 255 and start at the top of the range.
    sTrackBar2->setRange(100, 255);
    sTrackBar2->setValue(255);

    const QString cutCaption = QStringLiteral("Пауза нарезки");
    sTrackBar14 = named(new QSlider(Qt::Horizontal, this), QStringLiteral("sTrackBar14"), cutCaption);
    // The range is 0 to 5 and starts at 0; the label placed after it reads "сек." as the unit.
    sTrackBar14->setRange(0, 5);
    sTrackBar14->setValue(0);
    sTrackBar14->setTickPosition(QSlider::TicksBelow);
    // Label5 starts as "0" to match the slider's start value; nothing in this constructor changes
    // it when the slider moves.
    Label5 = named(new QLabel(QStringLiteral("0"), this), QStringLiteral("Label5"),
                   QStringLiteral("Пауза нарезки, значение"));

    const QString serverCaption = QStringLiteral("Выбор сервера");
    sComboBox2 = named(new QComboBox(this), QStringLiteral("sComboBox2"), serverCaption);
    sComboBox2->addItems({QStringLiteral("Сервер 1"), QStringLiteral("Сервер 2"), QStringLiteral("Сервер 3")});
    // The first server is selected from the start, unlike the quality list, which starts with
    // nothing chosen.
    sComboBox2->setCurrentIndex(0);

    const QString themeCaption = QStringLiteral("Тема оформления");
    sComboBox3 = named(new QComboBox(this), QStringLiteral("sComboBox3"), themeCaption);
    // The theme list is created empty here, and up to 20 entries show before its popup scrolls.
    sComboBox3->setMaxVisibleItems(20);

    const QString folderCaption = QStringLiteral("Путь файла записи");
    sDirectoryEdit1 = named(new DirectoryEdit(this), QStringLiteral("sDirectoryEdit1"), folderCaption);
    sDirectoryEdit1->setMaxLength(kFolderMaxLength);
    // The caption is also set as the accessible name of the inner line edit that lineEdit()
    // returns, so both widgets carry the same name.
    sDirectoryEdit1->lineEdit()->setAccessibleName(folderCaption);

    const QString qualityCaption = QStringLiteral("Качество записи");
    sComboBox24 = named(new QComboBox(this), QStringLiteral("sComboBox24"), qualityCaption);
    sComboBox24->addItems({QStringLiteral("120–180kbps"), QStringLiteral("160–210kbps"),
                           QStringLiteral("190–240kbps")});
    sComboBox24->setPlaceholderText(QStringLiteral("Запись kbps"));
    // Index -1 leaves no quality chosen, so "Запись kbps" shows until one is picked.
    sComboBox24->setCurrentIndex(-1);

    const QString proxyCaption = QStringLiteral("Прокси login:password@ip:port или ip:port");
    ed_ProxyServer = named(new QLineEdit(this), QStringLiteral("ed_ProxyServer"), proxyCaption);
    // The audio layer takes at most 99 characters of proxy text.
    ed_ProxyServer->setMaxLength(99);
    sCheckBox2 = checkBox(this, QStringLiteral("sCheckBox2"), QStringLiteral("Вкл. прокси"));

    const QString deviceCaption = QStringLiteral("Устройство вывода звука");
    sComboBox25 = named(new QComboBox(this), QStringLiteral("sComboBox25"), deviceCaption);
    // The device list starts with no items and shows only its caption as placeholder.
    sComboBox25->setPlaceholderText(deviceCaption);

    auto* spectrum = named(new QGroupBox(QStringLiteral("Спектроанализатор"), this),
                           QStringLiteral("sGroupBox1"), QStringLiteral("Спектроанализатор"));
    // Both colour buttons are children of the group box and sit side by side in its own layout.
    sButton7 = named(new QPushButton(QStringLiteral("Фон"), spectrum), QStringLiteral("sButton7"),
                     QStringLiteral("Фон"));
    sButton8 = named(new QPushButton(QStringLiteral("Пики"), spectrum), QStringLiteral("sButton8"),
                     QStringLiteral("Пики"));
    auto* spectrumLayout = new QHBoxLayout(spectrum);
    spectrumLayout->addWidget(sButton7);
    spectrumLayout->addWidget(sButton8);

    sCheckBox3 = checkBox(this, QStringLiteral("sCheckBox3"), QStringLiteral("Запуск в трей"));
    sCheckBox1 = checkBox(this, QStringLiteral("sCheckBox1"), QStringLiteral("Воспроизводить при запуске программы"));
    sCheckBox4 = checkBox(this, QStringLiteral("sCheckBox4"),
                          QStringLiteral("Всплывающее окно с названием песни в трее"));
    sCheckBox6 = checkBox(this, QStringLiteral("sCheckBox6"), QStringLiteral("Запуск с Windows"));
    sCheckBox5 = checkBox(this, QStringLiteral("sCheckBox5"), QStringLiteral("Часы"));

    auto* quality = named(new QGroupBox(QStringLiteral("Качество"), this), QStringLiteral("sRadioGroup1"),
                          QStringLiteral("Качество"));
    sRadioButton2 = named(new QRadioButton(QStringLiteral("22K"), quality), QStringLiteral("sRadioButton2"),
                          QStringLiteral("22K"));
    sRadioButton1 = named(new QRadioButton(QStringLiteral("128K"), quality), QStringLiteral("sRadioButton1"),
                          QStringLiteral("128K"));
    // Both radio buttons have the group box as parent, which makes them auto-exclusive with each
    // other; 128K starts checked.
    sRadioButton1->setChecked(true);
    auto* qualityLayout = new QHBoxLayout(quality);
    qualityLayout->addWidget(sRadioButton2);
    qualityLayout->addWidget(sRadioButton1);

    sButton14 = named(new QPushButton(QStringLiteral("Буфер"), this), QStringLiteral("sButton14"),
                      QStringLiteral("Буфер"));
    sButton10 = named(new QPushButton(QStringLiteral("Таймер Вкл/Выкл"), this), QStringLiteral("sButton10"),
                      QStringLiteral("Таймер Вкл/Выкл"));

    PopupMenu4 = named(new QMenu(this), QStringLiteral("PopupMenu4"), QStringLiteral("Буфер"));
    controls::menuEntry(PopupMenu4, QStringLiteral("default1"), QStringLiteral("Default"));
    // These are the object names of the ten length entries in order. The entry of n seconds takes
    // element n-1, so the 3-second entry is named N111.
    const char* const bufferEntries[] = {"N01", "N110", "N111", "N21", "N22", "N31", "N32", "N41", "N42", "N51"};
    // After Default come ten entries captioned "1 сек." through "10 сек.".
    for (int seconds = 1; seconds <= 10; ++seconds)
        controls::menuEntry(PopupMenu4, QString::fromLatin1(bufferEntries[seconds - 1]),
                            QStringLiteral("%1 сек.").arg(seconds));

    // Three columns: sliders and lists; recording and network; options.
    auto* first = new QVBoxLayout;
    // First column: transparency, then the cut pause with its value and unit, then server and
    // theme, with a stretch that keeps them at the top.
    addCaptioned(first, transparencyCaption, sTrackBar2, this);
    first->addWidget(caption(cutCaption, sTrackBar14, this));
    auto* cut = new QHBoxLayout;
    cut->addWidget(sTrackBar14, 1);
    cut->addWidget(Label5);
    cut->addWidget(new QLabel(QStringLiteral("сек."), this));
    first->addLayout(cut);
    addCaptioned(first, serverCaption, sComboBox2, this);
    addCaptioned(first, themeCaption, sComboBox3, this);
    first->addStretch(1);

    auto* second = new QVBoxLayout;
    addCaptioned(second, folderCaption, sDirectoryEdit1, this);
    addCaptioned(second, qualityCaption, sComboBox24, this);
    second->addWidget(caption(proxyCaption, ed_ProxyServer, this));
    auto* proxy = new QHBoxLayout;
    proxy->addWidget(ed_ProxyServer, 1);
    proxy->addWidget(sCheckBox2);
    second->addLayout(proxy);
    second->addWidget(sComboBox25);
    second->addWidget(spectrum);
    second->addStretch(1);

    auto* third = new QVBoxLayout;
    // The start-up options, the clock box and the quality group stack in this order, followed by
    // the buffer and timer buttons side by side.
    for (QWidget* w : std::initializer_list<QWidget*>{sCheckBox3, sCheckBox1, sCheckBox4, sCheckBox6, sCheckBox5,
                                                      quality})
        third->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sButton14);
    buttons->addWidget(sButton10);
    third->addLayout(buttons);
    third->addStretch(1);

    // The three columns go left to right into the page's own layout, with a 6-pixel margin all
    // round.
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(6, 6, 6, 6);
    columns->addLayout(first);
    columns->addLayout(second);
    columns->addLayout(third);
}
