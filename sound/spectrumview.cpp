#include "sound/spectrumview.h"

#include <QTimer>

#include "settings/configkeys.h"
#include "settings/inifile.h"
#include "sound/writefailure.h"

namespace sound {

namespace config = settings::config;

namespace {

// The first settings, before the stored ones: bars, light sky blue columns on the darkest
// shadow colour, two pixels wide, as high as the box less its bottom row.
constexpr int kFirstMode = 1;
constexpr ColourCode kFirstColumns = 0x00F0CAA6;
constexpr ColourCode kFirstBackground = systemColour(21);
constexpr int kFirstBarWidth = 2;
// The columns are shifted one pixel right and down inside the box.
constexpr int kOffset = 1;

}  // namespace

SpectrumView::SpectrumView(QTimer* clock, CurrentStream currentStream, QString configIni,
                           QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_currentStream(std::move(currentStream)),
      m_configPath(std::move(configIni)),
      m_painter(kBoxWidth, kBoxHeight),
      m_blit([this](const QImage& frame) { emit frameReady(frame); }) {
    m_painter.setMode(kFirstMode);
    m_painter.setHeight(kBoxHeight - 1);
    m_painter.setPen(kFirstColumns);
    m_painter.setBackColor(kFirstBackground);
    m_painter.setWidth(kFirstBarWidth);

    m_clock->setInterval(kFrameIntervalMs);
    connect(m_clock, &QTimer::timeout, this, &SpectrumView::Timer3Timer);
    updateClock();
}

void SpectrumView::restore(int background, int columns, int mode) {
    m_painter.setBackColor(background);
    m_painter.setPen(columns);
    m_painter.setMode(mode);
}

void SpectrumView::clear() {
    m_painter.clearFrame();
    emit frameReady(m_painter.frame());
}

void SpectrumView::setClockEnabled(bool enabled) {
    m_enabled = enabled;
    updateClock();
}

void SpectrumView::setShown(bool shown) {
    m_shown = shown;
    updateClock();
}

void SpectrumView::updateClock() {
    if (!m_enabled || !m_shown)
        m_clock->stop();
    else if (!m_clock->isActive())
        m_clock->start();
}

void SpectrumView::Timer3Timer() {
    // Whoever started the timer, a display nobody sees costs nothing.
    if (!m_enabled || !m_shown) {
        m_clock->stop();
        return;
    }
    const audio::Handle stream = m_currentStream ? m_currentStream() : 0;
    audio::channelGetData(stream, m_data.data(), audio::kDataFft1024);
    m_painter.Draw(m_blit, m_data, kOffset, kOffset);
}

void SpectrumView::PaintBox1Click() {
    // Unsigned, so that a stored mode at the very top of the range wraps instead of
    // overflowing.
    int mode = int(unsigned(m_painter.Mode()) + 1u);
    if (mode == 2) mode = 0;
    m_painter.setMode(mode);
}

void SpectrumView::sButton7Click() {
    chooseColour(ColourTarget::Background);
}

void SpectrumView::sButton8Click() {
    chooseColour(ColourTarget::Columns);
}

void SpectrumView::chooseColour(ColourTarget target) {
    if (!m_dialog) return;
    const std::optional<QColor> chosen = m_dialog(m_dialogColour);
    if (!chosen || !chosen->isValid()) return;
    m_dialogColour = *chosen;
    const ColourCode code = codeOf(*chosen);
    settings::IniFile ini(m_configPath);
    bool written = false;
    if (target == ColourTarget::Background) {
        m_painter.setBackColor(code);
        written = config::write(ini, config::kSpectrumBackground, code);
    } else {
        // "Пики" colours the columns; the peak lines keep their own colour.
        m_painter.setPen(code);
        written = config::write(ini, config::kSpectrumColumns, code);
    }
    if (!written) emit writeFailed(writeFailureMessage(m_configPath));
}

}  // namespace sound
