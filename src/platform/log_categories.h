#pragma once

#include <QLoggingCategory>

namespace corvane {

// The tool's logging categories, for support. Each says only warnings by
// default; QT_LOGGING_RULES='corvane.*=true' (or one category, such as
// corvane.link.debug=true) switches their lines on. No line holds a password.
Q_DECLARE_LOGGING_CATEGORY(lcLink)        // corvane.link: each run's start and end
Q_DECLARE_LOGGING_CATEGORY(lcRecords)     // corvane.records: each store and send
Q_DECLARE_LOGGING_CATEGORY(lcInstrument)  // corvane.instrument: each query and answer
Q_DECLARE_LOGGING_CATEGORY(lcStation)     // corvane.station: each radio's run
Q_DECLARE_LOGGING_CATEGORY(lcTexts)       // corvane.texts: the translations

}  // namespace corvane
