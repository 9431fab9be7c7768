#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "model/tuning_document.h"

class QWidget;

namespace corvane {

// The main window's title: the program's name, where the data on show came
// from (the default file, a file, a snapshot, a read of a radio) and a mark
// while it has changes. Most changes are edits that leave every part of the
// title as it was: the title is made again only when a part changed.
class WindowTitle {
  public:
    WindowTitle(QWidget& window, const TuningDocument& document);

    // Gives the window the title of the document's data in the language on
    // show; true when it was made again, false when it stood as it was.
    bool update(std::uint8_t languageId);

  private:
    // What the title was last made of.
    struct TitleParts {
        DataSource source;
        bool modified = false;
        std::uint8_t language = 0;
        std::string serial;  // the radio's serial number field, for a read
    };

    QWidget& m_window;
    const TuningDocument& m_document;
    TitleParts m_titleParts;
    QString m_titleText;
};

}  // namespace corvane
