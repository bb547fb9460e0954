#pragma once
// The waiting overlay over the versus lobby while a table and a rival are found. It keeps
// waiting while nobody sits at the table, and goes when a rival comes, the connection fails
// or 40 s pass; meanwhile the lobby beneath takes no touches.
#include "Screens/CWaitingLayer.h"

class CChallengeScene;

class CWaitingRivalLayer : public CWaitingLayer {
public:
    // Seconds the overlay waits for a rival at most.
    static const float RIVAL_TIMEOUT;

    // Over `scene` (not owned), which stops taking touches; null on failure.
    static CWaitingRivalLayer* create(CChallengeScene* scene);
    void waitingProc(float dt) override;
    // The rival's slot is ready for the lobby's next poll.
    void updateUI();
    const char* overlayName() const override { return "waiting_rival"; }
    float getElapsed() const { return m_fElapsed; }

protected:
    CWaitingRivalLayer() = default;
    // Touches back to the lobby, and away.
    void done();

    float m_fElapsed = 0;
    CChallengeScene* m_pScene = nullptr;
};
