// Start-up of the application object: the design resolution, the scale statics every screen
// places its sprites with, the language pick, the background handlers; and the small shared
// helpers (rotateAngle, xorBytes, the online service settings).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CTools.h"
#include "Data/CGameData.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/core/Application.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Scene.h"

using bamboo::Director;

namespace {

// The director is one shared instance, so each test leaves it destroyed and the next launch begins
// with a new one.
class StartupTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the director goes while m_app still
    // exists. The empty override takes back what LanguageTest sets.
    void TearDown() override {
        Director::destroyInstance();
        bamboo::setDeviceLanguageOverride("");
    }

    // Launches on a frame of w x h pixels (no backend) and returns what was logged.
    std::string launch(float w, float h, bool* ok = nullptr) {
        // The frame size has to be in place first, because the launch derives the scales from it
        // and refuses a frame without area.
        Director::getInstance()->setFrameSize(bamboo::Size(w, h));
        ::testing::internal::CaptureStderr();
        // The result is kept instead of returned at once, so the capture is also ended after a
        // failed launch. Google Test allows only one stderr capture at a time, and a second one
        // would abort the run.
        bool started = m_app.applicationDidFinishLaunching();
        std::string log = ::testing::internal::GetCapturedStderr();
        if (ok) *ok = started;
        return log;
    }

    // Google Test builds a new fixture for each test, so a first scene name set in one test does
    // not reach the next.
    AppDelegate m_app;
};

// A frame size with the values the launch must derive from it. For 1536 x 2048, scaleX is 1536 /
// 640 = 2.4, scaleY is 2048 / 1136 = 1.802817, and scale is the smaller of the two.
struct ScreenCase {
    float width, height;
    float scaleX, scaleY, scale;
    const char* contentLog;  // the content scale line
    const char* scaleLog;    // the "%f    %f    %f" line
};

class ScreenScaleTest : public StartupTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenScaleTest, SetsScaleStaticsAndDirector) {
    const ScreenCase& c = GetParam();
    bool ok = false;
    std::string log = launch(c.width, c.height, &ok);
    // Stops here after a failed launch, since the statics might then still hold the values of an
    // earlier case.
    ASSERT_TRUE(ok);

    // The expected ratios are rounded to six decimals, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(CConstants::SCALE_X, c.scaleX, 1e-4);
    EXPECT_NEAR(CConstants::SCALE_Y, c.scaleY, 1e-4);
    EXPECT_NEAR(CConstants::SCALE, c.scale, 1e-4);
    // Content scale is frame width / 640, so POSITION_SCALE always equals SCALE_X.
    EXPECT_FLOAT_EQ(CConstants::POSITION_SCALE, CConstants::SCALE_X);

    Director* d = Director::getInstance();
    EXPECT_FLOAT_EQ(d->getContentScaleFactor(), c.scaleX);
    // The window size stays in design units whatever the frame: 1536 x 2048 pixels still report
    // 640 x 1136.
    EXPECT_EQ(d->getWinSize(), bamboo::Size(640, 1136));
    EXPECT_FALSE(d->isDisplayStats());
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);

    // The content-scale line comes before the scale line.
    size_t content = log.find(c.contentLog);
    // Both offsets are into the same log, so comparing them gives the order of the lines. The
    // asserts come first because npos is the largest size_t: a missing scale line would otherwise
    // pass as the later one.
    size_t scale = log.find(c.scaleLog);
    ASSERT_NE(content, std::string::npos) << log;
    ASSERT_NE(scale, std::string::npos) << log;
    EXPECT_LT(content, scale);
}

// The first case has a ratio of exactly 1 and so pins which side of the "<=" test equality falls
// on. In the second, 1280 / 1136 = 1.126761 is just above 720 / 640 = 1.125, so SCALE follows x.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScreenScaleTest,
    ::testing::Values(ScreenCase{640, 1136, 1, 1, 1, "content scale factor <=: 1.000000",
                                 "1.000000    1.000000    1.000000"},
                      ScreenCase{720, 1280, 1.125f, 1.126761f, 1.125f, "content scale factor >: 1.125000",
                                 "1.125000    1.126761    1.125000"},
                      ScreenCase{1536, 2048, 2.4f, 1.802817f, 1.802817f, "content scale factor >: 2.400000",
                                 "2.400000    1.802817    1.802817"},
                      // Narrower than the design: the "<=" line, SCALE follows the smaller x.
                      ScreenCase{480, 1136, 0.75f, 1, 0.75f, "content scale factor <=: 0.750000",
                                 "0.750000    1.000000    0.750000"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
        // Gives names such as 720x1280. The cast to int matters: to_string of a float would add a
        // decimal point, which is not allowed in a test name.
        return std::to_string(static_cast<int>(info.param.width)) + "x" +
               std::to_string(static_cast<int>(info.param.height));
    });

// The ratio SCALE_Y / POSITION_SCALE is what a y length is multiplied by: 1.126761 / 1.125 =
// 1.00157 on the first frame, 1.802817 / 2.4 = 0.75117 on the second.
TEST_F(StartupTest, DesignPointsFollowTheLayoutConvention) {
    launch(720, 1280);
    // Design point (0, 100) lands at about 100.16; on 1536 x 2048 a y length shrinks to ~0.751.
    EXPECT_NEAR(100 * CConstants::SCALE_Y / CConstants::POSITION_SCALE, 100.16f, 0.01f);
    // The second launch needs a director without the first one's frame and scene. The scale
    // statics need no reset, as the launch overwrites them.
    Director::destroyInstance();
    launch(1536, 2048);
    EXPECT_NEAR(CConstants::SCALE_Y / CConstants::POSITION_SCALE, 0.751f, 0.001f);
}

// The whole design area, placed by the layout convention, fills the frame exactly at any
// aspect ratio: nothing is cut off and nothing is left empty.
class FrameFillTest : public StartupTest, public ::testing::WithParamInterface<bamboo::Size> {};

// Places design points the way the screens do, converts them to pixels and compares them with the
// same fraction of the frame.
TEST_P(FrameFillTest, DesignAreaCoversTheFrame) {
    const bamboo::Size frame = GetParam();
    launch(frame.width, frame.height);
    Director* d = Director::getInstance();
    // The layout convention in one place. As POSITION_SCALE equals SCALE_X, x comes out unchanged
    // and only y is stretched or shrunk.
    auto place = [](float x, float y) {
        return bamboo::Vec2(x * CConstants::SCALE_X / CConstants::POSITION_SCALE,
                            y * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
    };
    // The four corners of the design area, and one point inside it near the foot, which would show
    // an offset or uneven stretch between the edges.
    const float corners[][2] = {{0, 0}, {640, 0}, {0, 1136}, {640, 1136}, {320, 98}};
    for (const auto& c : corners) {
        // UI coordinates count y downwards from the top, so the expected y is the frame height
        // minus the scaled one. On 720 x 1280 the point (320, 98) gives x = 360 and y = 1280 -
        // 110.42 = 1169.58.
        bamboo::Vec2 px = d->convertToUI(place(c[0], c[1]));
        EXPECT_NEAR(px.x, c[0] / 640 * frame.width, 0.05f) << c[0] << "," << c[1];
        EXPECT_NEAR(px.y, frame.height - c[1] / 1136 * frame.height, 0.05f) << c[0] << "," << c[1];
    }
}

// The design's height is 1.775 times its width. The list has frames on both sides of that, from
// 1536 x 2048 at 1.33 to 1080 x 2160 at 2.
INSTANTIATE_TEST_SUITE_P(Frames, FrameFillTest,
                         ::testing::Values(bamboo::Size(640, 1136), bamboo::Size(720, 1280),
                                           bamboo::Size(1536, 2048), bamboo::Size(1080, 2160),
                                           bamboo::Size(450, 800)));

TEST_F(StartupTest, RunsTheLoadingSceneAsFirstScene) {
    launch(640, 1136);
    Director::getInstance()->step(1 / 60.f);
    bamboo::Scene* scene = Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSceneName(), "loading");
}

TEST_F(StartupTest, UnknownFirstSceneFailsTheLaunch) {
    // Must come before the launch, which is where the name is looked up.
    m_app.setFirstSceneName("nosuch");
    // Starts as true, so the false checked below can only have been written by the launch.
    bool ok = true;
    launch(640, 1136, &ok);
    EXPECT_FALSE(ok);
}

// One zero side is enough to refuse: the height here is the normal 1136. No scene may be left
// running after the refusal.
TEST_F(StartupTest, FrameWithoutAreaRefusesToStart) {
    bool ok = true;
    launch(0, 1136, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

TEST_F(StartupTest, BackgroundPausesAndForegroundResumes) {
    launch(640, 1136);
    Director* d = Director::getInstance();
    d->step(1 / 60.f);
    // Through the director's event path, as the platform delivers them.
    bamboo::InputEvent e;
    e.type = bamboo::InputEvent::EnterBackground;
    d->queueEvent(e);
    // Queued events are handled in the next step, so the pause shows only after it.
    d->step(1 / 60.f);
    EXPECT_TRUE(d->isPaused());
    e.type = bamboo::InputEvent::EnterForeground;
    d->queueEvent(e);
    // A paused director must still work through its event queue in step, or the foreground event
    // could never wake it.
    d->step(1 / 60.f);
    EXPECT_FALSE(d->isPaused());
}

TEST_F(StartupTest, BackgroundSavesThePlayerData) {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/mossbell-startup-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    bamboo::FileUtils::getInstance()->setWritablePath(dir);
    // Shared data left by an earlier test is dropped after the path is switched and before the
    // launch, so this test works with data of its own directory.
    CGameData::purgeSharedGameData();
    launch(640, 1136);
    CGameData::sharedGameData()->setUserName("Mei");
    // Without this check the later "not dirty" could hold simply because nothing had changed.
    ASSERT_TRUE(CGameData::sharedGameData()->isDirty());
    // The handler is called directly here; the test above covers the way through the event queue.
    m_app.applicationDidEnterBackground();
    EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
    EXPECT_TRUE(bamboo::FileUtils::getInstance()->isFileExist(CGameData::getFilePath()));
    // The order matters: the data goes while the path still names the temporary directory, then
    // the path is reset, and the directory is removed last, when nothing points to it.
    CGameData::purgeSharedGameData();
    bamboo::FileUtils::getInstance()->setWritablePath("");
    std::filesystem::remove_all(dir);
}

// A device language string and the CUR_LANG it leads to: 0 for Chinese, 1 for everything else.
struct LanguageCase {
    const char* device;
    int curLang;
};

class LanguageTest : public StartupTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, OnlyChineseSelectsChinese) {
    bamboo::setDeviceLanguageOverride(GetParam().device);
    // -1 is neither of the two results, so a launch that leaves the static alone fails instead of
    // passing on an old value.
    CConstants::CUR_LANG = -1;
    launch(640, 1136);
    EXPECT_EQ(CConstants::CUR_LANG, GetParam().curLang);
}

// "zh_TW.UTF-8" shows that a region and encoding after the language do not matter. Languages with
// no text of their own, such as "fr", get 1 just like "en".
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(LanguageCase{"zh", 0}, LanguageCase{"zh_TW.UTF-8", 0},
                                           LanguageCase{"en", 1}, LanguageCase{"fr", 1},
                                           LanguageCase{"ja_JP", 1}, LanguageCase{"de", 1}));

struct RotateCase {
    bamboo::Vec2 point, center;
    bamboo::Vec2 expected;
};

class RotateAngleTest : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateAngleTest, RotatesAboutCentreAndTruncatesTowardZero) {
    const RotateCase& c = GetParam();
    // The third argument is the sine and the fourth the cosine, here of 30 degrees: (10, 0)
    // becomes (10 * 0.866, 10 * 0.5) = (8.66, 5), cut to (8, 5). Swapping them would turn by 60
    // degrees.
    bamboo::Vec2 r = CTools::rotateAngle(c.point, c.center, 0.5f, 0.866f);
    // Exact comparison is right here, because truncated coordinates are whole numbers that a float
    // holds exactly.
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
}

// The case about (100, 50) turns the offset (10, 0) into (8.66, 5) and adds the centre back,
// giving (108, 55). The last case has no offset at all and must stay where it is.
INSTANTIATE_TEST_SUITE_P(
    Thirty, RotateAngleTest,
    ::testing::Values(RotateCase{{10, 0}, {0, 0}, {8, 5}},     // 8.66 -> 8
                      RotateCase{{0, 10}, {0, 0}, {-5, 8}},    // counter-clockwise
                      RotateCase{{-10, 0}, {0, 0}, {-8, -5}},  // -8.66 -> -8, toward zero, not down
                      RotateCase{{0, -10}, {0, 0}, {5, -8}},
                      RotateCase{{110, 50}, {100, 50}, {108, 55}},  // about a centre other than the origin
                      RotateCase{{100, 50}, {100, 50}, {100, 50}}));

TEST(XorBytes, IsItsOwnInverseAndChangesEveryByte) {
    std::vector<unsigned char> original(256);
    // Every possible byte value appears once, so the check covers the whole mapping: 0 becomes
    // 0x5A and 0x5A becomes 0.
    for (int i = 0; i < 256; ++i) original[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> buf = original;
    CTools::xorBytes(buf.data(), static_cast<int>(buf.size()), 0x5A);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(buf[i], original[i] ^ 0x5A) << i;
    // The second pass with the same key undoes the first, since (b ^ k) ^ k is b.
    CTools::xorBytes(buf.data(), static_cast<int>(buf.size()), 0x5A);
    EXPECT_EQ(buf, original);
}

// A null buffer must be left alone even with a positive length, and a zero or negative length must
// touch nothing, so the 7 survives.
TEST(XorBytes, NullOrEmptyIsHarmless) {
    CTools::xorBytes(nullptr, 10, 0x5A);
    unsigned char b = 7;
    CTools::xorBytes(&b, 0, 0x5A);
    CTools::xorBytes(&b, -3, 0x5A);
    EXPECT_EQ(b, 7);
}

// The settings are statics and the environment belongs to the whole process, so both would leak
// into later tests if they were not put back.
class ServiceSettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Unsetting a variable that was never set is no error, so the full list can be cleared
        // after each test.
        for (const char* v :
             {"MOSSBELL_VERSUS_SERVER_IP", "MOSSBELL_VERSUS_SERVER_HOST", "MOSSBELL_VERSUS_SERVER_PORT",
              "MOSSBELL_RANK_SERVICE_HOST", "MOSSBELL_RANK_SERVICE_PORT"})
            unsetenv(v);
        CConstants::setServerAddressIP("127.0.0.1");
        CConstants::setServerAddressDN("localhost");
        CConstants::setServerPort(53777);
        CConstants::setRankServiceHost("127.0.0.1");
        CConstants::setRankServicePort(53770);
    }
};

TEST_F(ServiceSettingsTest, RefusesValuesThatAreNotAddresses) {
    for (const char* bad : {"", "1.2.3", "256.1.1.1", "localhost", "1.2.3.4:80", "1.2.3.4/x"})
        EXPECT_FALSE(CConstants::setServerAddressIP(bad)) << bad;
    // A refused value leaves the earlier one in place; the setters do not clear the field.
    EXPECT_STREQ(CConstants::SERVER_ADDRESS_IP, "127.0.0.1");
    // Anything that could add a port, a path, a scheme or a second request to a URL.
    for (const char* bad : {"", "a b", "host:80", "host/path", "http://x", "x\r\nHost: y", "-x", ".x",
                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(CConstants::setRankServiceHost(bad)) << bad;
    // Numbers the resolver would read as some other address: a host is a dotted quad of four
    // parts or a name.
    for (const char* bad : {"1.2.3", "1.2", "16909060", "0x7f.1", "0x7f000001", "1.2.3.4.5", "256.1.1.1"}) {
        // Both host setters have to apply the same rule to numeric forms.
        EXPECT_FALSE(CConstants::setRankServiceHost(bad)) << bad;
        EXPECT_FALSE(CConstants::setServerAddressDN(bad)) << bad;
    }
    // "1x.org" begins with a digit and is accepted, so the refusals above do not rest on the first
    // character alone.
    for (const char* good : {"10.0.0.7", "rank.example.org", "localhost", "x1.example", "1x.org"}) {
        EXPECT_TRUE(CConstants::setRankServiceHost(good)) << good;
    }
    // The loop left "1x.org" behind, so reading the old address back proves that an accepted value
    // is really stored.
    CConstants::setRankServiceHost("127.0.0.1");
    EXPECT_STREQ(CConstants::RANK_SERVICE_HOST, "127.0.0.1");
    // 0 and 65536 lie just outside the valid ports 1 to 65535.
    EXPECT_FALSE(CConstants::setServerPort(0));
    EXPECT_FALSE(CConstants::setRankServicePort(65536));
    EXPECT_EQ(CConstants::SERVER_PORT, 53777);
}

TEST_F(ServiceSettingsTest, PortsFromTheEnvironmentArePlainDecimals) {
    // Number parsers such as strtol skip leading blanks, take a sign and stop quietly at a
    // trailing one, so these texts need a stricter check. A variable that is set but empty counts
    // as bad too, not as absent.
    for (const char* bad : {" 53771", "+80", "80 ", "0x50", "080000", "-1", ""}) {
        // The last argument makes setenv replace the value from the previous round; with 0 the
        // first bad text would be tested every time.
        setenv("MOSSBELL_RANK_SERVICE_PORT", bad, 1);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(CConstants::loadSettingsFromEnvironment()) << "'" << bad << "'";
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(CConstants::RANK_SERVICE_PORT, 53770) << "'" << bad << "'";
    }
    setenv("MOSSBELL_RANK_SERVICE_PORT", "8080", 1);
    EXPECT_TRUE(CConstants::loadSettingsFromEnvironment());
    EXPECT_EQ(CConstants::RANK_SERVICE_PORT, 8080);
}

// Each variable is judged by itself: one bad value makes the call return false, yet the four good
// ones still take effect.
TEST_F(ServiceSettingsTest, EnvironmentOverridesDefaultsAndBadValuesAreIgnored) {
    setenv("MOSSBELL_VERSUS_SERVER_IP", "10.1.2.3", 1);
    setenv("MOSSBELL_VERSUS_SERVER_HOST", "versus.example.org", 1);
    setenv("MOSSBELL_RANK_SERVICE_HOST", "rank.example.org", 1);
    setenv("MOSSBELL_RANK_SERVICE_PORT", "8080", 1);
    // A parser that stops at the first non-digit would read this as 80, so the port must still be
    // 53777 below.
    setenv("MOSSBELL_VERSUS_SERVER_PORT", "80x", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CConstants::loadSettingsFromEnvironment());
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("MOSSBELL_VERSUS_SERVER_PORT"), std::string::npos) << log;
    EXPECT_STREQ(CConstants::SERVER_ADDRESS_IP, "10.1.2.3");
    EXPECT_STREQ(CConstants::SERVER_ADDRESS_DN, "versus.example.org");
    EXPECT_EQ(CConstants::SERVER_PORT, 53777);
    // The address joins the host and the port that were both just read from the environment.
    EXPECT_EQ(CConstants::rankServiceBaseUrl(), "http://rank.example.org:8080");
}

}  // namespace
