/*
 * Turns a failed save into a dialog the player can read and close. A save failure reaches the
 * handler set by install(), which words the errno and passes the text to show();
 * purchasesCanBeKept() takes the same way with the store's wording. One notice at a time is held
 * in s_pNotice, and a frame hook moves it to whichever scene runs. The OK button and the
 * director's shutdown both end in forget(), which undoes what show() set up.
 */
#include "Screens/CSaveNotice.h"

#include <cerrno>
#include <cstring>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Data/CGameData.h"
#include "Screens/CLayout.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

namespace {

// The string table's text for `key` with its one "%s" filled; `fallback` without the table.
std::string fill(const char* key, const char* fallback, const std::string& value) {
    std::string format = CJSONParser::sharedJSONParser()->getStrRes(key);
    if (format.empty()) format = fallback;
    // A plain replacement, not printf: the first "%s" is filled, and a text without one is
    // returned unchanged.
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

}  // namespace

void CSaveNotice::install() {
    CGameData::setSaveFailureHandler([](int error) {
        BBLOG("telling the player that the progress cannot be saved");
        show(savedFailedText(error));
    });
}

std::string CSaveNotice::reasonText(int error) {
    const char* key = "savefail_other";
    const char* fallback = "the storage reported an error";
    // Codes that mean the same to a player share a text: ENOSPC and EDQUOT both read as full
    // storage. An unlisted code keeps the general reason set above.
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            key = "savefail_full";
            fallback = "the storage is full";
            break;
        case EROFS:
            key = "savefail_readonly";
            fallback = "the storage is read-only";
            break;
        case EACCES:
        case EPERM:
            key = "savefail_denied";
            fallback = "the game may not write to its data folder";
            break;
        default: break;
    }
    std::string text = CJSONParser::sharedJSONParser()->getStrRes(key);
    return text.empty() ? fallback : text;
}

std::string CSaveNotice::savedFailedText(int error) {
    return fill("savefailed", "Your progress cannot be saved: %s.", reasonText(error));
}

std::string CSaveNotice::storeClosedText(int error) {
    return fill("storeclosed", "The shop is closed until your progress can be saved: %s.", reasonText(error));
}

bool CSaveNotice::purchasesCanBeKept() {
    CGameData* data = CGameData::sharedGameData();
    // A write is tried only when an earlier save has failed; with error 0 the answer is true
    // without touching the disk.
    if (data->getSaveError() == 0 || data->save()) return true;
    BBLOG("store: no purchase while the progress cannot be saved (%s)", std::strerror(data->getSaveError()));
    show(storeClosedText(data->getSaveError()));
    return false;
}

namespace {
// The notice up, retained; it follows the running screen until the player closes it.
CSaveNotice* s_pNotice = nullptr;

void attachToRunningScene() {
    bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene();
    // On most frames the notice already hangs in the running scene, so the hook ends here.
    if (!s_pNotice || !scene || s_pNotice->getParent() == scene) return;
    // A node has one parent at a time, and the reference behind s_pNotice keeps the notice alive
    // between the two calls.
    s_pNotice->removeFromParent();
    scene->addChild(s_pNotice, CSaveNotice::Z, CSaveNotice::TAG);
}

void forget() {
    // Lets the shutdown hook run after the player has already closed the notice.
    if (!s_pNotice) return;
    if (bamboo::Director* d = bamboo::Director::getInstanceIfAlive()) d->removeFrameHook(&s_pNotice);
    s_pNotice->removeFromParent();
    s_pNotice->release();
    s_pNotice = nullptr;
}
}  // namespace

CSaveNotice* CSaveNotice::current() { return s_pNotice; }

CSaveNotice* CSaveNotice::show(const std::string& text) {
    if (s_pNotice) {
        s_pNotice->setText(text.c_str());
        attachToRunningScene();
        return s_pNotice;
    }
    // Without a screen there is no one to tell (the log has it).
    bamboo::Director* alive = bamboo::Director::getInstanceIfAlive();
    if (!alive || !alive->getRunningScene()) return nullptr;
    CSaveNotice* notice = new CSaveNotice();
    if (!notice->initRes("alertbg.png", text.c_str(), bamboo::Color3B(0, 0, 0), CConstants::FONT_SIZE_DLG,
                         notice, "btn_ok.png", "btn_ok_s.png", menu_selector(CSaveNotice::okCallback))) {
        delete notice;
        return nullptr;
    }
    // A scene is not lifted as its layers are: the panel sits where their dialogs do.
    notice->setPosition(CLayout::point(80, 400 + CLayout::LIFT));
    // From here s_pNotice owns the reference that came with new; forget() releases it.
    s_pNotice = notice;
    // A failure met while one screen replaces another must not leave with the old one.
    bamboo::Director* director = bamboo::Director::getInstance();
    director->addFrameHook(&s_pNotice, attachToRunningScene);
    director->addShutdownHook(&s_pNotice, forget);
    attachToRunningScene();
    return notice;
}

// The notice may be destroyed inside forget(), so no member may be used after it.
void CSaveNotice::okCallback(bamboo::Ref*) { forget(); }
