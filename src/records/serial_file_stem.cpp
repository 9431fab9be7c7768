#include "records/serial_file_stem.h"

namespace corvane {

QString SerialFileStem(const QString& serial) {
    QString stem;
    for (const QChar c : serial) stem += (c.isLetterOrNumber() || c == u'-') ? c : u'_';
    return stem.isEmpty() ? QStringLiteral("radio") : stem;
}

}  // namespace corvane
