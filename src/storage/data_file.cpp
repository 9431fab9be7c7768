#include "storage/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace corvane {

ByteArray BuildTuningFileRecord(const TuningImage& image) {
    ByteArray record(kRecordSize, 0);
    std::copy(kRecordSignature.begin(), kRecordSignature.end(), record.begin());
    for (std::size_t i = 6; i < kRecordImageOffset; ++i) record[i] = 0xFF;
    const auto& bytes = image.bytes();
    std::copy(bytes.begin(), bytes.end(),
              record.begin() + static_cast<std::ptrdiff_t>(kRecordImageOffset));
    return record;
}

LoadResult ParseTuningFileRecord(std::span<const std::uint8_t> record, LoadForm form) {
    LoadResult result;
    if (form == LoadForm::Open && record.size() != kRecordSize) {
        result.status = LoadStatus::WrongLength;
        return result;
    }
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
    fileBytes = std::move(data);
    return true;
}

bool ReadWholeFile(const std::string& path, ByteArray& bytes, std::string& error,
                   bool* tooLarge) {
    // Opened without blocking: a named pipe with no writer must not stall the
    // open. Only a regular file is read; a pipe or a device could block the
    // reads or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    }
    ByteArray out;
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
        if (out.size() > kMaxDecodedFile) {  // no tuning file is this large
            error = "file too large";
            if (tooLarge) *tooLarge = true;
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    bytes = std::move(out);
    return true;
}

LoadResult LoadTuningFile(const std::string& path, LoadForm form) {
    ByteArray bytes;
    std::string error;
    bool tooLarge = false;
    if (!ReadWholeFile(path, bytes, error, &tooLarge)) {
        LoadResult result;
        // Too large to be a tuning file: the wrong type of file, not an unreadable one.
        result.status = tooLarge ? LoadStatus::NotDecodable : LoadStatus::CannotRead;
        result.detail = error;
        return result;
    }
    return DecodeTuningFile(bytes, form);
}

namespace {

std::string tempNameBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto tag = std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(rd() & 0xFFFFFF);
    return (target.parent_path() / ("." + target.filename().string() + ".saving-" + tag)).string();
}

}  // namespace

SaveResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    SaveResult result;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // Saving through a symbolic link replaces the file it points to.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (target.parent_path().empty()) target = fs::path(".") / target;
    if (fs::is_directory(target, ec)) {
        result.error = path + ": " + std::strerror(EISDIR);
        return result;
    }
    const std::string temp = tempNameBeside(target);
    mode_t mode = 0666;  // the umask applies
    struct stat st {};
    bool keepMode = ::stat(target.c_str(), &st) == 0;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (keepMode) (void)::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return result;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        result.error = path + ": " + std::strerror(synced ? errno : syncErrno);
        ::unlink(temp.c_str());
        return result;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        result.error = path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return result;
    }
    result.ok = true;
    return result;
}

SaveResult SaveTuningFile(const std::string& path, const TuningImage& image) {
    ByteArray bytes;
    if (!EncodeTuningFile(image, bytes)) {
        SaveResult result;
        result.error = path + ": the tuning data could not be encoded";
        return result;
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace corvane
