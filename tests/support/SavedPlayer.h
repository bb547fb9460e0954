#pragma once
// A player's record written as the game writes it, for tests that start the real game: past the
// first start, with a name and a number of coins, in `dataDir` (which must exist).
#include <string>

#include "Data/CGameData.h"
#include "bamboo/core/FileUtils.h"

inline void saveNamedPlayer(const std::string& dataDir, const std::string& name, int coins) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(dataDir + "/");
    CGameData::purgeSharedGameData();
    CGameData* data = CGameData::sharedGameData();
    data->endFirstPlay();
    data->setUserName(name.c_str());
    data->addCoin(coins - data->getCoin());
    data->save();
    CGameData::purgeSharedGameData();
    files->setWritablePath("");
}
