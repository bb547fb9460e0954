// Test-only natives of com.tallowin.mossbell.TestDriver: run the game side of the JNI test
// from Java. Linked against libmossbell.so, so it drives the very game the host loaded.
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "App/CAndGamePayInterface.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CHostNatives.h"
#include "App/IHostCoinLayer.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "JniHost.h"
#include "Screens/CGetCoinLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/Scene.h"
#include "bamboo/services/UserDefault.h"

namespace {

// Stands in for the five-pack coin layer and records what the natives ask of it.
class TestCoinLayer : public bamboo::Layer, public IHostCoinLayer {
public:
    BAMBOO_CREATE_FUNC(TestCoinLayer)
    void showWaitLayer() override { s_calls += "show;"; }
    void hideWaitLayer() override { s_calls += "hide;"; }
    void addCoin(int coins, int unused) override {
        // Both arguments go into the record, so addCoin(5, 0) appends "add 5 0;" and a test can
        // check their order as well as their values.
        s_calls += "add " + std::to_string(coins) + " " + std::to_string(unused) + ";";
    }
    // Static, so the record outlives the layer: calls can still be read after removeTaggedChild,
    // until coinLayerCalls clears them.
    static std::string s_calls;
};
std::string TestCoinLayer::s_calls;

// Copies the characters out and releases JNI's buffer before returning. A null string, or a failed
// fetch, gives an empty string.
std::string toString(JNIEnv* env, jstring s) {
    if (!s) return std::string();
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Also the flag that a capture is running: non-null from beginLog to endLog. g_savedStderr holds a
// duplicate of the original descriptor 2 for that time.
FILE* g_capture = nullptr;
int g_savedStderr = -1;

}  // namespace

// The JVM finds a native by its symbol, so name must equal the Java method's name exactly, and
// extern "C" keeps the symbol unmangled.
#define DRIVER(ret, name) extern "C" JNIEXPORT ret JNICALL Java_com_tallowin_mossbell_TestDriver_##name

// The JVM looks JNI_OnLoad up through this library's dependencies too; this one keeps the
// game library's from being run a second time.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) { return JNI_VERSION_1_6; }

// The data singletons are dropped so that their next use loads from dataDir rather than keeping
// what an earlier test left in memory.
DRIVER(void, setUp)(JNIEnv* env, jclass, jstring dataDir) {
    bamboo::FileUtils::getInstance()->setWritablePath(toString(env, dataDir));
    bamboo::UserDefault::destroyInstance();
    CSetting::purgeSharedSetting();
    CGameData::purgeSharedGameData();
    bamboo::Director::getInstance();
}

DRIVER(void, tearDown)(JNIEnv*, jclass) {
    // Runs setUp's order backwards: the director goes before the data that its scene's layers may
    // use.
    bamboo::Director::destroyInstance();
    CGameData::purgeSharedGameData();
    CSetting::purgeSharedSetting();
    bamboo::UserDefault::destroyInstance();
}

DRIVER(void, step)(JNIEnv*, jclass, jint frames) {
    // Each step is a fixed 1/60 s, so game time follows from the count alone: 90 frames make 1.5
    // s.
    for (int i = 0; i < frames; ++i) bamboo::Director::getInstance()->step(1 / 60.f);
}

DRIVER(void, runEmptyScene)(JNIEnv*, jclass) {
    bamboo::Director::getInstance()->runWithScene(bamboo::Scene::create());
}

DRIVER(void, addTaggedChild)(JNIEnv* env, jclass, jstring kind) {
    bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene();
    if (!scene) return;
    const std::string k = toString(env, kind);
    // Any other kind gives a plain Layer, which carries the tag but is neither coin layer. The
    // casts give the unrelated layer pointers one common type, which the conditional needs.
    bamboo::Node* child =
        k == "coinlayer" ? static_cast<bamboo::Node*>(TestCoinLayer::create())
        : k == "getcoin" ? static_cast<bamboo::Node*>(CGetCoinLayer::create(bamboo::Color4B(0, 0, 0, 32)))
                         : bamboo::Layer::create();
    scene->addChild(child, 302, CHostNatives::COIN_LAYER_TAG);
}

DRIVER(void, removeTaggedChild)(JNIEnv*, jclass) {
    if (bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene())
        scene->removeChildByTag(CHostNatives::COIN_LAYER_TAG);
}

DRIVER(jstring, coinLayerCalls)(JNIEnv* env, jclass) {
    std::string calls = TestCoinLayer::s_calls;
    // Cleared after the copy, so each call reports only what came since the previous one.
    TestCoinLayer::s_calls.clear();
    return env->NewStringUTF(calls.c_str());
}

DRIVER(jstring, getCoinLayerState)(JNIEnv* env, jclass) {
    std::string state = "none";
    bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene();
    // No scene, no tagged child and a child of another type all end as a null pointer here,
    // leaving "none". Otherwise the answer reads like "menu off, overlays 1".
    if (auto* layer = dynamic_cast<CGetCoinLayer*>(scene ? scene->getChildByTag(CHostNatives::COIN_LAYER_TAG)
                                                         : nullptr)) {
        int waiting = 0;
        for (bamboo::Node* child : layer->getChildren())
            if (dynamic_cast<IOverlay*>(child)) ++waiting;
        state = std::string("menu ") + (layer->getMenu()->isEnabled() ? "on" : "off") + ", overlays " +
                std::to_string(waiting);
    }
    return env->NewStringUTF(state.c_str());
}

DRIVER(void, sendAllUmengEvents)(JNIEnv*, jclass) {
    for (const char* id :
         {CConstants::UMENG_CLASSIC, CConstants::UMENG_NET, CConstants::UMENG_RANK,
          CConstants::UMENG_OPTIONAL, CConstants::UMENG_GLOBALRANK, CConstants::UMENG_GETCOIN})
        CHostBridge::umengEvent(id);
}

DRIVER(jboolean, umengEvent)(JNIEnv* env, jclass, jstring id) {
    return CHostBridge::umengEvent(toString(env, id).c_str());
}

DRIVER(jboolean, shareToSns)(JNIEnv* env, jclass, jbyteArray utf8) {
    jsize n = env->GetArrayLength(utf8);
    // Taking bytes keeps the text in standard UTF-8; JNI's own string calls use a modified form
    // that encodes characters beyond U+FFFF differently.
    std::string text(static_cast<size_t>(n), '\0');
    env->GetByteArrayRegion(utf8, 0, n, reinterpret_cast<jbyte*>(&text[0]));
    return CHostBridge::shareToSns(text);
}

DRIVER(jboolean, buy)(JNIEnv*, jclass, jint pack, jint random) { return CHostBridge::buy(pack, random); }

DRIVER(void, callThirdPay)(JNIEnv*, jclass, jint index) { CAndGamePayInterface::callThirdPay(index); }

DRIVER(jboolean, hasMethod)(JNIEnv*, jclass, jint method) {
    return CHostBridge::hasMethod(static_cast<CHostBridge::Method>(method));
}

DRIVER(jboolean, umengEventFromNativeThread)(JNIEnv* env, jclass, jstring id) {
    JavaVM* vm = nullptr;
    env->GetJavaVM(&vm);
    // A JNIEnv belongs to its own thread, so the string is converted here and the new thread gets
    // only the copy and the JavaVM.
    std::string text = toString(env, id);
    bool called = false;
    std::thread t([&] {
        called = CHostBridge::umengEvent(text.c_str());
        // The bridge attached this thread for the call; it must not stay attached.
        JNIEnv* after = nullptr;
        if (vm->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_6) != JNI_EDETACHED) {
            BBLOG("driver: the native thread is still attached after the call");
            called = false;
        }
    });
    // The join must come before called is read, since the thread writes it.
    t.join();
    return called;
}

DRIVER(void, umengEventRepeat)(JNIEnv* env, jclass, jstring id, jint count) {
    // Converted once outside the loop. All the calls run inside one native method, so local
    // references left by the bridge would pile up until it returns.
    std::string text = toString(env, id);
    for (int i = 0; i < count; ++i) CHostBridge::umengEvent(text.c_str());
}

DRIVER(jint, coins)(JNIEnv*, jclass) { return CGameData::sharedGameData()->getCoin(); }

DRIVER(jint, savedCoins)(JNIEnv*, jclass) {
    // Dropping the record makes the next access load it again, so this answers from the file where
    // coins answers from memory.
    CGameData::purgeSharedGameData();
    return CGameData::sharedGameData()->getCoin();
}

DRIVER(jint, savedSwitches)(JNIEnv*, jclass) {
    CSetting::purgeSharedSetting();
    // Read again before CSetting is recreated, so the switches come from the stored settings. The
    // answer is a bit mask: 1 music, 2 effects, 3 both.
    bamboo::UserDefault::getInstance()->reload();
    CSetting* s = CSetting::sharedSetting();
    return (s->getBgMusic() ? 1 : 0) | (s->getSoundEffect() ? 2 : 0);
}

DRIVER(void, beginLog)(JNIEnv*, jclass) {
    if (g_capture) return;
    // Empties what is already buffered to the old destination, so it does not land in the capture.
    std::fflush(stderr);
    g_capture = std::tmpfile();
    if (!g_capture) return;
    // Saved before descriptor 2 is redirected, or endLog would have nothing to restore.
    g_savedStderr = ::dup(2);
    ::dup2(::fileno(g_capture), 2);
}

DRIVER(jstring, endLog)(JNIEnv* env, jclass) {
    if (!g_capture) return env->NewStringUTF("");
    // Must happen while descriptor 2 still points at the capture file, so that buffered text ends
    // up in it.
    std::fflush(stderr);
    ::dup2(g_savedStderr, 2);
    ::close(g_savedStderr);
    std::string text;
    // The duplicated descriptor shares the file's offset, which the writes have moved to the end.
    std::rewind(g_capture);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, g_capture)) > 0) text.append(buf, n);
    std::fclose(g_capture);
    g_capture = nullptr;
    // Log text may not be valid modified UTF-8, which NewStringUTF requires, so it goes back as
    // UTF-16 with an explicit length.
    std::u16string utf16 = JniHost::toUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}
