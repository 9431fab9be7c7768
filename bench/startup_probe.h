#pragma once

// The start-up benchmark's window into a program it starts: once the program
// names a descriptor in CORVANE_STARTUP_PROBE_FD, every top-level window's
// first exposure is reported on it, after the paint that the exposure
// triggers, as one line:
//
//   exposed CLASS OBJECTNAME WINID MONOTONIC_NS WAKES PEAK_RSS_KIB
//
// WAKES is the number of write calls the process has made so far: every event
// posted to the event loop wakes it with one (Qt writes to the loop's event
// descriptor), and the rest are few. Only the benchmark's builds include
// this: the shipped corvane-tune reads no environment variable of its own.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace corvane::bench {

class StartupProbe : public QObject {
  public:
    explicit StartupProbe(int fd) : QObject(qApp), m_fd(fd) { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Expose) return false;
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || m_seen.contains(window)) return false;
        // Let the window handle its exposure (it paints and flushes), then report.
        object->event(event);
        if (!window->isExposed()) return true;
        m_seen.insert(window);
        report(window);
        return true;
    }

  private:
    void report(QWindow* window) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        QString cls = "QWindow";
        QString name = window->objectName();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() != window) continue;
            cls = w->metaObject()->className();
            name = w->objectName();
        }
        if (name.isEmpty()) name = "-";
        char line[512];
        const int n =
            std::snprintf(line, sizeof line, "exposed %s %s %llu %lld %d %ld\n", qPrintable(cls),
                          qPrintable(name), static_cast<unsigned long long>(window->winId()),
                          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                          static_cast<int>(statusField("/proc/self/io", "syscw:")),
                          statusField("/proc/self/status", "VmHWM:"));
        if (n > 0) (void)!::write(m_fd, line, static_cast<std::size_t>(n));
    }

    // A number from a /proc file of lines "key: value".
    static long statusField(const char* file, const char* key) {
        std::ifstream in(file);
        std::string line;
        const std::size_t n = std::strlen(key);
        while (std::getline(in, line)) {
            if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
        }
        return -1;
    }

    int m_fd;
    QSet<QWindow*> m_seen;
};

// Installs the probe when CORVANE_STARTUP_PROBE_FD names a descriptor; call it
// right after the QApplication is made.
inline void InstallStartupProbe() {
    const char* fd = std::getenv("CORVANE_STARTUP_PROBE_FD");
    if (fd == nullptr || *fd == '\0') return;
    const int n = std::atoi(fd);
    if (::fcntl(n, F_GETFD) < 0) return;
    new StartupProbe(n);
}

}  // namespace corvane::bench
