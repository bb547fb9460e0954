/*
 * Holds a table's state and owns its room and clients through raw pointers. The message
 * constructor builds everything from the wire, update() merges a later message into it, and the
 * destructor frees what is left.
 */
#include "Fight/CTable.h"

#include "Fight/CClient.h"
#include "Fight/CRoom.h"
#include "Fight/FightText.h"
#include "fight.pb.h"

CTable::CTable(int id_, const char* name_) : id(id_), room(nullptr), tableState(WAITING), priority(0) {
    fight::copyText(name, sizeof name, name_, true);
}

CTable::CTable(const Table* message) : id(0), room(nullptr), tableState(WAITING), priority(0) {
    name[0] = '\0';
    if (!message) return;
    id = message->id();
    fight::copyText(name, sizeof name, message->name().c_str(), true);
    // A message without a room still gets a CRoom, with id 0 and an empty name, so room is null
    // only after the other constructor or a null message.
    room = new CRoom(message->has_room() ? &message->room() : nullptr);
    clients.reserve(message->clients_size());
    for (const Client& c : message->clients()) clients.push_back(new CClient(&c));
    tableState = message->tablestate();
    priority = message->priority();
}

CTable::~CTable() {
    release();
    delete room;
}

void CTable::convertToMessage(Table* message) const {
    if (!message) return;
    message->set_id(id);
    message->set_name(name);
}

void CTable::update(const Table* message) {
    if (!message) return;
    if (message->has_id()) id = message->id();
    if (message->has_name()) fight::copyText(name, sizeof name, message->name().c_str(), true);
    if (message->has_room()) {
        if (room)
            room->update(&message->room());
        else
            room = new CRoom(&message->room());
    }
    // An empty repeated field looks the same as one not sent, so the seated clients stay.
    // Otherwise all are deleted and rebuilt, and CClient pointers taken earlier become invalid.
    if (message->clients_size() > 0) {
        release();
        for (const Client& c : message->clients()) clients.push_back(new CClient(&c));
    }
    if (message->has_tablestate()) tableState = message->tablestate();
    if (message->has_priority()) priority = message->priority();
}

void CTable::release() {
    for (CClient* c : clients) delete c;
    clients.clear();
}

void CTable::setName(const char* text) {
    if (text) fight::copyText(name, sizeof name, text, true);
}
