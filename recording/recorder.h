#pragma once
// The stream recorder: what the player plays goes to MP3 files, one per song, written by the
// encoder program that the engine feeds with the heard audio. Files go to a folder per
// channel under the folder the listener chose; beside them a text file per channel lists the
// titles recorded. The recorder owns its settings (pushed in by the window), the run's list
// of written titles and the sequences of the record control and the song-change cut; the
// recording flag itself is the player's, so every sequence that ends playback ends the
// recording too. It never touches a widget: what the listener must read comes out as
// problem().
//
// Threads: everything runs on the GUI thread. The cut pause is a timer, so the window goes
// on handling events while a cut waits.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "playback/player.h"
#include "recording/encodercommand.h"
#include "recording/problems.h"
#include "recording/titlelist.h"

class QTimer;

namespace recording {

// The cut pause's range, in whole seconds.
inline constexpr int kMaxCutPause = 5;

class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(playback::Player* player, QString encoderProgram = defaultEncoderProgram(),
                      QObject* parent = nullptr);

    // --- Settings, pushed in by the window as they change ---------------------------------
    void setFolder(const QString& folder) { m_folder = folder; }
    // Whole seconds, 0 .. kMaxCutPause.
    void setCutPause(int seconds);
    // The quality list's entry; outside 0 .. 2 records at entry 0's quality.
    void setQuality(int index) { m_quality = index; }
    const QString& folder() const { return m_folder; }
    int cutPause() const { return m_cutPause; }
    int quality() const { return m_quality; }

    // --- State ------------------------------------------------------------------------------
    bool isRecording() const { return m_player->state().recording; }
    // Titles listed this run, in the order they were written.
    const QStringList& writtenTitles() const { return m_titles.titles(); }
    // The encoder's argument vector of the last start, kept between starts.
    const std::vector<std::string>& commandLine() const { return m_commandLine; }
    // The MP3 file being written; empty while no encoder runs.
    const QString& currentFile() const { return m_file; }

    // --- Sequences --------------------------------------------------------------------------
    // The record control: starts a recording when idle, ends it when recording.
    void sButton3Click();
    // The song-change cut, with the title heard: after the cut pause the song's file is
    // finished and the new song's file begun. Nothing unless a recording runs.
    void CutRecording(const playback::TitleRead& title);

signals:
    void problem(recording::Problem problem, const QString& message);
    // A title went into a title list (the window's hidden list mirrors them).
    void titleListed(const QString& title);
    // The start read a fresh title from the stream; it is the now-playing title from now on.
    void titleShown(const QString& title);
    // An encoder began writing `path`.
    void fileStarted(const QString& path);

private:
    struct Failure {
        Problem problem;
        QString detail;
        int error = 0;
    };

    void start();
    // Claims the song's file in the channel folder and starts the encoder on the current
    // stream; the title goes into the title list when it came from the stream.
    std::optional<Failure> beginFile(const QString& title, bool fromStream);
    // The cut's steps after its pause: the old file finished, the new one begun.
    void cutNow(const QString& title);
    void cutPauseOver();
    // The encoder of the file being written stopped by itself: the recording ends.
    void watchEncoder();
    void followState(const playback::PlayState& state);
    void streamArrived();
    void streamLost();
    // A recording under way could not go on: it ends, and the listener is told why.
    void giveUp(const Failure& failure);
    void report(const Failure& failure);
    void forget();
    void listTitle(const QString& channelFolder, const QString& title);
    QString channelName() const;
    QString channelFolder() const;
    void showTitle(const playback::TitleRead& title);

    playback::Player* m_player;
    QString m_program;

    QString m_folder;
    int m_cutPause = 0;
    int m_quality = 0;

    TitleList m_titles;
    std::vector<std::string> m_commandLine;
    // The now-playing title as the window shows it; a stream without titles names its file
    // after it.
    QString m_shownTitle;

    // The recording under way: the stream it is on (0 while it waits for a stream being
    // opened), the file being written and its title.
    audio::Handle m_stream = 0;
    bool m_waitingForStream = false;
    QString m_file;
    QString m_fileTitle;

    // Looks now and then whether the encoder still writes.
    QTimer* m_encoderWatch;

    // The cut waiting out its pause, and the newest song change that came meanwhile (its cut
    // follows, as the next song change's work comes after the one under way).
    QTimer* m_cutPauseTimer;
    std::optional<QString> m_cutTitle;
    std::optional<QString> m_nextCut;
};

}  // namespace recording
