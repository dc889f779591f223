#pragma once
// What the list controllers ask of the listener and of the desktop. The main window answers
// with its dialogs and the desktop's browser; tests answer with scripted replies, so the
// controllers run without modal dialogs.

#include <QString>
#include <QUrl>

namespace lists {

class Prompts {
public:
    virtual ~Prompts() = default;
    // A text input dialog with OK and Cancel whose field starts empty. Cancel gives an empty
    // text, as an empty answer does.
    virtual QString askText(const QString& title, const QString& prompt) = 0;
    // A plain message box with its OK button.
    virtual void showMessage(const QString& text) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    // Opens the address in the desktop's web browser; false when none could open it.
    virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace lists
