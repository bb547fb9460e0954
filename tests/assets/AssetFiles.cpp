/*
 * Reads atlas lists, PNGs, bitmap fonts and the asset list from disk into plain structs, and
 * writes pictures out as PNG. The text formats go through readFile, which loads the whole file
 * into a string before it is parsed. For property lists, expat callbacks build a tree of Node
 * inside a ParseState, and readPlist then picks its fields from that tree. readFrame joins the
 * pieces: it parses a sheet's list, decodes the texture beside it and copies out one rectangle.
 */
#include "AssetFiles.h"

#include <dirent.h>
#include <expat.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace assettest {

std::string resourcesDir() { return ASSETS_RESOURCES_DIR; }

// `ok` is set right after opening, so an empty file gives an empty string with `ok` true.
std::string readFile(const std::string& path, bool* ok) {
    std::ifstream f(path, std::ios::binary);
    if (ok) *ok = bool(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> listFiles(const std::string& dir) {
    std::vector<std::string> out;
    // `rel` is the path below `dir`, so entries come out as "2x/common.png" without `dir` in
    // front. A std::function is used because the lambda has to call itself.
    std::function<void(const std::string&)> walk = [&](const std::string& rel) {
        std::string full = rel.empty() ? dir : dir + "/" + rel;
        DIR* d = opendir(full.c_str());
        // A directory that cannot be opened adds nothing, so a missing `dir` gives an empty list.
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string r = rel.empty() ? n : rel + "/" + n;
            struct stat st;
            if (stat((dir + "/" + r).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                walk(r);
            else if (S_ISREG(st.st_mode))
                out.push_back(r);
        }
        closedir(d);
    };
    walk("");
    // readdir promises no order, so sorting keeps the result the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
// The plist as a tree of (key -> value) where values are strings, integers, booleans or dicts.
struct Node {
    // `type` is the element name. A boolean has no text and is told by its `type`, "true" or
    // "false".
    std::string type, text;
    std::vector<std::pair<std::string, Node>> dict;
};

struct ParseState {
    // The open dicts, outermost first, as pointers into `root`. A dict gains entries only while it
    // is the innermost one, so its vector never reallocates under a child still on the stack.
    std::vector<Node*> stack;
    // Parallel to `stack`: for each open dict, the key still waiting for its value, or empty. The
    // two must be pushed and popped together.
    std::vector<std::string> pendingKey;
    Node root;
    std::string chars;
    bool inKey = false;
    // Setting this does not stop expat; readPlist looks at it once the XML has parsed.
    std::string error;
};

void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char**) {
    auto* s = static_cast<ParseState*>(ud);
    std::string n = name;
    // Drops the whitespace between tags, which expat also reports as character data.
    s->chars.clear();
    if (n == "plist") return;
    if (n == "key") {
        s->inKey = true;
        return;
    }
    Node node;
    node.type = n;
    if (s->stack.empty()) {
        if (n != "dict") s->error = "root is not a dict";
        s->root = node;
        s->stack.push_back(&s->root);
        s->pendingKey.push_back("");
        return;
    }
    Node* parent = s->stack.back();
    if (parent->type != "dict" || s->pendingKey.back().empty()) {
        s->error = "value without key";
        return;
    }
    parent->dict.emplace_back(s->pendingKey.back(), node);
    // A key serves one value: once cleared, a second value in a row fails the check above.
    s->pendingKey.back().clear();
    if (n == "dict") {
        // Taken after emplace_back, which may have moved the elements. Only dicts are pushed.
        s->stack.push_back(&parent->dict.back().second);
        s->pendingKey.push_back("");
    }
}

void XMLCALL onEnd(void* ud, const XML_Char* name) {
    auto* s = static_cast<ParseState*>(ud);
    std::string n = name;
    if (n == "key") {
        s->inKey = false;
        if (!s->stack.empty()) s->pendingKey.back() = s->chars;
    } else if (n == "dict") {
        if (!s->stack.empty()) {
            s->stack.pop_back();
            s->pendingKey.pop_back();
        }
    } else if (n != "plist" && !s->stack.empty() && !s->stack.back()->dict.empty()) {
        // Leaves are not pushed, so the value closing here is the entry last added to the open
        // dict.
        s->stack.back()->dict.back().second.text = s->chars;
    }
    s->chars.clear();
}

// expat may deliver one run of text in several calls, so the pieces are appended.
void XMLCALL onChars(void* ud, const XML_Char* text, int len) {
    static_cast<ParseState*>(ud)->chars.append(text, size_t(len));
}

// Null when the key is absent, and also for a leaf, whose `dict` is empty. The pointer lives only
// as long as the tree.
const Node* find(const Node& n, const std::string& key) {
    for (const auto& [k, v] : n.dict)
        if (k == key) return &v;
    return nullptr;
}

// Reads "{{x,y},{w,h}}" or "{w,h}" into numbers.
std::vector<int> numbers(const std::string& s) {
    std::vector<int> out;
    std::string cur;
    // The added comma flushes a number that ends the string. "{{2,3},{40,50}}" gives 2, 3, 40, 50.
    for (char c : s + ",") {
        if ((c >= '0' && c <= '9') || c == '-') {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::stoi(cur));
            cur.clear();
        }
    }
    return out;
}
}  // namespace

// Fields are copied to `out` as they are checked, so after a false return it may be partly filled.
bool readPlist(const std::string& path, Plist& out, std::string& error) {
    bool ok = false;
    std::string xml = readFile(path, &ok);
    if (!ok) {
        error = "cannot read " + path;
        return false;
    }
    ParseState st;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &st);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onChars);
    // The final 1 marks this as the whole document, so a file cut short is an error.
    bool parsed = XML_Parse(p, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
    if (!parsed) error = path + ": " + XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    if (!parsed) return false;
    if (!st.error.empty()) {
        error = path + ": " + st.error;
        return false;
    }
    const Node* frames = find(st.root, "frames");
    const Node* meta = find(st.root, "metadata");
    if (!frames || !meta) {
        error = path + ": missing frames or metadata";
        return false;
    }
    const Node* fmt = find(*meta, "format");
    const Node* size = find(*meta, "size");
    const Node* tex = find(*meta, "textureFileName");
    if (!fmt || !size || !tex) {
        error = path + ": incomplete metadata";
        return false;
    }
    out.format = std::stoi(fmt->text);
    auto wh = numbers(size->text);
    if (wh.size() != 2) {
        error = path + ": bad size";
        return false;
    }
    out.width = wh[0];
    out.height = wh[1];
    out.texture = tex->text;
    for (const auto& [name, f] : frames->dict) {
        const Node* fr = find(f, "frame");
        const Node* rot = find(f, "rotated");
        auto r = fr ? numbers(fr->text) : std::vector<int>{};
        // A missing "frame" leaves `r` empty, so the count catches both an absent and a malformed
        // rectangle.
        if (r.size() != 4 || !rot) {
            error = path + ": bad frame " + name;
            return false;
        }
        out.frames[name] = Rect{r[0], r[1], r[2], r[3], rot->type == "true"};
    }
    return true;
}

bool readPng(const std::string& path, Image& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Must come before PNG_IMAGE_SIZE, which works out the bytes from the format: 2 by 3 pixels of
    // RGBA take 24.
    img.format = PNG_FORMAT_RGBA;
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
    bool ok = png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// `image.rgba` must hold width * height * 4 bytes, with no padding between rows (the stride of 0).
bool writePng(const std::string& path, const Image& image) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(image.width);
    img.height = png_uint_32(image.height);
    img.format = PNG_FORMAT_RGBA;
    bool ok = png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

std::string texturePath(const std::string& sheet, const Plist& plist) {
    // "2x/common" keeps its folder, "2x/", while "common" has none and resolves directly in the
    // resources directory.
    const size_t slash = sheet.find_last_of('/');
    return resourcesDir() + "/" + (slash == std::string::npos ? "" : sheet.substr(0, slash + 1)) +
           plist.texture;
}

bool readFrame(const std::string& sheet, const std::string& frame, Image& out) {
    Plist plist;
    std::string error;
    Image texture;
    if (!readPlist(resourcesDir() + "/" + sheet + ".plist", plist, error) ||
        !readPng(texturePath(sheet, plist), texture))
        return false;
    auto it = plist.frames.find(frame);
    // Rows are copied as they stand, so a frame stored rotated is refused rather than turned.
    if (it == plist.frames.end() || it->second.rotated) return false;
    const Rect& r = it->second;
    out.width = r.w;
    out.height = r.h;
    out.rgba.assign(size_t(r.w) * r.h * 4, 0);
    // For a frame at x 10, y 20 in a texture 100 wide, the first row starts at byte (20 * 100 +
    // 10) * 4 = 8040.
    for (int y = 0; y < r.h; ++y)
        std::copy_n(&texture.rgba[(size_t(r.y + y) * texture.width + r.x) * 4], size_t(r.w) * 4,
                    &out.rgba[size_t(y) * r.w * 4]);
    return true;
}

// mkdir's result is not checked, so a directory left by an earlier run is simply reused.
std::string outputDir() {
    std::string dir = ASSETS_OUT_DIR;
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

bool readFnt(const std::string& path, Fnt& out, std::string& error) {
    bool ok = false;
    std::istringstream in(readFile(path, &ok));
    if (!ok) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        std::map<std::string, std::string> kv;
        std::string tok;
        while (ls >> tok) {
            auto eq = tok.find('=');
            if (eq == std::string::npos) continue;
            std::string v = tok.substr(eq + 1);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            kv[tok.substr(0, eq)] = v;
        }
        // A key absent from the line reads as -1, which for lineHeight then fails the final check.
        auto num = [&](const char* k) { return kv.count(k) ? std::stoi(kv[k]) : -1; };
        if (tag == "common") {
            out.lineHeight = num("lineHeight");
            out.base = num("base");
            out.scaleW = num("scaleW");
            out.scaleH = num("scaleH");
            out.pages = num("pages");
        } else if (tag == "page") {
            out.page = kv["file"];
        } else if (tag == "chars") {
            out.count = num("count");
        } else if (tag == "char") {
            out.chars[num("id")] = Glyph{num("x"),       num("y"),       num("width"),   num("height"),
                                         num("xoffset"), num("yoffset"), num("xadvance")};
        }
    }
    if (out.lineHeight <= 0 || out.page.empty()) {
        error = path + ": missing common or page line";
        return false;
    }
    return true;
}

bool readAssetList(const std::string& path, std::vector<AssetLine>& out) {
    bool ok = false;
    std::istringstream in(readFile(path, &ok));
    if (!ok) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto t1 = line.find('\t');
        // Passes a missing first tab on as npos, so one test covers both. In "a\tbc\td" the tabs
        // are at 1 and 4, and the middle field is 2 characters from 2.
        auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) return false;
        out.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
    // A list with no entries counts as a failure, so a test cannot pass by checking nothing.
    return !out.empty();
}

}  // namespace assettest
