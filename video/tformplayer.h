#pragma once
// The video player window "Видео": the black video panel on the left; on the right the
// channel list, "Играть" and "Стоп", the volume slider and the renderer list. Its creation
// starts the fetch of the channel list from the web host, without waiting for it; libmpv is
// loaded only when the listener first plays a channel. The handlers forward to
// video::PlayerController, which owns the player's state; this window shows it.

#include <QPointer>
#include <QWidget>

#include "video/channellist.h"

class QComboBox;
class QFrame;
class QPushButton;
class QSlider;
class QTableWidget;
class QTimer;
class TVideoWindow;
class VideoSurface;

namespace video {
class PlayerController;
}

class TFormPlayer : public QWidget {
    Q_OBJECT
public:
    // The creation step: builds the controls and starts fetching the channel list from
    // `webHost`. `videoWindow` is the full-screen window that the picture moves into.
    TFormPlayer(TVideoWindow* videoWindow, const QString& webHost, QWidget* parent = nullptr);
    ~TFormPlayer() override;

    // The destroy step at the end of the program: frees libmpv's player.
    void FormDestroy();

    // "Видео" on the main window: when the list has not been loaded (yet), the message; then
    // the player, 80 pixels right of and below the main window's top left corner.
    void showFrom(QWidget* mainWindow);

    video::PlayerController& controller() { return *m_controller; }

    // True once the channel list has been fetched (both requests answered with 200).
    bool VideoListLoaded = false;

    QFrame* Panel1;                  // video picture
    QTableWidget* ValueListEditor1;  // channels: name, address
    QPushButton* Button5;            // "Играть"
    QPushButton* Button7;            // "Стоп"
    QSlider* sTrackBar1;             // volume
    QComboBox* sComboBox1;           // renderer
    QTimer* Timer1;                  // runs while a channel plays

public slots:
    void FormClose();
    void Button5Click();
    void ValueListEditor1DblClick();
    void Button7Click();
    void sTrackBar1Change();
    void sComboBox1Change();
    void Panel1DblClick();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void wireControls();
    void FormCreate(const QString& webHost);

    void addChannels();
    video::Channel currentChannel() const;
    void showState();
    void movePicture(QWidget* host);

    TVideoWindow* m_videoWindow;
    video::PlayerController* m_controller;
    video::ChannelList* m_channelList;
    VideoSurface* m_surface = nullptr;
    QPointer<QWidget> m_picture;  // the container of m_surface, in Panel1 or full screen
};
