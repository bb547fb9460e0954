#include "Data/CGameData.h"

#include <json/json.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "App/CTools.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

CGameData* CGameData::m_pSharedGameData = nullptr;
const char* const CGameData::FILE_NAME = "gd";
const char* const CGameData::KEY_USERNAME = "username";
const char* const CGameData::KEY_USERID = "userid";
const char* const CGameData::KEY_HIGHSCORE = "highscore";
const char* const CGameData::KEY_CACHESCORE = "cachescore";
const char* const CGameData::KEY_ITEM = "item";
const char* const CGameData::KEY_SUB_ROW = "row";
const char* const CGameData::KEY_SUB_COLUMN = "column";
const char* const CGameData::KEY_SUB_TYPE = "type";
const char* const CGameData::KEY_SUB_VARIANT = "variant";
const char* const CGameData::KEY_PROPS = "props";
const char* const CGameData::KEY_COIN = "coin";
const char* const CGameData::KEY_ISPOSTSCORE = "ispostscore";
const char* const CGameData::KEY_HIGHESTPOSTSCORE = "highestpostscore";
const char* const CGameData::KEY_ERASEPANDANUM = "erasepandanum";
const char* const CGameData::KEY_GAMETIME = "gametime";
const char* const CGameData::KEY_FIRSTPLAY = "firstplay";
const char* const CGameData::KEY_DAILYPACK = "dailypack";
const char* const CGameData::LAST_GOOD_SUFFIX = ".last";
const char* const CGameData::DAMAGED_SUFFIX = ".damaged";
const unsigned char CGameData::FILE_KEY = 0xA7;

namespace {

CGameData::SaveFailureHandler& saveFailureHandler() {
    static CGameData::SaveFailureHandler handler;
    return handler;
}

// Moves a damaged file to a name of its own ("gd.damaged", "gd.damaged.1"...), so that no
// earlier damaged copy is overwritten; once MAX_DAMAGED_COPIES are kept, the oldest of them
// makes room.
void setAside(const std::string& path) {
    const std::string base = CGameData::getFilePath() + CGameData::DAMAGED_SUFFIX;
    std::string target;
    std::string oldest;
    time_t oldestTime = 0;
    for (int k = 0; k < CGameData::MAX_DAMAGED_COPIES && target.empty(); ++k) {
        const std::string name = k == 0 ? base : base + "." + std::to_string(k);
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) {
            target = name;
        } else if (oldest.empty() || st.st_mtime < oldestTime) {
            oldest = name;
            oldestTime = st.st_mtime;
        }
    }
    if (target.empty()) {
        std::remove(oldest.c_str());
        target = oldest;
    }
    if (std::rename(path.c_str(), target.c_str()) == 0)
        BBLOG("save file '%s' damaged; kept as '%s'", path.c_str(), target.c_str());
    else
        BBLOG("save file '%s' damaged and could not be moved aside: %s", path.c_str(), std::strerror(errno));
}

// An integer member; booleans read as 0/1, fractions are dropped. False for anything
// else, including numbers outside the int range.
bool readInt(const Json::Value& v, int& out) {
    if (v.isBool()) {
        out = v.asBool() ? 1 : 0;
        return true;
    }
    if (v.isInt()) {
        out = v.asInt();
        return true;
    }
    if (v.isDouble()) {
        double d = v.asDouble();
        if (std::isfinite(d) && d > static_cast<double>(INT_MIN) - 1.0 &&
            d < static_cast<double>(INT_MAX) + 1.0) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return false;
}

// Like readInt but never below 0: counts and scores in the file are never negative.
bool readCount(const Json::Value& v, int& out) {
    int i;
    if (!readInt(v, i)) return false;
    out = std::max(i, 0);
    return true;
}

bool readBool(const Json::Value& v, bool& out) {
    int i;
    if (!readInt(v, i)) return false;
    out = i != 0;
    return true;
}

// Copies at most size-1 bytes and always terminates; a cut never splits a UTF-8 sequence.
void copyText(char* dst, int size, const char* src) {
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(size - 1)) {
        n = static_cast<size_t>(size - 1);
        // Back off over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int clampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads a whole file; `missing` tells a file that is not there from one that failed. Only a
// regular file is read: a FIFO or a device in its place would block the start.
bool readWholeFile(const std::string& path, std::string& out, bool* missing) {
    using R = bamboo::FileUtils::ReadResult;
    const R r = bamboo::FileUtils::readRegularFile(path, static_cast<size_t>(CGameData::MAX_FILE_SIZE), out);
    // An unreadable file is left alone, as a missing one is: it may read again next time.
    *missing = r == R::Missing || r == R::Failed;
    if (r == R::TooLarge)
        BBLOG("save file '%s': larger than %ld bytes", path.c_str(), CGameData::MAX_FILE_SIZE);
    if (r == R::NotRegular) BBLOG("save file '%s' is not a regular file", path.c_str());
    return r == R::Ok;
}

}  // namespace

CGameData* CGameData::sharedGameData() {
    if (!m_pSharedGameData) {
        m_pSharedGameData = new CGameData();
        m_pSharedGameData->load();
    }
    return m_pSharedGameData;
}

void CGameData::purgeSharedGameData() {
    delete m_pSharedGameData;
    m_pSharedGameData = nullptr;
}

CGameData::CGameData()
    : m_bDirty(false),
      m_pPropsNum(new int[PROPS_NUM]()),
      m_iCacheScore(0),
      m_iCoin(0),
      m_bIsPostScore(false),
      m_iHighestPostScore(0),
      m_iErasePandaNum(0),
      m_fGameTime(0.f),
      m_bFirstPlay(true),
      m_iCacheScoreMask(0),
      m_iCoinMask(0),
      m_uMaskState(0) {
    std::fill(m_iHighScores, m_iHighScores + HIGHSCORE_NUM, 0);
    m_szUserName[0] = '\0';
    m_szUserID[0] = '\0';
    // Not lrand48: the board's random sequence must not depend on the record.
    try {
        std::random_device rd;
        m_uMaskState = rd();
    } catch (const std::exception&) {
        m_uMaskState = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this) >> 4);
    }
    if (m_uMaskState == 0) m_uMaskState = 0x9E3779B9u;  // xorshift must not start at 0
    storeCoin(0);
    storeCacheScore(0);
}

CGameData::~CGameData() { delete[] m_pPropsNum; }

std::string CGameData::getFilePath() {
    return bamboo::FileUtils::getInstance()->getWritablePath() + FILE_NAME;
}

std::string CGameData::getLastGoodPath() { return getFilePath() + LAST_GOOD_SUFFIX; }

void CGameData::setSaveFailureHandler(SaveFailureHandler handler) {
    saveFailureHandler() = std::move(handler);
}

int CGameData::nextMask() {
    unsigned int x = m_uMaskState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_uMaskState = x;
    return static_cast<int>(x);
}

void CGameData::storeCoin(int value) {
    m_iCoinMask = nextMask();
    m_iCoin = value ^ m_iCoinMask;
}

void CGameData::storeCacheScore(int value) {
    m_iCacheScoreMask = nextMask();
    m_iCacheScore = value ^ m_iCacheScoreMask;
}

// ---- save file ----

std::string CGameData::buildText() const {
    Json::Value root(Json::objectValue);
    root[KEY_USERNAME] = m_szUserName;
    root[KEY_USERID] = m_szUserID;
    Json::Value& scores = root[KEY_HIGHSCORE] = Json::Value(Json::arrayValue);
    for (int s : m_iHighScores) scores.append(s);
    root[KEY_CACHESCORE] = m_iCacheScore ^ m_iCacheScoreMask;
    if (!m_vCacheItems.empty()) {
        Json::Value& items = root[KEY_ITEM] = Json::Value(Json::arrayValue);
        for (const CacheItem& c : m_vCacheItems) {
            Json::Value cell(Json::objectValue);
            cell[KEY_SUB_ROW] = c.row;
            cell[KEY_SUB_COLUMN] = c.column;
            cell[KEY_SUB_TYPE] = c.type;
            cell[KEY_SUB_VARIANT] = c.variant;
            items.append(cell);
        }
    }
    Json::Value& props = root[KEY_PROPS] = Json::Value(Json::arrayValue);
    for (int i = 0; i < PROPS_NUM; ++i) props.append(m_pPropsNum[i]);
    root[KEY_COIN] = m_iCoin ^ m_iCoinMask;
    root[KEY_ISPOSTSCORE] = m_bIsPostScore;
    root[KEY_HIGHESTPOSTSCORE] = m_iHighestPostScore;
    root[KEY_ERASEPANDANUM] = m_iErasePandaNum;
    root[KEY_GAMETIME] = static_cast<double>(m_fGameTime);
    root[KEY_FIRSTPLAY] = m_bFirstPlay;
    if (m_iDailyPackDate != 0) root[KEY_DAILYPACK] = m_iDailyPackDate;

    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root) + "\n";
}

bool CGameData::save() {
    if (!m_bDirty) return true;
    std::string text = buildText();
    // The text itself stays out of the log: it would undo the scrambling.
    CTools::xorBytes(reinterpret_cast<unsigned char*>(&text[0]), static_cast<int>(text.size()), FILE_KEY);

    const std::string path = getFilePath();
    bamboo::FileUtils* fu = bamboo::FileUtils::getInstance();
    int error = 0;
    if (!fu->writeFileAtomically(path, text, &error)) {
        if (error == 0) error = EIO;
        const bool first = m_iSaveError == 0;
        m_iSaveError = error;
        BBLOG("game data not saved (%s); kept in memory and written at the next save point",
              std::strerror(error));
        if (first && saveFailureHandler()) saveFailureHandler()(error);
        return false;
    }
    m_iSaveError = 0;
    m_bDirty = false;
    BBLOG("game data saved (%zu bytes)", text.size());
    // The copy is what a damaged file falls back to; the record is already safe without it.
    if (!fu->writeFileAtomically(getLastGoodPath(), text)) BBLOG("the last good copy was not updated");
    return true;
}

void CGameData::load() {
    const std::string path = getFilePath();
    const std::string lastPath = getLastGoodPath();
    bool missing = false;
    std::string bytes;
    if (loadFromFile(path, &missing, &bytes)) {
        // A record that loaded is good: it becomes the copy to fall back to (a save file from
        // before the copy existed gets one here).
        std::string copy;
        if (bamboo::FileUtils::readRegularFile(lastPath, static_cast<size_t>(MAX_FILE_SIZE), copy) !=
                bamboo::FileUtils::ReadResult::Ok ||
            copy != bytes)
            bamboo::FileUtils::getInstance()->writeFileAtomically(lastPath, bytes);
        return;
    }
    const bool emptied = m_bLoadedEmptyFile;
    // Its bytes are kept, so nothing the player had is destroyed outright.
    if (!missing && !emptied) setAside(path);

    bool lastMissing = false;
    if (loadFromFile(lastPath, &lastMissing, &bytes)) {
        BBLOG("save file restored from its last good copy");
        m_bDirty = true;
        save();
        return;
    }
    if (!lastMissing && !m_bLoadedEmptyFile) setAside(lastPath);
    if (missing || emptied) return;
    // Nothing good to fall back to: the defaults stand, and the empty file says so next start.
    bamboo::FileUtils::getInstance()->writeFileAtomically(path, std::string());
}

bool CGameData::loadFromFile(const std::string& path, bool* missing, std::string* bytes) {
    std::string text;
    if (!readWholeFile(path, text, missing)) return false;
    // An empty file is one emptied at an earlier start: the defaults stand, nothing to keep.
    m_bLoadedEmptyFile = text.empty();
    if (m_bLoadedEmptyFile) return false;
    *bytes = text;
    CTools::xorBytes(reinterpret_cast<unsigned char*>(&text[0]), static_cast<int>(text.size()), FILE_KEY);
    if (!applyText(text)) {
        BBLOG("save file '%s' does not parse", path.c_str());
        return false;
    }
    return true;
}

bool CGameData::applyText(const std::string& text) {
    Json::Value parsed;
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    } catch (const std::exception& e) {
        // The reader throws on pathological nesting.
        BBLOG("save file parse error: %s", e.what());
        return false;
    }
    if (!parsed.isObject()) return false;
    // Read through a const reference: looking a member up must not add it.
    const Json::Value& root = parsed;

    // Unknown members are ignored; members of an unexpected type keep their default.
    int i = 0;
    if (root[KEY_USERNAME].isString()) copyText(m_szUserName, USERNAME_SIZE, root[KEY_USERNAME].asCString());
    if (root[KEY_USERID].isString()) copyText(m_szUserID, USERID_SIZE, root[KEY_USERID].asCString());

    const Json::Value& scores = root[KEY_HIGHSCORE];
    if (scores.isArray()) {
        int n = std::min(static_cast<int>(scores.size()), HIGHSCORE_NUM);
        for (int k = 0; k < n; ++k)
            if (readCount(scores[k], i)) m_iHighScores[k] = std::min(i, MAX_SCORE);
        // Insertion relies on the list being sorted; an edited file may not be.
        std::stable_sort(m_iHighScores, m_iHighScores + HIGHSCORE_NUM, std::greater<int>());
    }
    if (readCount(root[KEY_CACHESCORE], i)) storeCacheScore(std::min(i, MAX_SCORE));

    const Json::Value& items = root[KEY_ITEM];
    if (items.isArray()) {
        m_vCacheItems.clear();
        std::set<int> taken;
        for (Json::ArrayIndex k = 0; k < items.size(); ++k) {
            const Json::Value& e = items[k];
            if (!e.isObject()) continue;
            CacheItem c;
            readInt(e[KEY_SUB_ROW], c.row);
            readInt(e[KEY_SUB_COLUMN], c.column);
            readInt(e[KEY_SUB_TYPE], c.type);
            readInt(e[KEY_SUB_VARIANT], c.variant);
            // Cells off the board, unknown pieces and a second piece in one cell would
            // break the board; they are dropped.
            if (!c.isValid() || !taken.insert(c.row * CacheItem::BOARD_COLUMNS + c.column).second) {
                BBLOG("save file: dropped bad board cell %u", k);
                continue;
            }
            m_vCacheItems.push_back(c);
        }
    }

    const Json::Value& props = root[KEY_PROPS];
    if (props.isArray()) {
        int n = std::min(static_cast<int>(props.size()), PROPS_NUM);
        for (int k = 0; k < n; ++k)
            if (readCount(props[k], i)) m_pPropsNum[k] = std::min(i, MAX_PROPS_NUM);
    }
    if (readCount(root[KEY_COIN], i)) storeCoin(i);
    readBool(root[KEY_ISPOSTSCORE], m_bIsPostScore);
    readCount(root[KEY_HIGHESTPOSTSCORE], m_iHighestPostScore);
    readCount(root[KEY_ERASEPANDANUM], m_iErasePandaNum);
    // Whole seconds only, as the file has always been read.
    if (readCount(root[KEY_GAMETIME], i)) m_fGameTime = static_cast<float>(i);
    readBool(root[KEY_FIRSTPLAY], m_bFirstPlay);
    if (readCount(root[KEY_DAILYPACK], i)) m_iDailyPackDate = i;
    return true;
}

// ---- scores and levels ----

int CGameData::getHighScore(int index) const {
    if (index < 0 || index >= HIGHSCORE_NUM) return -1;
    return m_iHighScores[index];
}

void CGameData::setHighScore(int score) {
    score = std::min(score, MAX_SCORE);
    if (score < m_iHighScores[HIGHSCORE_NUM - 1]) return;
    m_bDirty = true;
    for (int i = HIGHSCORE_NUM - 1; i >= 1; --i) {
        if (score < m_iHighScores[i - 1]) {
            m_iHighScores[i] = score;
            return;
        }
        m_iHighScores[i] = m_iHighScores[i - 1];
    }
    m_iHighScores[0] = score;
}

int CGameData::getTopHighScore() {
    int best = 0;
    for (int s : m_iHighScores) best = std::max(best, s);
    return best;
}

int CGameData::getLevelScore(int level) {
    // 64-bit so that very high levels saturate instead of wrapping.
    long long n = level;
    return clampToInt(n * (n + 9) / 2 * 1000 + 4000);
}

int CGameData::calcLevelFromScore(int score) {
    // Thresholds grow quadratically, so this stops after about 2000 steps at most;
    // once a threshold saturates at INT_MAX only INT_MAX itself passes it.
    int n = 0;
    while (score >= getLevelScore(n) && getLevelScore(n) < INT_MAX) ++n;
    return n;
}

// ---- identity ----

void CGameData::setUserName(const char* name) {
    if (!name) return;
    copyText(m_szUserName, USERNAME_SIZE, name);
    m_bDirty = true;
}

void CGameData::setUserID(const char* id) {
    if (!id) return;
    copyText(m_szUserID, USERID_SIZE, id);
    m_bDirty = true;
}

// ---- classic game in progress ----

void CGameData::cacheScore(int score) {
    storeCacheScore(std::max(0, std::min(score, MAX_SCORE)));
    m_bDirty = true;
}

int CGameData::getCacheScore() { return m_iCacheScore ^ m_iCacheScoreMask; }

void CGameData::clearCache() {
    m_vCacheItems.clear();
    m_bDirty = true;
}

void CGameData::cacheItem(CacheItem& item) {
    m_vCacheItems.push_back(item);
    m_bDirty = true;
}

CacheItem CGameData::getCacheItem(int index) const {
    if (index < 0 || index >= getCacheItemCount()) return CacheItem();
    return m_vCacheItems[static_cast<size_t>(index)];
}

void CGameData::setErasePandaNum(int num) {
    m_iErasePandaNum = num;
    m_bDirty = true;
}

void CGameData::addErasePandaNum() {
    if (m_iErasePandaNum < INT_MAX) ++m_iErasePandaNum;
    m_bDirty = true;
}

void CGameData::setGameTime(float seconds) {
    m_fGameTime = seconds;
    m_bDirty = true;
}

float CGameData::addGameTime(float dt) {
    m_fGameTime += dt;
    m_bDirty = true;
    return m_fGameTime;
}

// ---- props and coins ----

int CGameData::getPropsNum(int index) {
    if (index < 0 || index >= PROPS_NUM) return 0;
    return m_pPropsNum[index];
}

void CGameData::subPropsNum(int index) {
    if (index < 0 || index >= PROPS_NUM) return;
    if (m_pPropsNum[index] > 0) --m_pPropsNum[index];
    m_bDirty = true;
}

void CGameData::setPropsNum(int index, int value) {
    if (index < 0 || index >= PROPS_NUM) return;
    m_pPropsNum[index] = std::min(std::max(value, 0), MAX_PROPS_NUM);
    m_bDirty = true;
}

int CGameData::getCoin() { return m_iCoin ^ m_iCoinMask; }

void CGameData::addCoin(int n) {
    long long v = static_cast<long long>(getCoin()) + n;
    storeCoin(clampToInt(std::max(v, 0LL)));
    m_bDirty = true;
}

void CGameData::subCoin(int n) {
    long long v = static_cast<long long>(getCoin()) - n;
    storeCoin(clampToInt(std::max(v, 0LL)));
    m_bDirty = true;
}

void CGameData::setIsPostScore(bool posted) {
    m_bIsPostScore = posted;
    m_bDirty = true;
}

void CGameData::setHighestPostScore(int score) {
    m_iHighestPostScore = score;
    m_bDirty = true;
}

void CGameData::setDailyPackDate(int yyyymmdd) {
    m_iDailyPackDate = std::max(yyyymmdd, 0);
    m_bDirty = true;
}

void CGameData::endFirstPlay() {
    m_bFirstPlay = false;
    // Dirty even if nothing else changed, or the gift would be given again next start.
    m_bDirty = true;
    save();
}
