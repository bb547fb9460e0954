// Harness::findResourcesDir, apart from the harness so that a program needing only the assets
// (the practice board) does not link the harness and its window backend.
#include <sys/stat.h>
#include <unistd.h>

#include "Harness.h"

#ifndef MOSSBELL_RESOURCES_DIR
#define MOSSBELL_RESOURCES_DIR ""
#endif

namespace {

bool isDirectory(const std::string& p) {
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executableDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string Harness::findResourcesDir(const std::string& requested) {
    if (!requested.empty()) return isDirectory(requested) ? requested : std::string();
    std::string exeDir = executableDir();
    if (!exeDir.empty() && isDirectory(exeDir + "/Resources")) return exeDir + "/Resources";
    std::string built = MOSSBELL_RESOURCES_DIR;
    return isDirectory(built) ? built : std::string();
}
