/*
 * Describes the pictures that carry words, in English or Chinese, as a list of frames to be
 * painted later. The three public functions at the end call small builders, which pair a file name
 * and size with a drawing lambda, so building the list paints nothing. When a lambda runs, it
 * finds its text by language, chooses a style and hands both to Text with a width limit. Lambdas
 * own copies of what they need because they outlive the builder call. Baselines for captions
 * beside numbers are worked out earlier, from bitmap font metrics, while the list is built.
 */
#include "Words.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "../BitmapFont.h"
#include "../Draw.h"
#include "../Text.h"
#include "Animals.h"
#include "Effects.h"
#include "Icons.h"
#include "Ui.h"

#ifndef ASSETGEN_GAME_VERSION
// Fallback for builds that do not define the version. It must stay a string literal, because the
// about page appends it to a std::string.
#define ASSETGEN_GAME_VERSION "0.0.0"
#endif

namespace assetgen::art::words {

using namespace assetgen::draw;

namespace {

// Both members point at string literals, which live as long as the program, so copying a Pair is
// cheap and leaves nothing to free.
struct Pair {
    const char* en;
    const char* zh;
};

// Every word drawn on an image, by frame name (without ".png").
const std::map<std::string, Pair>& table() {
    // Built once, on the first call, and never changed afterwards, so iterators and references
    // into it stay valid. A repeated key would be dropped without an error. Most builders use one
    // key both for the file name and for this lookup, so renaming a key here means renaming it at
    // the call too.
    static const std::map<std::string, Pair> t = {
        {"about_title", {"About", "关于"}},
        {"challenge_title", {"Versus", "对战"}},
        {"classic_title", {"Classic", "经典模式"}},
        {"help_title", {"How to Play", "游戏帮助"}},
        {"pause_title", {"Paused", "暂停"}},
        {"rank_title", {"Rankings", "排行榜"}},
        {"setting_title", {"Settings", "设置"}},
        {"gameover_title", {"Game Over", "游戏结束"}},
        {"getcoin_title", {"Get Coins", "获取金币"}},
        {"input_title", {"Your Name", "输入名字"}},
        {"level_title", {"Classic Mode", "经典模式"}},
        {"classic_level", {"Level", "等级"}},
        {"classic_score", {"Score", "得分"}},
        {"challenge_my_score", {"Me", "我方"}},
        {"challenge_rival_score", {"Rival", "对手"}},
        {"setting_music", {"Music", "音乐"}},
        {"setting_sound", {"Sound", "音效"}},
        {"setting_help", {"Help", "帮助"}},
        {"setting_about", {"About", "关于"}},
        {"rank_myrank", {"My rank:", "我的排名:"}},
        {"waiting_connecting", {"Connecting...", "正在连接..."}},
        {"challenge_waiting", {"Waiting", "等待中"}},
        {"challenge_ready", {"Ready!", "已准备"}},
        {"level_titps_title", {"Level", "关卡"}},
        {"level_tips_start", {"Go!", "开始!"}},
        {"gameover_time", {"Time", "时间"}},
        {"gameover_clearanimal", {"Cleared", "消除"}},
        {"gameover_totalpoint", {"Score", "总分"}},
        {"gameover_rewardcoin", {"Reward", "奖励"}},
        {"btn_ok", {"OK", "确定"}},
        {"btn_cancel", {"Cancel", "取消"}},
        {"btn_rank", {"Rank", "排行"}},
        {"btn_showmore", {"Show more", "查看更多"}},
        {"mainmenu_classic", {"Classic", "经典模式"}},
        {"mainmenu_fight", {"Versus", "对战模式"}},
        {"mainmenu_rank", {"Rankings", "排行榜"}},
        {"mainmenu_option", {"Options", "设置"}},
        {"classic_startgame", {"Start", "开始游戏"}},
        {"challenge_startfight", {"Fight!", "开始对战"}},
        {"challenge_changerival", {"New rival", "换对手"}},
        {"coin_getcoin", {"Get coins", "获取金币"}},
        {"pause_continue", {"Continue", "继续"}},
        {"pause_restart", {"Restart", "重新开始"}},
        {"pause_quit", {"Quit", "退出"}},
        {"gameover_retry", {"Retry", "再来一局"}},
        {"share", {"Share", "分享"}},
        {"getcoin_return", {"Back", "返回"}},
        {"rank_local", {"Local", "本地"}},
        {"rank_global", {"Global", "全球"}},
        {"challenge_result_win", {"You Win!", "胜利!"}},
        {"challenge_result_lost", {"You Lose", "失败"}},
        {"bantouch", {"Hands off!", "禁止触摸!"}},
        {"rank_col_name", {"Name", "名字"}},
        {"rank_col_score", {"Score", "分数"}},
        {"rank_col_rank", {"Rank", "排名"}},
        {"logo", {"Mossbell", "苔铃"}},
        {"logo_sub", {"bamboo grove match", "竹林消消乐"}},
        {"loading_label", {"Loading...", "加载中..."}},
    };
    return t;
}

// Finds the text for a key. An unknown key comes back unchanged, so a misspelt one shows up as its
// own name in the picture instead of stopping the run. Any language other than "zh" gets the
// English text.
std::string tr(const std::string& key, const std::string& lang) {
    const auto& t = table();
    auto it = t.find(key);
    if (it == t.end()) return key;
    return lang == "zh" ? it->second.zh : it->second.en;
}

// Outline, weight and shadow are fractions of the size, so a title keeps its look at any height.
// Size 50 gives an outline of 12, a weight of 2.5 and a shadow of 4.
TextStyle titleStyle(double size) {
    TextStyle s;
    s.size = size;
    s.top = pal::white;
    s.bottom = Color::hex(0xfff0a8);
    s.outline = Color::hex(0x2f5d12);
    s.outlineWidth = size * 0.24;
    s.weight = size * 0.05;
    s.shadow = size * 0.08;
    return s;
}

// Sets no shadow, so that field keeps the default from TextStyle. The outline matters for layout
// as well as looks: iconCaption adds it to the measured width when it places the text.
TextStyle captionStyle(double size) {
    TextStyle s;
    s.size = size;
    s.top = Color::hex(0xfff7d6);
    s.bottom = Color::hex(0xffd76a);
    s.outline = pal::outline;
    s.outlineWidth = size * 0.22;
    s.weight = size * 0.04;
    return s;
}

// The fill is almost flat white, so the same style reads on all the button colours; the dark
// outline does the separating.
TextStyle buttonStyle(double size) {
    TextStyle s;
    s.size = size;
    s.top = pal::white;
    s.bottom = Color::hex(0xf3f3f3);
    s.outline = pal::outline;
    s.outlineWidth = size * 0.22;
    s.weight = size * 0.05;
    return s;
}

TextStyle inkStyle(double size) {
    // Body text in the grove's dark wood brown, the colour of every outline, not plain black.
    // Latin in the rounded face.
    TextStyle s;
    // No outline is set here, unlike the other three styles, so that stays at the TextStyle
    // default.
    s.size = size;
    // Top and bottom are the same colour, which turns the vertical gradient into a flat fill.
    s.top = pal::outline;
    s.bottom = pal::outline;
    s.weight = size * 0.02;
    s.face = Face::Body;
    return s;
}

// Adds the ".png" ending, so callers pass bare names. The drawing function is taken by value and
// moved on, which saves copying its captured strings a second time.
FrameSpec frame(const std::string& name, int w, int h, DrawFn fn) {
    return FrameSpec{name + ".png", w, h, std::move(fn)};
}

// A worded title, filling most of its frame.
FrameSpec title(const std::string& key, const std::string& lang, int w, int h) {
    // The key and language are captured by value: the parameters are references that may be gone
    // when the picture is drawn. A frame 64 high gets text of size 39.68, and fw - 8 limits its
    // width to leave 4 units on either side.
    return frame(key, w, h, [key, lang](cairo_t* cr, double fw, double fh) {
        Text::centered(cr, tr(key, lang), lang, fw / 2, fh / 2, titleStyle(fh * 0.62), fw - 8);
    });
}

// A title that sits on a panel's top border: it brings its own plate, as wide as the words, with
// the words in its middle.
FrameSpec platedTitle(const std::string& key, const std::string& lang, int w, int h) {
    // The words are measured first and the plate is built round them. For a frame of 340 x 70 and
    // words 150 wide, the plate is 150 + 84 = 234 wide and the text may take 234 - 35 = 199, so
    // the outline has room. Words wider than 252 make the plate stop at 336, and the text limit
    // then becomes 301.
    return frame(key, w, h, [key, lang](cairo_t* cr, double fw, double fh) {
        TextStyle st = titleStyle(fh * 0.52);
        // The font face and size belong to the cairo state, so the save and restore keep this
        // measurement from changing the font for later drawing.
        cairo_save(cr);
        cairo_set_font_face(cr, Text::face(lang));
        cairo_set_font_size(cr, st.size);
        cairo_text_extents_t e;
        // The width measured here is that of the bare glyphs at st.size; the outline is not part
        // of it. The 1.2 frame heights added below cover the outline and the plate's round ends.
        cairo_text_extents(cr, tr(key, lang).c_str(), &e);
        cairo_restore(cr);
        const double plateW = std::min(fw - 4, e.width + fh * 1.2);
        roundRect(cr, (fw - plateW) / 2, 2, plateW, fh - 4, (fh - 4) / 2);
        gradStroke(cr, 2, fh - 2, pal::bamboo.lighter(0.2), pal::bambooDark, pal::outline, 2.5);
        Text::centered(cr, tr(key, lang), lang, fw / 2, fh / 2, st, plateW - fh * 0.5);
    });
}

// A caption whose text ends at the frame's right and sits on the baseline of the number the
// game shows after it: `baseline` is measured from the frame's top.
FrameSpec captionBefore(const std::string& key, const std::string& lang, int w, int h, double baseline,
                        double size) {
    // The frame's height is left unnamed because the baseline already counts from the top. The
    // text ends 16 units before the right edge, and the limit of fw - 18 keeps its start at least
    // 2 units inside the left edge.
    return frame(key, w, h, [key, lang, baseline, size](cairo_t* cr, double fw, double) {
        Text::rightOnBaseline(cr, tr(key, lang), lang, fw - 16, baseline, captionStyle(size), fw - 18);
    });
}

// Where the number after a caption has its baseline, in design units above the caption frame's
// bottom: the game puts the label's bottom `labelAbove` higher, at `scale` of the font's size.
double numberBaseline(const std::string& font, double labelAbove, double scale) {
    // lineHeight - base is the distance from a line's baseline down to its bottom, and it shrinks
    // with the label. With a line of 40, a base of 30, a label 50 above and scale 0.5, the result
    // is 50 + 5 = 55. It counts upwards from the bottom, so callers subtract it from the frame's
    // height.
    BitmapFontMetrics m = bitmapFontMetrics(bitmapFont(font));
    return labelAbove + (m.lineHeight - m.base) * scale;
}

// The same for a label centred `centreAbove` above the caption frame's bottom.
double centredNumberBaseline(const std::string& font, double centreAbove, double scale) {
    // The label's bottom lies half a line below its centre, and the baseline lies lineHeight -
    // base above that bottom; together this gives lineHeight / 2 - base. With a line of 40, a base
    // of 30, a centre 30 above and scale 1, the baseline is at 30 + 20 - 30 = 20. Dividing by 2.0
    // keeps the half unit of an odd line height.
    BitmapFontMetrics m = bitmapFontMetrics(bitmapFont(font));
    return centreAbove + (m.lineHeight / 2.0 - m.base) * scale;
}

// A caption whose text starts at the frame's left, on the baseline of the number the game
// shows right of it (`baseline` from the frame's top).
FrameSpec captionAfterHead(const std::string& key, const std::string& lang, int w, int h, double baseline,
                           double size) {
    // Text starts 4 units in, and the limit of fw - 8 leaves the same margin on the right. The
    // height is unused, as the baseline is already measured from the top.
    return frame(key, w, h, [key, lang, baseline, size](cairo_t* cr, double fw, double) {
        Text::leftOnBaseline(cr, tr(key, lang), lang, 4, baseline, captionStyle(size), fw - 8);
    });
}

// For captions that stand alone: the text is centred both ways and its size follows the height, so
// a frame 50 high gets size 33. Captions that must line up with a number use the two baseline
// builders instead.
FrameSpec caption(const std::string& key, const std::string& lang, int w, int h) {
    return frame(key, w, h, [key, lang](cairo_t* cr, double fw, double fh) {
        Text::centered(cr, tr(key, lang), lang, fw / 2, fh / 2, captionStyle(fh * 0.66), fw - 6);
    });
}

// A caption with a pictogram at its left end (game-over rows).
FrameSpec iconCaption(const std::string& key, const std::string& lang, int w, int h, Icon ic) {
    // The icon takes a square at the left and the text starts 4 units after it. In a frame of 160
    // x 38 the icon covers x 3 to 39 less its half-unit rounding allowances, the text begins at
    // 42, and its room of 114 ends at 156.
    return frame(key, w, h, [key, lang, ic](cairo_t* cr, double fw, double fh) {
        icon(cr, ic, fh / 2 + 1, fh / 2, fh - 2);
        // Left-aligned after the icon so a column of these rows lines up.
        TextStyle st = captionStyle(fh * 0.62);
        // Text::width is given only the size, so the outline's width is added here to get the
        // extent that is really seen.
        double tw = Text::width(cr, tr(key, lang), lang, st.size) + st.outlineWidth;
        double room = fw - fh - 8;
        // Text::centered wants a middle, so the left edge is fixed by centring at half the shown
        // width. Text too wide for the room is counted as exactly the room; without the min its
        // centre would move too far right.
        double shown = std::min(tw, room);
        Text::centered(cr, tr(key, lang), lang, fh + 4 + shown / 2, fh / 2, st, room);
    });
}

// Worded pill buttons: normal and pressed, same text.
void pill(std::vector<FrameSpec>& out, const std::string& key, const std::string& lang, int w, int h,
          Color base, Icon ic = Icon::Close, bool withIcon = false) {
    // Adds two frames per call, the normal one under the key and the pressed one with "_s" after
    // it. Both look up the text by the plain key, so the table needs no "_s" entries. The icon
    // argument counts only when withIcon is true.
    for (bool pressed : {false, true}) {
        out.push_back(frame(key + (pressed ? "_s" : ""), w, h,
                            [key, lang, base, pressed, ic, withIcon](cairo_t* cr, double fw, double fh) {
                                // pillButton moves the content along with a pressed face, so no
                                // offset is added here. The inner lambda refers to the outer one's
                                // captures and must be used before this call returns.
                                pillButton(cr, fw, fh, base, pressed,
                                           [&](cairo_t* c, double cx, double cy, double bw, double bh) {
                                               // With an icon, the text moves right and gets less
                                               // room. On a face of 270 x 80 the icon is 56 wide
                                               // and centred 44 from the left, so it ends at 72;
                                               // the text is centred at 167 with at most 168 of
                                               // width, so it spans 83 to 251.
                                               double tx = cx, maxW = bw - 24;
                                               if (withIcon) {
                                                   icon(c, ic, cx - bw / 2 + bh * 0.55, cy, bh * 0.7);
                                                   tx = cx + bh * 0.4;
                                                   maxW = bw - bh * 1.1 - 14;
                                               }
                                               Text::centered(c, tr(key, lang), lang, tx, cy,
                                                              buttonStyle(bh * 0.5), maxW);
                                           });
                            }));
    }
}

// Vertical tab for the rank screen; the text runs top to bottom.
void tab(std::vector<FrameSpec>& out, const std::string& key, const std::string& lang, int w, int h,
         Color base) {
    // Like pill, this adds a normal and a "_s" frame, but it draws the pressed look itself: a
    // darker base and a shift to the right.
    for (bool pressed : {false, true}) {
        out.push_back(frame(key + (pressed ? "_s" : ""), w, h,
                            [key, lang, base, pressed](cairo_t* cr, double fw, double fh) {
                                Color b = pressed ? base.darker(0.25) : base;
                                // The shift has to go into both the body and the text, in either
                                // language branch, or the words would slide off the tab's middle.
                                double off = pressed ? 4 : 0;
                                roundRect(cr, 4 + off, 3, fw - 4, fh - 6, 16);
                                gradStroke(cr, 0, fh, b.lighter(0.25), b.darker(0.1), pal::outline, 3);
                                std::string s = tr(key, lang);
                                if (lang == "zh") {
                                    // Chinese stacks one character per line.
                                    std::vector<std::string> cps;
                                    // Cuts the UTF-8 text into whole characters, using the first
                                    // byte of each to tell its length. The two characters of the
                                    // local tab are 6 bytes and give two pieces of 3. This relies
                                    // on valid UTF-8, so that i always lands on a first byte.
                                    for (size_t i = 0; i < s.size();) {
                                        // Plain char may be signed, and a byte such as 0xe6 would
                                        // then be negative and pass the test for below 0x80,
                                        // cutting a character into single bytes.
                                        unsigned char c = s[i];
                                        size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
                                        cps.push_back(s.substr(i, n));
                                        i += n;
                                    }
                                    // One more gap than there are characters leaves equal space
                                    // above, between and below them. Two characters in a height of
                                    // 180 are centred at 60 and 120.
                                    double step = fh / (cps.size() + 1);
                                    for (size_t k = 0; k < cps.size(); ++k)
                                        Text::centered(cr, cps[k], lang, fw / 2 + 2 + off, step * (k + 1),
                                                       buttonStyle(fw * 0.42), fw - 14);
                                } else {
                                    cairo_save(cr);
                                    // Moving before turning makes the quarter turn pivot on the
                                    // tab's middle. The extra 2 is there because the body starts
                                    // at x 4 and ends at fw, so its middle is fw / 2 + 2.
                                    cairo_translate(cr, fw / 2 + 2 + off, fh / 2);
                                    cairo_rotate(cr, M_PI / 2);
                                    // After the turn the text runs along the height, so the limit
                                    // comes from fh and not from the narrow width.
                                    Text::centered(cr, s, lang, 0, 0, buttonStyle(fw * 0.4), fh - 24);
                                    cairo_restore(cr);
                                }
                            }));
    }
}

// Paints back to front: panda, leaves, then the name over the panda's lower edge. Positions and
// text sizes follow w and h, so the same code serves the 240 and 260 high logo frames and the 200
// high one on the about page.
void logo(cairo_t* cr, double w, double h, const std::string& lang) {
    // Panda peeking over the name, bamboo leaves on both sides.
    drawAnimal(cr, Animal::Panda, Mood::Happy, w / 2 - h * 0.27, 0, h * 0.54);
    // Leaf positions follow the frame, but the lengths of 70 and 55 are fixed, so leaves look
    // larger against a smaller logo.
    bambooLeaf(cr, w * 0.2, h * 0.3, -2.5, 70, pal::leaf);
    bambooLeaf(cr, w * 0.8, h * 0.3, -0.6, 70, pal::leaf);
    bambooLeaf(cr, w * 0.16, h * 0.42, -3.0, 55, pal::bamboo);
    bambooLeaf(cr, w * 0.84, h * 0.42, -0.1, 55, pal::bamboo);
    // The Chinese name is much shorter than the English one and can be set larger. The style
    // starts as a title so that its outline and shadow fit this size; only the colours are
    // replaced below.
    TextStyle s = titleStyle(h * (lang == "zh" ? 0.36 : 0.32));
    s.top = Color::hex(0xfff6c0);
    s.bottom = Color::hex(0xffb32b);
    s.outline = Color::hex(0x3f2412);
    Text::centered(cr, tr("logo", lang), lang, w / 2, h * 0.66, s, w - 20);
    TextStyle sub = captionStyle(h * 0.11);
    sub.top = pal::white;
    sub.bottom = pal::white;
    sub.outline = pal::bambooDark.darker(0.3);
    Text::centered(cr, tr("logo_sub", lang), lang, w / 2, h * 0.9, sub, w - 60);
}

// Holds help and about texts, which are written next to the layout that uses them instead of in
// the table of words.
struct HelpLine {
    const char* en;
    const char* zh;
};

// Follows the same rule as tr: "zh" gives Chinese and any other value gives English.
std::string pick(const HelpLine& l, const std::string& lang) { return lang == "zh" ? l.zh : l.en; }

// Draws one help page: 1 explains matching, 2 the special pieces, and any other number shows the
// props. Rows and gaps are fixed numbers chosen for a frame of 520 x 560; only widths and centring
// follow w, so a lower frame would lose the last lines.
void helpPage(cairo_t* cr, double w, double h, int page, const std::string& lang) {
    card(cr, 4, 4, w - 8, h - 8, 24, pal::paper);
    TextStyle head = captionStyle(34);
    TextStyle body = inkStyle(lang == "zh" ? 24 : 22);
    const double cell = 58;
    if (page == 1) {
        Text::centered(cr, pick({"Match the animals", "连起同样的动物"}, lang), lang, w / 2, 44, head,
                       w - 40);
        // A little board: the panda is dragged into the gap next to two others.
        double bx = (w - 5 * cell) / 2, by = 90;
        // The backing reaches 8 units past the cells on all sides. In a frame 520 wide the five
        // cells of 58 take 290, so bx is 115 and the backing covers x 107 to 413.
        roundRect(cr, bx - 8, by - 8, 5 * cell + 16, 2 * cell + 16, 12);
        fill(cr, Color::hex(0xc8e6a0));
        Animal row0[5] = {Animal::Cat, Animal::Bird, Animal::Rabbit, Animal::Cat, Animal::Pig};
        Animal row1[5] = {Animal::Bear, Animal::Panda, Animal::Panda, Animal::Monkey, Animal::Bird};
        for (int c = 0; c < 5; ++c) {
            drawAnimal(cr, row0[c], Mood::Normal, bx + c * cell, by, cell);
            // Column 3 of the lower row is left empty as the gap to drop into. Its array entry is
            // never drawn, but it must stay so that the last animal keeps index 4.
            if (c != 3) drawAnimal(cr, row1[c], Mood::Normal, bx + c * cell, by + cell, cell);
        }
        // Drawn after the board so that it lies on top, 40 units right of and below the gap, as if
        // held there by a finger.
        drawAnimal(cr, Animal::Panda, Mood::Happy, bx + 3 * cell + 40, by + cell + 40, cell);
        // The curve starts on the dragged panda and ends inside the empty cell, showing the way it
        // is to go.
        cairo_move_to(cr, bx + 3 * cell + 60, by + 2 * cell + 30);
        cairo_curve_to(cr, bx + 3 * cell + 40, by + 2 * cell + 50, bx + 3 * cell + 10, by + 2 * cell + 20,
                       bx + 3 * cell + 20, by + cell * 1.6);
        stroke(cr, pal::red, 4);
        // Text starts 70 units below the cells, at y 276. Text::paragraph returns a new y, which
        // places the next paragraph, so a text that wraps to more lines pushes the following ones
        // down.
        double y = by + 2 * cell + 70;
        y = Text::paragraph(cr,
                            pick({"Drag one animal at a time through the empty cells and let go.",
                                  "每次拖动一只动物，穿过空格子，松手放下。"},
                                 lang),
                            lang, 36, y, w - 72, body, true);
        y = Text::paragraph(cr,
                            pick({"Three or more of a kind side by side shake, then pop!",
                                  "三只或更多相同的动物挨在一起，会抖一抖然后消除！"},
                                 lang),
                            lang, 36, y + 16, w - 72, body, true);
        Text::paragraph(
            cr,
            pick({"New rows rise from below and a row waits at the top. When the board stays full, "
                  "the game is over!",
                  "新的一行会从下面升起，上方还有一行在等待。棋盘一直被填满，游戏就结束了！"},
                 lang),
            lang, 36, y + 16, w - 72, body, true);
    } else if (page == 2) {
        Text::centered(cr, pick({"Big groups, big powers", "大组合，大威力"}, lang), lang, w / 2, 44, head,
                       w - 40);
        // Ties a group size to its text and to the effect drawn round the sample animal. The four
        // effects share one signature, which lets a plain function pointer select them; an effect
        // with other parameters would not fit.
        struct Row {
            int n;
            HelpLine text;
            void (*fx)(cairo_t*, double, double, int, int);
        } rows[] = {
            {4, {"Light: pops its neighbours", "光球：消除四周的动物"}, fx::light},
            {5, {"Fire: burns its way down", "火球：一路向下燃烧"}, fx::fire},
            {6, {"Lightning: strikes a row and a column", "闪电：劈开一行和一列"}, fx::lightning},
            {7, {"Black hole: swallows the board", "黑洞：吞掉棋盘上的动物"}, fx::blackhole},
        };
        // Rows are 100 apart and start at 84, so four of them end at 484, where the closing
        // paragraph begins.
        double y = 84;
        Animal who[4] = {Animal::Cat, Animal::Pig, Animal::Bird, Animal::Monkey};
        for (int k = 0; k < 4; ++k) {
            const Row& r = rows[k];
            std::string num = std::to_string(r.n) + (r.n == 7 ? "+" : "");
            // The number is set as English on both language versions, since it holds nothing but
            // digits and a plus sign.
            Text::centered(cr, num, "en", 50, y + 40, captionStyle(38), 70);
            drawAnimal(cr, who[k], Mood::Normal, 92, y + 6, 68);
            cairo_save(cr);
            // The effect's box is 84 wide round an animal of 68, and both share one centre: 84 +
            // 42 = 92 + 34 = 126 across, and y + 40 down. The text beside them is centred on the
            // same y + 40. Changing one size means changing its offset too.
            cairo_translate(cr, 84, y - 2);
            // A still picture needs one moment of the animation, so it takes frame 0 of 12.
            r.fx(cr, 84, 84, 0, 12);
            cairo_restore(cr);
            // Beside the piece, centred on it.
            Text::paragraphAround(cr, pick(r.text, lang), lang, 186, y + 40, w - 210, body, false, 1.25);
            y += 100;
        }
        Text::paragraph(
            cr,
            pick({"A group of 4 or more leaves one special piece.", "四只或以上的组合会留下一个特殊动物。"},
                 lang),
            lang, 30, y, w - 60, body, true);
    } else {
        Text::centered(cr, pick({"Props", "道具"}, lang), lang, w / 2, 44, head, w - 40);
        struct Row {
            Icon ic;
            HelpLine text;
        } rows[] = {
            {Icon::Storm, {"Storm: whirls most animals away", "风暴：卷走大部分动物"}},
            {Icon::Rocket, {"Rocket: burns the bottom row", "火箭：烧掉最下面一行"}},
            {Icon::Key, {"Key: opens every lock", "钥匙：打开所有的锁"}},
            {Icon::Wand, {"Wand: burns one kind of animal", "魔杖：烧掉一种动物"}},
        };
        // Tiles are 92 high and 104 apart, which leaves 12 between them. Four rows end at y 504,
        // and the closing line starts 6 below that.
        double y = 88;
        for (const auto& r : rows) {
            // tileButton takes no position and draws from the origin, so the origin is moved for
            // each row and then put back before the text, which uses page coordinates.
            cairo_save(cr);
            cairo_translate(cr, 34, y);
            tileButton(cr, 84, 92, pal::bamboo, false,
                       [&](cairo_t* c, double cx, double cy, double bw, double) {
                           icon(c, r.ic, cx, cy, bw * 0.9);
                       });
            cairo_restore(cr);
            // y + 46 is the middle of the 92 high tile, so one line or several stay centred beside
            // the icon.
            Text::paragraphAround(cr, pick(r.text, lang), lang, 136, y + 46, w - 160, body, false, 1.25);
            y += 104;
        }
        Text::paragraph(cr, pick({"Buy props with coins before a game.", "开局前用金币购买道具。"}, lang),
                        lang, 30, y + 6, w - 60, body, true);
    }
}

// Lays the page out from the top down with the height ignored, so longer texts simply reach
// further down the frame.
void aboutInfo(cairo_t* cr, double w, double h, const std::string& lang) {
    (void)h;
    cairo_save(cr);
    // The logo gets 80 percent of the width, and a shift of 10 percent centres it: in a frame 500
    // wide it covers x 50 to 450.
    cairo_translate(cr, w * 0.1, 0);
    logo(cr, w * 0.8, 200, lang);
    cairo_restore(cr);
    TextStyle body = inkStyle(lang == "zh" ? 24 : 22);
    double y = 230;
    // Making the first part a std::string is what allows the version literal to be joined on; two
    // plain character pointers cannot be added. The returned y carries on into the paragraphs
    // below.
    y = Text::paragraph(cr, std::string(lang == "zh" ? "版本 " : "Version ") + ASSETGEN_GAME_VERSION, lang,
                        20, y, w - 40, captionStyle(28), true);
    y = Text::paragraph(
        cr,
        pick({"A puzzle game in a bamboo grove. Drag, match and clear the animals before the board fills up.",
              "一款发生在竹林里的益智游戏。拖动、配对、消除动物，别让棋盘被填满。"},
             lang),
        lang, 30, y + 18, w - 60, body, true);
    Text::paragraph(cr,
                    pick({"Every picture, sound and tune in this game was made by code.",
                          "游戏中的所有图片、音效和音乐都由程序生成。"},
                         lang),
                    lang, 30, y + 18, w - 60, body, true);
}

}  // namespace

// The frame names here do not include the language, so results for two languages have the same
// names and must be kept in separate places by the caller.
std::vector<FrameSpec> langFrames(const std::string& lang) {
    std::vector<FrameSpec> f;
    for (auto [k, w, h] : std::vector<std::tuple<std::string, int, int>>{{"about_title", 300, 64},
                                                                         {"challenge_title", 300, 64},
                                                                         {"classic_title", 320, 64},
                                                                         {"help_title", 360, 64},
                                                                         {"rank_title", 320, 64},
                                                                         {"setting_title", 300, 60},
                                                                         {"gameover_title", 400, 84},

                                                                         {"level_title", 340, 80},
                                                                         {"challenge_result_win", 400, 90},
                                                                         {"challenge_result_lost", 400, 90}})
        f.push_back(title(k, lang, w, h));
    // These two go through platedTitle because they sit across a panel's border and need a backing
    // of their own.
    f.push_back(platedTitle("getcoin_title", lang, 340, 70));
    f.push_back(platedTitle("input_title", lang, 300, 50));
    // The pause title sits on the bamboo board as a hanging wooden sign.
    f.push_back(frame("pause_title", 320, 84, [lang](cairo_t* cr, double w, double h) {
        // The two posts are drawn before the plank, which then hides their tops. In a frame 84
        // high they run from 64 to 84 while the plank ends at 68.
        for (double x : {w * 0.25, w * 0.75}) {
            cairo_move_to(cr, x, h);
            cairo_line_to(cr, x, h - 20);
            stroke(cr, pal::woodDark, 4);
        }
        woodPanel(cr, 20, 2, w - 40, h - 18, 18);
        // The plank covers y 2 to h - 16, so its middle is (h - 14) / 2 and not the middle of the
        // frame.
        Text::centered(cr, tr("pause_title", lang), lang, w / 2, (h - 14) / 2, titleStyle(h * 0.5), w - 70);
    }));
    for (auto [k, w, h] : std::vector<std::tuple<std::string, int, int>>{{"setting_music", 160, 50},
                                                                         {"setting_sound", 160, 50},
                                                                         {"setting_help", 200, 44},
                                                                         {"setting_about", 200, 44},
                                                                         {"rank_myrank", 280, 40},
                                                                         {"waiting_connecting", 400, 60}})
        f.push_back(caption(k, lang, w, h));
    // The HUD's captions: bottoms at design y 803, the level and score numbers' label bottoms at
    // 828 (full scale); each caption's text sits on its number's baseline.
    {
        const int h = 60;
        // The 25 is the distance from the captions' bottom at 803 up to the labels' at 828. If the
        // font has 10 units under its baseline, the number's baseline is 35 above the frame's
        // bottom and so 25 from its top. Moving either one in the game means changing this number.
        f.push_back(
            captionBefore("classic_level", lang, 120, h, h - numberBaseline("level_number", 25, 1), 24));
        f.push_back(
            captionBefore("classic_score", lang, 120, h, h - numberBaseline("point_number", 25, 1), 24));
    }
    // The versus HUD's captions: bottoms at design y 840, the score labels centred at 838 to
    // their right; the words stand on the scores' baseline.
    {
        const int h = 32;
        const double baseline = h - centredNumberBaseline("point_number", -2, 1);
        f.push_back(captionAfterHead("challenge_my_score", lang, 90, h, baseline, 20));
        f.push_back(captionAfterHead("challenge_rival_score", lang, 90, h, baseline, 20));
    }
    // The level banner: "Level" at x 60 and "Go!" at x 300 have their bottoms at 50, the level
    // number (half-size countdown digits) is centred at x 240 with its bottom at 100; both words
    // share the number's baseline so the banner reads "Level 1  Go!".
    {
        const int h = 100;
        // The number's bottom is 50 above the words' frames, and its digits are drawn at half
        // size. With 20 units under the font's baseline the result is 100 - (50 + 10) = 40 from
        // the top.
        const double baseline = h - numberBaseline("coutdown_number", 50, 0.5);
        f.push_back(captionBefore("level_titps_title", lang, 170, h, baseline, 36));
        f.push_back(frame("level_tips_start", 170, h, [lang, baseline](cairo_t* cr, double fw, double) {
            // Larger and warmer than the "Level" beside it, yet still level with it, because both
            // words are placed by baseline and not by their middles.
            TextStyle st = captionStyle(44);
            st.top = Color::hex(0xfff3a0);
            st.bottom = Color::hex(0xffa31a);
            Text::rightOnBaseline(cr, tr("level_tips_start", lang), lang, fw - 30, baseline, st, fw - 20);
        }));
    }
    for (auto [k, ic] : std::vector<std::pair<std::string, Icon>>{{"gameover_time", Icon::Clock},
                                                                  {"gameover_clearanimal", Icon::Paw},
                                                                  {"gameover_totalpoint", Icon::Star},
                                                                  {"gameover_rewardcoin", Icon::Coin}})
        f.push_back(iconCaption(k, lang, 160, 38, ic));
    // The names from a structured binding cannot be captured directly in C++17, so the lambda
    // below makes its own copies with k = k and c = c. Both badges have one size, so either can
    // stand in the other's place.
    for (auto [k, c] : std::vector<std::pair<std::string, Color>>{{"challenge_waiting", Color::hex(0xa9a39a)},
                                                                  {"challenge_ready", Color::hex(0x6cc644)}})
        f.push_back(frame(k, 80, 32, [k = k, c = c, lang](cairo_t* cr, double w, double h) {
            roundRect(cr, 2, 2, w - 4, h - 4, (h - 4) / 2);
            gradStroke(cr, 0, h, c.lighter(0.2), c.darker(0.1), pal::outline, 2.5);
            Text::centered(cr, tr(k, lang), lang, w / 2, h / 2, buttonStyle(h * 0.5), w - 12);
        }));
    f.push_back(frame("rank_info_label", 460, 40, [lang](cairo_t* cr, double w, double h) {
        roundRect(cr, 2, 2, w - 4, h - 4, 14);
        gradStroke(cr, 0, h, pal::bamboo.lighter(0.2), pal::bambooDark, pal::outline, 2.5);
        // Columns line up with the rows below: name 70, score 240, rank 400 from the list's left (x 75).
        double cols[3] = {70 - 15, 240 - 15, 400 - 15};
        // The 15 taken off above turns positions in the list into positions in this frame, so the
        // score column at 240 is headed at 225. The closest two headings are 160 apart, and the
        // limit of 130 keeps at least 30 between them.
        const char* keys[3] = {"rank_col_name", "rank_col_score", "rank_col_rank"};
        for (int i = 0; i < 3; ++i)
            Text::centered(cr, tr(keys[i], lang), lang, cols[i], h / 2, buttonStyle(22), 130);
    }));

    // These are the colours of the normal state; the pressed shades are derived from them, by
    // pillButton, roundButton or tab.
    const Color green = Color::hex(0x6cc644), orange = Color::hex(0xffa53a), blue = Color::hex(0x48a9e6),
                red = Color::hex(0xf0624d), purple = Color::hex(0xa77be0);
    pill(f, "btn_ok", lang, 184, 70, green);
    pill(f, "btn_cancel", lang, 184, 70, red);
    pill(f, "btn_rank", lang, 120, 70, blue);
    pill(f, "btn_showmore", lang, 200, 56, blue);
    pill(f, "mainmenu_classic", lang, 270, 88, orange, Icon::Play, true);
    pill(f, "mainmenu_fight", lang, 270, 88, red, Icon::Star, true);
    pill(f, "mainmenu_rank", lang, 270, 88, blue, Icon::Star, true);
    pill(f, "mainmenu_option", lang, 270, 88, green, Icon::Question, false);
    pill(f, "classic_startgame", lang, 300, 90, orange, Icon::Play, true);
    pill(f, "challenge_startfight", lang, 280, 90, red, Icon::Play, true);
    pill(f, "challenge_changerival", lang, 200, 70, purple);
    pill(f, "coin_getcoin", lang, 190, 90, Color::hex(0xf5b82e), Icon::Coin, true);
    pill(f, "pause_continue", lang, 240, 80, green, Icon::Play, true);
    pill(f, "pause_restart", lang, 240, 80, orange, Icon::UpRow, false);
    pill(f, "pause_quit", lang, 240, 80, red, Icon::Back, true);
    pill(f, "gameover_retry", lang, 200, 80, orange);
    pill(f, "getcoin_return", lang, 200, 70, red, Icon::Back, true);
    // Share is built by hand because its word stands below a round button instead of on it, but it
    // keeps the "_s" naming of the other buttons.
    for (bool pressed : {false, true})
        f.push_back(frame(std::string("share") + (pressed ? "_s" : ""), 110, 96,
                          [lang, pressed, blue](cairo_t* cr, double w, double h) {
                              // The lower 24 units are kept for the word. In a frame of 110 x 96
                              // the button gets 110 x 72, so its diameter is 72.
                              roundButton(cr, w, h - 24, blue, pressed,
                                          [](cairo_t* c, double cx, double cy, double d, double) {
                                              icon(c, Icon::Share, cx, cy, d * 0.7);
                                          });
                              // The word is not part of the button's content and so needs its own
                              // move when pressed: its centre goes from y 82 to 84.
                              Text::centered(cr, tr("share", lang), lang, w / 2, h - 14 + (pressed ? 2 : 0),
                                             captionStyle(22), w - 6);
                          }));
    tab(f, "rank_local", lang, 70, 180, orange);
    tab(f, "rank_global", lang, 70, 180, blue);

    f.push_back(frame("bantouch", 320, 300, [lang](cairo_t* cr, double w, double h) {
        // The pale disc lies under the icon so that it shows up on a busy board. In a height of
        // 300 the disc is 228 across and the icon 210, and the disc ends at y 240, above the words
        // centred at 270.
        circle(cr, w / 2, h * 0.42, h * 0.38);
        fill(cr, Color(1, 1, 1, 0.75));
        icon(cr, Icon::BanTouch, w / 2, h * 0.42, h * 0.7);
        Text::centered(cr, tr("bantouch", lang), lang, w / 2, h * 0.9, titleStyle(42), w - 10);
    }));
    f.push_back(frame("logo", 470, 240, [lang](cairo_t* cr, double w, double h) { logo(cr, w, h, lang); }));
    return f;
}

// Holds the large text pages, in a list apart from the smaller worded frames. These names carry no
// language either.
std::vector<FrameSpec> lang2Frames(const std::string& lang) {
    std::vector<FrameSpec> f;
    // The numbers are both the file name's ending and the page helpPage chooses. p is captured by
    // value, since the loop variable is gone when the pages are drawn.
    for (int p = 1; p <= 3; ++p)
        f.push_back(frame("help_info_" + std::to_string(p), 520, 560,
                          [lang, p](cairo_t* cr, double w, double h) { helpPage(cr, w, h, p, lang); }));
    f.push_back(frame("about_info", 500, 520,
                      [lang](cairo_t* cr, double w, double h) { aboutInfo(cr, w, h, lang); }));
    return f;
}

// Here the language is part of the file name, so the frames of several languages can lie side by
// side in one place.
std::vector<FrameSpec> loadingFrames(const std::string& lang) {
    std::vector<FrameSpec> f;
    f.push_back(
        frame("logo_" + lang, 470, 260, [lang](cairo_t* cr, double w, double h) { logo(cr, w, h, lang); }));
    // Only the file name gets the language added; the lookup keeps the plain key "loading_label",
    // as the table does not know the longer name.
    f.push_back(frame("loading_label_" + lang, 300, 40, [lang](cairo_t* cr, double w, double h) {
        Text::centered(cr, tr("loading_label", lang), lang, w / 2, h / 2, captionStyle(h * 0.7), w - 10);
    }));
    return f;
}

}  // namespace assetgen::art::words
