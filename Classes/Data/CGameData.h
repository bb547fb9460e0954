#pragma once
// The player's record kept between runs: best scores, name and id, coins, prop counts and
// the interrupted classic game. Lives in the scrambled file "gd" in the writable directory,
// with the last record known good beside it ("gd.last"); changes only mark it dirty and reach
// the disk when save() is called.
#include <functional>
#include <string>
#include <vector>

#include "Data/CacheItem.h"

class CGameData {
public:
    // The singleton; the first call creates it with the defaults and loads the file.
    static CGameData* sharedGameData();
    // Drops the singleton without saving, so the next sharedGameData() reads the file
    // afresh. For tests only.
    static void purgeSharedGameData();

    virtual ~CGameData();

    // Writes the file when the record is dirty, then the same bytes as the last good copy;
    // true once the record is on disk. On failure it stays dirty (and in memory) for the next
    // save point, and the failure handler hears of the first failure of a run of them.
    bool save();
    // Reads the file into the record. A damaged file (unreadable as ours, too large, not a
    // regular file) is moved aside, each damaged file under a name of its own
    // ("<file>.damaged", "<file>.damaged.1"...; at most MAX_DAMAGED_COPIES, the oldest
    // giving way), and the last good copy is loaded instead and written back at once; with
    // no good copy either, an empty file takes its place and the defaults stand. A missing
    // file with a last good copy beside it also comes back from that copy.
    void load();
    // True while a change has not reached the disk.
    bool isDirty() const { return m_bDirty; }
    // The errno of the last failed write (ENOSPC, EROFS...) while the record is not on disk
    // because of it; 0 once a write has landed.
    int getSaveError() const { return m_iSaveError; }
    // Called with the errno when a save fails after the last one landed (once per run of
    // failures, so the player is told once, not at every save point). Empty to stop.
    using SaveFailureHandler = std::function<void(int error)>;
    static void setSaveFailureHandler(SaveFailureHandler handler);
    // Full path of the save file, and of its last good copy.
    static std::string getFilePath();
    static std::string getLastGoodPath();

    // Score at `index` (0 = best), -1 outside 0..9.
    int getHighScore(int index) const;
    // Offers a finished game's score to the top ten; the newer of equal scores ranks higher.
    void setHighScore(int score);
    // The best score, 0 when none is above 0.
    int getTopHighScore();

    // The player's name (at most 19 bytes of UTF-8); a null argument is ignored.
    const char* getUserName() const { return m_szUserName; }
    void setUserName(const char* name);
    // The id the versus server gave the player (at most 63 bytes); null is ignored.
    const char* getUserID() const { return m_szUserID; }
    void setUserID(const char* id);

    // Level index reached with `score` (screens show it plus 1).
    int calcLevelFromScore(int score);
    // Score at which level index `level` is left for `level` + 1.
    int getLevelScore(int level);

    // Running score of the classic game in progress, kept within 0..MAX_SCORE.
    void cacheScore(int score);
    int getCacheScore();
    // Empties the board snapshot; the running score is untouched.
    void clearCache();
    // Appends one cell to the board snapshot.
    void cacheItem(CacheItem& item);
    int getCacheItemCount() const { return static_cast<int>(m_vCacheItems.size()); }
    // A copy of snapshot cell `index`; a zero cell outside 0..count-1.
    CacheItem getCacheItem(int index) const;

    // Count held of prop `index`, 0 outside 0..11.
    int getPropsNum(int index);
    // One fewer of prop `index`, never below 0; other indexes are ignored.
    void subPropsNum(int index);
    // Sets the count of prop `index`, kept within 0..MAX_PROPS_NUM; other indexes ignored.
    void setPropsNum(int index, int value);

    int getCoin();
    // Coins plus `n`, saturating at the largest int and never below 0.
    void addCoin(int n);
    // Coins minus `n`, clamped at 0.
    void subCoin(int n);

    // Whether the best score has reached the rank service, and which score that was.
    bool isPostScore() const { return m_bIsPostScore; }
    void setIsPostScore(bool posted);
    int getHighestPostScore() const { return m_iHighestPostScore; }
    void setHighestPostScore(int score);
    void setErasePandaNum(int num);
    void addErasePandaNum();
    void setGameTime(float seconds);
    // Adds `dt` seconds of play and returns the new total.
    float addGameTime(float dt);

    // The day the once-a-day coin pack was last paid for, as year * 10000 + month * 100 + day;
    // 0 when never. Kept in the record so that it lands in the same write as the pack's coins.
    int getDailyPackDate() const { return m_iDailyPackDate; }
    void setDailyPackDate(int yyyymmdd);

    bool isFirstPlay() { return m_bFirstPlay; }
    // Ends the first-start state and writes the file at once.
    void endFirstPlay();

    static CGameData* m_pSharedGameData;
    static const char* const FILE_NAME;
    static const char* const KEY_USERNAME;
    static const char* const KEY_USERID;
    static const char* const KEY_HIGHSCORE;
    static const char* const KEY_CACHESCORE;
    static const char* const KEY_ITEM;
    static const char* const KEY_SUB_ROW;
    static const char* const KEY_SUB_COLUMN;
    static const char* const KEY_SUB_TYPE;
    static const char* const KEY_SUB_VARIANT;
    static const char* const KEY_PROPS;
    static const char* const KEY_COIN;
    static const char* const KEY_ISPOSTSCORE;
    static const char* const KEY_HIGHESTPOSTSCORE;
    static const char* const KEY_ERASEPANDANUM;
    static const char* const KEY_GAMETIME;
    static const char* const KEY_FIRSTPLAY;
    static const char* const KEY_DAILYPACK;
    static const char* const LAST_GOOD_SUFFIX;
    static const char* const DAMAGED_SUFFIX;

    static constexpr int HIGHSCORE_NUM = 10;
    static constexpr int PROPS_NUM = 12;
    static constexpr int USERNAME_SIZE = 20;
    static constexpr int USERID_SIZE = 64;
    // Upper bound of a prop count, so that a stock can always be raised by one.
    static constexpr int MAX_PROPS_NUM = 999999;
    // Upper bound of a score: far beyond any real game, and low enough that adding the points
    // of any clear to it cannot overflow.
    static constexpr int MAX_SCORE = 999999999;
    // The byte every byte of the file is XORed with.
    static const unsigned char FILE_KEY;
    // Larger files are not save files of ours; they are treated as damaged.
    static constexpr long MAX_FILE_SIZE = 256L * 1024;
    // Damaged files kept aside; a new one beyond this replaces the oldest.
    static constexpr int MAX_DAMAGED_COPIES = 8;

private:
    CGameData();
    CGameData(const CGameData&) = delete;
    CGameData& operator=(const CGameData&) = delete;

    // Reads one file; false when it is missing, unreadable, too large or not our JSON. `bytes`
    // gets the file as it is on disk when it loaded.
    bool loadFromFile(const std::string& path, bool* missing, std::string* bytes);
    // Applies the members of a parsed text to the record; false when it is not an object.
    bool applyText(const std::string& text);
    std::string buildText() const;
    // Fresh mask for the next masked store.
    int nextMask();
    void storeCoin(int value);
    void storeCacheScore(int value);

    bool m_bDirty;
    int m_iHighScores[HIGHSCORE_NUM];
    char m_szUserName[USERNAME_SIZE];
    char m_szUserID[USERID_SIZE];
    int* m_pPropsNum;
    // Coins and the running score are held XORed with a mask that changes on every store,
    // so that their true values never sit in memory.
    int m_iCacheScore;
    int m_iCoin;
    std::vector<CacheItem> m_vCacheItems;

public:
    bool m_bIsPostScore;
    int m_iHighestPostScore;
    int m_iErasePandaNum;
    float m_fGameTime;

private:
    bool m_bFirstPlay;
    int m_iCacheScoreMask;
    int m_iCoinMask;
    unsigned int m_uMaskState;
    bool m_bLoadedEmptyFile = false;  // the last file read was empty (emptied earlier)
    int m_iSaveError = 0;
    int m_iDailyPackDate = 0;
};
