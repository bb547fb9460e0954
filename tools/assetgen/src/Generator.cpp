#include "Generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BitmapFont.h"
#include "Catalog.h"
#include "Mp3Writer.h"
#include "Png.h"
#include "Preview.h"
#include "Sounds.h"
#include "StringTables.h"
#include "Text.h"
#include "art/Scenery.h"

namespace assetgen {

namespace {
using Task = std::function<bool(std::string&)>;

// An empty path skips the loop and fails at the stat below.
bool makeDir(const std::string& path, std::string& error) {
    // Create each missing level in turn, like mkdir -p.
    for (size_t i = 1; i <= path.size(); ++i) {
        // For "a/b" this makes "a" and then "a/b". Starting at index 1 passes over the leading
        // slash of an absolute path.
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                error = "cannot create directory " + part;
                return false;
            }
        }
    }
    // EEXIST is accepted above but also comes back for a plain file of that name, so the final
    // path is checked to be a directory.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a directory";
        return false;
    }
    return true;
}

// Runs the tasks on a few threads; reports the first failure in task order.
bool runAll(const std::vector<Task>& tasks, std::string& error) {
    std::vector<std::string> errors(tasks.size());
    // These are chars rather than bools because vector<bool> packs its flags into shared words,
    // and threads setting neighbouring flags would then race.
    std::vector<char> ok(tasks.size(), 1);
    std::atomic<size_t> next{0};
    // hardware_concurrency may return 0 when the count is unknown, which becomes one worker; 16
    // cores are held to 8.
    unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            // The atomic increment gives each index to a single worker. With three tasks, indices
            // 0 to 2 are run and a worker that draws 3 or more leaves its loop.
            for (size_t i = next++; i < tasks.size(); i = next++) ok[i] = tasks[i](errors[i]) ? 1 : 0;
        });
    // Joining first makes the workers' writes to ok and errors visible to the loop below.
    for (auto& t : pool) t.join();
    for (size_t i = 0; i < tasks.size(); ++i)
        if (!ok[i]) {
            error = errors[i];
            return false;
        }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        error = "cannot read " + from;
        return false;
    }
    std::ofstream out(to, std::ios::binary);
    // Copying from an empty source inserts no characters, which sets the fail bit, so an empty
    // file is refused here too.
    out << in.rdbuf();
    if (!out) {
        error = "cannot write " + to;
        return false;
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool initFonts(const FontPaths& fonts, std::string& error) {
    return Text::init(fonts.latin, fonts.cjk, error);
}

// Sheets are drawn from the largest down so the longest jobs start first.
std::vector<SheetSpec> sheetsBySize() {
    std::vector<SheetSpec> sheets = allSheets();
    std::stable_sort(sheets.begin(), sheets.end(), [](const SheetSpec& a, const SheetSpec& b) {
        auto area = [](const SheetSpec& s) {
            long n = 0;
            for (const auto& f : s.frames) n += long(f.w) * f.h;
            return n;
        };
        return area(a) > area(b);
    });
    return sheets;
}

// The 2x set: the sheets drawn again at twice the size for frames wider than the 640-point
// design, so they are drawn from more pixels than they cover instead of magnified. The effect
// sheets stay out: the game keeps them at half size anyway, and they only flash by.
constexpr const char* kScaledSetDir = "2x";
bool inScaledSet(const SheetSpec& sheet) { return sheet.name.rfind("propseffect", 0) != 0; }

Task sheetTask(const SheetSpec& sheet, const std::string& dir, int scale) {
    return [&sheet, dir, scale](std::string& e) {
        BuiltSheet b;
        if (!buildSheet(sheet, b, e, scale)) return false;
        bool ok = writePng(b.texture, dir + "/" + sheet.name + ".png", e) &&
                  writeText(dir + "/" + sheet.name + ".plist", plistText(b), e);
        b.release();
        return ok;
    };
}
}  // namespace

bool generateAll(const std::string& outDir, const FontPaths& fonts, std::string& error) {
    const std::string scaledDir = outDir + "/" + kScaledSetDir;
    if (!initFonts(fonts, error) || !makeDir(outDir, error) || !makeDir(outDir + "/fonts", error) ||
        !makeDir(scaledDir, error))
        return false;
    std::vector<SheetSpec> sheets = sheetsBySize();
    std::vector<SoundSpec> sounds = allSounds();
    std::vector<Task> tasks;
    // Music first: the tracks are the longest single jobs.
    for (const auto& s : sounds)
        if (s.music)
            tasks.emplace_back(
                [s, outDir](std::string& e) { return writeMp3(s.render(), true, outDir + "/" + s.file, e); });
    // The 2x sheets are the longest sheet jobs.
    for (const auto& sheet : sheets)
        if (inScaledSet(sheet)) tasks.emplace_back(sheetTask(sheet, scaledDir, 2));
    for (const auto& sheet : sheets) tasks.emplace_back(sheetTask(sheet, outDir, 1));
    for (const auto& s : sounds)
        if (!s.music)
            tasks.emplace_back([s, outDir](std::string& e) {
                return writeMp3(s.render(), false, outDir + "/" + s.file, e);
            });
    // Not a game asset: the desktop window's surround.
    tasks.emplace_back([outDir](std::string& e) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 1024);
        cairo_t* cr = cairo_create(surface);
        art::scenery::windowScenery(cr, 1024, 1024);
        cairo_destroy(cr);
        bool ok = writePng(surface, outDir + "/window_scenery.png", e);
        cairo_surface_destroy(surface);
        return ok;
    });
    for (const auto& f : allBitmapFonts())
        tasks.emplace_back([f, outDir](std::string& e) { return writeBitmapFont(f, outDir, e); });
    for (const auto& lang : languages())
        tasks.emplace_back([lang, outDir](std::string& e) { return writeStringTable(lang, outDir, e); });
    tasks.emplace_back([fonts, outDir](std::string& e) {
        // Label fonts the engine loads by name; fonts.txt maps each name to its file.
        return copyFile(fonts.cjk, outDir + "/fonts/DroidSans.ttc", e) &&
               copyFile(fonts.latin, outDir + "/fonts/Arial.ttf", e) &&
               copyFile(fonts.cjkLicence, outDir + "/fonts/LICENSE-wqy-microhei.txt", e) &&
               copyFile(fonts.latinLicence, outDir + "/fonts/LICENSE-dejavu.txt", e) &&
               writeText(outDir + "/fonts/fonts.txt",
                         "DroidSans\tfonts/DroidSans.ttc\nArial\tfonts/Arial.ttf\n", e);
    });
    return runAll(tasks, error);
}

bool generatePreviews(const std::string& dir, const FontPaths& fonts, std::string& error) {
    if (!initFonts(fonts, error) || !makeDir(dir, error)) return false;
    std::vector<SheetSpec> sheets = sheetsBySize();
    std::vector<Task> tasks;
    tasks.reserve(sheets.size());
    for (const auto& sheet : sheets)
        tasks.emplace_back([&sheet, dir](std::string& e) {
            return writeContactSheet(sheet, dir + "/" + sheet.name + ".png", e);
        });
    return runAll(tasks, error);
}

}  // namespace assetgen
