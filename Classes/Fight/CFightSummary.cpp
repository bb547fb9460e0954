/*
 * Adds a "versus" object to the run summary only while the lobby or a running versus game is on
 * screen, filling it from the fight model, the game layer and the prop stock.
 */
#include "Fight/CFightSummary.h"

#include <string>

#include "App/CConstants.h"
#include "Board/CGameLayer.h"
#include "Data/CGameData.h"
#include "Fight/CFightModel.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

void CFightSummary::addMembers(Json::Value& summary) {
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    bamboo::Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return;
    const std::string& name = scene->getSceneName();
    const CGameLayer* game = CGameLayer::currentGameLayer();
    // A scene called "game" is not enough: MODE must be 1 and the layer running, so game is never
    // null where inGame is true.
    const bool inGame = name == "game" && CConstants::MODE == 1 && game && game->isRunning();
    if (name != "versus_lobby" && !inGame) return;

    CFightModel* model = CFightModel::sharedFightModel();
    Json::Value versus(Json::objectValue);
    versus["state"] = model->getState();
    if (model->hasRival())
        versus["rival"] = model->getRivalName();
    else
        versus["rival"] = Json::Value(Json::nullValue);
    versus["self_points"] = model->getSelfPoint();
    versus["rival_points"] = model->getRivalPoint();
    versus["reconnecting"] = model->isReconnecting();
    versus["rival_reconnecting"] = model->isRivalAway();
    versus["time_left"] = inGame ? Json::Value(game->m_fTimeLeft) : Json::Value(Json::nullValue);
    Json::Value props(Json::arrayValue);
    CGameData* data = CGameData::sharedGameData();
    // Props 3 to 6 land at indexes 0 to 3, so prop 5 is read at index 2.
    for (int i = 3; i <= 6; ++i) props.append(data->getPropsNum(i));
    versus["props"] = props;
    summary["versus"] = versus;
}
