/*
 * Cuts the executable's path, read from the kernel's own link, back to its folder: "/opt/x/tool"
 * gives "/opt/x", "/tool" gives "/".
 */
#include "storage/program_folder.h"

#include <climits>
#include <unistd.h>

namespace corvane {

std::string ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace corvane
