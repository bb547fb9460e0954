#pragma once
// The desktop store's question: the window dimmed, and the game's dialog panel with the question
// (in the player's language) and OK/Cancel buttons. It takes every touch while it is up; the Back key means
// Cancel. The answer is given once, then the layer removes itself.
#include <functional>
#include <string>

#include "bamboo/core/Layer.h"

namespace bamboo {
class LabelTTF;
class MenuItem;
}  // namespace bamboo

class CDialogLayer;

class StoreConfirmLayer : public bamboo::LayerColor {
public:
    using Answer = std::function<void(bool yes)>;

    // Null when the layer cannot be built.
    static StoreConfirmLayer* create(const std::string& question, Answer answer);
    bool initWithQuestion(const std::string& question, Answer answer);

    // What a press of OK (true) or Cancel (false) does; later calls do nothing.
    void answer(bool yes);
    bool isAnswered() const { return m_answered; }

    const std::string& getQuestion() const;
    bamboo::MenuItem* getOkItem() const { return m_pOk; }
    bamboo::MenuItem* getCancelItem() const { return m_pCancel; }

    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void keyBackClicked() override;

private:
    StoreConfirmLayer() = default;
    void okCallback(bamboo::Ref* sender);
    void cancelCallback(bamboo::Ref* sender);

    Answer m_answer;
    bool m_answered = false;
    CDialogLayer* m_pDialog = nullptr;
    bamboo::LabelTTF* m_pLabel = nullptr;
    bamboo::MenuItem* m_pOk = nullptr;
    bamboo::MenuItem* m_pCancel = nullptr;
};
