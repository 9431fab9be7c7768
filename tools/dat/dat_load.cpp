/*
 * Opens a tuning data file and gives back either its image or one line of text saying why not.
 * LoadDatFile does the load and, when it fails, puts the path before the reason that loadProblem
 * picks from the status.
 */
#include "dat_load.h"

#include "storage/data_file.h"

namespace corvane {
namespace {

std::string loadProblem(const LoadResult& r) {
    switch (r.status) {
        case LoadStatus::Loaded:
            return {};
        case LoadStatus::CannotRead:
            return "cannot be read: " + r.detail;
        case LoadStatus::NotDecodable:
            if (!r.detail.empty()) return r.detail;  // too large for a tuning data file
            return "not a tuning data file: the stream does not decode";
        case LoadStatus::WrongLength:
            return "not a tuning data file: the record is not 225 bytes";
        case LoadStatus::WrongSignature:
            return "not a tuning data file: wrong signature (expected SLQFEO)";
    }
    return "cannot be loaded";
}

}  // namespace

bool LoadDatFile(const std::string& path, TuningImage& image, std::string& problem) {
    const LoadResult r = LoadTuningFile(path, LoadForm::Open);
    if (!r.ok()) {
        problem = path + ": " + loadProblem(r);
        return false;
    }
    // Reached only after a good load, so a failed one leaves the caller's image untouched.
    image = r.image;
    return true;
}

}  // namespace corvane
