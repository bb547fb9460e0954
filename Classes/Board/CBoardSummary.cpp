/*
 * Turns the running game into JSON members by reading the current layer and the shared player
 * data, without changing either. addMembers gets its board text from boardRows, which can also be
 * called alone on a given layer.
 */
#include "Board/CBoardSummary.h"

#include <cctype>

#include "App/CConstants.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"

namespace {
// By CPanda::Type: panda, monkey, cat, bird, rabbit, bear (e), pig (g).
const char kInitials[] = "pmcbreg";
}  // namespace

std::vector<std::string> CBoardSummary::boardRows(const CGameLayer* layer) {
    std::vector<std::string> rows;
    if (!layer) return rows;
    for (int row = 0; row < CGameLayer::ROWS; ++row) {
        // The row starts out as all dots, so empty cells need no writing.
        std::string line(CGameLayer::COLUMNS, '.');
        for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
            const CPanda* p = layer->getPanda(row, column);
            if (!p) continue;
            int type = p->getType();
            // The range check keeps an unexpected type from indexing past the letters; its '?' has
            // no upper case, so a lock does not show on it.
            char c = type >= 0 && type < 7 ? kInitials[type] : '?';
            if (p->getVariant() == CPanda::VARIANT_LOCK) c = static_cast<char>(std::toupper(c));
            line[column] = c;
        }
        rows.push_back(line);
    }
    return rows;
}

void CBoardSummary::addMembers(Json::Value& summary) {
    const CGameLayer* layer = CGameLayer::currentGameLayer();
    if (!layer || !layer->isRunning()) return;
    CGameData* data = CGameData::sharedGameData();
    summary["score"] = data->getCacheScore();
    // Stored from 0, reported from 1.
    summary["level"] = layer->m_iLevel + 1;
    summary["pieces"] = layer->countPandas();
    Json::Value board(Json::arrayValue);
    for (const std::string& row : boardRows(layer)) board.append(row);
    summary["board"] = board;
    summary["coins"] = data->getCoin();
    summary["game_over"] = layer->m_bGameOver;
    summary["mode"] = CConstants::MODE == 1 ? "versus" : "classic";
}
