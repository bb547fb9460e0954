/*
 * Finds resource files and reads or writes whole files through POSIX calls. A relative name goes
 * through the search paths and, with a picture set in use, through the set's directory under each
 * path; readRegularFile, appendToRegularFile and writeFileAtomically take their path as given.
 * Reads open through openRegular, which turns down anything but a regular file. The search paths
 * and picture sets belong to the single instance and have no lock, so changing them must not
 * overlap with look-ups on another thread.
 */
#include "bamboo/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"

namespace bamboo {

namespace {
bool isRegularFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes each missing level in turn by trying mkdir at every later slash and at the last character:
// "/a/b" gives "/a/" and then "/a/b". A level that already exists is no error.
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

// The trailing slash is added here because look-ups join directory and file name by plain
// concatenation. An empty path stays empty, so names under it are relative to the working
// directory.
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
    const PictureSet* set = pictureSetInUse();
    // Search path order outranks the picture set: a plain file in the first directory beats the
    // set's version in the second.
    for (const auto& dir : m_searchPaths) {
        if (set) {
            std::string p = dir + set->dir + file;
            if (isRegularFile(p)) return p;
        }
        std::string p = dir + file;
        if (isRegularFile(p)) return p;
    }
    return file;
}

void FileUtils::addPictureSet(const std::string& dir, float scale) {
    // Written as !(scale > 0) so that NaN is refused too. Scale 1 already belongs to the plain
    // files, and an absolute directory could not be joined to a search path.
    if (dir.empty() || dir[0] == '/' || !(scale > 0) || scale == 1) return;
    std::string d = dir;
    if (d.back() != '/') d += '/';
    for (auto& set : m_pictureSets)
        if (set.dir == d) {
            set.scale = scale;
            return;
        }
    m_pictureSets.push_back({d, scale});
}

// Returns a pointer into m_pictureSets, valid only until sets are next added or removed; null
// means the plain files. Without a living director the wanted scale is 1.
const FileUtils::PictureSet* FileUtils::pictureSetInUse() const {
    if (m_pictureSets.empty()) return nullptr;
    Director* director = Director::getInstanceIfAlive();
    const float wanted = director ? director->getContentScaleFactor() : 1.0f;
    if (!(wanted > 0)) return nullptr;
    // Nearest by ratio: a frame 1.69 times its 1x size is drawn from the 2x set, one 1.1 times
    // from the plain files.
    const PictureSet* best = nullptr;
    // The logarithm turns ratios into distances, and the plain files' distance is the one to beat.
    // For a wanted 1.5 and a 2x set, |log 1.5| is about 0.41 and |log 0.75| about 0.29, so the set
    // wins. On a tie the plain files or the set added earlier stay.
    float bestDistance = std::fabs(std::log(wanted));
    for (const auto& set : m_pictureSets) {
        const float distance = std::fabs(std::log(wanted / set.scale));
        if (distance < bestDistance) {
            best = &set;
            bestDistance = distance;
        }
    }
    return best;
}

// Compares the path's text alone, without touching the disk. Set directories end in a slash, so
// "hd/" does not match a file under "hdr/".
float FileUtils::pictureScaleOf(const std::string& fullPath) const {
    for (const auto& dir : m_searchPaths)
        if (fullPath.compare(0, dir.size(), dir) == 0)
            for (const auto& set : m_pictureSets) {
                const std::string prefix = dir + set.dir;
                if (fullPath.compare(0, prefix.size(), prefix) == 0) return set.scale;
            }
    return 1;
}

bool FileUtils::isFileExist(const std::string& file) const {
    return isRegularFile(fullPathForFilename(file));
}

namespace {
// Opens `path` for reading only when it is a regular file. O_NONBLOCK keeps the open itself
// from waiting for a FIFO's writer; the type check then refuses it. -1 with errno set
// otherwise (EINVAL for a file that is not regular).
int openRegular(const std::string& path, struct stat* st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        // Set after close, which may change errno; readRegularFile recognises NotRegular by this
        // value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

enum class ReadAll { Ok, Failed, TooLong };

// Appends what is left of fd to out, refusing to go past maxBytes (the file may have grown
// since it was measured).
template <typename Buffer>
ReadAll readAll(int fd, size_t maxBytes, Buffer& out) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadAll::Failed;
        if (n == 0) return ReadAll::Ok;
        // Checked before inserting, so a chunk that would pass the limit is not added. Earlier
        // chunks stay in out, and dropping them is left to the caller.
        if (out.size() + static_cast<size_t>(n) > maxBytes) return ReadAll::TooLong;
        out.insert(out.end(), buf, buf + n);
    }
}
}  // namespace

bool FileUtils::getDataFromFile(const std::string& file, std::vector<uint8_t>& out) const {
    out.clear();
    std::string path = fullPathForFilename(file);
    struct stat st;
    int fd = openRegular(path, &st);
    if (fd < 0) return false;
    out.reserve(static_cast<size_t>(st.st_size));
    bool ok = readAll(fd, SIZE_MAX, out) == ReadAll::Ok;
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool FileUtils::getFileHead(const std::string& file, size_t maxBytes, std::vector<uint8_t>& out) const {
    out.clear();
    struct stat st;
    int fd = openRegular(fullPathForFilename(file), &st);
    if (fd < 0) return false;
    out.resize(std::min(maxBytes, static_cast<size_t>(st.st_size)));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Bytes already read count as success even if a later read failed. With none, only an empty
    // file or a maxBytes of 0 succeeds.
    const bool ok = got > 0 || out.empty();
    ::close(fd);
    out.resize(ok ? got : 0);
    return ok;
}

FileUtils::ReadResult FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
    struct stat st;
    int fd = openRegular(path, &st);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        return errno == EINVAL || errno == EISDIR ? ReadResult::NotRegular : ReadResult::Failed;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    // Read into a local string, so out keeps its old contents on every failure.
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    ReadAll r = readAll(fd, maxBytes, text);
    ::close(fd);
    if (r != ReadAll::Ok) return r == ReadAll::TooLong ? ReadResult::TooLarge : ReadResult::Failed;
    out = std::move(text);
    return ReadResult::Ok;
}

bool FileUtils::appendToRegularFile(const std::string& path, const std::string& data) {
    // Non-blocking so that a FIFO cannot hold the game at the open; no symlink followed, so the
    // append cannot be sent elsewhere.
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    // One write, so that lines appended by several threads or processes never interleave.
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            errno = err;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return ::close(fd) == 0;
}

std::string FileUtils::getStringFromFile(const std::string& file) const {
    std::vector<uint8_t> data;
    if (!getDataFromFile(file, data)) return std::string();
    return std::string(data.begin(), data.end());
}

// A directory given to setWritablePath comes first, then XDG_DATA_HOME, then HOME, then the
// working directory. If the directory cannot be made, its path is still returned, and the failure
// shows when a file is written there.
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

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data, int* error,
                                    unsigned mode) const {
    std::string tmp = path + ".tmp";
    // Whatever a crash or a stranger left under the temporary name goes first: a FIFO there
    // would block the open, a symlink would redirect the write.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        BBLOG("cannot write '%s': %s", tmp.c_str(), std::strerror(err));
        if (error) *error = err;
        return false;
    }
    // The first failure is the one worth telling: a full disk shows at the flush.
    int err = 0;
    // Later steps still run after a failure, so that fclose releases the descriptor, but only the
    // first error is kept. EIO covers a failure that left errno at 0.
    auto step = [&err](bool done) {
        if (!done && err == 0) err = errno != 0 ? errno : EIO;
    };
    errno = 0;
    step(std::fwrite(data.data(), 1, data.size(), f) == data.size());
    step(std::fflush(f) == 0);
    // fsync covers only what has left stdio's buffer, so the flush comes first. Both must precede
    // the rename, or a power cut could leave the final name on incomplete data.
    if (m_durableWrites) step(::fsync(fileno(f)) == 0);
    step(std::fclose(f) == 0);
    if (err == 0) step(std::rename(tmp.c_str(), path.c_str()) == 0);
    if (err != 0) {
        BBLOG("cannot write '%s': %s", path.c_str(), std::strerror(err));
        std::remove(tmp.c_str());
        if (error) *error = err;
        return false;
    }
    // The rename itself reaches the disk only with its directory.
    const std::string::size_type slash = path.rfind('/');
    // The slash is kept so that a file in the root gives "/" and not an empty name.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int dfd = m_durableWrites ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    // The new file is already in place, so a directory that cannot be opened or synced does not
    // fail the call.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (error) *error = 0;
    return true;
}

}  // namespace bamboo
