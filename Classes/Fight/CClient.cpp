/*
 * Keeps one player's data as fixed-size text and plain numbers, and copies it to and from the wire
 * message. Texts pass through fight::copyText with the array's size, so a long id or name cannot
 * overrun its field.
 */
#include "Fight/CClient.h"

#include <cstring>

#include "Fight/FightText.h"
#include "fight.pb.h"

CClient::CClient(const char* id_, const char* name_, float winrate_, int level_)
    : level(level_), playState(NOT_READY), winrate(winrate_) {
    fight::copyText(id, sizeof id, id_, false);
    fight::copyText(name, sizeof name, name_, true);
}

CClient::CClient(const Client* message) : level(0), playState(0), winrate(0.0f) {
    id[0] = '\0';
    name[0] = '\0';
    if (!message) return;
    fight::copyText(id, sizeof id, message->id().c_str(), false);
    fight::copyText(name, sizeof name, message->name().c_str(), true);
    level = message->level();
    playState = message->playstate();
    winrate = message->winrate();
}

void CClient::convertToMessage(Client* message) const {
    if (!message) return;
    message->set_id(id);
    message->set_name(name);
    message->set_winrate(winrate);
    message->set_level(level);
}

void CClient::update(const Client* message) {
    if (!message) return;
    // An unset field reads as its default, so without these checks a message carrying just
    // playState would overwrite the known name, winrate and level.
    if (message->has_name()) fight::copyText(name, sizeof name, message->name().c_str(), true);
    if (message->has_winrate()) winrate = message->winrate();
    if (message->has_level()) level = message->level();
    if (message->has_playstate()) playState = message->playstate();
}

void CClient::setId(const char* text) {
    if (text) fight::copyText(id, sizeof id, text, false);
}

void CClient::setName(const char* text) {
    if (text) fight::copyText(name, sizeof name, text, true);
}

bool CClient::isSameId(const char* otherId) const {
    // Ids that agree in their first 64 characters count as the same player, matching what the id
    // field can hold.
    return otherId && std::strncmp(id, otherId, ID_LENGTH) == 0;
}
