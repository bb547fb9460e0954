/*
 * Builds the run's result as one JSON object and answers questions about it by key. collect fills
 * in the run's own figures and then lets the screen, board and fight summaries add theirs. member
 * walks a dotted key down the object; memberText and memberHolds both rest on it, so a script's
 * key means the same in each.
 */
#include "Summary.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "App/NumberText.h"
#include "Board/CBoardSummary.h"
#include "Fight/CFightSummary.h"
#include "Screens/CScreenSummary.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Node.h"
#include "bamboo/core/SpriteFrameCache.h"

Json::Value Summary::collect(const RunStats& stats) {
    Json::Value out(Json::objectValue);
    bamboo::Director* director = bamboo::Director::getInstance();
    // The cast names one constructor of Json::Value; a plain long long can be ambiguous where
    // Int64 is long.
    out["frames"] = Json::Int64(stats.frames);
    out["scene"] = stats.scene;
    out["draw_calls"] = stats.frames > 0 ? director->getDrawCalls() : 0;
    out["missing_frames"] = Json::Int64(missingFrameCount());
    out["live_nodes"] = Json::Int64(bamboo::Node::liveNodes());
    out["elapsed"] = stats.elapsed;
    out["slowest_step_ms"] = stats.slowestStepMs;
    out["scene_wall_ms"] = stats.sceneWallMs;
    addGameMembers(out);
    return out;
}

void Summary::addGameMembers(Json::Value& summary) {
    CScreenSummary::addMembers(summary);
    CBoardSummary::addMembers(summary);
    CFightSummary::addMembers(summary);
}

long long Summary::missingFrameCount() {
    return static_cast<long long>(bamboo::SpriteFrameCache::getInstance()->getMissingFrameCount());
}

const Json::Value& Summary::member(const Json::Value& summary, const std::string& key) {
    // The keys themselves are snake case, so a dot can only mean a member of a member.
    const Json::Value* v = &summary;
    // For "versus.state" the first pass takes "versus" and sets from to 7, and the second takes
    // "state" and returns its value.
    for (size_t from = 0;;) {
        const size_t dot = key.find('.', from);
        const std::string part = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // The isObject test goes first because isMember must not be asked of a string or a number.
        if (!v->isObject() || !v->isMember(part)) return Json::Value::nullSingleton();
        v = &(*v)[part];
        if (dot == std::string::npos) return *v;
        from = dot + 1;
    }
}

std::string Summary::memberText(const Json::Value& summary, const std::string& key) {
    const Json::Value& v = member(summary, key);
    return v.isString() ? v.asString() : toCompactJson(v);
}

bool Summary::memberHolds(const Json::Value& summary, const std::string& key, const std::string& value) {
    const Json::Value& v = member(summary, key);
    // A numeric member set against a word that is not a decimal falls through to the text
    // comparison, where a missing member equals the word null.
    if (v.isNumeric() && !v.isBool() && number_text::isDecimal(value)) {
        char* end = nullptr;
        errno = 0;
        const double want = std::strtod(value.c_str(), &end);
        return *end == '\0' && errno != ERANGE && std::isfinite(want) && v.asDouble() == want;
    }
    return memberText(summary, key) == value;
}

std::string Summary::toCompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}
