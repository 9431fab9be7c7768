// Stores snapshots into a records file as fast as it can and reports each one
// on standard output once store() has returned it; the test kills it at a
// random moment and checks that every reported snapshot is there.
#include <QCoreApplication>
#include <cstdio>

#include "records/tuning_records.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    corvane::TuningRecords records;
    QString error, notice;
    if (!records.open(QString::fromLocal8Bit(argv[1]), error, notice)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const unsigned seed = static_cast<unsigned>(std::atoi(argv[2]));
    for (unsigned k = 0;; ++k) {
        corvane::TuningImage image;
        for (std::size_t i = 0; i < corvane::TuningImage::kSize; ++i) {
            image.setByte(i, static_cast<std::uint8_t>((seed * 131 + k * 7 + i * 13) & 0xFF));
        }
        const auto id = records.store(corvane::SnapshotEvent::Read, image,
                                      QStringLiteral("writer %1 #%2").arg(seed).arg(k), true, error);
        if (!id) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%lld %s\n", static_cast<long long>(*id),
                    qPrintable(corvane::ImageSha256(image)));
        std::fflush(stdout);
    }
}
