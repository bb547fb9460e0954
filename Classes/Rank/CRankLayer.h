#pragma once
// The rank screen: the local and the global list in one panel, two tabs, a slider that
// scrolls the list shown, and the player's global rank at the bottom. On entry the best score
// is posted when the service does not have it yet; the first press of the global tab fetches
// the global list. Requests show the waiting overlay; failures show a tips dialog.
#include <json/json.h>

#include <string>

#include "bamboo/base/Geometry.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class HttpClient;
class HttpRequest;
class HttpResponse;
class LabelTTF;
class Menu;
class MenuItemImage;
class Scene;
class Sprite;
}  // namespace bamboo

class CDialogLayer;
class CRankItemListGlobalLayer;
class CRankItemListLayer;
class CWaitingLayer;

class CRankLayer : public bamboo::Layer {
public:
    // Paths on the rank service's base address (CConstants::rankServiceBaseUrl()).
    static const char* const POSTSCORE_URL;
    static const char* const GETRANKLIST_URL;
    // Followed by the player's name, percent-encoded: the replay of that player's best score.
    static const char* const REPLAY_URL;
    // The game's name at the service.
    static const char* const GAME_NAME;
    // How long a request to the service may take, connection included, before it counts as
    // failed and the waiting overlay goes.
    static constexpr long REQUEST_TIMEOUT_MS = 10000;

    static CRankLayer* create();
    // A scene named "rank" holding a new layer lifted by 88 design units.
    static bamboo::Scene* scene();
    bool init() override;
    // Takes touches and decides on a score post.
    void onEnter() override;

    void localRankCallback(bamboo::Ref* sender);
    void globalRankCallback(bamboo::Ref* sender);
    void returnCallback(bamboo::Ref* sender);
    // Closes the tips; after a name refused as another player's, opens the name entry.
    void dialogCloseCallback(bamboo::Ref* sender);
    // While the name entry is up after a refused name: posts again once a new name is stored.
    void update(float dt) override;
    // Back pops the screen as the return button does.
    void keyBackClicked() override;
    // Puts the slider thumb at y (points of the layer) and scrolls the list shown.
    void moveLayer(int y);

    void postScore();
    // Gives `request` the service's time limit.
    static void limitTime(bamboo::HttpRequest* request);
    void getRankList();
    void onPostScoreComplete(bamboo::HttpClient* client, bamboo::HttpResponse* response);
    void onGetRankListComplete(bamboo::HttpClient* client, bamboo::HttpResponse* response);
    // Fetches the replay behind a global row and, once it is here, plays it.
    void getReplay(const std::string& name);
    void onGetReplayComplete(bamboo::HttpClient* client, bamboo::HttpResponse* response);
    // A name as one path segment of a URL: its UTF-8 bytes, all but A-Z a-z 0-9 - . _ ~ as %XX.
    static std::string percentEncode(const std::string& text);
    void showTipsDialog(const char* text);
    void showWaitingLayer();
    void hideWaitingLayer();
    void umengEvent(const char* id);

    // A touch in the slider's column moves the thumb to it; one on the list drags the list.
    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchMoved(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchEnded(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchCancelled(bamboo::Touch* touch, bamboo::Event* event) override;

    // A post request's body without replay or key (CRankPost::body builds the game's own).
    static std::string postBody(const std::string& playerName, int score);

    CRankItemListLayer* getLocalList() const { return m_pLocalList; }
    CRankItemListGlobalLayer* getGlobalList() const { return m_pGlobalList; }
    bamboo::LabelTTF* getMyRankLabel() const { return m_pMyRankLabel; }
    // "No scores yet", shown over a list without rows.
    bamboo::LabelTTF* getEmptyNote() const { return m_pEmptyNote; }
    bamboo::Sprite* getSlider() const { return m_pSlider; }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    CDialogLayer* getTipsDialog() const { return m_pTipsDialog; }
    bool isGlobalLoaded() const { return m_bGlobalLoaded; }
    bool isGlobalShown() const;

    // On the rank screen: "rank_tab", "rank_label", "rank_global_loaded", "rank_waiting",
    // "rank_tips" (the tips text on screen, or null), "rank_slider_y" (design y of the thumb),
    // and the rows of both lists as [name, score, rank] ("rank_local", "rank_global");
    // "rank_global_replays" says for each global row whether its game can be watched.
    static void addSummaryMembers(const bamboo::Scene* scene, Json::Value& summary);

protected:
    CRankLayer() = default;
    // Shows one list with the thumb at its top and the tabs' selection to match.
    void showList(bool global);
    // The list shown scrolled for the thumb at y.
    void scrollShownList(float y);
    // The chosen tab stands out, the other is dimmed; the empty note follows the list shown.
    void markShownList();

    bamboo::Size m_size;
    bamboo::LabelTTF* m_pMyRankLabel = nullptr;
    bamboo::LabelTTF* m_pEmptyNote = nullptr;
    enum class TouchMode { NONE, SLIDER, DRAG };
    TouchMode m_touchMode = TouchMode::NONE;
    float m_fDragY = 0;      // the dragging finger's last y
    float m_fTouchY = 0;     // where the finger came down
    bool m_bMayTap = false;  // the touch may still be a tap on a row
    float m_fTabX = 0;       // where the tabs' right edges stand
    bamboo::Sprite* m_pSlider = nullptr;
    CRankItemListLayer* m_pLocalList = nullptr;
    CRankItemListGlobalLayer* m_pGlobalList = nullptr;
    bamboo::MenuItemImage* m_pLocalTab = nullptr;
    bamboo::MenuItemImage* m_pGlobalTab = nullptr;
    bamboo::Menu* m_pMenu = nullptr;
    CWaitingLayer* m_pWaiting = nullptr;
    CDialogLayer* m_pTipsDialog = nullptr;
    bool m_bGlobalLoaded = false;
    int m_iPostingScore = 0;  // the score the post under way carries
    std::string m_strTakenName;
    std::string m_strWatching;  // the player whose replay is on its way  // the name the service last refused
                                // as another player's
    bamboo::Layer* m_pInputName = nullptr;
};
