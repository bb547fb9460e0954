#pragma once
// A tiny tmpfs of its own for tests of full and read-only disks: mounted on a fresh directory,
// filled or remounted read-only on demand, unmounted at the end. Mounting needs root (or the
// capability); without it the test is skipped, never passed.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes`; false (with the reason in why()) when it cannot.
    bool mount(size_t bytes) {
        char tmpl[] = "/tmp/mossbell-disk-XXXXXX";
        if (!::mkdtemp(tmpl)) return fail("mkdtemp");
        m_dir = tmpl;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return fail("mount tmpfs");
        m_mounted = true;
        return true;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
        if (!m_dir.empty()) ::rmdir(m_dir.c_str());
    }
    // With a trailing '/'.
    std::string dir() const { return m_dir + "/"; }
    const std::string& why() const { return m_why; }

    // Takes every free block, so that the next write fails with ENOSPC.
    void fill() {
        FILE* f = std::fopen((dir() + "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::fclose(f);
        // Whatever a block did not hold, single bytes take.
        f = std::fopen((dir() + "filler2").c_str(), "wb");
        if (f) {
            while (std::fputc(0, f) != EOF && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
    }
    void unfill() {
        std::remove((dir() + "filler").c_str());
        std::remove((dir() + "filler2").c_str());
    }
    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", m_dir.c_str(), "tmpfs", flags, nullptr) == 0;
    }

private:
    bool fail(const char* what) {
        m_why = std::string(what) + ": " + std::strerror(errno);
        return false;
    }
    std::string m_dir;
    std::string m_why;
    bool m_mounted = false;
};

// Skips the test when no small disk can be mounted here.
#define MOSSBELL_MOUNT_OR_SKIP(disk, bytes)                                                   \
    do {                                                                                      \
        if (!(disk).mount(bytes)) GTEST_SKIP() << "no tmpfs for this test: " << (disk).why(); \
    } while (0)
