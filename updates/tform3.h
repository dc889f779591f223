#pragma once
// The update window "Обновления": the release notes, a folder field and the downloads of the
// portable package and the installer, with their size and progress. Created on first use by
// the main window and kept for the run; its folder field and progress bar keep their state
// between downloads. The work is done by its client IdHTTP1 (updates::Download); the handlers
// forward to it and show what it reports.

#include <QMessageBox>
#include <QWidget>
#include <functional>

#include "updates/download.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its creation step: the notes are fetched from `webHost`.
    explicit TForm3(const QString& webHost, QWidget* parent = nullptr);

    QLabel* sLabel23;                 // "Путь для сохранения файлов обновления"
    QLineEdit* sDirectoryEdit1;       // download folder, with a browse button
    QPushButton* sButton1;            // "Скачать Portable"
    QPushButton* sButton2;            // "Скачать Setup"
    QCheckBox* sCheckBox7;            // "Установить сразу после загрузки"
    QLabel* Label4;                   // size of the download
    QProgressBar* sProgressBar1;      // the transfer
    QPlainTextEdit* sMemo1;           // release notes
    updates::Download* IdHTTP1;       // the window's HTTP client

    void FormCreate();
    void sButton1Click();
    void sButton2Click();
    void IdHTTP1WorkBegin(qint64 expected);
    void IdHTTP1Work(qint64 done);
    // Empties the folder field, then opens the folder chooser: a cancelled chooser leaves the
    // field empty.
    void sDirectoryEdit1ButtonClick();

signals:
    // The installer has started: the program ends.
    void programEndRequested();

private:
    void download(updates::Download::Package package);
    void downloadFinished(updates::Download::Package package, bool complete);
    // A message box that does not stop the window's events; `then` runs once it is closed.
    void message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                 std::function<void()> then = {});

    // Progress values in the bar's int range: sizes past 2 GiB are shifted down.
    int m_progressShift = 0;
};
