// Fuzzes what `corvane-dat show` and `corvane-dat diff` print: the file is
// decoded as the tool does, then shown and compared with an all-zero image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "report.h"
#include "storage/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvane::fuzz::check;
    const corvane::LoadResult r = corvane::DecodeTuningFile(
        std::span<const std::uint8_t>(data, size), corvane::LoadForm::Open);
    if (!r.ok()) return 0;

    const corvane::TuningImage zero;
    const std::string shown = corvane::FormatShow(r.image);
    check(!shown.empty(), "show printed nothing");
    const std::string there = corvane::FormatDiff(zero, r.image);
    const std::string back = corvane::FormatDiff(r.image, zero);
    const bool same = r.image == zero;
    check(there.empty() == same, "diff against zero disagrees with the bytes");
    check(back.empty() == same, "diff from zero disagrees with the bytes");
    check(corvane::FormatDiff(r.image, r.image).empty(), "an image differs from itself");
    return 0;
}
