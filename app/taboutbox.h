#pragma once
// The about box: the program's version, two links to the makers' web site and "OK".

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // `webHost` is the makers' web host ("Hosts"/"Web" of Config.ini).
    explicit TAboutBox(const QString& webHost, QWidget* parent = nullptr);

    void FormDestroy();

    // The links' addresses: the updates page and the start page of the site.
    QUrl updatesAddress() const;
    QUrl startAddress() const;

    void Label1Click();
    void Label2Click();

    QLabel* Version;
    QLabel* Label1;  // "Проверить обновления"
    QLabel* Label2;  // "Написать разработчику"
    QPushButton* OKButton;

private:
    QString m_webHost;
};
