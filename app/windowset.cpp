#include "app/windowset.h"

#include <QCoreApplication>

WindowSet::WindowSet(QObject* parent) : QObject(parent) {}

WindowSet::~WindowSet() {
    deleteAll();
}

void WindowSet::add(QWidget* window, std::function<void()> destroyStep) {
    m_windows.push_back({window, std::move(destroyStep)});
}

void WindowSet::endProgram() {
    if (m_ending)
        return;
    m_ending = true;
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (it->window)
            it->destroyStep();
    }
    QCoreApplication::exit(0);
}

void WindowSet::deleteAll() {
    while (!m_windows.empty()) {
        delete m_windows.back().window.data();
        m_windows.pop_back();
    }
}
