// Feeds arbitrary bytes to the save-file reader. The input is the plain text: it is scrambled
// before it is written, so the fuzzer explores JSON rather than XOR noise. After loading,
// the record must keep its invariants and save again.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/CTools.h"
#include "Data/CGameData.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

namespace {
const std::string& dataDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/mossbell-gdfuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        return std::string(tmpl) + "/";
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bamboo::setLogEnabled(false);
    // Power cuts are not what is tried here; waiting for the disk would only slow the search.
    bamboo::FileUtils::getInstance()->setDurableWrites(false);
    bamboo::FileUtils::getInstance()->setWritablePath(dataDir());
    const std::string path = dataDir() + CGameData::FILE_NAME;
    // Each input alone: no damaged copies or last good record of an earlier input.
    std::remove((path + CGameData::LAST_GOOD_SUFFIX).c_str());
    for (int k = 0; k < CGameData::MAX_DAMAGED_COPIES; ++k)
        std::remove(
            (path + CGameData::DAMAGED_SUFFIX + (k == 0 ? std::string() : "." + std::to_string(k))).c_str());
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CTools::xorBytes(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()),
                     CGameData::FILE_KEY);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    CGameData::purgeSharedGameData();
    CGameData* gd = CGameData::sharedGameData();
    if (gd->getCoin() < 0 || gd->getCacheScore() < 0) std::abort();
    for (int i = 0; i < CGameData::HIGHSCORE_NUM; ++i) {
        if (gd->getHighScore(i) < 0) std::abort();
        if (i > 0 && gd->getHighScore(i) > gd->getHighScore(i - 1)) std::abort();
    }
    for (int i = 0; i < CGameData::PROPS_NUM; ++i)
        if (gd->getPropsNum(i) < 0 || gd->getPropsNum(i) > CGameData::MAX_PROPS_NUM) std::abort();
    if (gd->getCacheItemCount() > CacheItem::BOARD_ROWS * CacheItem::BOARD_COLUMNS) std::abort();
    for (int i = 0; i < gd->getCacheItemCount(); ++i)
        if (!gd->getCacheItem(i).isValid()) std::abort();
    if (gd->m_fGameTime < 0.f || gd->m_iErasePandaNum < 0 || gd->getDailyPackDate() < 0) std::abort();

    // What was read must write and read back the same.
    int coin = gd->getCoin();
    gd->addCoin(0);
    gd->save();
    CGameData::purgeSharedGameData();
    if (CGameData::sharedGameData()->getCoin() != coin) std::abort();
    // A record that cannot be read falls back to the last good one, which is the same record.
    CGameData::purgeSharedGameData();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("cut", f);
        std::fclose(f);
    }
    if (CGameData::sharedGameData()->getCoin() != coin) std::abort();
    CGameData::purgeSharedGameData();
    return 0;
}
