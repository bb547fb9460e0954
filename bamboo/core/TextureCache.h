#pragma once
// Loads image files once and shares the textures by full path. A missing or undecodable file
// is logged once and yields null. Files can be decoded ahead on background threads, and the
// pixels of pictures that only some screens show are given back while no screen draws them.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bamboo {

class Backend;
class Texture2D;
struct Image;

class TextureCache {
public:
    static TextureCache* getInstance();
    ~TextureCache();

    // Resolves `file` through the search paths; null when it cannot be loaded. shrink 2 keeps the
    // picture at half its file's width and height (and its size in points: see Texture2D); such
    // a texture is cached apart from the full-size one.
    Texture2D* addImage(const std::string& file, int shrink = 1);
    // Several files at once: read and decoded on worker threads (the backend's decodeImage must
    // allow calls from several threads), their textures made on this thread in list order. One
    // result per file, with the cache keys and log lines of addImage called on each in turn.
    std::vector<Texture2D*> addImages(const std::vector<std::string>& files, int shrink = 1);
    // Starts reading and decoding the files on worker threads and returns at once, so that a
    // later addImage or addImages of them (same shrink) only waits for what is left. Files
    // already cached or under way are skipped; failures are logged when the file is added.
    void prefetchImages(const std::vector<std::string>& files, int shrink = 1);
    // Registers a texture made from pixels under a key of the caller's choosing.
    Texture2D* addImage(const Image& image, const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    // Releases every texture (before the render device goes away) and waits for the workers,
    // dropping what they decoded ahead.
    void removeAllTextures();
    size_t size() const { return m_textures.size(); }

    // Pictures are drawn at about `scale` frame pixels per pixel of the plain (1x) files. On a
    // device that stretches slowly (RenderDevice::stretchesSlowly), those a picture set holds
    // larger are stored at that size (their fit, ImageScale::scale), so that they are drawn texel
    // for pixel instead of stretched every frame; their size in points stays the same. 0 (the
    // default) keeps every picture as read. Pictures already loaded keep their size; shrunk ones
    // are never fitted.
    void setDrawnScale(float scale);
    float getDrawnScale() const { return m_drawnScale; }

    // A texture kept only while shown gives its pixels back when the first frame of a new scene
    // does not draw it, and reads them again from its file the next time it is drawn: for
    // pictures that only a screen or two shows.
    void setKeptWhileShown(Texture2D* texture, bool kept);
    // The director calls this after each frame it draws: the next prefetches asked for begin,
    // at most kPrefetchesPerFrame of them.
    void startPrefetches();
    static constexpr int kPrefetchesPerFrame = 2;
    // The director calls these around the first frame it draws of a new running scene.
    void beginFirstFrame();
    void endFirstFrame();
    // Starts reading a texture's given-up pixels again in the background, for a draw coming soon:
    // the draw then takes them without waiting (or waits only for what is left).
    void warmUp(Texture2D* texture);
    // Reads a texture's pixels again from its file (Texture2D calls it when drawn without them).
    bool reloadPixels(Texture2D* texture);

private:
    struct Job;
    static std::string keyFor(const std::string& path, int shrink);
    // The pending job under key, queued (and a worker started) when new; intoTexture: decoded
    // straight into a texture begun here, when the device can. Main thread only.
    std::shared_ptr<Job> enqueue(const std::string& key, const std::string& path, int shrink,
                                 Backend* backend, bool intoTexture, float fit = 0);
    // The fit a picture from path gets now (1: as read).
    float fitFor(const std::string& path, int shrink) const;
    // Until the job is done; the caller decodes queued jobs meanwhile.
    void waitFor(const std::shared_ptr<Job>& job);
    void workerLoop(Backend* backend);
    // Waits for the workers and drops every pending job; abandonTextures: hands the textures
    // they began back to the device.
    void joinWorkers(bool abandonTextures);
    Texture2D* settle(const std::string& file, const std::string& path, int shrink, Job* job);

    float m_drawnScale = 0;
    std::map<std::string, Texture2D*> m_textures;
    std::set<Texture2D*> m_keptWhileShown;
    std::map<Texture2D*, std::shared_ptr<Job>> m_warmUps;
    std::vector<std::pair<std::string, int>> m_toStart;  // prefetches not begun: path, shrink

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::shared_ptr<Job>> m_queue;               // not started yet
    std::map<std::string, std::shared_ptr<Job>> m_pending;  // by cache key, until added
    std::vector<std::thread> m_workers;
    size_t m_running = 0;  // workers not yet finished
};

}  // namespace bamboo
