#pragma once

// The corvane-virtual-radio program beside a benchmark, its standard output
// counted line by line: the frames it answered, the instrument's queries,
// and the TCP port its instrument listens on.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "bench_support.h"
#include "storage/data_file.h"

namespace corvane::bench {

class RadioProgram {
public:
    ~RadioProgram() { stop(); }
    // Serves the radio of `image` on `link`, its instrument on a free port;
    // `extra` arguments are passed on (--line-speed, ...).
    bool start(const QString& link, const QString& image, const QStringList& extra = {}) {
        stop();
        m_partial.clear();
        m_listening = false;
        m_port = 0;
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/corvane-virtual-radio");
        m_process.setArguments(QStringList{"--link", link, "--image", image, "--instrument", "0"} + extra);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        return waitUntil([&] { pull(); return m_listening; }, 5000) && m_port > 0;
    }
    void pull() {
        m_partial += m_process.readAllStandardOutput();
        qsizetype at = 0;
        for (qsizetype nl; (nl = m_partial.indexOf('\n', at)) >= 0; at = nl + 1) {
            const QByteArray line = m_partial.mid(at, nl - at);
            if (line.startsWith('#')) ++m_frames;
            if (line.startsWith("instrument: ") && line.contains(" -> ")) ++m_queries;
            if (line.contains("listening on")) m_listening = true;
            if (const qsizetype p = line.indexOf("instrument on 127.0.0.1:"); p >= 0) {
                m_port = line.mid(p + 24).split(' ').value(0).toInt();
            }
        }
        m_partial.remove(0, at);
    }
    int frames() { pull(); return m_frames; }
    int queries() { pull(); return m_queries; }
    int port() const { return m_port; }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_partial;
    bool m_listening = false;
    int m_port = 0;
    int m_frames = 0;
    int m_queries = 0;
};

// The default data the program starts from (CSWJ.dat beside the benchmark);
// nothing, said on standard error, when it is missing.
inline std::optional<TuningImage> defaultData() {
    const QString bin = QCoreApplication::applicationDirPath();
    const LoadResult defaults = LoadTuningFile((bin + "/CSWJ.dat").toStdString(), LoadForm::Open);
    if (!defaults.ok()) {
        std::fprintf(stderr, "no CSWJ.dat beside the benchmark\n");
        return std::nullopt;
    }
    return defaults.image;
}

}  // namespace corvane::bench
