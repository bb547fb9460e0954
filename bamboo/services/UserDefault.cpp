/*
 * Keeps settings as one JSON object in memory, read from a file when the instance is created and
 * written back whole by flush(). Setters change only the object and raise m_dirty when a value
 * really differs; flush() writes nothing while that flag is down. Getters return the caller's
 * default when the key is absent or holds another type. load(), find() and set() take no lock
 * themselves: the public methods that call them already hold m_mutex, which is not recursive.
 */
#include "bamboo/services/UserDefault.h"

#include <json/json.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

namespace bamboo {

namespace {
UserDefault* g_instance = nullptr;

// JsonCpp reports integral reals as isInt(); the stored type is what counts here.
bool isStoredInt(const Json::Value& v) {
    // isInt() adds the range check: an unsigned 3000000000 does not fit an int, so the getter
    // returns its default instead of letting asInt() throw.
    return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}
}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!g_instance) g_instance = new UserDefault();
    return g_instance;
}

void UserDefault::destroyInstance() {
    if (!g_instance) return;
    // The destructor does not save, so pending changes have to be written here.
    g_instance->flush();
    delete g_instance;
    g_instance = nullptr;
}

UserDefault::UserDefault() : m_root(std::make_unique<Json::Value>(Json::objectValue)) { load(); }

UserDefault::~UserDefault() = default;

void UserDefault::load() {
    m_path = FileUtils::getInstance()->getWritablePath() + fileName();
    *m_root = Json::Value(Json::objectValue);
    m_dirty = false;
    std::string text;
    std::string why;
    switch (FileUtils::readRegularFile(m_path, MAX_FILE_SIZE, text)) {
        case FileUtils::ReadResult::Missing: return;  // a new device: nothing stored yet
        // A read error says nothing about the contents, so the file is not moved aside as it is in
        // the cases that break.
        case FileUtils::ReadResult::Failed:
            BBLOG("settings: cannot read '%s' (%s); starting empty", m_path.c_str(), std::strerror(errno));
            return;
        case FileUtils::ReadResult::NotRegular: why = "not a regular file"; break;
        case FileUtils::ReadResult::TooLarge:
            why = "larger than " + std::to_string(MAX_FILE_SIZE) + " bytes";
            break;
        case FileUtils::ReadResult::Ok: {
            Json::CharReaderBuilder builder;
            builder["collectComments"] = false;
            Json::Value root;
            std::string errors;
            std::istringstream in(text);
            bool ok = false;
            try {
                // An array or a bare number parses too, but find() and set() need an object at the
                // root. Parsing into a local leaves m_root as the empty object on failure.
                ok = Json::parseFromStream(builder, in, &root, &errors) && root.isObject();
            } catch (const std::exception& e) {
                // The reader throws on nesting deeper than its stack limit.
                errors = e.what();
            }
            if (ok) {
                *m_root = std::move(root);
                return;
            }
            // The reader's message spans lines; the log wants one.
            for (char& c : errors)
                if (c == '\n') c = ' ';
            while (!errors.empty() && errors.back() == ' ') errors.pop_back();
            why = errors.empty() ? "not an object" : errors;
            break;
        }
    }
    // Keep the damaged file for inspection instead of overwriting it at the next flush.
    std::string backup = m_path + ".corrupt";
    if (std::rename(m_path.c_str(), backup.c_str()) == 0)
        BBLOG("settings: '%s' is not a settings file (%s); kept as '%s', starting empty", m_path.c_str(),
              why.c_str(), backup.c_str());
    else
        BBLOG("settings: '%s' is not a settings file and cannot be moved aside (%s); starting empty",
              m_path.c_str(), std::strerror(errno));
}

// Changes not yet flushed are dropped, because load() replaces the whole object and clears
// m_dirty.
void UserDefault::reload() {
    std::lock_guard<std::mutex> lock(m_mutex);
    load();
}

const Json::Value* UserDefault::find(const std::string& key) const {
    // Looking up by pointer range allows zero bytes in a key and, unlike operator[], does not add
    // a missing one. The result points into m_root, so use it only under the same lock.
    return m_root->find(key.data(), key.data() + key.size());
}

void UserDefault::set(const std::string& key, const Json::Value& value) {
    // operator[] adds a null entry for a new key. The setters pass no nulls, so the types then
    // differ below and the value is stored and marked as a change.
    Json::Value& slot = (*m_root)[key];
    // Equal values of the same type change nothing, so a flush after them writes nothing.
    if (slot.type() == value.type() && slot == value) return;
    slot = value;
    m_dirty = true;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Json::Value* v = find(key);
    return v && v->isBool() ? v->asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Json::Value* v = find(key);
    return v && isStoredInt(*v) ? v->asInt() : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Json::Value* v = find(key);
    // Integers do not count: a stored 3 gives the default here, while getIntegerForKey() would
    // return it.
    return v && v->type() == Json::realValue ? static_cast<float>(v->asDouble()) : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Json::Value* v = find(key);
    return v && v->isString() ? v->asString() : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    set(key, Json::Value(value));
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    set(key, Json::Value(value));
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    // JSON has no notation for NaN or infinity. The key's earlier value, if there is one, stays.
    if (!std::isfinite(value)) {
        BBLOG("settings: refusing to store a non-finite value for '%s'", key.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    set(key, Json::Value(static_cast<double>(value)));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    set(key, Json::Value(value));
}

void UserDefault::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Deleting an absent key leaves m_dirty alone, so it causes no write.
    if (!find(key)) return;
    m_root->removeMember(key);
    m_dirty = true;
}

bool UserDefault::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(key) != nullptr;
}

bool UserDefault::flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dirty) return true;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    std::string text = Json::writeString(builder, *m_root) + "\n";
    if (!FileUtils::getInstance()->writeFileAtomically(m_path, text)) return false;
    // Cleared only after a successful write, so a failed flush keeps the changes marked and the
    // next call tries again.
    m_dirty = false;
    return true;
}

}  // namespace bamboo
