#pragma once
// A versus room as a plain record built from and turned back into the wire message.

class Room;

class CRoom {
public:
    static constexpr int NAME_LENGTH = 64;

    CRoom(int id, const char* name);
    // Null gives room 0 with an empty name.
    explicit CRoom(const Room* message);
    virtual ~CRoom() = default;

    // Fills id and name; nothing for null.
    void convertToMessage(Room* message) const;
    // Copies id and name where the message has them.
    void update(const Room* message);
    // Replaces the name unless null, cut to NAME_LENGTH.
    void setName(const char* text);

    int id;
    char name[NAME_LENGTH + 1];
};
