/*
 * Turns a tuning image into an encoded file and back, and replaces files on disk without showing a
 * partly written one under the target's name. Loading goes from ReadWholeFile() through
 * EliminatorDecode() to the record checks. Saving builds and encodes the record in memory, then
 * hands it to WriteFileAtomically(), which settles where the path lands, fills a temporary file
 * beside that target and renames it into place. Save failures travel in a SaveResult, whose fields
 * let the message be built again in another language.
 */
#include "storage/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "text/texts.h"

namespace corvane {

ByteArray BuildTuningFileRecord(const TuningImage& image) {
    ByteArray record(kRecordSize, 0);
    std::copy(kRecordSignature.begin(), kRecordSignature.end(), record.begin());
    // Index 6 up to the image offset is filled with 0xFF; a byte that neither the signature, this
    // fill nor the image covers stays 0.
    for (std::size_t i = 6; i < kRecordImageOffset; ++i) record[i] = 0xFF;
    const auto& bytes = image.bytes();
    std::copy(bytes.begin(), bytes.end(),
              record.begin() + static_cast<std::ptrdiff_t>(kRecordImageOffset));
    return record;
}

// The form decides how strict the length is: Open takes exactly kRecordSize bytes, while another
// form also takes a longer record and ignores the surplus.
LoadResult ParseTuningFileRecord(std::span<const std::uint8_t> record, LoadForm form) {
    LoadResult result;
    if (form == LoadForm::Open && record.size() != kRecordSize) {
        result.status = LoadStatus::WrongLength;
        return result;
    }
    // The size is tested first because std::equal reads as many bytes from the record as the
    // signature has.
    if (record.size() < kRecordSignature.size() ||
        !std::equal(kRecordSignature.begin(), kRecordSignature.end(), record.begin())) {
        result.status = LoadStatus::WrongSignature;
        return result;
    }
    // A start-up record that is too short to hold the image is refused like a
    // wrong signature rather than filling the image with missing data.
    if (record.size() < kRecordSize) {
        result.status = LoadStatus::WrongLength;
        return result;
    }
    result.image.setBytes(record.subspan(kRecordImageOffset, TuningImage::kSize));
    result.status = LoadStatus::Loaded;
    return result;
}

LoadResult DecodeTuningFile(std::span<const std::uint8_t> fileBytes, LoadForm form) {
    // The decoder works in place, so it gets a copy and the caller's bytes stay as they were.
    ByteArray data(fileBytes.begin(), fileBytes.end());
    if (!EliminatorDecode(data, kMaxDecodedFile)) {
        LoadResult result;
        result.status = LoadStatus::NotDecodable;
        return result;
    }
    return ParseTuningFileRecord(data, form);
}

bool EncodeTuningFile(const TuningImage& image, ByteArray& fileBytes) {
    ByteArray data = BuildTuningFileRecord(image);
    if (!EliminatorEncode(data)) return false;
    // Assigned only after encoding succeeded; on failure the caller's buffer keeps its old
    // content.
    fileBytes = std::move(data);
    return true;
}

BasicResult<ByteArray, FileReadFault> ReadWholeFile(const std::string& path) {
    using Failed = BasicFailure<FileReadFault>;
    // Opened without blocking: a named pipe with no writer must not stall the
    // open. Only a regular file is read; a pipe or a device could block the
    // reads or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Failed{{std::strerror(errno)}};
    struct stat st {};
    // The open descriptor is examined, not the path, so the file checked is the one read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failed{{S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file"}};
    }
    ByteArray out;
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is taken before close(), which may overwrite errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            return Failed{{why}};
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
        // Tested after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being held whole in memory. A file of exactly kMaxDecodedFile bytes
        // passes.
        if (out.size() > kMaxDecodedFile) {  // no tuning file is this large
            ::close(fd);
            return Failed{{"too large for a tuning data file", true}};
        }
    }
    ::close(fd);
    return out;
}

LoadResult LoadTuningFile(const std::string& path, LoadForm form) {
    const BasicResult<ByteArray, FileReadFault> bytes = ReadWholeFile(path);
    if (!bytes) {
        LoadResult result;
        // Too large to be a tuning file: the wrong type of file, not an unreadable one.
        result.status = bytes.error().tooLarge ? LoadStatus::NotDecodable : LoadStatus::CannotRead;
        result.detail = bytes.error().why;
        return result;
    }
    return DecodeTuningFile(*bytes, form);
}

namespace {

// The temporary file sits in the target's own folder because rename() cannot move a file between
// file systems. Process id, counter and random number keep concurrent saves apart: the first save
// of a.dat in process 812 gets ".a.dat.saving-812-0-" and the random number.
std::string tempNameBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto tag = std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(rd() & 0xFFFFFF);
    std::string name = ".";
    name += target.filename().string();
    name += ".saving-";
    name += tag;
    return (target.parent_path() / name).string();
}

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

TextPair kindName(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return {"文件夹", "a folder"};
        case FileKind::CharacterDevice:
            return {"字符设备", "a character device"};
        case FileKind::BlockDevice:
            return {"块设备", "a block device"};
        case FileKind::Fifo:
            return {"命名管道（FIFO）", "a FIFO (named pipe)"};
        case FileKind::Socket:
            return {"套接字", "a socket"};
        case FileKind::Regular:
        case FileKind::Other:
            break;
    }
    return {"特殊文件", "a special file"};
}

// A refusal is said of a subject: the path itself in a message of its own,
// "it" after a caller's own words that already name the path.
constexpr TextPair kSubjectPath{"{path} ", "{path} "};
constexpr TextPair kSubjectIt{"它", "it "};
constexpr TextPair kNotAFile{"是{kind}，不是文件：只能替换文件。请换一个文件名。",
                             "is {kind}, not a file: only a file can be replaced. Choose another "
                             "name."};
constexpr TextPair kLinkToNotAFile{
    "是指向 {target} 的链接，而后者是{kind}，不是文件：只能替换文件。请换一个文件名。",
    "is a link to {target}, which is {kind}, not a file: only a file can be replaced. Choose "
    "another name."};
constexpr TextPair kDanglingLink{
    "是一个链接，它指向的文件不存在（{target}）。请换一个文件名，或删除该链接。",
    "is a link to a file that does not exist ({target}). Choose another name, or remove the "
    "link."};
constexpr TextPair kSystemError{"{path} 无法保存：{reason}", "{path}: {reason}"};
constexpr TextPair kNotEncodable{"调试数据无法编码", "the tuning data could not be encoded"};

// The pattern with each {name} replaced by its value, in one pass, so that
// a path holding braces is shown as it is.
std::string fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const auto open = pattern.find('{', i);
        const auto close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) break;
        // Only the pattern is searched for braces, not the text put in: with "{path}: {reason}"
        // and a path of "a{reason}", the output starts with "a{reason}: ". A name without a value
        // is copied with its braces, and an opening brace without a closing one ends the search,
        // leaving the rest as it is.
        out.append(pattern.substr(i, open - i));
        const auto name = pattern.substr(open + 1, close - open - 1);
        const auto* found = std::find_if(values.begin(), values.end(),
                                         [name](const auto& v) { return v.first == name; });
        if (found != values.end()) {
            out.append(found->second);
        } else {
            out.append(pattern.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    out.append(pattern.substr(std::min(i, pattern.size())));
    return out;
}

// Where a symbolic link points, as it is written in the link.
std::string linkText(const std::string& path) {
    std::error_code ec;
    const auto to = std::filesystem::read_symlink(path, ec);
    // A link that cannot be read gives an empty text rather than an error of its own.
    return ec ? std::string() : to.string();
}

// The message is built here and at once, so path, target, kind and reason must be filled in before
// the call; what is set later is missing from error.
SaveResult failed(SaveResult result, SaveProblem problem) {
    result.ok = false;
    result.problem = problem;
    result.error = SaveFailureText(result, 0);
    return result;
}

SaveResult systemError(SaveResult result, int error) {
    result.reason = std::strerror(error);
    return failed(std::move(result), SaveProblem::SystemError);
}

}  // namespace

namespace {

// Builds the message from the facts in the result. For a folder at /tmp/x the English text begins
// "/tmp/x is a folder, not a file", or "it is a folder, not a file" without the path. A system
// error's reason comes from strerror() and does not follow languageId.
std::string describeFailure(const SaveResult& r, std::uint8_t languageId, bool withPath) {
    switch (r.problem) {
        case SaveProblem::None:
            return {};
        case SaveProblem::NotAFile:
        case SaveProblem::DanglingLink: {
            // An empty target selects the wording for the path itself; a filled one names the
            // link's destination as well.
            const TextPair& what = r.problem == SaveProblem::DanglingLink ? kDanglingLink
                                   : r.target.empty()                     ? kNotAFile
                                                                          : kLinkToNotAFile;
            const std::string pattern =
                std::string(Pick(withPath ? kSubjectPath : kSubjectIt, languageId)) +
                std::string(Pick(what, languageId));
            return fill(pattern, {{"path", r.path},
                                  {"target", r.target},
                                  {"kind", Pick(kindName(r.kind), languageId)}});
        }
        case SaveProblem::SystemError:
        case SaveProblem::NotEncodable: {
            const std::string_view reason = r.problem == SaveProblem::SystemError
                                                ? std::string_view(r.reason)
                                                : Pick(kNotEncodable, languageId);
            if (!withPath) return std::string(reason);
            return fill(Pick(kSystemError, languageId), {{"path", r.path}, {"reason", reason}});
        }
    }
    return {};
}

}  // namespace

std::string SaveFailureText(const SaveResult& r, std::uint8_t languageId) {
    return describeFailure(r, languageId, true);
}

std::string SaveFailureReason(const SaveResult& r, std::uint8_t languageId) {
    return describeFailure(r, languageId, false);
}

namespace {

// Where a write to `path` lands: the path itself, or the regular file a link
// at it points to; false (with the refusal in `result`) for anything else.
bool resolveOutput(SaveResult& result, std::filesystem::path& target) {
    namespace fs = std::filesystem;
    // Refers into result, which the failure branches move from and assign again, so path must not
    // be used after failed() or systemError().
    const std::string& path = result.path;
    target = fs::path(path);
    // Only a regular file is replaced. Renaming over a device, a FIFO or a
    // socket would put a plain file in its place, and over a link to one the
    // link would be lost; a link to nothing would be turned into a file.
    struct stat at {};
    // lstat() looks at the link itself, where stat() would follow it and hide that there is one.
    if (::lstat(path.c_str(), &at) == 0) {
        if (S_ISLNK(at.st_mode)) {
            // Read before stat(), so that no other call comes between stat() and the test of its
            // errno.
            result.target = linkText(path);
            struct stat pointed {};
            if (::stat(path.c_str(), &pointed) != 0) {
                if (errno == ENOENT) {
                    result = failed(std::move(result), SaveProblem::DanglingLink);
                } else {
                    result = systemError(std::move(result), errno);
                }
                return false;
            }
            if (!S_ISREG(pointed.st_mode)) {
                result.kind = kindOf(pointed.st_mode);
                result = failed(std::move(result), SaveProblem::NotAFile);
                return false;
            }
            // Saving through the link replaces the file it points to.
            std::error_code ec;
            // Follows a chain of links to its end. Renaming onto the path as given would replace
            // the link and leave the file behind it unchanged.
            const fs::path resolved = fs::canonical(target, ec);
            if (ec) {
                result = systemError(std::move(result), ec.value());
                return false;
            }
            target = resolved;
        } else if (!S_ISREG(at.st_mode)) {
            result.kind = kindOf(at.st_mode);
            result = failed(std::move(result), SaveProblem::NotAFile);
            return false;
        }
    } else if (errno != ENOENT) {
        result = systemError(std::move(result), errno);
        return false;
    }
    result.ok = true;
    return true;
}

}  // namespace

// Checks without creating or changing anything. An ok result means that the path is not refused
// for what is there now; a missing or read-only folder shows only when the write opens its
// temporary file.
SaveResult CheckOutputPath(const std::string& path) {
    SaveResult result;
    result.path = path;
    std::filesystem::path target;
    resolveOutput(result, target);
    return result;
}

SaveResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    SaveResult result;
    result.path = path;
    namespace fs = std::filesystem;
    fs::path target;
    if (!resolveOutput(result, target)) return result;
    // resolveOutput() has set ok for the path alone; it is taken back until the rename has
    // succeeded.
    result.ok = false;
    // A bare name gets an explicit folder: "a.dat" becomes "./a.dat".
    if (target.parent_path().empty()) target = fs::path(".") / target;
    const std::string temp = tempNameBeside(target);
    mode_t mode = 0666;  // the umask applies
    struct stat st {};
    // A file about to be replaced passes its permissions on to the new one; otherwise a save would
    // reset them to the default for new files.
    bool keepMode = ::stat(target.c_str(), &st) == 0;
    // O_EXCL makes the open fail if the name is already taken, so another file is not overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return systemError(std::move(result), errno);
    // fchmod() is not subject to the umask, unlike the mode given to open(), and 07777 strips the
    // file type from st_mode. If it fails, the save goes on with the default permissions.
    if (keepMode) (void)::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    // write() may take fewer bytes than asked: of 10000 bytes it may accept 4096, and the next
    // turn continues at offset 4096.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int writeErrno = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return systemError(std::move(result), writeErrno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so that after a crash the target's name does not lead to data that
    // had not reached the disk.
    const bool synced = ::fsync(fd) == 0;
    const int syncErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        // When both calls fail, the sync error is reported, as the earlier one. It is picked
        // before unlink() can change errno.
        const int closeErrno = synced ? errno : syncErrno;
        ::unlink(temp.c_str());
        return systemError(std::move(result), closeErrno);
    }
    // Up to this call the old file is untouched. The rename swaps the new one in as a single step,
    // so a reader opening the path finds either the old content or the new.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temp.c_str());
        return systemError(std::move(result), renameErrno);
    }
    result.ok = true;
    return result;
}

SaveResult SaveTuningFile(const std::string& path, const TuningImage& image) {
    ByteArray bytes;
    // Encoding comes before any file is opened, so data that cannot be encoded leaves the disk as
    // it was.
    if (!EncodeTuningFile(image, bytes)) {
        SaveResult result;
        result.path = path;
        return failed(std::move(result), SaveProblem::NotEncodable);
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace corvane
