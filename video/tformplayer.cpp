#include "video/tformplayer.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Designed sizes: the video panel 485 x 329, the side panel 221 wide.
constexpr int kPanelWidth = 485;
constexpr int kPanelHeight = 329;
constexpr int kSidePanelWidth = 221;
// The screen saver is held off every 30 s while a channel plays.
constexpr int kScreenSaverInterval = 30000;

template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

}  // namespace

TFormPlayer::TFormPlayer(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormPlayer"));
    setWindowTitle(QStringLiteral("Видео"));

    Panel1 = named(new QFrame(this), QStringLiteral("Panel1"), QStringLiteral("Видео"));
    Panel1->setMinimumSize(kPanelWidth, kPanelHeight);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);

    auto* side = new QWidget(this);
    side->setFixedWidth(kSidePanelWidth);
    ValueListEditor1 = named(new QTableWidget(0, 2, side), QStringLiteral("ValueListEditor1"),
                             QStringLiteral("Видеоканалы"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Название канала"), QStringLiteral("URL адрес канала")});
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->verticalHeader()->hide();
    Button5 = named(new QPushButton(QStringLiteral("Играть"), side), QStringLiteral("Button5"), QStringLiteral("Играть"));
    Button7 = named(new QPushButton(QStringLiteral("Стоп"), side), QStringLiteral("Button7"), QStringLiteral("Стоп"));
    sTrackBar1 = named(new QSlider(Qt::Horizontal, side), QStringLiteral("sTrackBar1"), QStringLiteral("Громкость"));
    sTrackBar1->setRange(0, 100);
    sTrackBar1->setValue(50);
    sComboBox1 = named(new QComboBox(side), QStringLiteral("sComboBox1"), QStringLiteral("Видеорендер"));
    sComboBox1->addItems({QStringLiteral("VMR7 Windowed"), QStringLiteral("VMR9 Windowed"),
                          QStringLiteral("VRM7 WindowLess"), QStringLiteral("VMR9 WindowLess"),
                          QStringLiteral("Enhanced Video Renderer(Vista/7 Only)"),
                          QStringLiteral("NULL Video Renderer")});
    sComboBox1->setPlaceholderText(QStringLiteral("VMR7 Windowed"));
    sComboBox1->setCurrentIndex(-1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button5);
    buttons->addWidget(Button7);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(3, 3, 3, 3);
    sideLayout->addWidget(ValueListEditor1, 1);
    sideLayout->addLayout(buttons);
    sideLayout->addWidget(sTrackBar1);
    sideLayout->addWidget(sComboBox1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(side);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kScreenSaverInterval);
}

void TFormPlayer::FormDestroy() {}
