// The recorder on the main window: its controller in recording/, wired to the record control,
// the recording settings of the page "Настройки", the hidden list of written titles and the
// message boxes it asks for. The handlers keep their given names and forward.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/captions.h"
#include "app/directoryedit.h"
#include "app/pages/controlpage.h"
#include "app/pages/settingspage.h"
#include "app/tform1.h"
#include "recording/recorder.h"

void TForm1::connectRecorder() {
    ControlPage* c = m_control;
    SettingsPage* s = m_settings;
    m_recorder = new recording::Recorder(m_player, recording::defaultEncoderProgram(), this);

    // The record control: the hidden text button keeps flag and caption, the glyph presses it.
    connect(c->sButton3, &QPushButton::clicked, this, &TForm1::sButton3Click);
    connect(c->sSpeedButton3, &QToolButton::clicked, c->sButton3, &QPushButton::click);
    // The settings reach the recorder as they change; it keeps them for the end's writing.
    connect(s->sDirectoryEdit1->lineEdit(), &QLineEdit::textChanged, m_recorder,
            &recording::Recorder::setFolder);
    connect(s->sDirectoryEdit1, &DirectoryEdit::browseClicked, this,
            &TForm1::sDirectoryEdit1ButtonClick);
    connect(s->sComboBox24, &QComboBox::currentIndexChanged, this, &TForm1::sComboBox24Change);

    connect(m_recorder, &recording::Recorder::titleListed, c->sComboBox26,
            [c](const QString& title) { c->sComboBox26->addItem(title); });
    connect(m_recorder, &recording::Recorder::titleShown, this, &TForm1::showTitleText);
    connect(m_recorder, &recording::Recorder::problem, this,
            [this](recording::Problem, const QString& message) {
                // Modal, but the window goes on: a recording's song changes are not held up by it.
                auto* box = new QMessageBox(QMessageBox::Critical, captions::kProgramTitle, message,
                                            QMessageBox::Ok, this);
                box->setObjectName(QStringLiteral("recordingMessage"));
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
}

void TForm1::sButton3Click() {
    m_recorder->sButton3Click();
}

void TForm1::CutRecording(const playback::TitleRead& title) {
    m_recorder->CutRecording(title);
}

void TForm1::sDirectoryEdit1ButtonClick() {
    // Cleared first: a cancelled chooser leaves the field empty.
    m_settings->sDirectoryEdit1->setText(QString());
}

void TForm1::sComboBox24Change() {
    m_recorder->setQuality(m_settings->sComboBox24->currentIndex());
}
