#pragma once
// The spectrum display of the main window: the 10 ms frame clock that reads the engine's FFT
// of what is heard on the current stream and draws it, the click that switches the drawing
// mode, and the two colour buttons that write their choice to Config.ini at once.
//
// The clock only runs while it is enabled (the player turns it on with every start of
// playback; the timed stop turns it off) and the display can be seen: while the window is
// hidden in the tray or minimised, nothing is read or drawn, and nothing is caught up when it
// is shown again. Runs on the GUI thread.

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "audio/engine.h"
#include "sound/tspectrum.h"

class QTimer;

namespace settings {
class IniFile;
}

namespace sound {

class SpectrumView : public QObject {
    Q_OBJECT

public:
    // The paint box's designed size.
    static constexpr int kBoxWidth = 121;
    static constexpr int kBoxHeight = 69;
    // 10 ms: a hundred frames a second.
    static constexpr int kFrameIntervalMs = 10;

    using CurrentStream = std::function<audio::Handle()>;
    // Shows the colour dialog on `initial`; nothing when the listener cancels.
    using ColourDialog = std::function<std::optional<QColor>(const QColor& initial)>;

    // `clock` is the window's frame timer (Timer3); this class alone starts and stops it
    // from now on. `currentStream` gives the stream whose sound is drawn, `configIni` the
    // path of Config.ini. The painter starts in mode 1 with the first colours; the clock is
    // enabled but waits until the display is shown.
    SpectrumView(QTimer* clock, CurrentStream currentStream, QString configIni,
                 QObject* parent = nullptr);

    TSpectrum& painter() { return m_painter; }
    const TSpectrum& painter() const { return m_painter; }
    // The last block read from the engine (all zeros before the first).
    const TFFTData& data() const { return m_data; }

    // The stored background, column colour (colour codes) and mode replace the first ones.
    void restore(int background, int columns, int mode);
    // Shows a frame of background only.
    void clear();

    void setClockEnabled(bool enabled);
    bool clockEnabled() const { return m_enabled; }
    // The display can be seen: the window is shown and not minimised.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    // One frame: the current stream's FFT (the block keeps its values when the call fails),
    // drawn at (1, 1).
    void Timer3Timer();
    // Mode + 1, where 2 becomes 0: clicks alternate between 0 and 1; a stored mode of 2 or
    // more never comes back.
    void PaintBox1Click();

    void setColourDialog(ColourDialog dialog) { m_dialog = std::move(dialog); }
    // "Фон": background colour, key "Color1".
    void sButton7Click();
    // "Пики": column colour, key "Color2".
    void sButton8Click();

signals:
    // A finished frame for the paint box: one per tick.
    void frameReady(const QImage& frame);
    void writeFailed(const QString& message);

private:
    enum class ColourTarget { Background, Columns };

    void chooseColour(ColourTarget target);
    void updateClock();

    QTimer* m_clock;
    CurrentStream m_currentStream;
    QString m_configPath;
    TSpectrum m_painter;
    TFFTData m_data{};
    TSpectrum::FrameTarget m_blit;
    ColourDialog m_dialog;
    // One dialog serves both buttons and opens on the colour last chosen in it.
    QColor m_dialogColour = Qt::black;
    bool m_enabled = true;
    bool m_shown = false;
};

}  // namespace sound
