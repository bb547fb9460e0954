// The library's entry points for the host app: JNI_OnLoad, which installs the JNI host, and
// the natives of com.tallowin.mossbell.ShopHandler. The natives only queue their work for
// the game's main thread, whichever thread the host calls them on.
#include <jni.h>

#include <mutex>

#include "App/CHostBridge.h"
#include "App/CHostNatives.h"
#include "JniHost.h"
#include "bamboo/base/Log.h"

namespace {
std::mutex g_mutex;
JniHost* g_host = nullptr;
}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A library loaded beside this one may hand its load to this entry too; one host is enough.
    if (!g_host) {
        g_host = new JniHost(vm);
        g_host->rememberClassLoader(env);
        CHostBridge::setHost(g_host);
        BBLOG("jni: host bridge ready");
    }
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_host) return;
    CHostBridge::setHost(nullptr);
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) g_host->forgetClassLoader(env);
    delete g_host;
    g_host = nullptr;
}

JNIEXPORT void JNICALL Java_com_tallowin_mossbell_ShopHandler_nativeShowWaitLayer(JNIEnv*, jobject) {
    CHostNatives::showWaitLayer();
}

JNIEXPORT void JNICALL Java_com_tallowin_mossbell_ShopHandler_nativeHideWaitLayer(JNIEnv*, jobject) {
    CHostNatives::hideWaitLayer();
}

JNIEXPORT void JNICALL Java_com_tallowin_mossbell_ShopHandler_nativeAddCoin(JNIEnv*, jobject, jint coins,
                                                                            jint unused) {
    CHostNatives::addCoin(coins, unused);
}

JNIEXPORT void JNICALL Java_com_tallowin_mossbell_ShopHandler_nativePaySucessCallBaack(JNIEnv*, jobject,
                                                                                       jint index,
                                                                                       jint unused) {
    CHostNatives::paySuccess(index, unused);
}

JNIEXPORT void JNICALL Java_com_tallowin_mossbell_ShopHandler_nativeSettingMusic(JNIEnv*, jobject, jint on) {
    CHostNatives::settingMusic(on);
}

}  // extern "C"
