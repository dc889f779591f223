#pragma once
// The program's windows in the order of their creation, and the one way to end the program:
// the destroy step of every window runs, the newest window first and the main window last,
// then the event loop ends. The windows are deleted afterwards, newest first, once no
// handler of theirs is running any more.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class WindowSet : public QObject {
    Q_OBJECT
public:
    explicit WindowSet(QObject* parent = nullptr);
    ~WindowSet() override;

    // Adds a window with its destroy step; the set owns the window from now on.
    void add(QWidget* window, std::function<void()> destroyStep);
    template <typename Window>
    Window* add(Window* window) {
        add(window, [window] { window->FormDestroy(); });
        return window;
    }

    bool isEnding() const { return m_ending; }
    // Deletes the windows, newest first. Runs no destroy step.
    void deleteAll();

public slots:
    // Runs the destroy steps once (later calls do nothing), each settings file written once
    // for all of them, and ends the event loop.
    void endProgram();

private:
    struct Entry {
        QPointer<QWidget> window;
        std::function<void()> destroyStep;
    };
    std::vector<Entry> m_windows;
    bool m_ending = false;
};
