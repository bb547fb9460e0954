#pragma once
// Applies each server message to the fight client's records and reports it to the listener.
// Runs on the receive thread, one message at a time, under the fight client's record lock.

class IOnFightListener;
class SM_MESSAGE;

class CMessageHandler {
public:
    virtual ~CMessageHandler() = default;

    void setListener(IOnFightListener* listener) { m_pListener = listener; }
    IOnFightListener* getListener() const { return m_pListener; }

    // Acts on SUCCESS and FAIL results only; anything else is dropped without a call.
    void messageProc(SM_MESSAGE& message);

private:
    void onSuccess(SM_MESSAGE& message, bool self);
    void onFail(SM_MESSAGE& message, bool self);

    IOnFightListener* m_pListener = nullptr;
};
