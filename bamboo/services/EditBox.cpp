/*
 * Lets the player type one line of text, shown by one label, with a second label for the
 * placeholder. A touch that begins and ends on the box calls beginEditing(), which makes it the
 * focused box and the director's text input delegate; typed text, compositions and keys then
 * arrive through the onText methods until stopEditing() undoes this. Text is cleaned on its way
 * in, so the counting and cutting helpers can rely on valid UTF-8. Changes to the text end in
 * refresh(), which sets, shows and places the labels.
 */
#include "bamboo/services/EditBox.h"

#include <algorithm>
#include <climits>

#include "bamboo/base/Log.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Scale9Sprite.h"
#include "bamboo/core/Touch.h"

namespace bamboo {

namespace {

// Gap between the box's side edges and its text; half of it is the inset of the clip rectangle in
// visit().
constexpr float kPadding = 8;
constexpr const char* kDefaultFont = "Arial";
// The watcher must see touches before any menu can swallow them.
constexpr int kWatcherPriority = INT_MIN + 1;

// The box being edited, or null. Sharing it between boxes is what lets beginEditing() end the
// editing of another one.
EditBox* g_focused = nullptr;

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (bad lead byte, missing continuation, overlong form, surrogate, beyond U+10FFFF).
size_t validSequenceAt(const std::string& s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so they match
    // no range and give 0.
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    // A character cut off by the end of the string is rejected here, before b() could read past
    // it.
    if (len == 0 || i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    // E0 with a second byte below A0 encodes a value that fits in two bytes; ED with A0 or more
    // falls in the surrogates D800 to DFFF.
    if (len == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
    // F0 with a second byte below 90 would fit in three bytes; F4 90 would already be U+110000.
    if (len == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;
    return len;
}

// Keeps valid characters only, and no control characters (a single line has no breaks).
std::string cleanText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t len = validSequenceAt(s, i);
        if (len == 0) {
            // Skips a single byte, so a good character right after a bad byte survives: C3 41
            // gives "A".
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (len > 1 || (c >= 0x20 && c != 0x7F)) out.append(s, i, len);
        i += len;
    }
    return out;
}

// Character count of clean UTF-8: every byte that is not a continuation starts one.
size_t countChars(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// The first n characters of clean UTF-8.
std::string firstChars(const std::string& s, size_t n) {
    // Stops at the lead byte of character n + 1, which keeps the trailing bytes of character n.
    // With n = 2, the bytes 61 C3 A9 62 stop at index 3 and give 61 C3 A9. A shorter string comes
    // back whole.
    size_t i = 0, seen = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == n) break;
    return s.substr(0, i);
}

// Pops continuation bytes until a lead byte has gone too, so a two-byte character takes two pops.
// An empty string stays empty.
void dropLastChar(std::string& s) {
    while (!s.empty()) {
        bool lead = (static_cast<unsigned char>(s.back()) & 0xC0) != 0x80;
        s.pop_back();
        if (lead) break;
    }
}

}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, background)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) return false;
    // The watcher is a delegate of its own and reaches the box through this pointer, so it must be
    // set before beginEditing() can register it.
    m_watcher.owner = this;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Half the box height, but at least 12: a box 40 high gets 20, one 20 high gets 12.
    float fontSize = std::max(12.0f, size.height * 0.5f);
    m_textLabel = LabelTTF::create("", kDefaultFont, fontSize);
    m_placeholderLabel = LabelTTF::create("", kDefaultFont, fontSize);
    if (!m_textLabel || !m_placeholderLabel) return false;
    if (background) {
        m_background = background;
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(0, 0);
        addChild(background, -1);
    }
    m_textLabel->setAnchorPoint(Vec2(0, 0.5f));
    m_placeholderLabel->setAnchorPoint(Vec2(0, 0.5f));
    m_placeholderLabel->setColor(Color3B::gray());
    addChild(m_textLabel, 1);
    addChild(m_placeholderLabel, 1);
    // Comes last because the override stretches the background and places both labels through
    // refresh(), so they must exist by now.
    setContentSize(size);
    return true;
}

EditBox::~EditBox() {
    // No delegate calls here: the delegate may already be gone.
    if (g_focused == this) g_focused = nullptr;
    // The director and the dispatcher must not go on pointing at a destroyed box. If the director
    // has already gone, there is nothing to take back.
    if (Director* d = Director::getInstanceIfAlive()) {
        if (d->getTextInputDelegate() == this) d->setTextInputDelegate(nullptr);
        d->getTouchDispatcher()->removeDelegate(this);
        d->getTouchDispatcher()->removeDelegate(&m_watcher);
    }
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (m_background) m_background->setContentSize(size);
    refresh();
}

// ---- settings ----

void EditBox::setText(const std::string& utf8) {
    // Cleaning comes before counting, since countChars() and firstChars() are right only for valid
    // UTF-8.
    std::string clean = cleanText(utf8);
    if (m_maxLength > 0 && countChars(clean) > static_cast<size_t>(m_maxLength))
        clean = firstChars(clean, static_cast<size_t>(m_maxLength));
    m_text = clean;
    // A pending composition belonged to the text just replaced.
    m_composition.clear();
    refresh();
}

void EditBox::setFont(const std::string& name, float size) {
    setFontName(name);
    setFontSize(size);
}

void EditBox::setFontName(const std::string& name) {
    m_textLabel->setFontName(name);
    refresh();
}

void EditBox::setFontSize(float size) {
    if (size <= 0) return;
    m_textLabel->setFontSize(size);
    refresh();
}

void EditBox::setFontColor(const Color3B& color) {
    m_fontColor = color;
    m_textLabel->setColor(color);
}

void EditBox::setPlaceHolder(const std::string& utf8) {
    m_placeholder = cleanText(utf8);
    m_placeholderLabel->setString(m_placeholder);
    refresh();
}

void EditBox::setPlaceholderFont(const std::string& name, float size) {
    m_placeholderLabel->setFontName(name);
    if (size > 0) m_placeholderLabel->setFontSize(size);
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) { m_placeholderLabel->setColor(color); }

void EditBox::setMaxLength(int characters) {
    m_maxLength = characters;
    // m_text is already clean, so it can be counted and cut directly. The delegate is not told
    // about this cut.
    if (m_maxLength > 0 && countChars(m_text) > static_cast<size_t>(m_maxLength)) {
        m_text = firstChars(m_text, static_cast<size_t>(m_maxLength));
        refresh();
    }
}

void EditBox::setInputFlag(EditBoxInputFlag flag) {
    m_inputFlag = flag;
    refresh();
}

const char* EditBox::returnKeyLabel(EditBoxReturnType type) {
    switch (type) {
        case EditBoxReturnType::DONE: return "done";
        case EditBoxReturnType::SEND: return "send";
        case EditBoxReturnType::SEARCH: return "search";
        case EditBoxReturnType::GO: return "go";
        case EditBoxReturnType::DEFAULT: break;
    }
    // DEFAULT and values outside the enum both end up here.
    return "return";
}

void EditBox::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) endEditing();
}

// ---- display ----

std::string EditBox::getDisplayedText() const {
    // One star for each character, not for each byte, so a two-byte letter still shows as one.
    std::string shown =
        m_inputFlag == EditBoxInputFlag::PASSWORD ? std::string(countChars(m_text), '*') : m_text;
    return shown + m_composition;
}

bool EditBox::isPlaceholderShown() const { return m_text.empty() && m_composition.empty(); }

void EditBox::refresh() {
    // setContentSize() may run before init has made the labels, and it ends here.
    if (!m_textLabel) return;
    std::string shown = getDisplayedText();
    if (m_textLabel->getString() != shown) m_textLabel->setString(shown);
    bool placeholder = isPlaceholderShown();
    m_textLabel->setVisible(!placeholder);
    m_placeholderLabel->setVisible(placeholder);
    float midY = m_contentSize.height / 2;
    // Text wider than the box slides left so its end (where typing happens) stays in view.
    float textW = m_textLabel->getContentSize().width;
    // In a box 200 wide, text 150 wide starts at min(8, 42) = 8. Text 300 wide starts at min(8,
    // -108) = -108 and so ends at 192, still 8 short of the right edge.
    float x = std::min(kPadding, m_contentSize.width - kPadding - textW);
    m_textLabel->setPosition(x, midY);
    m_placeholderLabel->setPosition(kPadding, midY);
}

bool EditBox::containsWorldPoint(const Vec2& world) const {
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(convertToNodeSpace(world));
}

bool EditBox::reachableAt(const Vec2& world) const {
    if (!m_running || !m_enabled || !containsWorldPoint(world)) return false;
    // Climbs from the box to the root, because a hidden or clipping ancestor takes the box off the
    // screen while its own visible flag stays true.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (auto* clipper = dynamic_cast<const TouchClipper*>(n))
            if (!clipper->isWorldPointVisible(world)) return false;
    }
    return true;
}

// ---- editing ----

void EditBox::beginEditing() {
    if (m_editing || !m_enabled) return;
    // The other box lets go first, so its delegate hears of the end before this one's hears of the
    // beginning.
    if (g_focused && g_focused != this) g_focused->endEditing();
    g_focused = this;
    m_editing = true;
    // draw() shows the caret while twice the clock, rounded down, is even, so starting at 0 makes
    // it visible at once.
    m_caretClock = 0;
    Director* d = Director::getInstance();
    d->setTextInputDelegate(this);
    // Registered only while editing, and removed again in stopEditing(). The false leaves touches
    // to the controls below.
    d->getTouchDispatcher()->addTargetedDelegate(&m_watcher, kWatcherPriority, false);
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::endEditing() { stopEditing(true); }

void EditBox::stopEditing(bool notify) {
    if (!m_editing) return;
    // Cleared before anything else, so that a nested call, for instance from the delegate, returns
    // at the check above.
    m_editing = false;
    if (g_focused == this) g_focused = nullptr;
    // An unfinished composition is dropped, as the input method drops it when it closes.
    m_composition.clear();
    refresh();
    Director* d = Director::getInstance();
    // Another object may have taken over text input meanwhile; its registration must stay.
    if (d->getTextInputDelegate() == this) d->setTextInputDelegate(nullptr);
    d->getTouchDispatcher()->removeDelegate(&m_watcher);
    // The delegate comes last, when all state is settled, so it may start editing again from
    // inside the call.
    if (notify && m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::onTextInput(const std::string& utf8) {
    if (!m_editing) return;
    std::string clean = cleanText(utf8);
    // Committed text takes the place of the composition it came from.
    m_composition.clear();
    bool cut = false;
    if (m_maxLength > 0) {
        size_t have = countChars(m_text);
        // With a maximum of 5 and 4 characters present, typing "abc" leaves room for 1: "a" is
        // added and cut is set. The comparison keeps the unsigned subtraction from wrapping.
        size_t room = have < static_cast<size_t>(m_maxLength) ? m_maxLength - have : 0;
        cut = countChars(clean) > room;
        clean = firstChars(clean, room);
    }
    retain();  // a delegate may remove the box
    if (!clean.empty()) {
        m_text += clean;
        refresh();
        if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
    } else {
        // Nothing was added, but the composition just cleared must still vanish from the label.
        refresh();
    }
    // m_delegate is read again because the callback above may have changed it. A cut is reported
    // even when no character fitted.
    if (cut && m_delegate) m_delegate->editBoxTextCut(this);
    release();
}

void EditBox::onTextEditing(const std::string& composition) {
    if (!m_editing) return;
    // Each call replaces the whole composition. The length limit is not applied here but in
    // onTextInput(), when the text is committed.
    m_composition = cleanText(composition);
    refresh();
}

void EditBox::onTextKey(InputEvent::Type key) {
    if (!m_editing) return;
    retain();  // a delegate may remove the box
    if (key == InputEvent::KeyReturn) {
        // Copied because endEditing() calls the delegate, which may replace m_delegate; the Return
        // still goes to the one set when the key arrived.
        EditBoxDelegate* d = m_delegate;
        endEditing();
        if (d) d->editBoxReturn(this);
    } else if (key == InputEvent::KeyBackspace && m_composition.empty() && !m_text.empty()) {
        // While composing, Backspace belongs to the input method.
        dropLastChar(m_text);
        refresh();
        if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
    }
    release();
}

// ---- touches ----

bool EditBox::onTouchBegan(Touch* touch, Event*) {
    m_touchInside = reachableAt(touch->getLocation());
    return m_touchInside;
}

void EditBox::onTouchEnded(Touch* touch, Event*) {
    // Checked again on release, so sliding off the box, or its being hidden or disabled meanwhile,
    // cancels the tap.
    if (m_touchInside && reachableAt(touch->getLocation())) beginEditing();
    m_touchInside = false;
}

bool EditBox::OutsideWatcher::onTouchBegan(Touch* touch, Event*) {
    // Ends editing before the touched control sees the touch, so a button's handler finds the
    // editing already over. A touch on the box itself leaves it on.
    if (owner->m_editing && !owner->reachableAt(touch->getLocation())) owner->endEditing();
    return false;
}

void EditBox::onEnter() {
    Node::onEnter();
    // Drawn-order ties with menus at the same priority put whichever is on top first.
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, kMenuHandlerPriority, true);
    scheduleUpdate();
}

void EditBox::onExit() {
    // Done while the box is still in the running scene, so its delegate gets the end call before
    // the node leaves.
    endEditing();
    Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    m_touchInside = false;
    Node::onExit();
}

// ---- drawing ----

void EditBox::update(float dt) {
    if (m_editing) m_caretClock += dt;
}

void EditBox::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
                    const Color3B& parentColor) {
    if (!m_visible) return;
    // Keep long text inside the box's frame.
    AffineTransform world = getNodeToParentTransform().concat(parentTransform);
    // Normally 4. Capping it at half the width keeps the clip width from going negative: a box 6
    // wide gives an inset of 3 and a width of 0.
    float inset = std::min(kPadding / 2, m_contentSize.width / 2);
    renderer.pushClipRect(
        world.applyRect(Rect(inset, 0, m_contentSize.width - 2 * inset, m_contentSize.height)));
    // Takes the parent's transform, not world, which already includes this node's own and was
    // needed only for the clip rectangle.
    Node::visit(renderer, parentTransform, parentOpacity, parentColor);
    renderer.popClipRect();
}

void EditBox::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity, const Color3B& color) {
    // A caret after the text, blinking twice a second while editing.
    if (!m_editing || static_cast<int>(m_caretClock * 2) % 2 == 1) return;
    // With the placeholder up there is no typed text to follow, so the caret waits where the first
    // character will go.
    float x =
        isPlaceholderShown() ? kPadding : m_textLabel->getPositionX() + m_textLabel->getContentSize().width;
    float h = std::min(m_contentSize.height - 4, m_textLabel->getContentSize().height);
    // A label without height would leave no caret to see, so it falls back to a share of the box:
    // 24 for a height of 40.
    if (h <= 0) h = m_contentSize.height * 0.6f;
    float y0 = (m_contentSize.height - h) / 2;
    // Two units wide, one unit clear of the text, and passed through world so it follows the box's
    // scale and rotation.
    Vec2 corners[4] = {world.apply({x + 1, y0}), world.apply({x + 3, y0}), world.apply({x + 1, y0 + h}),
                       world.apply({x + 3, y0 + h})};
    renderer.drawSolidQuad(corners, Color4B(m_fontColor, opacity));
}

}  // namespace bamboo
