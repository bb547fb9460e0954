#pragma once
// A store for desktop play that answers the game's purchases the way a payment service
// would, without money: by default it asks the player in a small overlay; in grant or
// decline mode it answers at once. A yes is reported through the host's success natives,
// exactly as the phone's payment service reports one. While the player's record cannot be
// written, no purchase is taken (the player is told why) until a write lands.
#include <memory>
#include <string>

class StoreConfirmLayer;

class DesktopStore {
public:
    enum class Mode { ASK, GRANT, DECLINE };
    // "ask", "grant" or "decline"; false for anything else.
    static bool parseMode(const std::string& text, Mode* out);

    explicit DesktopStore(Mode mode);
    ~DesktopStore();

    Mode getMode() const;

    // Five-pack purchase (pack 0..4): the coin layer's waiting overlay goes up, then on a yes
    // the pack's coins are credited; the overlay comes down either way. Safe from any thread;
    // the answer comes on the main thread.
    void buy(int pack, int order);
    // Coin-shop purchase of pack `index` (0..8): on a yes, the payment-success native.
    void payForCoin(int index);

    // The overlay waiting for the player's answer, or null.
    StoreConfirmLayer* getPendingConfirmation() const;

    // The question the store asks for each kind of purchase (empty for an unknown pack).
    static std::string describeBuy(int pack);
    static std::string describePayForCoin(int index);
    // The question for a pack of that name, in the player's language.
    static std::string question(const std::string& packName);

    // Above every layer of a screen, dialogs included.
    static constexpr int OVERLAY_Z = 1000;

    // The mode and the question up, shared with answers still to come (so an answer after
    // the store is gone is harmless).
    struct State;

private:
    std::shared_ptr<State> m_state;
};
