// Writes the seed corpus of the fuzz targets from the default data file:
//   fuzz_make_corpus CSWJ.dat OUTDIR
// OUTDIR gets one folder per target. Run by hand when the formats change; the
// result is kept in fuzz/corpus.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>

#include "link/frames.h"
#include "model/catalogue.h"
#include "storage/data_file.h"

namespace {

using corvane::ByteArray;
namespace fs = std::filesystem;

bool writeFile(const fs::path& path, const ByteArray& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

ByteArray encoded(const corvane::TuningImage& image) {
    ByteArray file;
    if (!corvane::EncodeTuningFile(image, file)) file.clear();
    return file;
}

// A record stored with no pass at all: the record itself and a zero pass count.
ByteArray unencoded(ByteArray record) {
    record.push_back(0);
    return record;
}

// An image whose every byte is out of the editors' ranges and the lists' items.
corvane::TuningImage allOnes() {
    corvane::TuningImage image;
    for (std::size_t i = 0; i < corvane::TuningImage::kSize; ++i) image.setByte(i, 0xFF);
    return image;
}

// Virtual radio input: fault selector, then (size, bytes) chunks; 0xFF closes the line.
ByteArray radioInput(std::uint8_t fault, const ByteArray& stream, std::initializer_list<int> cuts,
                     bool closeHalfway) {
    ByteArray out{fault};
    std::size_t at = 0;
    auto cut = cuts.begin();
    bool closed = !closeHalfway;
    while (at < stream.size()) {
        const std::size_t size =
            std::min<std::size_t>(static_cast<std::size_t>(*cut), stream.size() - at);
        out.push_back(static_cast<std::uint8_t>(size));
        out.insert(out.end(), stream.begin() + static_cast<long>(at),
                   stream.begin() + static_cast<long>(at + size));
        at += size;
        if (++cut == cuts.end()) cut = cuts.begin();
        if (!closed && at >= stream.size() / 2) {
            out.push_back(0xFF);
            closed = true;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_make_corpus CSWJ.dat OUTDIR\n";
        return 2;
    }
    ByteArray cswj;
    std::string error;
    if (!corvane::ReadWholeFile(argv[1], cswj, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 2;
    }
    const auto loaded = corvane::DecodeTuningFile(cswj, corvane::LoadForm::Open);
    if (!loaded.ok()) {
        std::cerr << argv[1] << ": not a tuning data file\n";
        return 2;
    }
    const corvane::TuningImage& image = loaded.image;
    const fs::path out = argv[2];
    bool ok = true;

    // The codec: the written examples, encoded records and a raw one.
    const fs::path codec = out / "fuzz_eliminator_decode";
    ok &= writeFile(codec / "cswj.dat", cswj);
    ok &= writeFile(codec / "one-byte", {0x41, 0x00});
    ok &= writeFile(codec / "abc", {0x61, 0x62, 0x63, 0x00});
    ok &= writeFile(codec / "seven-a-one-b",
                    {0x00, 0x00, 0x05, 0x61, 0x00, 0x00, 0x07, 0x7F, 0x62, 0x01});
    ok &= writeFile(codec / "zero-image.dat", encoded(corvane::TuningImage{}));
    ok &= writeFile(codec / "all-ff-image.dat", encoded(allOnes()));

    // The data file: real files, one stored without a pass, and the records
    // that only the start-up load takes or that no load takes.
    const fs::path file = out / "fuzz_data_file";
    ok &= writeFile(file / "cswj.dat", cswj);
    ok &= writeFile(file / "zero-image.dat", encoded(corvane::TuningImage{}));
    ok &= writeFile(file / "no-pass.dat", unencoded(corvane::BuildTuningFileRecord(image)));
    ByteArray longer = corvane::BuildTuningFileRecord(image);
    longer.push_back(0x5A);
    ok &= writeFile(file / "record-226.dat", unencoded(longer));
    ByteArray lower = corvane::BuildTuningFileRecord(image);
    lower[0] = 's';
    ok &= writeFile(file / "lower-case-signature.dat", unencoded(lower));

    // What corvane-dat shows: the default, and images out of every range.
    const fs::path show = out / "fuzz_dat_show";
    ok &= writeFile(show / "cswj.dat", cswj);
    ok &= writeFile(show / "all-ff-no-pass.dat",
                    unencoded(corvane::BuildTuningFileRecord(allOnes())));
    ok &= writeFile(show / "all-ff-image.dat", encoded(allOnes()));

    // The virtual radio: every request the tool sends, cut in different ways,
    // under each fault mode.
    using namespace corvane::kind;
    const corvane::BandLowCopy band{image.byte(149), image.byte(150)};
    ByteArray stream;
    for (auto [kind, direction] : {std::pair{TuneSF, corvane::kToRadio},
                                   {TuneGGL, corvane::kToRadio},
                                   {TuneDGL, corvane::kToRadio},
                                   {TuneST, corvane::kToRadio},
                                   {TuneSQ0K, corvane::kToRadio},
                                   {TuneSQ9K, corvane::kToRadio},
                                   {TuneSQ9G, corvane::kToRadio},
                                   {CalibrateCPU, corvane::kToRadio},
                                   {WholeImage, corvane::kToRadio},
                                   {WholeImage, corvane::kFromRadio}}) {
        const ByteArray frame = corvane::BuildRequestFrame(kind, direction, image, band);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const fs::path radio = out / "fuzz_vradio_parser";
    ok &= writeFile(radio / "all-frames-whole", radioInput(0, stream, {254}, false));
    ok &= writeFile(radio / "all-frames-small-cuts", radioInput(0, stream, {1, 7, 3, 30}, false));
    ok &= writeFile(radio / "silent-close-halfway", radioInput(1, stream, {100}, true));
    ok &= writeFile(radio / "garbage", radioInput(2, stream, {64}, false));
    ok &= writeFile(radio / "short", radioInput(3, stream, {9, 207}, false));
    ok &= writeFile(radio / "late", radioInput(4 + 5 * 10, stream, {200, 0, 13}, false));
    // A torn read request, then a whole one after stray bytes.
    const ByteArray torn{0x68, 0x21, 0x02, 0x00, 0x85, 0x55, 0x00, 0x68,
                         0x21, 0x02, 0x00, 0x85, 0xDE, 0x00, 0x00, 0x10};
    ok &= writeFile(radio / "torn-read", radioInput(0, torn, {5}, false));

    if (!ok) {
        std::cerr << "fuzz_make_corpus: cannot write under " << out << "\n";
        return 2;
    }
    return 0;
}
