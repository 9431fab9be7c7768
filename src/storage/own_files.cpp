#include "storage/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace corvane {

PlainResult<void> MakeOwnFolders(const std::string& folder) {
    if (folder.empty()) return PlainFailure{"no folder named"};
    // Each prefix that ends before a '/', then the whole path: made from the top down.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return PlainFailure{"cannot make the folder " + part + ": " + std::strerror(errno)};
        }
        if (end == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return PlainFailure{folder + " is not a folder"};
    }
    return {};
}

PlainResult<bool> CreateOwnFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return false;  // a file, or a link the user put there
    return PlainFailure{"cannot make " + path + ": " + std::strerror(errno)};
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace corvane
