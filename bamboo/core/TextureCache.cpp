#include "bamboo/core/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "bamboo/backend/Backend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Texture2D.h"

namespace bamboo {

namespace {

// What a worker made of one file.
struct Decoded {
    enum class Status { Unreadable, Undecodable, Ok };
    Status status = Status::Unreadable;
    Image image;
};

void readAndDecode(Backend* backend, const std::string& path, Decoded& d) {
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getDataFromFile(path, bytes)) {
        d.status = Decoded::Status::Unreadable;
        return;
    }
    if (!backend || !backend->decodeImage(bytes, d.image)) {
        d.status = Decoded::Status::Undecodable;
        d.image = Image();
        return;
    }
    d.status = Decoded::Status::Ok;
}

// Decodes paths[i] into out[i] on up to hardware_concurrency threads, the caller's included, and
// hands each result to finish(i) on the caller's thread in index order, as soon as it is ready,
// so uploads overlap the decoding of later files.
template <typename Finish>
void decodeInOrder(Backend* backend, const std::vector<std::string>& paths, std::vector<Decoded>& out,
                   Finish finish) {
    const size_t n = paths.size();
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<char> done(n, 0);
    auto runOne = [&](size_t j) {
        try {
            readAndDecode(backend, paths[j], out[j]);
        } catch (...) {
            // Out of memory for one picture: that file fails, the others go on.
            out[j].status = Decoded::Status::Undecodable;
            out[j].image = Image();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done[j] = 1;
        }
        ready.notify_all();
    };
    auto isDone = [&](size_t j) {
        std::lock_guard<std::mutex> lock(mutex);
        return done[j] != 0;
    };

    std::vector<std::thread> workers;
    // Joins on every way out, so no worker outlives the data it writes to.
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner() {
            for (auto& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{workers};
    // Each decoder holds a whole picture (a sheet is up to 16 MB): three at a time takes most of
    // the speed-up without tripling the memory peak of loading.
    constexpr size_t kMaxDecoders = 3;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t helpers = std::min<size_t>({n, cores, kMaxDecoders}) - (n > 0 ? 1 : 0);
    for (size_t k = 0; k < helpers; ++k) {
        try {
            workers.emplace_back([&] {
                for (size_t j = next.fetch_add(1); j < n; j = next.fetch_add(1)) runOne(j);
                if (backend) backend->endWorkerThread();
            });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the caller's thread does the rest
        }
    }
    for (size_t i = 0; i < n; ++i) {
        // Rather than wait, the caller decodes whatever nobody has taken yet.
        while (!isDone(i)) {
            size_t j = next.fetch_add(1);
            if (j < n) {
                runOne(j);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[i] != 0; });
        }
        finish(i);
    }
}

}  // namespace

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    auto it = m_textures.find(path);
    if (it != m_textures.end()) return it->second;
    Backend* backend = Director::getInstance()->getBackend();
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getDataFromFile(path, bytes)) {
        logOnce(("tex:" + path).c_str(), "texture: cannot read '%s'", file.c_str());
        return nullptr;
    }
    Image image;
    if (!backend || !backend->decodeImage(bytes, image)) {
        logOnce(("tex:" + path).c_str(), "texture: cannot decode '%s'", file.c_str());
        return nullptr;
    }
    Texture2D* t = Texture2D::createWithImage(image);
    if (!t) return nullptr;
    t->retain();
    m_textures[path] = t;
    return t;
}

std::vector<Texture2D*> TextureCache::addImages(const std::vector<std::string>& files) {
    std::vector<Texture2D*> result(files.size(), nullptr);
    // One job per distinct path not yet cached; names resolving to the same file share it.
    std::vector<std::string> jobPaths;
    std::vector<size_t> firstFile;  // the first entry of files naming each job
    std::map<std::string, size_t> jobOf;
    std::vector<std::string> paths(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        paths[i] = FileUtils::getInstance()->fullPathForFilename(files[i]);
        if (m_textures.count(paths[i]) || jobOf.count(paths[i])) continue;
        jobOf[paths[i]] = jobPaths.size();
        jobPaths.push_back(paths[i]);
        firstFile.push_back(i);
    }

    auto settle = [&](size_t i, Decoded* d) -> Texture2D* {
        const std::string& path = paths[i];
        auto it = m_textures.find(path);
        if (it != m_textures.end()) return it->second;
        if (!d) return addImage(files[i]);
        if (d->status == Decoded::Status::Unreadable) {
            logOnce(("tex:" + path).c_str(), "texture: cannot read '%s'", files[i].c_str());
            return nullptr;
        }
        if (d->status == Decoded::Status::Undecodable) {
            logOnce(("tex:" + path).c_str(), "texture: cannot decode '%s'", files[i].c_str());
            return nullptr;
        }
        Texture2D* t = Texture2D::createWithImage(d->image);
        if (!t) return nullptr;
        t->retain();
        m_textures[path] = t;
        d->image = Image();  // the texture holds the pixels now; later mentions hit the cache
        return t;
    };

    std::vector<Decoded> decoded(jobPaths.size());
    size_t nextFile = 0;
    // Entries up to a job's first file only need jobs already settled, so they settle in order too.
    auto settleUpTo = [&](size_t last) {
        for (; nextFile <= last && nextFile < files.size(); ++nextFile) {
            auto job = jobOf.find(paths[nextFile]);
            result[nextFile] = settle(nextFile, job == jobOf.end() ? nullptr : &decoded[job->second]);
        }
    };
    decodeInOrder(Director::getInstance()->getBackend(), jobPaths, decoded,
                  [&](size_t job) { settleUpTo(firstFile[job]); });
    settleUpTo(files.size());
    return result;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    removeTextureForKey(key);
    Texture2D* t = Texture2D::createWithImage(image);
    if (!t) return nullptr;
    t->retain();
    m_textures[key] = t;
    return t;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->second;
    it = m_textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it == m_textures.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = m_textures.find(key);
    if (it == m_textures.end()) return;
    it->second->release();
    m_textures.erase(it);
}

void TextureCache::removeAllTextures() {
    for (auto& [k, t] : m_textures) t->release();
    m_textures.clear();
}

}  // namespace bamboo
