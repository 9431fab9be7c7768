#include "records/target_set.h"

#include <QCryptographicHash>

namespace corvane {

TargetSet TargetSet::of(const QString& name, const QString& content) {
    return {name, content,
            QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex())};
}

}  // namespace corvane
