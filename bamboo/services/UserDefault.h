#pragma once
// Stored settings: a small typed key-value store kept as one JSON file in the writable
// directory. Changes stay in memory until flush(), which replaces the file atomically, so a
// crash leaves either the old store or the new one. Create and destroy the instance on the
// main thread; its other calls take the store's lock and are safe from any thread.
#include <memory>
#include <mutex>
#include <string>

namespace Json {
class Value;
}

namespace bamboo {

class UserDefault {
public:
    // The store, loaded from disk on first use.
    static UserDefault* getInstance();
    // Flushes pending changes and forgets the store; the next getInstance() reads the file again.
    static void destroyInstance();
    // File name inside the writable directory.
    static const char* fileName() { return "UserDefault.json"; }
    // Larger files are not settings of ours; they are set aside as damaged.
    static constexpr size_t MAX_FILE_SIZE = size_t{1024} * 1024;

    // Readers return defaultValue when the key is absent or holds a value of another type.
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.f);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = std::string());

    // Writers replace the key's value and type; nothing reaches the disk before flush().
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    // Infinite and NaN values cannot be stored as JSON; they are refused with a log line.
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key);

    // Writes the store when it changed since the last flush; false when the write failed
    // (the changes stay pending).
    bool flush();
    // Drops unflushed changes and reads the file again.
    void reload();
    // Full path of the store's file.
    std::string getFilePath() const { return m_path; }

    ~UserDefault();

private:
    UserDefault();
    void load();
    // Looks up key; null when absent.
    const Json::Value* find(const std::string& key) const;
    void set(const std::string& key, const Json::Value& value);

    mutable std::mutex m_mutex;
    std::unique_ptr<Json::Value> m_root;  // always an object
    std::string m_path;
    bool m_dirty = false;
};

}  // namespace bamboo
