/*
 * Holds the game's texts in English and Chinese as one constant table and writes them out a
 * language at a time. A row pairs a key with both texts, so a key added here reaches both
 * languages. stringTable copies one column into a map ordered by key, and writeStringTable turns
 * that map into a JSON object and saves it. Nothing changes between calls, so they may come in any
 * order.
 */
#include "StringTables.h"

#include <json/json.h>

#include <fstream>
#include <memory>

namespace assetgen {

namespace {
// One text in both languages. The pointers refer to string literals, which last as long as the
// program, so a row owns nothing. Both texts must be given: one left out would be a null pointer,
// and stringTable builds a std::string from it.
struct Entry {
    const char* key;
    const char* en;
    const char* zh;
};

// A text and its translation carry the same placeholder, %d or %s, so one argument suits either
// language. Keys must be unique: rows are copied into a map in order, and a second row with the
// same key would silently replace the first.
const Entry kEntries[] = {
    {"needinputname", "Please enter your name first.", "请先输入你的名字。"},
    {"inputtips", "Your name (up to 8 letters)", "你的名字（最多8个字）"},
    {"modifynamesuccess", "Your name has been saved.", "名字保存成功。"},
    {"namecannotbenull", "The name cannot be empty.", "名字不能为空。"},
    {"namecut", "Names have at most %d characters; the rest was left out.",
     "名字最多%d个字，多出的部分已去掉。"},
    {"nameformatchars", "The name cannot hold invisible or direction-changing characters.",
     "名字不能包含不可见或改变文字方向的字符。"},
    {"propsdescr", "Tap a prop to read about it. Picked props go into your next game.",
     "点击道具查看说明，选中的道具会带进下一局游戏。"},
    {"stromdescr", "Storm: whirls most animals off the board, then three rows rise.",
     "风暴：卷走棋盘上的大部分动物，随后升起三行。"},
    {"rocketdescr", "Rocket: burns every animal in the bottom row.", "火箭：烧掉最下面一行的所有动物。"},
    {"keydescr", "Key: opens every lock on the board.", "钥匙：打开棋盘上所有的锁。"},
    {"wanddescr", "Wand: burns every animal of one kind.", "魔杖：烧掉同一种类的所有动物。"},
    {"lockdescr", "Lock: locks six animals on your rival's board.", "锁：锁住对手棋盘上的六只动物。"},
    {"bantouchdescr", "Hands off: your rival cannot touch the board for a few seconds.",
     "禁止触摸：对手几秒钟内无法触摸棋盘。"},
    {"uprowdescr", "Rising row: pushes a new row up on your rival's board.",
     "升行：让对手的棋盘立刻升起一行。"},
    {"coinname_600", "600 coins", "600金币"},
    {"coinname_1300", "1300 coins", "1300金币"},
    {"coinname_2000", "2000 coins", "2000金币"},
    {"coinname_3400", "3400 coins", "3400金币"},
    {"coinname_5000", "5000 coins", "5000金币"},
    // Coin-shop pack names; "%s" stands for the pack's coins.
    {"coinpackname", "%s coins", "%s金币"},
    {"coinpackname_daily", "%s coins\n(once a day)", "%s金币\n(每日限购)"},
    {"share", "I scored %d points in Mossbell! Can you beat me?", "我在苔铃中得了%d分，你能超过我吗？"},
    {"online", "Online: ", "在线人数："},
    {"networkerror", "Network error. Please check your connection.", "网络错误，请检查网络连接。"},
    {"kickedbyserver", "You have been disconnected by the server.", "你已被服务器断开连接。"},
    {"serverunreachable", "The versus server cannot be reached. Try again?",
     "无法连接对战服务器，要再试一次吗？"},
    {"reconnecting", "Reconnecting…", "正在重新连接…"},
    {"rivalreconnecting", "Rival reconnecting…", "对手正在重新连接…"},
    {"resumefailed", "The connection was lost and the match could not go on.", "连接已断开，本局无法继续。"},
    {"waitresult", "Waiting for the final result...", "正在等待最终结果……"},
    {"noresult", "The result of the match did not arrive. No coins were paid.",
     "没有收到本局的结果，未发放金币。"},
    {"postscorefail", "Could not upload your score. Please try again later.", "上传分数失败，请稍后再试。"},
    {"nametaken", "This name belongs to another player. Choose another name to post your score.",
     "这个名字已被其他玩家使用。请换一个名字来上传分数。"},
    {"replaybanner", "Replay", "回放"},
    // Marks a global rank row whose game can be watched.
    {"watchreplay", "Watch", "观看"},
    {"replaypause", "Pause", "暂停"},
    {"replayplay", "Play", "播放"},
    {"replayquit", "Quit", "退出"},
    {"replaypaused", "Paused", "已暂停"},
    {"replayended", "Ended as recorded: ", "与录制结果一致："},
    {"replaydiffers", "Did not end as recorded: ", "与录制结果不一致："},
    {"replayloadfail", "Could not load this replay. Please try again later.",
     "无法加载这段回放，请稍后再试。"},
    {"replaybad", "This replay cannot be played on this version of the game.",
     "这段回放无法在此版本的游戏中播放。"},
    {"getrankfail", "Could not load the rankings. Please try again later.", "获取排行榜失败，请稍后再试。"},
    {"noscores", "No scores yet", "还没有分数"},
    {"practicerival", "Practice rival", "练习对手"},
    // The desktop store's question; "%s" stands for the pack's name.
    {"storequestion", "Desktop store\n(no real money is charged)\n\nGet %s?",
     "桌面商店\n（不会收取真实费用）\n\n获得%s？"},
    {"coinsadded", "+%d coins", "+%d金币"},
    {"purchasedeclined", "Purchase declined", "购买已取消"},
    // The record could not be written; "%s" stands for one of the reasons below.
    {"savefailed", "Your progress cannot be saved: %s. The game keeps trying.",
     "无法保存你的进度：%s。游戏会继续尝试保存。"},
    {"storeclosed", "The shop is closed until your progress can be saved: %s.",
     "进度可以保存之前，商店暂停营业：%s。"},
    {"savefail_full", "the storage is full", "存储空间已满"},
    {"savefail_readonly", "the storage is read-only", "存储空间为只读"},
    {"savefail_denied", "the game may not write to its data folder", "游戏无权写入数据文件夹"},
    {"savefail_other", "the storage reported an error", "存储设备出错"},
};
}  // namespace

StringTable stringTable(const std::string& lang) {
    StringTable t;
    // Only an exact "zh" selects Chinese; other values, such as "fr" or "ZH", give English rather
    // than an error.
    for (const auto& e : kEntries) t[e.key] = lang == "zh" ? e.zh : e.en;
    return t;
}

bool writeStringTable(const std::string& lang, const std::string& outDir, std::string& error) {
    Json::Value root(Json::objectValue);
    for (const auto& [k, v] : stringTable(lang)) root[k] = v;
    Json::StreamWriterBuilder b;
    b["indentation"] = "  ";
    b["emitUTF8"] = true;
    const std::string path = outDir + "/string_" + lang + ".txt";
    // Binary mode keeps line ends as a plain \n on every platform. A file already there is
    // replaced.
    std::ofstream f(path, std::ios::binary);
    f << Json::writeString(b, root) << "\n";
    // A stream that failed to open ignores the write and stays failed, so this test catches that
    // case too.
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace assetgen
