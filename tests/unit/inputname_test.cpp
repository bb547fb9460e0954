// The name entry: typed text (with IME composition) in a box of 8 characters, OK refusing an
// empty name and storing a real one as the player data keeps it, cancel, the reused message,
// and the screen beneath still answering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "App/NameText.h"
#include "Data/CGameData.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CInputNameLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/services/EditBox.h"
#include "menu_fixture.h"

namespace {

using bamboo::InputEvent;

// Scene points of the box, OK, cancel and the message's OK (the opener's layer is lifted 88).
constexpr float kLift = 88;
constexpr float kBoxX = 320, kBoxY = 570 + kLift;
constexpr float kOkX = 220, kCancelX = 420, kButtonsY = 410 + 35 + kLift;
constexpr float kTipOkX = 80 + 148 + 92, kTipOkY = 400 + 10 + 35 + kLift;

class NameEntry : public menu_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        useLanguage("en");
        bamboo::Scene* scene = runEmptyScene();
        // The opener: a lifted screen layer with a button of its own away from the panel.
        m_opener = bamboo::Layer::create();
        CLayout::lift(m_opener);
        scene->addChild(m_opener);
        bamboo::MenuItemImage* item =
            CLayout::button("btn_rank.png", "btn_rank_s.png", nullptr, nullptr, bamboo::Vec2(0, 0), 20, 100);
        item->setCallback([this](bamboo::Ref*) { ++m_openerPresses; });
        bamboo::Menu* menu = bamboo::Menu::createWithItem(item);
        menu->setPosition(0, 0);
        m_opener->addChild(menu, 301);
        m_layer = CInputNameLayer::create();
        ASSERT_NE(m_layer, nullptr);
        m_opener->addChild(m_layer, 303);
        step();
    }
    void type(const std::string& text, InputEvent::Type type = InputEvent::TextInput) {
        bamboo::InputEvent e;
        e.type = type;
        e.text = text;
        bamboo::Director::getInstance()->queueEvent(e);
        step();
    }
    std::string tipText() const {
        CDialogLayer* tip = m_layer->getTipDialog();
        return tip ? tip->getTextLabel()->getString() : std::string();
    }
    bool tipShown() const { return m_layer->getTipDialog() && m_layer->getTipDialog()->isVisible(); }
    static std::string storedName() { return CGameData::sharedGameData()->getUserName(); }

    bamboo::Layer* m_opener = nullptr;
    CInputNameLayer* m_layer = nullptr;
    int m_openerPresses = 0;
};

TEST_F(NameEntry, TheBoxIsSetUpForANameOfEightCharacters) {
    bamboo::EditBox* box = m_layer->getEditBox();
    EXPECT_EQ(box->getMaxLength(), 8);
    EXPECT_EQ(box->getInputMode(), bamboo::EditBoxInputMode::SINGLE_LINE);
    EXPECT_EQ(box->getInputFlag(), bamboo::EditBoxInputFlag::SENSITIVE);
    EXPECT_STREQ(bamboo::EditBox::returnKeyLabel(box->getReturnType()), "done");
    EXPECT_EQ(box->getPlaceHolder(), CJSONParser::sharedJSONParser()->getStrRes("inputtips"));
    EXPECT_TRUE(box->isPlaceholderShown());
    EXPECT_STREQ(m_layer->overlayName(), "name_input");
}

TEST_F(NameEntry, AnEmptyNameIsRefusedAndTheBoxStaysUp) {
    tap(kOkX, kButtonsY);
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(tipText(), CJSONParser::sharedJSONParser()->getStrRes("namecannotbenull"));
    EXPECT_EQ(storedName(), "");
    EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
    EXPECT_TRUE(m_layer->getPanel()->isVisible());
    // Closing the message goes back to the box.
    tap(kTipOkX, kTipOkY);
    EXPECT_FALSE(tipShown());
    EXPECT_TRUE(m_layer->getPanel()->isVisible());
}

// Right-to-left overrides and isolates, zero-width and other format characters: the name is
// refused with its own message and nothing is stored.
TEST_F(NameEntry, NamesWithInvisibleFormatCharactersAreRefused) {
    for (const char* bad : {"ab\u202Ecd", "\u2066x\u2069", "\u2067y", "\u2068z", "a\u200Bb", "\uFEFFan",
                            "x\u00ADy", "a\u2028b", "\U000E0041x"}) {
        SCOPED_TRACE(bad);
        m_layer->getEditBox()->setText(bad);
        ASSERT_EQ(m_layer->getEditBox()->getText(), std::string(bad));  // the box itself keeps them
        tap(kOkX, kButtonsY);
        EXPECT_TRUE(tipShown());
        EXPECT_EQ(tipText(), CJSONParser::sharedJSONParser()->getStrRes("nameformatchars"));
        EXPECT_EQ(storedName(), "");
        EXPECT_TRUE(m_layer->getPanel()->isVisible());
        tap(kTipOkX, kTipOkY);
    }
    // Letters of any script still pass.
    m_layer->getEditBox()->setText("Ann \u00e9\u6797\u05d0");
    tap(kOkX, kButtonsY);
    EXPECT_EQ(storedName(), "Ann \u00e9\u6797\u05d0");
}

TEST(NameText, FormatCharactersAreFoundWhereverTheyStand) {
    EXPECT_FALSE(name_text::hasFormatCharacters(""));
    EXPECT_FALSE(name_text::hasFormatCharacters("plain"));
    EXPECT_FALSE(name_text::hasFormatCharacters("\u6797\u0627\u05d0"));
    EXPECT_TRUE(name_text::hasFormatCharacters("\u202D"));
    EXPECT_TRUE(name_text::hasFormatCharacters("end\u2069"));
    EXPECT_TRUE(name_text::hasFormatCharacters("\u061C"));
    // The code points next to the ranges are letters or symbols, not format characters.
    EXPECT_FALSE(name_text::hasFormatCharacters("\u2065\u2070\u200A\u2030"));
}

TEST_F(NameEntry, TypedTextWithItsCompositionBecomesTheStoredName) {
    tap(kBoxX, kBoxY);
    ASSERT_TRUE(m_layer->getEditBox()->isEditing());
    type("Bamboo");
    // An unfinished IME composition shows after the text but is not part of it.
    type("熊", InputEvent::TextEditing);
    EXPECT_EQ(m_layer->getEditBox()->getDisplayedText(), "Bamboo熊");
    type("熊猫");
    EXPECT_EQ(m_layer->getEditBox()->getText(), "Bamboo熊猫");
    CDialogLayer* firstTip = nullptr;
    tap(kOkX, kButtonsY);
    firstTip = m_layer->getTipDialog();
    EXPECT_EQ(storedName(), "Bamboo熊猫");
    EXPECT_TRUE(CGameData::sharedGameData()->isDirty());
    EXPECT_FALSE(m_layer->getPanel()->isVisible());
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(tipText(), CJSONParser::sharedJSONParser()->getStrRes("modifynamesuccess"));
    // Closing the message leaves nothing of the layer on screen.
    tap(kTipOkX, kTipOkY);
    EXPECT_FALSE(tipShown());
    // A refusal later reuses the same message.
    m_layer->getPanel()->setVisible(true);
    m_layer->getEditBox()->setText("");
    m_layer->okCallback(nullptr);
    EXPECT_EQ(m_layer->getTipDialog(), firstTip);
    EXPECT_EQ(tipText(), CJSONParser::sharedJSONParser()->getStrRes("namecannotbenull"));
}

TEST_F(NameEntry, ReturnConfirmsAndACutNameSaysSo) {
    tap(kBoxX, kBoxY);
    ASSERT_TRUE(m_layer->getEditBox()->isEditing());
    type("Bamboo");
    EXPECT_FALSE(m_layer->getCutNote()->isVisible());
    // Past eight characters the rest is left out, and the entry says so.
    type("Forest");
    EXPECT_EQ(m_layer->getEditBox()->getText(), "BambooFo");
    EXPECT_TRUE(m_layer->getCutNote()->isVisible());
    EXPECT_NE(m_layer->getCutNote()->getString().find("8"), std::string::npos);
    // Deleting makes room again: the note goes.
    type("", InputEvent::KeyBackspace);
    EXPECT_FALSE(m_layer->getCutNote()->isVisible());
    // Return stores the name as OK does.
    type("", InputEvent::KeyReturn);
    EXPECT_EQ(storedName(), "BambooF");
    EXPECT_FALSE(m_layer->getPanel()->isVisible());
    EXPECT_EQ(tipText(), CJSONParser::sharedJSONParser()->getStrRes("modifynamesuccess"));
}

TEST_F(NameEntry, EightThreeByteCharactersAreKeptAsThePlayerDataKeepsThem) {
    tap(kBoxX, kBoxY);
    // Pasted text arrives as typed text; the box keeps the first eight characters.
    type("一二三四五六七八九十");
    const std::string eight = "一二三四五六七八";
    EXPECT_EQ(m_layer->getEditBox()->getText(), eight);
    tap(kOkX, kButtonsY);
    // The player data keeps fewer bytes than 24: whole characters only, as it cuts any name.
    const std::string kept = storedName();
    EXPECT_LT(kept.size(), eight.size());
    EXPECT_EQ(kept.size() % 3, 0u);
    EXPECT_EQ(eight.compare(0, kept.size(), kept), 0) << kept;
    CGameData::purgeSharedGameData();
    CGameData::sharedGameData()->setUserName(eight.c_str());
    EXPECT_EQ(storedName(), kept);
}

TEST_F(NameEntry, CancelHidesTheLayerWithTheTextKept) {
    tap(kBoxX, kBoxY);
    type("Mei");
    tap(kCancelX, kButtonsY);
    EXPECT_FALSE(m_layer->isVisible());
    EXPECT_EQ(storedName(), "");
    m_layer->setVisible(true);
    EXPECT_EQ(m_layer->getEditBox()->getText(), "Mei");
}

TEST_F(NameEntry, TheScreenBeneathStillAnswers) {
    tap(20 + 30, 100 + kLift + 30);
    EXPECT_EQ(m_openerPresses, 1);
}

}  // namespace
