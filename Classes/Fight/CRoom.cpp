/*
 * Copies a room's id and name between the record and the protobuf message, cutting names to the
 * buffer without splitting a UTF-8 character.
 */
#include "Fight/CRoom.h"

#include "Fight/FightText.h"
#include "fight.pb.h"

CRoom::CRoom(int id_, const char* name_) : id(id_) { fight::copyText(name, sizeof name, name_, true); }

CRoom::CRoom(const Room* message) : id(0) {
    name[0] = '\0';
    if (!message) return;
    id = message->id();
    fight::copyText(name, sizeof name, message->name().c_str(), true);
}

void CRoom::convertToMessage(Room* message) const {
    if (!message) return;
    message->set_id(id);
    message->set_name(name);
}

// A field the message lacks keeps its old value, so a message with only a name leaves the id
// alone.
void CRoom::update(const Room* message) {
    if (!message) return;
    if (message->has_id()) id = message->id();
    if (message->has_name()) fight::copyText(name, sizeof name, message->name().c_str(), true);
}

void CRoom::setName(const char* text) {
    if (text) fight::copyText(name, sizeof name, text, true);
}
