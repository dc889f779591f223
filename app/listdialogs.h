#pragma once
// The dialogs and the browser that the list controllers ask for, as the main window shows
// them: text input dialogs and plain message boxes over the window, and the desktop's web
// browser for the title search.

#include "lists/prompts.h"

class QWidget;

class ListDialogs : public lists::Prompts, public lists::Browser {
public:
    explicit ListDialogs(QWidget* window) : m_window(window) {}

    // Object name "listInput" (tests answer it).
    QString askText(const QString& title, const QString& prompt) override;
    // Object name "listMessage"; the text is shown as plain text, as it may carry a name
    // from a file.
    void showMessage(const QString& text) override;
    // Nothing is said when no browser is registered.
    bool openUrl(const QUrl& url) override;

private:
    QWidget* m_window;
};
