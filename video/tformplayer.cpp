/*
 * Builds the player window by hand and ties its controls to PlayerController and ChannelList.
 * createControls makes the widgets, wireControls connects them, and FormCreate then shows the idle
 * state, applies the slider's volume, hands mpv the surface's native window and starts the list
 * fetch. Handlers turn the table's current row into a Channel and forward it; the controller's
 * changed signal returns through showState. The picture container moves between Panel1 and the
 * full-screen TVideoWindow on that window's signals.
 */
#include "video/tformplayer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "video/playercontroller.h"
#include "video/renderers.h"
#include "video/tvideowindow.h"
#include "video/videosurface.h"

namespace {

// Designed sizes: the client area 709 x 329, the video panel 485 x 329, the side panel 221 wide.
constexpr int kPanelWidth = 485;
constexpr int kPanelHeight = 329;
constexpr int kSidePanelWidth = 221;
// 485 + 221 + 3 = 709, the designed client width.
constexpr int kClientWidth = kPanelWidth + kSidePanelWidth + 3;
// The player opens this far right of and below the main window's top left corner.
constexpr int kOffsetFromMainWindow = 80;
// While a channel plays: mpv holds the screen saver off; the timer re-asserts it.
constexpr int kScreenSaverInterval = 30000;

const QString kListNotLoaded =
    QStringLiteral("Не удалось загрузить список каналов, попробуйте позже...");

// Sets both names and hands the widget back, so a control is created, named and stored in one
// expression.
template <typename T>
T* named(T* widget, const QString& objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}

}  // namespace

// The three steps must run in this order: wireControls connects widgets that createControls made,
// and FormCreate reads the slider and the surface.
TFormPlayer::TFormPlayer(TVideoWindow* videoWindow, const QString& webHost, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_videoWindow(videoWindow),
      m_controller(new video::PlayerController(this)),
      m_channelList(new video::ChannelList(this)) {
    setObjectName(QStringLiteral("FormPlayer"));
    createControls();
    wireControls();
    FormCreate(webHost);
}

TFormPlayer::~TFormPlayer() {
    // mpv lets go of the picture's window before that window goes, wherever it is.
    m_controller->shutdown();
    // Deleted by hand, since the container may sit in the full-screen window rather than in
    // Panel1; the QPointer is null if it is already gone.
    delete m_picture;
}

void TFormPlayer::createControls() {
    Panel1 = named(new QFrame(this), QStringLiteral("Panel1"), QStringLiteral("Видео"));
    Panel1->setMinimumSize(kPanelWidth, kPanelHeight);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The surface is a native window; createWindowContainer wraps it in a widget that takes
    // ownership of it, and that widget is what moves between hosts.
    m_surface = new VideoSurface;
    m_picture = QWidget::createWindowContainer(m_surface, Panel1);
    m_picture->setObjectName(QStringLiteral("Picture"));
    panelLayout->addWidget(m_picture);

    auto* side = new QWidget(this);
    side->setFixedWidth(kSidePanelWidth);
    ValueListEditor1 = named(new QTableWidget(0, 2, side), QStringLiteral("ValueListEditor1"),
                             QStringLiteral("Видеоканалы"));
    ValueListEditor1->setHorizontalHeaderLabels(
        {QStringLiteral("Название канала"), QStringLiteral("URL адрес канала")});
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click plays the row; F2, typing or a click on the chosen cell edit it.
    ValueListEditor1->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed |
                                      QAbstractItemView::SelectedClicked);
    ValueListEditor1->verticalHeader()->hide();
    Button5 = named(new QPushButton(QStringLiteral("Играть"), side), QStringLiteral("Button5"),
                    QStringLiteral("Играть"));
    Button7 = named(new QPushButton(QStringLiteral("Стоп"), side), QStringLiteral("Button7"),
                    QStringLiteral("Стоп"));
    sTrackBar1 = named(new QSlider(Qt::Horizontal, side), QStringLiteral("sTrackBar1"),
                       QStringLiteral("Громкость"));
    sTrackBar1->setRange(0, 100);
    // 50 matches MpvPlayer's starting volume; FormCreate pushes it to the controller anyway.
    sTrackBar1->setValue(50);
    sComboBox1 =
        named(new QComboBox(side), QStringLiteral("sComboBox1"), QStringLiteral("Видеорендер"));
    for (const video::Renderer& renderer : video::kRenderers)
        sComboBox1->addItem(QString::fromUtf8(renderer.entry));
    // With index -1 the box shows the first entry as a placeholder, but no renderer is chosen: mpv
    // keeps kDefaultVideoOutput until the listener picks one.
    sComboBox1->setPlaceholderText(QString::fromUtf8(video::kRenderers[0].entry));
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
    resize(kClientWidth, kPanelHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kScreenSaverInterval);
}

void TFormPlayer::wireControls() {
    connect(Button5, &QPushButton::clicked, this, &TFormPlayer::Button5Click);
    connect(ValueListEditor1, &QTableWidget::cellDoubleClicked, this,
            &TFormPlayer::ValueListEditor1DblClick);
    connect(Button7, &QPushButton::clicked, this, &TFormPlayer::Button7Click);
    connect(sTrackBar1, &QSlider::valueChanged, this, &TFormPlayer::sTrackBar1Change);
    // activated fires only on the listener's choice, also when the same entry is picked again, and
    // not for setCurrentIndex(-1); each choice reopens the current channel.
    connect(sComboBox1, &QComboBox::activated, this, &TFormPlayer::sComboBox1Change);
    connect(m_surface, &VideoSurface::doubleClicked, this, &TFormPlayer::Panel1DblClick);
    connect(Timer1, &QTimer::timeout, this, &TFormPlayer::Timer1Timer);
    connect(m_controller, &video::PlayerController::changed, this, &TFormPlayer::showState);
    connect(m_channelList, &video::ChannelList::listFinished, this, &TFormPlayer::addChannels);
    // The picture follows the full-screen window: into it when wanted, back into Panel1 when
    // released.
    connect(m_videoWindow, &TVideoWindow::pictureWanted, this,
            [this] { movePicture(m_videoWindow); });
    connect(m_videoWindow, &TVideoWindow::pictureReleased, this, [this] { movePicture(Panel1); });
    // Lets eventFilter see the table's Insert and Delete keys.
    ValueListEditor1->installEventFilter(this);
}

void TFormPlayer::FormCreate(const QString& webHost) {
    showState();
    m_controller->setVolume(sTrackBar1->value());
    // mpv draws into a native window of the X server only; elsewhere (Wayland, no display)
    // it opens a window of its own when a channel has a picture.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_controller->setWindow(m_surface->winId());
    // Returns at once; addChannels fills the table when listFinished arrives.
    m_channelList->fetch(webHost);
}

void TFormPlayer::FormDestroy() {
    m_controller->shutdown();
}

void TFormPlayer::showFrom(QWidget* mainWindow) {
    // The window opens either way, with whatever rows the table holds.
    if (!VideoListLoaded) {
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                        kListNotLoaded, QMessageBox::Ok, mainWindow);
        box.exec();
    }
    move(mainWindow->pos() + QPoint(kOffsetFromMainWindow, kOffsetFromMainWindow));
    show();
    raise();
    activateWindow();
}

void TFormPlayer::FormClose() {
    // Closing the form also closes the full-screen picture, then stops the stream; libmpv's player
    // stays for the next play.
    if (m_videoWindow->isVisible()) m_videoWindow->close();
    m_controller->stop();
}

void TFormPlayer::Button5Click() {
    m_controller->play(currentChannel());
}

void TFormPlayer::ValueListEditor1DblClick() {
    m_controller->play(currentChannel());
}

void TFormPlayer::Button7Click() {
    m_controller->stop();
}

void TFormPlayer::sTrackBar1Change() {
    m_controller->setVolume(sTrackBar1->value());
}

void TFormPlayer::sComboBox1Change() {
    // The renderer applies at once: chooseRenderer reopens the current row's channel with it, or
    // an empty Channel when no row is current.
    m_controller->chooseRenderer(sComboBox1->currentIndex(), currentChannel());
}

void TFormPlayer::Panel1DblClick() {
    // Only toggles full screen; the picture's move is driven by TVideoWindow's signals.
    if (m_videoWindow->isVisible())
        m_videoWindow->close();
    else
        m_videoWindow->showFullScreen();
}

void TFormPlayer::Timer1Timer() {
    // Every 30 seconds while a channel plays, the hold is set again.
    m_controller->keepScreenSaverAway();
}

void TFormPlayer::closeEvent(QCloseEvent* event) {
    FormClose();
    // Accepted always, once the stream has been stopped.
    event->accept();
}

bool TFormPlayer::eventFilter(QObject* watched, QEvent* event) {
    // The listener's own rows: Insert adds one below the current row, Delete removes it. While
    // a cell is edited its keys go to the editor, not here.
    if (watched == ValueListEditor1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = ValueListEditor1->currentRow();
        if (key == Qt::Key_Insert) {
            // With no current row (-1) the new row goes to the top, row 0.
            ValueListEditor1->insertRow(row + 1);
            ValueListEditor1->setCurrentCell(row + 1, 0);
            return true;
        }
        // Delete with no current row falls through to the default handling.
        if (key == Qt::Key_Delete && row >= 0) {
            ValueListEditor1->removeRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormPlayer::addChannels() {
    // Whatever channels() holds is appended after any rows the listener added, even when loaded()
    // is false.
    VideoListLoaded = m_channelList->loaded();
    for (const video::Channel& channel : m_channelList->channels()) {
        const int row = ValueListEditor1->rowCount();
        ValueListEditor1->insertRow(row);
        ValueListEditor1->setItem(row, 0, new QTableWidgetItem(channel.name));
        ValueListEditor1->setItem(row, 1, new QTableWidgetItem(channel.address));
    }
}

video::Channel TFormPlayer::currentChannel() const {
    const int row = ValueListEditor1->currentRow();
    // A cell without an item, such as in a row just inserted, gives empty text.
    const auto text = [this, row](int column) {
        const QTableWidgetItem* item = ValueListEditor1->item(row, column);
        return item ? item->text() : QString();
    };
    return row < 0 ? video::Channel() : video::Channel{text(0), text(1)};
}

void TFormPlayer::showState() {
    setWindowTitle(m_controller->caption());
    // The timer runs only while Playing; Opening and Idle stop it.
    if (m_controller->playing()) {
        Timer1->start();
        // While a channel plays the window keeps the size it has.
        setFixedSize(size());
    } else {
        Timer1->stop();
        // Back to the layout's minimum, so the window can be resized again.
        setMinimumSize(layout()->minimumSize());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TFormPlayer::movePicture(QWidget* host) {
    // addWidget reparents the container into the host's layout; the check skips the move when it
    // is already there or has been deleted.
    if (m_picture && m_picture->parentWidget() != host) host->layout()->addWidget(m_picture);
}
