#include "app/windowset.h"

#include <QCoreApplication>

#include "settings/inifile.h"
#include "settings/paths.h"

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
    // The windows' saves go into one replacement of each settings file, so a kill during the
    // end leaves every file as it was or as the end wrote it, never one window's keys
    // without another's.
    std::vector<settings::IniFile> files;
    for (const QString& path : settings::settingsFiles()) {
        files.emplace_back(path);
        files.back().beginBatch();
    }
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (it->window)
            it->destroyStep();
    }
    for (settings::IniFile& file : files)
        file.commitBatch();
    QCoreApplication::exit(0);
}

void WindowSet::deleteAll() {
    while (!m_windows.empty()) {
        delete m_windows.back().window.data();
        m_windows.pop_back();
    }
}
