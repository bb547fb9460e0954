// The edit box: character limits on UTF-8 text, what starts and ends editing, the delegate's
// calls, and when the placeholder shows. Input arrives as the harness sends it: queued events.
#include "bamboo/services/EditBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemSprite.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

namespace {

// Counts UTF-8 characters, failing on anything that is not well-formed.
int utf8Chars(const std::string& s) {
    int n = 0;
    // n counts characters while i moves by whole sequences, so the two drift apart as soon as a
    // character takes more than one byte.
    for (size_t i = 0; i < s.size(); ++n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 熊 starts with E7, which is at least E0 and below F0, so
        // it takes three bytes.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A sequence cut off by the end of the string counts as malformed. Checking this first
        // also keeps s[i + k] below within the string.
        if (i + len > s.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        i += len;
    }
    return n;
}

// Logs the calls in order, with the text where there is one, so a test can compare a whole session
// with a single list.
struct Calls : EditBoxDelegate {
    std::vector<std::string> log;
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& t) override { log.push_back("changed:" + t); }
    void editBoxReturn(EditBox* box) override {
        // Asks the box during the callback, so the log shows whether editing had already ended by
        // the time the return was reported.
        log.push_back(box->isEditing() ? "return-while-editing" : "return");
    }
};

// Remembers whether the engine asked for the keyboard.
struct KeyboardBackend : Backend {
    bool textInput = false;
    const char* name() const override { return "keyboard"; }
    bool isHeadless() const override { return true; }
    // The same size as the design, so one frame pixel is one design point; queueTouch depends on
    // this.
    Size getFrameSize() const override { return Size(640, 1136); }
    RenderDevice* renderDevice() override { return nullptr; }
    // Delivers nothing by itself: input reaches the director only through queueEvent.
    void pollEvents(std::vector<InputEvent>&) override {}
    bool decodeImage(const std::vector<uint8_t>&, Image&) override { return false; }
    bool savePng(const Image&, const std::string&) override { return false; }
    void setTextInputActive(bool on) override { textInput = on; }
};

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = Director::getInstance();
        d->setBackend(&backend);
        scene = Scene::create();
        box = EditBox::create(Size(380, 60), nullptr);
        box->setPosition(320, 570);  // centred: spans x 130..510, y 540..600
        box->setMaxLength(8);
        box->setPlaceHolder("type a name");
        box->setInputFlag(EditBoxInputFlag::SENSITIVE);
        box->setReturnType(EditBoxReturnType::DONE);
        box->setFontColor(Color3B::black());
        box->setDelegate(&calls);
        scene->addChild(box, 301);
        d->runWithScene(scene);
        d->step(1 / 60.f);
    }
    // The director is a singleton, so it is destroyed after each test to keep its scene, queue and
    // text target out of the next one. The backend and the delegate are fixture members and are
    // still alive at this point.
    void TearDown() override { Director::destroyInstance(); }

    // Queues as the harness's script does: frame pixels equal design points here, y down.
    void queueTouch(InputEvent::Type type, Vec2 p) {
        InputEvent e{};
        e.type = type;
        e.x = p.x;
        // Flips from the scene's upward y to the frame's downward y: a tap at y 570 is queued as
        // 566.
        e.y = 1136 - p.y;
        d->queueEvent(e);
    }
    // Press and lift are queued together and handled in the same frame step.
    void tap(Vec2 p) {
        queueTouch(InputEvent::TouchBegan, p);
        queueTouch(InputEvent::TouchEnded, p);
        d->step(1 / 60.f);
    }
    // Each call is one committed input followed by one frame, so typing two pieces gives the box
    // two separate changes.
    void type(const std::string& text) {
        InputEvent e{};
        e.type = InputEvent::TextInput;
        e.text = text;
        d->queueEvent(e);
        d->step(1 / 60.f);
    }
    void key(InputEvent::Type k) {
        InputEvent e{};
        e.type = k;
        d->queueEvent(e);
        d->step(1 / 60.f);
    }

    KeyboardBackend backend;
    Director* d = nullptr;
    Scene* scene = nullptr;
    EditBox* box = nullptr;
    Calls calls;
};

struct LimitCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* label;
    std::vector<std::string> chunks;  // each arrives as one committed input
    std::string expected;
};

class EditBoxLimit : public EditBoxTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(EditBoxLimit, AtMostEightCharactersCutAtACharacterBoundary) {
    tap({320, 570});
    // Fatal, because a box that is not editing ignores typed text and the checks below would then
    // fail for a misleading reason.
    ASSERT_TRUE(box->isEditing());
    for (const auto& c : GetParam().chunks) type(c);
    EXPECT_EQ(box->getText(), GetParam().expected);
    // A malformed text counts as -1, which would slip past the upper bound alone, so both bounds
    // are needed.
    EXPECT_GE(utf8Chars(box->getText()), 0) << "not valid UTF-8";
    EXPECT_LE(utf8Chars(box->getText()), 8);
}

// The limit counts characters, not bytes. In mixed_widths "ab" leaves room for six of the eight
// Chinese characters, 20 bytes in all; with two four-byte characters six of the seven letters fit
// and g is lost. In invalid_bytes_dropped, E7 86 is the start of a three-byte character; it is
// dropped at once and not kept for the next chunk. The literal is split before b because b is a
// hex digit and would join the escape. The line break case loses its tab as well.
INSTANTIATE_TEST_SUITE_P(
    Table, EditBoxLimit,
    ::testing::Values(
        LimitCase{"ninth_ascii_refused", {"abcd", "efgh", "i"}, "abcdefgh"},
        LimitCase{"eight_chinese_fit", {"熊猫熊猫", "熊猫熊猫"}, "熊猫熊猫熊猫熊猫"},
        LimitCase{"ninth_chinese_refused", {"熊猫熊猫熊猫熊猫", "猫"}, "熊猫熊猫熊猫熊猫"},
        LimitCase{"paste_cut_at_boundary", {"一二三四五六七八九十"}, "一二三四五六七八"},
        LimitCase{"mixed_widths", {"ab", "一二三四五六七八"}, "ab一二三四五六"},
        LimitCase{"four_byte_characters", {"\U0001F43C\U0001F43C", "abcdefg"}, "\U0001F43C\U0001F43Cabcdef"},
        LimitCase{"invalid_bytes_dropped",
                  {"a\xff\xfe"
                   "b",
                   "\xe7\x86", "c"},
                  "abc"},
        LimitCase{"line_breaks_dropped", {"ab\ncd\r\te"}, "abcde"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EditBoxTest, SetTextAndALowerLimitCutToo) {
    box->setText("一二三四五六七八九十");
    EXPECT_EQ(box->getText(), "一二三四五六七八");
    // Lowering the limit trims the text already in the box at once, without waiting for the next
    // input.
    box->setMaxLength(3);
    EXPECT_EQ(box->getText(), "一二三");
    box->setMaxLength(0);  // no limit
    box->setText("abcdefghijkl");
    EXPECT_EQ(box->getText(), "abcdefghijkl");
    EXPECT_TRUE(calls.log.empty());  // setting text is not typing
}

TEST_F(EditBoxTest, TouchStartsEditingAndReturnEndsItAndTellsTheDelegate) {
    EXPECT_FALSE(backend.textInput);
    tap({320, 570});
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(backend.textInput);
    EXPECT_EQ(d->getTextInputDelegate(), box);
    type("熊");
    type("猫");
    key(InputEvent::KeyReturn);
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(backend.textInput);
    EXPECT_EQ(d->getTextInputDelegate(), nullptr);
    // The order matters: "end" comes before "return", and the plain "return" shows the box had
    // stopped editing by then. Each "changed" entry carries the whole text so far, not just the
    // piece typed.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"begin", "changed:熊", "changed:熊猫", "end", "return"}));
    type("x");  // after editing: ignored
    EXPECT_EQ(box->getText(), "熊猫");
    EXPECT_STREQ(EditBox::returnKeyLabel(box->getReturnType()), "done");
    EXPECT_EQ(box->getInputFlag(), EditBoxInputFlag::SENSITIVE);
}

TEST_F(EditBoxTest, TouchElsewhereEndsEditingEvenOnAButton) {
    int presses = 0;
    Node* img = Node::create();
    img->setContentSize(Size(100, 50));
    auto* ok = MenuItemSprite::create(img, nullptr, [&](Ref*) { ++presses; });
    ok->setPosition(220, 410);
    Menu* menu = Menu::create();
    // With the menu at the origin, the button's position is also its place in the scene, so
    // tap({220, 410}) hits its middle.
    menu->setPosition(0, 0);
    menu->addChild(ok);
    scene->addChild(menu, 301);
    d->step(1 / 60.f);

    tap({320, 570});
    type("abc");
    tap({320, 580});  // on the box again: still editing
    EXPECT_TRUE(box->isEditing());
    tap({220, 410});  // the button: editing ends and the button still works
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(box->getText(), "abc");
    // Ending by a touch elsewhere reports only "end"; no "return" follows it as it does after the
    // return key.
    EXPECT_EQ(calls.log.back(), "end");
}

TEST_F(EditBoxTest, PlaceholderShowsOnlyWhileEmpty) {
    // The two labels must be exact opposites, so neither overlap nor a blank box can pass; when
    // names the stage that failed.
    auto expectPlaceholder = [&](bool shown, const char* when) {
        EXPECT_EQ(box->isPlaceholderShown(), shown) << when;
        EXPECT_EQ(box->getPlaceholderLabel()->isVisible(), shown) << when;
        EXPECT_EQ(box->getTextLabel()->isVisible(), !shown) << when;
    };
    expectPlaceholder(true, "new box");
    tap({320, 570});
    expectPlaceholder(true, "editing, nothing typed");
    // Text still being composed in the input method arrives as a TextEditing event. It hides the
    // placeholder and is displayed although nothing has been committed yet.
    InputEvent e{};
    e.type = InputEvent::TextEditing;
    e.text = "xiong";
    d->queueEvent(e);
    d->step(1 / 60.f);
    expectPlaceholder(false, "composing");
    EXPECT_EQ(box->getDisplayedText(), "xiong");
    key(InputEvent::KeyBackspace);  // belongs to the input method while composing
    // The commit replaces the composition: afterwards only 熊 is displayed, with nothing left of
    // "xiong".
    type("熊");
    expectPlaceholder(false, "committed");
    EXPECT_EQ(box->getDisplayedText(), "熊");
    key(InputEvent::KeyBackspace);  // one whole three-byte character goes
    EXPECT_EQ(box->getText(), "");
    expectPlaceholder(true, "erased");
    box->setText("ok");
    expectPlaceholder(false, "set");
    box->setText("");
    expectPlaceholder(true, "cleared");
}

TEST_F(EditBoxTest, HiddenOrDisabledBoxDoesNotStartEditing) {
    box->setVisible(false);
    tap({320, 570});
    EXPECT_FALSE(box->isEditing());
    box->setVisible(true);
    box->setEnabled(false);
    tap({320, 570});
    EXPECT_FALSE(box->isEditing());
    box->setEnabled(true);
    // The same tap now works, which shows that the two refusals came from the flags and not from a
    // missed touch.
    tap({320, 570});
    EXPECT_TRUE(box->isEditing());
}

TEST_F(EditBoxTest, FocusMovesBetweenBoxesAndLeavesWithTheScreen) {
    EditBox* other = EditBox::create(Size(200, 60), nullptr);
    // This box spans y 270 to 330, well clear of the first one at 540 to 600, so each tap can hit
    // only one of them.
    other->setPosition(320, 300);
    scene->addChild(other);
    d->step(1 / 60.f);
    tap({320, 570});
    // A single tap both ends editing in the first box and starts it in the second, so there is one
    // text target at a time.
    tap({320, 300});
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(other->isEditing());
    type("x");
    EXPECT_EQ(other->getText(), "x");
    EXPECT_EQ(box->getText(), "");
    // The screen goes away while typing: the director must not keep a dead text target.
    d->replaceScene(Scene::create());
    // Both boxes belonged to the replaced scene, so from here on only the director and the backend
    // are examined.
    d->step(1 / 60.f);
    d->step(1 / 60.f);
    EXPECT_EQ(d->getTextInputDelegate(), nullptr);
    EXPECT_FALSE(backend.textInput);
    type("y");  // nobody listening; must not crash
}

TEST_F(EditBoxTest, PasswordTextIsMaskedOnScreen) {
    box->setInputFlag(EditBoxInputFlag::PASSWORD);
    box->setText("熊猫ab");
    // One asterisk for each character, not for each byte: the text is four characters but eight
    // bytes long. getText() still returns it unmasked.
    EXPECT_EQ(box->getDisplayedText(), "****");
    EXPECT_EQ(box->getText(), "熊猫ab");
}

}  // namespace
