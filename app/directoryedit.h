#pragma once
// A folder field: a line edit with a browse button that opens the folder chooser.

#include <QWidget>

class QLineEdit;
class QToolButton;

class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setMaxLength(int length);
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* browseButton() const { return m_browse; }

signals:
    // Before the chooser opens; a handler may change the field first.
    void browseClicked();

private:
    void browse();

    QLineEdit* m_edit;
    QToolButton* m_browse;
};
