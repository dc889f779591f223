#include "app/pages/controlpage.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QToolButton>

#include "app/captions.h"
#include "app/controls.h"
#include "app/paintbox.h"
#include "app/titlelabel.h"
#include "app/titlestrip.h"
#include "stations/catalog.h"
#include "stations/genres.h"

using controls::imageButton;
using controls::named;

namespace {

// The spectrum display's designed size.
constexpr int kPaintBoxWidth = 121;
constexpr int kPaintBoxHeight = 69;
// The channel lists' designed width.
constexpr int kChannelListWidth = 214;

QLabel* hiddenLabel(QWidget* parent, const QString& name, const QString& accessibleName) {
    auto* label = named(new QLabel(parent), name, accessibleName);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

QPushButton* hiddenButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = named(new QPushButton(caption, parent), name, caption);
    button->hide();
    return button;
}

}  // namespace

ControlPage::ControlPage(QWidget* parent) : QWidget(parent) {
    // The title moves by itself (one pixel per tick), so it lies on a strip without a layout
    // that would put it back; the strip clips what has left the page.
    titleStrip = new TitleStrip(this);
    titleStrip->setObjectName(QStringLiteral("titleStrip"));
    auto* title = new TitleLabel(titleStrip);
    Label2 = named(title, QStringLiteral("Label2"), QStringLiteral("Название песни"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setToolTip(QStringLiteral("Копировать в буфер"));
    Label2->setCursor(Qt::PointingHandCursor);
    QFont titleFont = Label2->font();
    titleFont.setPixelSize(13);
    Label2->setFont(titleFont);
    Label2->move(0, 0);
    titleStrip->setFixedHeight(Label2->fontMetrics().height() + 2);
    titleStrip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The title moves 28 times a second. Both paint their own flat background in the colour
    // of the page behind them (matchTitleBackground), so nothing looks different: a move then
    // shifts what is already drawn and repaints the column it uncovers, instead of drawing
    // the text and the tab page behind it again. On X the strip draws both itself.
    for (QWidget* opaque : {static_cast<QWidget*>(titleStrip), static_cast<QWidget*>(Label2)}) {
        opaque->setBackgroundRole(QPalette::Window);
        opaque->setAutoFillBackground(true);
    }
    matchTitleBackground();
    titleStrip->setTitle(title);

    sImage1 = named(new QToolButton(this), QStringLiteral("sImage1"), QStringLiteral("Выключить звук"));
    sImage1->setAutoRaise(true);
    sImage1->setIconSize(QSize(48, 48));
    controls::setImageIndex(sImage1, 22);

    PaintBox1 = named(new PaintBox(kPaintBoxWidth, kPaintBoxHeight, this), QStringLiteral("PaintBox1"),
                      QStringLiteral("Спектроанализатор"));

    sSpeedButton1 = imageButton(this, QStringLiteral("sSpeedButton1"), 4, QStringLiteral("Поисковик"));

    sLabelFX1 = named(new QLabel(QStringLiteral("00:00:00"), this), QStringLiteral("sLabelFX1"),
                      QStringLiteral("Часы"));
    QFont clockFont = sLabelFX1->font();
    clockFont.setPixelSize(27);
    clockFont.setBold(true);
    sLabelFX1->setFont(clockFont);
    auto* shadow = new QGraphicsDropShadowEffect(sLabelFX1);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(3);
    sLabelFX1->setGraphicsEffect(shadow);
    // Showing or hiding the clock must not move the other controls.
    QSizePolicy clockPolicy = sLabelFX1->sizePolicy();
    clockPolicy.setRetainSizeWhenHidden(true);
    sLabelFX1->setSizePolicy(clockPolicy);

    sSpeedButton6 = imageButton(this, QStringLiteral("sSpeedButton6"), 20,
                                QStringLiteral("Фильтр музыкальных жанров"));

    sTrackBar1 = named(new QSlider(Qt::Horizontal, this), QStringLiteral("sTrackBar1"),
                       QStringLiteral("Громкость"));
    sTrackBar1->setRange(0, 100);
    sTrackBar1->setValue(50);
    // An arrow key moves the volume by 2 (a wheel notch by 6), Page Up/Down by 10.
    sTrackBar1->setSingleStep(2);
    sTrackBar1->setPageStep(10);
    Label12 = named(new QLabel(QStringLiteral("50"), this), QStringLiteral("Label12"),
                    QStringLiteral("Громкость, значение"));
    Label12->setMinimumWidth(Label12->fontMetrics().horizontalAdvance(QStringLiteral("100")));

    sComboBox1 = named(new QComboBox(this), QStringLiteral("sComboBox1"), QStringLiteral("Список станций"));
    for (const stations::Channel& channel : stations::catalog())
        sComboBox1->addItem(QString::fromUtf8(channel.name));
    sComboBox1->setPlaceholderText(QString::fromUtf8(stations::catalog().front().name));
    sComboBox1->setCurrentIndex(-1);
    sComboBox1->setFixedWidth(kChannelListWidth);
    sComboBox1->setMaxVisibleItems(20);

    const auto genres = stations::genres();
    for (std::size_t g = 0; g < genreLists.size(); ++g) {
        const stations::Genre& genre = genres[g];
        const QString caption = QString::fromUtf8(genre.caption);
        auto* list = named(new QComboBox(this), QString::fromUtf8(genre.listName), caption);
        for (int master : genre.entries)
            list->addItem(QString::fromUtf8(stations::catalog()[std::size_t(master)].name));
        list->setPlaceholderText(caption);
        list->setCurrentIndex(-1);
        list->setFixedWidth(kChannelListWidth);
        list->setMaxVisibleItems(20);
        list->hide();
        genreLists[g] = list;
    }

    sComboBox4 = named(new QComboBox(this), QStringLiteral("sComboBox4"), QStringLiteral("Избранное"));
    sComboBox4->setPlaceholderText(QStringLiteral("Избранное"));
    sComboBox4->setFixedWidth(kChannelListWidth);

    sPanel2 = named(new QFrame(this), QStringLiteral("sPanel2"), QStringLiteral("Панель кнопок"));
    sPanel2->setFrameShape(QFrame::StyledPanel);
    sSpeedButton2 = imageButton(sPanel2, QStringLiteral("sSpeedButton2"), 0, QStringLiteral("Играть/Стоп"));
    sSpeedButton3 = imageButton(sPanel2, QStringLiteral("sSpeedButton3"), 3,
                                QStringLiteral("Начать запись/Стоп запись"));
    sSpeedButton5 = imageButton(sPanel2, QStringLiteral("sSpeedButton5"), 6,
                                QStringLiteral("Удалить из избранного"));
    sSpeedButton4 = imageButton(sPanel2, QStringLiteral("sSpeedButton4"), 5,
                                QStringLiteral("Добавить в избранное"));
    sSpeedButton8 = imageButton(sPanel2, QStringLiteral("sSpeedButton8"), 23,
                                QStringLiteral("Обновить звуковые устройства"));
    auto* panelLayout = new QHBoxLayout(sPanel2);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    for (QToolButton* button : {sSpeedButton2, sSpeedButton3, sSpeedButton5, sSpeedButton4, sSpeedButton8})
        panelLayout->addWidget(button);

    sButton11 = named(new QPushButton(QStringLiteral("Видео"), this), QStringLiteral("sButton11"),
                      QStringLiteral("Видео"));

    sButton1 = hiddenButton(this, QStringLiteral("sButton1"), captions::kPlay);
    controls::setTag(sButton1, 0);
    sButton3 = hiddenButton(this, QStringLiteral("sButton3"), captions::kRecord);
    controls::setTag(sButton3, 0);
    sSpeedButton7 = imageButton(this, QStringLiteral("sSpeedButton7"), 21, QStringLiteral("Звук Выкл/Вкл"));
    controls::setTag(sSpeedButton7, 0);
    sSpeedButton7->hide();
    Label1 = hiddenLabel(this, QStringLiteral("Label1"), QStringLiteral("Адрес потока"));
    Label7 = hiddenLabel(this, QStringLiteral("Label7"), QStringLiteral("Адрес сервера"));
    Label14 = hiddenLabel(this, QStringLiteral("Label14"), QStringLiteral("Текущая станция"));
    sComboBox26 = named(new QComboBox(this), QStringLiteral("sComboBox26"), QStringLiteral("Записанные названия"));
    sComboBox26->hide();
    sButton2 = hiddenButton(this, QStringLiteral("sButton2"), QStringLiteral("В избранное"));
    sButton4 = hiddenButton(this, QStringLiteral("sButton4"), QStringLiteral("Удалить"));
    sButton6 = hiddenButton(this, QStringLiteral("sButton6"), QStringLiteral("Поиск"));

    // Rows: title; picture, spectrum and clock; volume; lists with the filter and search
    // buttons; favourites and video; the button panel.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->addWidget(titleStrip, 0, 0, 1, 4);
    grid->addWidget(sImage1, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(PaintBox1, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(sLabelFX1, 1, 2, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    auto* volume = new QHBoxLayout;
    volume->addWidget(sTrackBar1);
    volume->addWidget(Label12);
    grid->addLayout(volume, 2, 0, 1, 4);
    // The genre lists lie in the master list's cell, above it: the one shown covers it.
    grid->addWidget(sComboBox1, 3, 0, 1, 2, Qt::AlignLeft);
    for (QComboBox* list : genreLists)
        grid->addWidget(list, 3, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(sSpeedButton6, 3, 2, Qt::AlignLeft);
    grid->addWidget(sSpeedButton1, 3, 3, Qt::AlignLeft);
    grid->addWidget(sComboBox4, 4, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(sButton11, 4, 2, 1, 2, Qt::AlignLeft);
    grid->addWidget(sPanel2, 5, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);

    // Tab follows the page from top to bottom, left to right; the play button is where
    // the keyboard starts (TForm1 gives it the focus), so Space plays at once.
    QList<QWidget*> order{sImage1, sTrackBar1, sComboBox1};
    for (QComboBox* list : genreLists)
        order << list;
    order << sSpeedButton6 << sSpeedButton1 << sComboBox4 << sButton11 << sSpeedButton2 << sSpeedButton3
          << sSpeedButton5 << sSpeedButton4 << sSpeedButton8;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

void ControlPage::matchTitleBackground() {
    // The colour the style fills a tab page with, read from a small drawing of one.
    QImage pane(32, 32, QImage::Format_ARGB32_Premultiplied);
    pane.fill(Qt::transparent);
    QPainter painter(&pane);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = pane.rect();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    painter.end();
    const QColor centre = pane.pixelColor(pane.width() / 2, pane.height() / 2);
    QPalette colours = titleStrip->palette();
    colours.setColor(QPalette::Window, centre.alpha() == 255 ? centre : palette().color(QPalette::Window));
    titleStrip->setPalette(colours);
    Label2->setPalette(colours);
}

void ControlPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A theme is a palette over the style: the page behind the title changes with either.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        matchTitleBackground();
}

bool ControlPage::stepVolume(const QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (event->key() == Qt::Key_Up)
        sTrackBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (event->key() == Qt::Key_Down)
        sTrackBar1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else
        return false;
    return true;
}

bool ControlPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)
        && stepVolume(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ControlPage::keyPressEvent(QKeyEvent* event) {
    if (stepVolume(event))
        return;
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        sButton1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
