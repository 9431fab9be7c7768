/*
 * Defines the categories with warning as the default threshold, so qCInfo lines stay off until a
 * logging rule enables them.
 */
#include "platform/log_categories.h"

namespace corvane {

Q_LOGGING_CATEGORY(lcLink, "corvane.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecords, "corvane.records", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstrument, "corvane.instrument", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStation, "corvane.station", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTexts, "corvane.texts", QtWarningMsg)

}  // namespace corvane
