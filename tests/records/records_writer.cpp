// Stores snapshots into tuning records (a file's path or a postgresql://
// address) and reports each one on standard output once store() has returned
// it: "<id> <sha256>". A failed open or store is said on standard error, as
// the programs of the project do it (a file-size limit included).
//   records_writer RECORDS SEED                as fast as it can, until killed
//   records_writer RECORDS SEED BENCH COUNT    COUNT snapshots of five radios
//                                              (R0..R4), as bench BENCH, then exits
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "records/tuning_records.h"
#include "storage/own_files.h"

int main(int argc, char** argv) {
    corvane::IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) return 2;
    const auto where = corvane::RecordsLocation::parse(QString::fromLocal8Bit(argv[1]));
    corvane::TuningRecords records;
    if (!where) {
        std::fprintf(stderr, "%s\n", qPrintable(where.error()));
        return 2;
    }
    if (const auto opened = records.open(*where); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().why));
        return 2;
    }
    const unsigned seed = static_cast<unsigned>(std::atoi(argv[2]));
    const bool bench = argc == 5;
    const long count = bench ? std::atol(argv[4]) : -1;
    const corvane::SnapshotEvent cycle[] = {corvane::SnapshotEvent::Read,
                                            corvane::SnapshotEvent::BeforeWrite,
                                            corvane::SnapshotEvent::AfterWrite};
    for (long k = 0; count < 0 || k < count; ++k) {
        corvane::NewSnapshot s;
        for (std::size_t i = 0; i < corvane::TuningImage::kSize; ++i) {
            s.image.setByte(i, static_cast<std::uint8_t>((seed * 131 + k * 7 + i * 13) & 0xFF));
        }
        s.note = QStringLiteral("writer %1 #%2").arg(seed).arg(k);
        s.replyChecksumOk = true;
        if (bench) {
            const char serial[] = {'R', char('0' + k % 5), ' ', ' ', ' '};
            for (std::size_t i = 0; i < 5; ++i) s.image.setByte(9 + i, std::uint8_t(serial[i]));
            for (std::size_t i = 0; i < 7; ++i) s.image.setByte(21 + i, std::uint8_t(i == 0 ? 'M' : ' '));
            s.event = cycle[k % 3];
            s.bench = QString::fromLocal8Bit(argv[3]);
            s.operatorName = QStringLiteral("op-%1").arg(seed);
        }
        const auto id = records.store(s);
        if (!id) {
            std::fprintf(stderr, "%s\n", qPrintable(id.error()));
            return 1;
        }
        std::printf("%lld %s\n", static_cast<long long>(*id), qPrintable(corvane::ImageSha256(s.image)));
        std::fflush(stdout);
    }
    return 0;
}
