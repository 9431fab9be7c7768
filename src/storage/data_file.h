#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/tuning_image.h"
#include "result/result.h"
#include "storage/eliminator.h"

namespace corvane {

// A tuning data file is the Eliminator encoding of one 225-byte record:
// "SLQFEO", ten bytes 0xFF, then the 209 image bytes.
inline constexpr std::string_view kRecordSignature = "SLQFEO";
inline constexpr std::size_t kRecordSize = 225;
inline constexpr std::size_t kRecordImageOffset = 16;
// No real file comes near this; a stream that decodes to more is refused.
inline constexpr std::size_t kMaxDecodedFile = std::size_t{1} << 20;

// The two ways a file is loaded. Open (the file command) needs exactly 225
// decoded bytes; StartUp (the default file) accepts a longer record and
// ignores what follows the image.
enum class LoadForm { Open, StartUp };

enum class LoadStatus {
    Loaded,
    CannotRead,      // the file could not be opened or read
    NotDecodable,    // the stream does not decode
    WrongLength,     // the record is not 225 bytes (too short for either form)
    WrongSignature,  // the record does not start with "SLQFEO"
};

struct LoadResult {
    LoadStatus status = LoadStatus::CannotRead;
    TuningImage image;      // the loaded image; all zero unless status is Loaded
    std::string detail;     // the operating system's reason for CannotRead
    bool ok() const { return status == LoadStatus::Loaded; }
    // True for the failures shown as the file-type error.
    bool wrongFileType() const { return status != LoadStatus::Loaded && status != LoadStatus::CannotRead; }
};

ByteArray BuildTuningFileRecord(const TuningImage& image);

// Checks a decoded record for the given form and takes the image out of it.
LoadResult ParseTuningFileRecord(std::span<const std::uint8_t> record, LoadForm form);

// Decodes the bytes of a file and checks the record.
LoadResult DecodeTuningFile(std::span<const std::uint8_t> fileBytes, LoadForm form);

// The bytes of a file holding the image; false when the encoder refuses.
bool EncodeTuningFile(const TuningImage& image, ByteArray& fileBytes);

// Reads the file at `path` (any size) and decodes it.
LoadResult LoadTuningFile(const std::string& path, LoadForm form);

// What stands at a path a save would replace, when it is not a regular file.
enum class FileKind { Regular, Folder, CharacterDevice, BlockDevice, Fifo, Socket, Other };

enum class SaveProblem {
    None,
    NotAFile,      // the path, or the file a link at it points to, is no regular file
    DanglingLink,  // the path is a link to a file that does not exist
    SystemError,   // the operating system refused; `reason` says why
    NotEncodable,  // the image could not be encoded
};

struct SaveResult {
    bool ok = false;
    std::string error;  // what failed, in English, naming the path
    SaveProblem problem = SaveProblem::None;
    std::string path;                   // the path the save was asked for
    std::string target;                 // where a link at `path` points (NotAFile, DanglingLink)
    FileKind kind = FileKind::Regular;  // what is there (NotAFile)
    std::string reason;                 // the operating system's reason (SystemError)
};

// The failure of a save in a language (0 English, 1 Chinese): what failed,
// naming the path, and what to do. Empty for a save that worked.
std::string SaveFailureText(const SaveResult& result, std::uint8_t languageId);
// The same without the path, for a message whose own words name it already
// ("X could not be written: it is a FIFO (named pipe), not a file: ...").
std::string SaveFailureReason(const SaveResult& result, std::uint8_t languageId);

// Writes the image to `path`. The new file is written beside the old one and
// renamed over it only once it is complete, so a failure leaves the old file whole.
// Only a regular file is replaced: directly, or the file a symbolic link at
// `path` points to (the link stays). A folder, device, FIFO or socket, and a
// link to a file that does not exist, are refused and left as they are.
SaveResult SaveTuningFile(const std::string& path, const TuningImage& image);

// Writes `bytes` to `path` the same safe way. Every output of the programs
// (data files, values, reports, logs, profiles) is written through this.
SaveResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Whether a write to `path` would be refused for what stands there, without
// writing: ok for nothing there, a regular file or a link to one. A save
// dialog asks this before its "replace?" question.
SaveResult CheckOutputPath(const std::string& path);

// Why a whole file could not be read.
struct FileReadFault {
    std::string why;
    bool tooLarge = false;  // larger than any tuning file: not read to its end
};
template <>
struct ResultReason<FileReadFault> {
    static std::string text(const FileReadFault& fault) { return fault.why; }
};

// Reads a whole file; a failure with the reason when it cannot. A file
// larger than any tuning file is not read to its end: a failure that says so.
BasicResult<ByteArray, FileReadFault> ReadWholeFile(const std::string& path);

}  // namespace corvane
