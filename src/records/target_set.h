#pragma once

#include <QString>

namespace corvane {

// The targets and limits that judged a result, as the records keep them:
// the targets file's name and its content as the tool writes it, named by
// the SHA-256 of that content. The records hold each content once, however
// many results it judged; two files with the same values are one set.
struct TargetSet {
    QString name;     // the targets file's name; empty: the built-in defaults
    QString content;  // the targets file as FormatTargets writes it
    QString sha256;   // of the content's UTF-8, in lower-case hex; empty: no set recorded

    // The set of `content`, its hash made here.
    static TargetSet of(const QString& name, const QString& content);
    bool recorded() const { return !sha256.isEmpty(); }
    // The first twelve hex digits, enough to tell sets apart on a screen.
    QString shortHash() const { return sha256.left(12); }
};

}  // namespace corvane
