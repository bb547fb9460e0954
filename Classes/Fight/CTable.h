#pragma once
// A versus table: its room and the players seated there, all owned by the table.
#include <vector>

class Table;
class CClient;
class CRoom;

class CTable {
public:
    static constexpr int NAME_LENGTH = 64;

    // No room, no clients, WAITING, priority 0.
    CTable(int id, const char* name);
    // Everything the message holds, with an empty room when it has none; null gives an empty
    // WAITING table.
    explicit CTable(const Table* message);
    virtual ~CTable();
    CTable(const CTable&) = delete;
    CTable& operator=(const CTable&) = delete;

    // Fills id and name only: that is all the server needs to know the table.
    void convertToMessage(Table* message) const;
    // Id, name, state and priority where present; the room in place; the clients rebuilt
    // when the message lists at least one.
    void update(const Table* message);
    // Releases every client and empties the list.
    void release();
    void setName(const char* text);

    int id;
    char name[NAME_LENGTH + 1];
    CRoom* room;
    std::vector<CClient*> clients;
    int tableState;
    int priority;
};
