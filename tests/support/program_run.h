#pragma once

// One run of a command-line program of the project, for the tests that run
// the real programs: its exit status (-1 when it crashed) and what it wrote.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testrun {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `args`, `input` on its standard input, in the test's
// environment with `extraEnv` ("NAME=value") added.
inline Run run(const QString& program, const QStringList& args, const QByteArray& input = {},
               const QStringList& extraEnv = {}) {
    QProcess p;
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& e : extraEnv) env.insert(e.section('=', 0, 0), e.section('=', 1));
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(10000)) qFatal("%s did not start", qPrintable(program));
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) qFatal("%s did not finish", qPrintable(program));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace testrun
