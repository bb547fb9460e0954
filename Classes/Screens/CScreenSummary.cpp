/*
 * Collects the player's stock and the state of the screens into one JSON object. Its own members
 * come first, then the help, rank, replay and text reporters add theirs to the same object.
 */
#include "Screens/CScreenSummary.h"

#include "Data/CGameData.h"
#include "Rank/CRankLayer.h"
#include "Replay/CReplayWatch.h"
#include "Screens/CHelpLayer.h"
#include "Screens/COverlays.h"
#include "Screens/CTextSummary.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

namespace {
// The classic props by prop index: storm, rocket, key, wand.
constexpr int CLASSIC_PROPS = 4;
}  // namespace

void CScreenSummary::addMembers(Json::Value& summary) {
    CGameData* data = CGameData::sharedGameData();
    summary["coins"] = data->getCoin();
    Json::Value props(Json::arrayValue);
    for (int i = 0; i < CLASSIC_PROPS; ++i) props.append(data->getPropsNum(i));
    summary["props"] = props;

    // With no director left the summary is still filled in: depth 0, no overlays, and a null scene
    // for the reporters that take one.
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    // The cast names one constructor of Json::Value, since size_t can be ambiguous among its
    // integer overloads.
    summary["scene_depth"] = Json::UInt64(director ? director->getSceneCount() : 0);
    Json::Value overlays(Json::arrayValue);
    if (bamboo::Scene* scene = director ? director->getRunningScene() : nullptr)
        for (const std::string& name : COverlays::shownOn(scene)) overlays.append(name);
    summary["overlays"] = overlays;
    CHelpLayer::addSummaryMembers(director ? director->getRunningScene() : nullptr, summary);
    CRankLayer::addSummaryMembers(director ? director->getRunningScene() : nullptr, summary);
    CReplayWatch::addSummaryMembers(summary);
    CTextSummary::addMembers(director ? director->getRunningScene() : nullptr, summary);
}
