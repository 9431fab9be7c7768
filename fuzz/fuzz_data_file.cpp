// Fuzzes the loading of tuning data files in both load forms. A load either
// succeeds or names its failure with an all-zero image; a loaded image saves
// and loads back equal; the Open form is the stricter of the two.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "storage/data_file.h"

namespace {

using corvane::ByteArray;
using corvane::LoadForm;
using corvane::LoadResult;
using corvane::TuningImage;
using corvane::fuzz::check;

void checkSavesAndLoadsBack(const TuningImage& image) {
    ByteArray file;
    check(corvane::EncodeTuningFile(image, file), "a loaded image cannot be saved");
    for (LoadForm form : {LoadForm::Open, LoadForm::StartUp}) {
        const LoadResult back = corvane::DecodeTuningFile(file, form);
        check(back.ok(), "a saved image does not load");
        check(back.image == image, "a saved image loads back different");
    }
}

LoadResult loadChecked(std::span<const std::uint8_t> bytes, LoadForm form) {
    const LoadResult r = corvane::DecodeTuningFile(bytes, form);
    if (r.ok()) {
        checkSavesAndLoadsBack(r.image);
    } else {
        check(r.image == TuningImage{}, "a failed load left data in the image");
        check(r.wrongFileType(), "a decode from memory failed as unreadable");
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const LoadResult open = loadChecked(bytes, LoadForm::Open);
    const LoadResult startUp = loadChecked(bytes, LoadForm::StartUp);
    // Whatever Open takes, the start-up load takes too, with the same image.
    if (open.ok()) {
        check(startUp.ok(), "Open loads a file that the start-up load refuses");
        check(startUp.image == open.image, "the two load forms give different images");
    }
    return 0;
}
