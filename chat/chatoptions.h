#pragma once
// What the chat window reads from the main window's page "Чат". The chat window does not
// know the main window: the main window hands it these getters. A getter left empty reads as
// empty text or false; host and port, when left empty, come from section "Hosts" of
// Config.ini.

#include <QString>
#include <functional>

namespace chat {

struct ChatOptions {
    std::function<QString()> nickname;  // sEdit2, the name typed by the listener
    std::function<bool()> signalInOut;  // sCheckBox7 "Сигнал вошёл/вышел"
    std::function<bool()> signalPublic;  // sCheckBox8 "Сигнал об общем сообщении"
    std::function<bool()> signalPrivate;  // sCheckBox9 "Сигнал о личном сообщении"
    std::function<bool()> reconnect;  // sCheckBox10 "Переподключаться при потере связи"
    std::function<QString()> host;  // caption of sLabel22
    std::function<QString()> port;  // caption of sLabel23, decimal
    // Shows the user number (decimal) in sEdit3, at every entry into the chat.
    std::function<void(const QString&)> showUserNumber;
};

}  // namespace chat
