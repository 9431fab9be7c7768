/*
 * Turns committed text into a value within limits and builds the object names of numbered
 * controls.
 */
#include "panels/live_tune.h"

#include <cmath>

#include "model/catalogue.h"

namespace corvane {

int CommittedValue(const QString& text, int minimum, int maximum) {
    const double number = std::trunc(LeadingNumber(text.toStdString()));
    if (number < minimum) return minimum;
    // Compared as a double, so a number too large for int never reaches the cast.
    if (number > maximum) return maximum;
    return static_cast<int>(number);
}

QString ElementName(const char* prefix, const QString& code, int element) {
    return QString::fromLatin1(prefix) + code + u'_' + QString::number(element);
}

}  // namespace corvane
