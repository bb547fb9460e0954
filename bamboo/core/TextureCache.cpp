#include "bamboo/core/TextureCache.h"

#include <algorithm>
#include <system_error>

#include "bamboo/backend/Backend.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/ImageScale.h"
#include "bamboo/core/Texture2D.h"

namespace bamboo {

namespace {

// Each decoder holds a whole picture (a sheet is up to 16 MB): three at a time takes most of the
// speed-up without tripling the memory peak of loading.
constexpr size_t kMaxWorkers = 3;

enum class Status { Unreadable, Undecodable, Ok };

// A PNG's size is in its first 24 bytes, a JPEG's almost always well within this.
constexpr size_t kHeaderBytes = size_t{64} * 1024;

Status readAndDecode(Backend* backend, const std::string& path, int shrink, Image& image) {
    std::vector<uint8_t> bytes;
    if (backend && !backend->decodesPixels()) {
        // Only the size, as the decoded picture would have it; a halving rounds up.
        image = Image();
        FileUtils* files = FileUtils::getInstance();
        if (!files->getFileHead(path, kHeaderBytes, bytes)) return Status::Unreadable;
        bool sized = backend->imageSize(bytes, &image.width, &image.height);
        if (!sized && bytes.size() == kHeaderBytes && files->getDataFromFile(path, bytes))
            sized = backend->imageSize(bytes, &image.width, &image.height);
        if (!sized || image.empty()) return Status::Undecodable;
        for (int s = shrink; s > 1; s /= 2) {
            image.width = (image.width + 1) / 2;
            image.height = (image.height + 1) / 2;
        }
        return Status::Ok;
    }
    if (!FileUtils::getInstance()->getDataFromFile(path, bytes)) return Status::Unreadable;
    if (!backend || !backend->decodeImage(bytes, image)) {
        image = Image();
        return Status::Undecodable;
    }
    bytes = std::vector<uint8_t>();
    for (int s = shrink; s > 1; s /= 2) image = ImageScale::halve(image);
    return Status::Ok;
}

}  // namespace

struct TextureCache::Job {
    std::string path;
    int shrink = 1;
    Backend* backend = nullptr;
    bool started = false;
    bool done = false;
    Status status = Status::Unreadable;
    Image image;
    // With a device: the file's bytes and the begun texture they decode straight into.
    std::vector<uint8_t> bytes;
    PixelTarget target;
    RenderDevice* device = nullptr;

    // On the main thread, before the job is queued: the texture to decode into, when the device
    // can give one and the header reads. Otherwise the job decodes to an image as before, which
    // also finds out why a file fails.
    void begin() {
        RenderDevice* dev = backend ? backend->renderDevice() : nullptr;
        int w = 0, h = 0;
        if (!dev || shrink > 2 || !FileUtils::getInstance()->getDataFromFile(path, bytes) ||
            !backend->imageSize(bytes, &w, &h)) {
            bytes = std::vector<uint8_t>();
            return;
        }
        if (shrink == 2) {
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
        if (dev->beginTexture(w, h, target))
            device = dev;
        else
            bytes = std::vector<uint8_t>();
    }

    void run() {
        try {
            if (device) {
                bool ok;
                if (shrink == 2) {
                    Image full;
                    ok = backend->decodeImage(bytes, full) && ImageScale::halveInto(full, target);
                } else {
                    ok = backend->decodeImageInto(bytes, target);
                }
                if (ok) target.toDeviceOrder();
                status = ok ? Status::Ok : Status::Undecodable;
                bytes = std::vector<uint8_t>();
            } else {
                status = readAndDecode(backend, path, shrink, image);
            }
        } catch (...) {
            // Out of memory for one picture: that file fails, the others go on.
            status = Status::Undecodable;
            image = Image();
        }
    }

    // A texture begun and never finished goes back to the device.
    void abandon() {
        if (device) device->abandonTexture(target);
        device = nullptr;
    }
};

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

// At exit the render device may be gone already: the workers are only joined, and what they
// began is left to the process's end.
TextureCache::~TextureCache() { joinWorkers(false); }

std::string TextureCache::keyFor(const std::string& path, int shrink) {
    return shrink > 1 ? path + "@1/" + std::to_string(shrink) : path;
}

std::shared_ptr<TextureCache::Job> TextureCache::enqueue(const std::string& key, const std::string& path,
                                                         int shrink, Backend* backend, bool intoTexture) {
    // Only the main thread queues, so the job cannot appear between the look and the insert.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_pending.find(key);
        if (it != m_pending.end()) return it->second;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    job->shrink = shrink;
    job->backend = backend;
    if (intoTexture) job->begin();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending[key] = job;
    m_queue.push_back(job);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t cap = std::min<size_t>(kMaxWorkers, cores > 1 ? cores - 1 : 1);
    if (m_running < std::min(cap, m_queue.size())) {
        if (m_running == 0) {
            // Every earlier worker has finished (or is about to return): collect them.
            for (auto& t : m_workers)
                if (t.joinable()) t.join();
            m_workers.clear();
        }
        try {
            m_workers.emplace_back([this, backend] { workerLoop(backend); });
            ++m_running;
        } catch (const std::system_error&) {
            // No thread to be had: whoever waits for the job decodes it.
        }
    }
    return job;
}

void TextureCache::workerLoop(Backend* backend) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        std::shared_ptr<Job> job = m_queue.front();
        m_queue.pop_front();
        job->started = true;
        lock.unlock();
        job->run();
        lock.lock();
        job->done = true;
        m_ready.notify_all();
    }
    --m_running;
    lock.unlock();
    if (backend) backend->endWorkerThread();
}

void TextureCache::waitFor(const std::shared_ptr<Job>& job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!job->done) {
        if (!job->started || !m_queue.empty()) {
            // Rather than wait, decode whatever nobody has taken yet (this job first).
            std::shared_ptr<Job> mine = job;
            if (job->started) {
                mine = m_queue.front();
                m_queue.pop_front();
            } else {
                m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
            }
            mine->started = true;
            lock.unlock();
            mine->run();
            lock.lock();
            mine->done = true;
            m_ready.notify_all();
            continue;
        }
        m_ready.wait(lock, [&] { return job->done || !m_queue.empty(); });
    }
}

void TextureCache::joinWorkers(bool abandonTextures) {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Jobs nobody started are dropped; the workers finish the ones they hold.
        m_queue.clear();
        workers.swap(m_workers);
    }
    for (auto& t : workers)
        if (t.joinable()) t.join();
    std::map<std::string, std::shared_ptr<Job>> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_pending);
    }
    if (abandonTextures)
        for (auto& [key, job] : pending) job->abandon();
    m_toStart.clear();
}

void TextureCache::prefetchImages(const std::vector<std::string>& files, int shrink) {
    if (!Director::getInstance()->getBackend()) return;
    // Started once the frame being made is shown: beginning a texture takes the main thread a
    // moment, which the next frame can spare better.
    for (const auto& file : files)
        m_toStart.emplace_back(FileUtils::getInstance()->fullPathForFilename(file), std::max(1, shrink));
}

void TextureCache::startPrefetches() {
    if (m_toStart.empty()) return;
    Backend* backend = Director::getInstance()->getBackend();
    if (!backend) {
        m_toStart.clear();
        return;
    }
    // A few a frame: beginning a texture allocates (and the system zeroes) all of its memory,
    // which for a whole screen's sheets at once held the frame after the first up for a tenth
    // of a second. One asked for before its turn is begun when it is added.
    int begun = 0;
    size_t i = 0;
    for (; i < m_toStart.size() && begun < kPrefetchesPerFrame; ++i) {
        const auto& [path, shrink] = m_toStart[i];
        if (m_textures.count(keyFor(path, shrink))) continue;
        enqueue(keyFor(path, shrink), path, shrink, backend, true);
        ++begun;
    }
    m_toStart.erase(m_toStart.begin(), m_toStart.begin() + static_cast<std::ptrdiff_t>(i));
}

Texture2D* TextureCache::settle(const std::string& file, const std::string& path, int shrink, Job* job) {
    const std::string key = keyFor(path, shrink);
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->second;
    if (job && job->device) {
        TextureHandle handle = 0;
        const int w = job->target.width, h = job->target.height;
        if (job->status == Status::Ok) handle = job->device->finishTexture(job->target);
        job->abandon();
        if (!handle) {
            logOnce(("tex:" + path).c_str(), "texture: cannot decode '%s'", file.c_str());
            return nullptr;
        }
        Texture2D* t = Texture2D::createWithHandle(handle, w, h, shrink);
        if (!t) return nullptr;
        t->setPictureScale(FileUtils::getInstance()->pictureScaleOf(path));
        t->setSourcePath(path);
        t->retain();
        m_textures[key] = t;
        return t;
    }
    Image image;
    Status status;
    if (job) {
        status = job->status;
        image = std::move(job->image);
    } else {
        status = readAndDecode(Director::getInstance()->getBackend(), path, shrink, image);
    }
    if (status == Status::Unreadable) {
        logOnce(("tex:" + path).c_str(), "texture: cannot read '%s'", file.c_str());
        return nullptr;
    }
    if (status == Status::Undecodable) {
        logOnce(("tex:" + path).c_str(), "texture: cannot decode '%s'", file.c_str());
        return nullptr;
    }
    Texture2D* t = Texture2D::createWithImage(image, shrink);
    if (!t) return nullptr;
    t->setPictureScale(FileUtils::getInstance()->pictureScaleOf(path));
    t->setSourcePath(path);
    t->retain();
    m_textures[key] = t;
    return t;
}

Texture2D* TextureCache::addImage(const std::string& file, int shrink) {
    shrink = std::max(1, shrink);
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    auto it = m_textures.find(keyFor(path, shrink));
    if (it != m_textures.end()) return it->second;
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto p = m_pending.find(keyFor(path, shrink));
        if (p != m_pending.end()) {
            job = p->second;
            m_pending.erase(p);
        }
    }
    if (!job) {
        // Asked for before its prefetch started: decoded here, straight into its texture.
        Backend* backend = Director::getInstance()->getBackend();
        for (const auto& [p, s] : m_toStart)
            if (backend && p == path && s == shrink) {
                job = enqueue(keyFor(path, shrink), path, shrink, backend, true);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pending.erase(keyFor(path, shrink));
                break;
            }
    }
    if (job) waitFor(job);
    return settle(file, path, shrink, job.get());
}

std::vector<Texture2D*> TextureCache::addImages(const std::vector<std::string>& files, int shrink) {
    shrink = std::max(1, shrink);
    std::vector<Texture2D*> result(files.size(), nullptr);
    std::vector<std::string> paths(files.size());
    std::vector<std::shared_ptr<Job>> jobs(files.size());
    Backend* backend = Director::getInstance()->getBackend();
    // One job per distinct picture not yet cached; names resolving to the same file share it.
    for (size_t i = 0; i < files.size(); ++i) {
        paths[i] = FileUtils::getInstance()->fullPathForFilename(files[i]);
        if (!m_textures.count(keyFor(paths[i], shrink)) && backend)
            jobs[i] = enqueue(keyFor(paths[i], shrink), paths[i], shrink, backend, true);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& job : jobs)
            if (job) m_pending.erase(keyFor(job->path, job->shrink));
    }
    // In list order, each as soon as it is ready, so uploads overlap the decoding of later files.
    for (size_t i = 0; i < files.size(); ++i) {
        if (jobs[i]) waitFor(jobs[i]);
        result[i] = settle(files[i], paths[i], shrink, jobs[i].get());
    }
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
    m_keptWhileShown.erase(it->second);
    m_warmUps.erase(it->second);
    it->second->release();
    m_textures.erase(it);
}

void TextureCache::removeAllTextures() {
    joinWorkers(true);
    m_keptWhileShown.clear();
    m_warmUps.clear();
    for (auto& [k, t] : m_textures) t->release();
    m_textures.clear();
}

void TextureCache::setKeptWhileShown(Texture2D* texture, bool kept) {
    if (!texture) return;
    if (kept)
        m_keptWhileShown.insert(texture);
    else
        m_keptWhileShown.erase(texture);
}

void TextureCache::beginFirstFrame() {
    for (Texture2D* t : m_keptWhileShown) t->clearDrawn();
}

void TextureCache::endFirstFrame() {
    for (Texture2D* t : m_keptWhileShown)
        if (!t->wasDrawn()) t->releasePixels();
}

void TextureCache::warmUp(Texture2D* texture) {
    Backend* backend = Director::getInstance()->getBackend();
    if (!texture || texture->hasPixels() || texture->getSourcePath().empty() || !backend) return;
    if (m_warmUps.count(texture)) return;
    const std::string& path = texture->getSourcePath();
    // Queued under a key of its own: it belongs to this texture, not to a later addImage. It
    // decodes to an image, which restorePixels takes.
    const std::string key = "warm:" + keyFor(path, texture->getShrink());
    m_warmUps[texture] = enqueue(key, path, texture->getShrink(), backend, false);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.erase(key);
}

bool TextureCache::reloadPixels(Texture2D* texture) {
    if (!texture || texture->getSourcePath().empty()) return false;
    Image image;
    const std::string& path = texture->getSourcePath();
    Status status = Status::Unreadable;
    auto warm = m_warmUps.find(texture);
    if (warm != m_warmUps.end()) {
        std::shared_ptr<Job> job = warm->second;
        m_warmUps.erase(warm);
        waitFor(job);
        status = job->status;
        image = std::move(job->image);
    } else {
        try {
            status = readAndDecode(Director::getInstance()->getBackend(), path, texture->getShrink(), image);
        } catch (...) {
            status = Status::Undecodable;
        }
    }
    if (status == Status::Ok && texture->restorePixels(image)) return true;
    logOnce(("texreload:" + path).c_str(), "texture: cannot read '%s' again", path.c_str());
    return false;
}

}  // namespace bamboo
