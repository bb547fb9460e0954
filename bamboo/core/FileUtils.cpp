#include "bamboo/core/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bamboo/core/Log.h"

namespace bamboo {

namespace {
bool isRegularFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makeDirs(const std::string& dir) {
    std::string cur;
    for (size_t i = 0; i < dir.size(); ++i) {
        cur += dir[i];
        if ((dir[i] == '/' && i > 0) || i + 1 == dir.size()) {
            if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils f;
    return &f;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths.clear();
    for (const auto& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = path;
    if (!p.empty() && p.back() != '/') p += '/';
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), p);
    else
        m_searchPaths.push_back(p);
}

std::string FileUtils::fullPathForFilename(const std::string& file) const {
    if (file.empty() || file[0] == '/') return file;
    for (const auto& dir : m_searchPaths) {
        std::string p = dir + file;
        if (isRegularFile(p)) return p;
    }
    return file;
}

bool FileUtils::isFileExist(const std::string& file) const { return isRegularFile(fullPathForFilename(file)); }

bool FileUtils::getDataFromFile(const std::string& file, std::vector<uint8_t>& out) const {
    out.clear();
    std::string path = fullPathForFilename(file);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string FileUtils::getStringFromFile(const std::string& file) const {
    std::vector<uint8_t> data;
    if (!getDataFromFile(file, data)) return std::string();
    return std::string(data.begin(), data.end());
}

std::string FileUtils::getWritablePath() const {
    std::string dir = m_writablePath;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            dir = std::string(xdg) + "/mossbell/";
        else if (home && *home)
            dir = std::string(home) + "/.local/share/mossbell/";
        else
            dir = "./mossbell-data/";
    }
    if (dir.back() != '/') dir += '/';
    if (!makeDirs(dir)) logOnce(("wdir:" + dir).c_str(), "cannot create data directory '%s'", dir.c_str());
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) { m_writablePath = dir; }

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data) const {
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        BBLOG("cannot write '%s': %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        BBLOG("cannot write '%s': %s", path.c_str(), std::strerror(errno));
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace bamboo
