// Every text of the menus in a real window, as players see it: an X window on a virtual display
// (Xvfb), drawn by SDL's software renderer as on the windowed smoke run, at window sizes whose
// content scale is no round number. Each TTF label on show must put ink in its box, and no draw
// may be refused. The screenshots stay in the screens' output folder, both languages, for people
// to look at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Data/CGameData.h"
#include "ScreenWalk.h"
#include "bamboo/backend/Letterbox.h"

namespace {

// One virtual X display for the whole test program, big enough for the tallest window.
class VirtualDisplay {
public:
    static VirtualDisplay& get() {
        static VirtualDisplay d;
        return d;
    }
    const std::string& name() const { return m_name; }
    const std::string& why() const { return m_why; }

private:
    VirtualDisplay() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            m_why = "Xvfb is not installed";
            return;
        }
        const std::string log = "/tmp/mossbell-xvfb-" + std::to_string(getpid()) + ".log";
        // Xvfb picks a free display itself and writes its number down this pipe once it listens:
        // the sockets and locks that killed servers leave behind do not make a display taken.
        int fds[2];
        if (pipe(fds) != 0) {
            m_why = "no pipe for Xvfb's display number";
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const bool launched = m_xvfb.launch({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                             "0", "2048x2048x24", "-nolisten", "tcp"},
                                            log);
        close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (launched && number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // Xvfb exited without a display
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos && std::isdigit(static_cast<unsigned char>(number[0]))) {
            m_name = ":" + number.substr(0, number.find('\n'));
            return;
        }
        if (m_xvfb.running()) m_xvfb.stop(SIGKILL);
        m_why = "Xvfb did not start (see " + log + ")";
    }
    // A server stopped by SIGTERM removes its socket and lock; SIGKILL would leave them.
    ~VirtualDisplay() {
        if (m_xvfb.running()) m_xvfb.stop(SIGTERM);
    }
    ChildProcess m_xvfb;
    std::string m_name, m_why;
};

struct Window {
    int w, h;
    const char* lang;
    bool everyScreen;  // all the menus, else the lobby, the shop and the rank screen
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.w << "x" << w.h << " " << w.lang; }

// A screen as a walk reaches it; texts of `under` (a screen beneath an overlay) are not its own.
struct Screen {
    const char* name;
    const char* scene;
    std::string script;
    const char* under;
    bool hasTexts = false;  // (the others write with bitmap fonts and pictures only)
};

class WindowTexts : public ScreenWalk, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        ScreenWalk::SetUp();
        const VirtualDisplay& display = VirtualDisplay::get();
        if (display.name().empty()) GTEST_SKIP() << display.why();
        m_windowed = true;
        m_env = {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER",
                 // Under the sanitizers: the session bus an X11 window opens is libdbus's to free.
                 "LSAN_OPTIONS=suppressions=" + std::string(MOSSBELL_SOURCE_DIR) +
                     "/tests/screens/lsan_x11.supp:print_suppressions=0"};
        // A returning player with a name and ten scores, all of them posted (no upload dialog
        // over the rows).
        prepare([](CGameData* d) {
            d->endFirstPlay();
            d->setUserName("Juniper Wolfsbane");
            for (int i = 0; i < 10; ++i) d->setHighScore(123456 - i * 9876);
            d->setIsPostScore(true);
            d->setHighestPostScore(d->getTopHighScore());
            d->subCoin(d->getCoin());
            d->addCoin(1234);
        });
    }

    std::string shotName(const Screen& s) const {
        const Window& w = GetParam();
        return std::string(s.name) + "_" + w.lang + "_" + std::to_string(w.w) + "x" + std::to_string(w.h) +
               ".png";
    }

    // Pixels of the label's box (frame pixels, shifted into the window) that stand out from the
    // box's background, the median of its edge, towards the label's colour.
    static int ink(const bamboo::Image& img, const bamboo::PixelRect& frame, const Json::Value& text,
                   int* area) {
        const Json::Value& box = text["box"];
        const int x0 = std::max(0, frame.x + box[0].asInt()), y0 = std::max(0, frame.y + box[1].asInt());
        const int x1 = std::min(img.width, frame.x + box[2].asInt()),
                  y1 = std::min(img.height, frame.y + box[3].asInt());
        *area = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        if (*area == 0) return 0;
        std::vector<int> edge[3];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1)
                    for (int c = 0; c < 3; ++c) edge[c].push_back(img.pixel(x, y)[c]);
        int bg[3], fg[3];
        for (int c = 0; c < 3; ++c) {
            std::nth_element(edge[c].begin(), edge[c].begin() + edge[c].size() / 2, edge[c].end());
            bg[c] = edge[c][edge[c].size() / 2];
            fg[c] = text["color"][c].asInt();
        }
        auto dist = [](const uint8_t* p, const int* q) {
            return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        };
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = img.pixel(x, y);
                if (dist(p, bg) >= 60 && dist(p, fg) < dist(p, bg)) ++n;
            }
        return n;
    }

    // Walks to the screen in a window, saves it, and checks the ink of every text of its own.
    void check(const Screen& s, std::set<std::string>* seen) {
        const Window& w = GetParam();
        SCOPED_TRACE(s.name);
        Json::Value summary =
            walk(s.scene, s.script,
                 {"--size", std::to_string(w.w) + "x" + std::to_string(w.h), "--lang", w.lang, "--dt",
                  "0.0166667", "--frames", "50", "--screenshot", file(shotName(s))});
        EXPECT_EQ(m_err.find("was not drawn"), std::string::npos) << m_err;
        EXPECT_EQ(summary["missing_frames"].asInt(), 0);
        bamboo::Image img;
        ASSERT_TRUE(loadPng(shotName(s), &img)) << shotName(s);
        ASSERT_EQ(img.width, w.w);
        ASSERT_EQ(img.height, w.h);
        const bamboo::PixelRect frame = bamboo::letterbox(w.w, w.h, 640, 1136);
        std::set<std::string> own;
        for (const Json::Value& t : summary["texts"]) {
            const std::string text = t["text"].asString();
            own.insert(text);
            if (text.find_first_not_of(" ") == std::string::npos || t["clipped"].asBool()) continue;
            if (s.under && seen->count(std::string(s.under) + "\n" + text)) continue;
            int area = 0;
            const int n = ink(img, frame, t, &area);
            // Some ink, and not a box of nothing but the text's colour.
            EXPECT_GE(n, 6) << "no ink for \"" << text << "\" in " << t["box"] << " of " << shotName(s);
            EXPECT_LT(n, area * 3 / 4) << "\"" << text << "\" is a solid box in " << shotName(s);
        }
        if (s.hasTexts) {
            EXPECT_FALSE(own.empty()) << s.name << " shows no texts";
        }
        for (const std::string& text : own) seen->insert(std::string(s.name) + "\n" + text);
    }
};

TEST_P(WindowTexts, TextsInAWindow) {
    const Taps t(640, 1136);
    std::vector<Screen> screens = {
        {"lobby", "classic_lobby", "5 tap " + t.prop[2] + "\n", nullptr, true},
        {"shop", "classic_lobby", "5 tap " + t.getCoin + "\n", "lobby", true},
        {"rank", "rank", "", nullptr, true},
    };
    if (GetParam().everyScreen) {
        const std::vector<Screen> more = {
            {"main_menu", "main_menu", "", nullptr},
            {"settings", "main_menu", "5 tap " + t.option + "\n", "main_menu"},
            {"help", "help", "", nullptr},
            {"about", "about", "", nullptr},
            {"game", "game", "", nullptr},
            {"pause", "game", "5 tap " + t.pause + "\n", "game"},
            // With no server here the network-error dialog covers the lobby's description,
            // which the classic lobby has shown.
            {"versus_lobby", "versus_lobby", "", "lobby", true},
        };
        screens.insert(screens.end(), more.begin(), more.end());
    }
    std::set<std::string> seen;
    for (const Screen& s : screens) check(s, &seen);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowTexts,
                         ::testing::Values(Window{450, 800, "en", true}, Window{450, 800, "zh", true},
                                           Window{1280, 720, "en", true}, Window{1280, 720, "zh", true},
                                           Window{540, 960, "en", false}, Window{540, 960, "zh", false},
                                           Window{1080, 1920, "en", false}, Window{1080, 1920, "zh", false}),
                         [](const ::testing::TestParamInfo<Window>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h) + "_" +
                                    i.param.lang;
                         });

}  // namespace
