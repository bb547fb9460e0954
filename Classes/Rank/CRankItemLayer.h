#pragma once
// One row of a rank list: name, score and rank in black over a separator line, 460 x 60
// design units. A name too long for its column ends with an ellipsis before the score.
#include <string>

#include "bamboo/core/Layer.h"

namespace bamboo {
class LabelTTF;
}

class CRankItemLayer : public bamboo::Layer {
public:
    // A row showing an empty name, score 0 and `rank`; autoreleased, null on failure.
    static CRankItemLayer* create(int rank);
    bool initWithRank(int rank);

    void updateItem(const std::string& name, int score, int rank);

    // The whole name, however much of it the row shows.
    const std::string& getName() const { return m_strName; }
    // What the row shows of it.
    const std::string& getShownName() const;
    const std::string& getScoreText() const;
    const std::string& getRankText() const;
    // A row whose game can be watched is marked so at its right end.
    void setReplay(bool replay);
    bool hasReplay() const { return m_bReplay; }

protected:
    CRankItemLayer() = default;

    bamboo::LabelTTF* m_pName = nullptr;
    bamboo::LabelTTF* m_pScore = nullptr;
    bamboo::LabelTTF* m_pRank = nullptr;
    bamboo::LabelTTF* m_pWatch = nullptr;
    std::string m_strName;
    bool m_bReplay = false;
};
