#include "DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* const DataDirLock::LOCK_FILE = "mossbell.lock";

DataDirLock::~DataDirLock() {
    // Closing the file lets the lock go; the file itself stays for the next run.
    if (m_fd >= 0) ::close(m_fd);
}

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::string* error) {
    const std::string path = dir + LOCK_FILE;
    // Not followed if a link, and not waited on if a FIFO: only a regular file is locked.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // A lock on a file opened for reading holds as well, where the directory takes no writes.
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        *error = "cannot open the lock file '" + path + "': " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::HeldElsewhere;
        *error = "cannot lock '" + path + "': " + std::strerror(err);
        return Result::Failed;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return Result::Locked;
}
