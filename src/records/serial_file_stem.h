#pragma once

#include <QString>

namespace corvane {

// A radio's serial number as the start of a file name: letters, digits and
// '-' as they are, anything else '_'; "radio" for a blank one.
QString SerialFileStem(const QString& serial);

}  // namespace corvane
