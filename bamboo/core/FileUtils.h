#pragma once
// Resource look-up and file access: search paths for resources, whole-file reads, and the
// writable directory where the game keeps its save file and settings.
#include <cstdint>
#include <string>
#include <vector>

namespace bamboo {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Directories searched in order for a relative file name.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }

    // The first existing file among the search paths; absolute names are returned as they
    // are; a file found nowhere is returned unchanged (opening it then fails). With a picture set
    // in use, each search path's set directory is tried before the path itself.
    std::string fullPathForFilename(const std::string& file) const;

    // Picture sets: the directory `dir` under the search paths holds pictures (and their frame
    // lists, under the same names) drawn at `scale` times the plain files' size. The set in use
    // follows the director's content scale factor: of the plain files (scale 1) and the sets, the
    // one whose scale is nearest by ratio, so each frame is drawn from about as many pixels as it
    // covers. A file the set lacks is the plain one.
    void addPictureSet(const std::string& dir, float scale);
    void removePictureSets() { m_pictureSets.clear(); }
    // The scale of the set a full path lies in (1 for the plain files).
    float pictureScaleOf(const std::string& fullPath) const;
    bool isFileExist(const std::string& file) const;
    bool getDataFromFile(const std::string& file, std::vector<uint8_t>& out) const;
    // At most the first maxBytes of the file (all of a shorter one): for reading a header.
    bool getFileHead(const std::string& file, size_t maxBytes, std::vector<uint8_t>& out) const;
    // Empty when the file cannot be read.
    std::string getStringFromFile(const std::string& file) const;

    enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };
    // Reads the whole file at `path` (no search) when it is a regular file of at most
    // `maxBytes`. A FIFO, a device or a directory is refused as NotRegular without waiting on
    // it; `out` is filled only on Ok.
    static ReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string& out);

    // Appends `data` to the regular file at `path`, creating it; a FIFO, a device or a symlink
    // there is refused at once (false, errno set) instead of blocking or being followed.
    static bool appendToRegularFile(const std::string& path, const std::string& data);

    // Directory (with a trailing '/') for the game's own files; created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);
    // Writes via a temporary file, fsync and rename (and syncs the directory), so a crash or a
    // power cut leaves the old file or the new one, never a mix. On failure `error`, when given,
    // gets the errno of the first step that failed (ENOSPC, EROFS...); on success 0.
    // `mode` is the new file's permission bits (before the umask).
    bool writeFileAtomically(const std::string& path, const std::string& data, int* error = nullptr,
                             unsigned mode = 0644) const;
    // Whether writeFileAtomically waits for the disk (fsync); on by default. Only a program
    // that cares for speed and not for power cuts, like a fuzzer's, turns it off.
    void setDurableWrites(bool durable) { m_durableWrites = durable; }

private:
    struct PictureSet {
        std::string dir;  // ends with '/'
        float scale;
    };
    const PictureSet* pictureSetInUse() const;
    std::vector<std::string> m_searchPaths;
    std::vector<PictureSet> m_pictureSets;
    std::string m_writablePath;
    bool m_durableWrites = true;
};

}  // namespace bamboo
