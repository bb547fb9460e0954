#pragma once
// One versus player: the local player or someone at the same table, as a plain record
// built from and turned back into the wire message.

class Client;

class CClient {
public:
    // Players are told apart by at most this many characters of their id.
    static constexpr int ID_LENGTH = 64;
    static constexpr int NAME_LENGTH = 20;

    // Null texts leave the field empty; the state starts NOT_READY.
    CClient(const char* id, const char* name, float winrate, int level);
    // Copies every field of the message; null gives an empty record.
    explicit CClient(const Client* message);
    virtual ~CClient() = default;

    // Fills id, name, winrate and level (never playState); nothing for null.
    void convertToMessage(Client* message) const;
    // Copies name, winrate, level and playState where the message has them; never the id.
    void update(const Client* message);
    // Replace the text unless null; longer texts are cut to the field's length.
    void setId(const char* text);
    void setName(const char* text);
    // True when `otherId` names this player (over at most ID_LENGTH characters).
    bool isSameId(const char* otherId) const;

    char id[ID_LENGTH + 1];
    char name[NAME_LENGTH + 1];
    int level;
    int playState;
    float winrate;
};
