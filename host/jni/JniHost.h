#pragma once
// The host as the Android app offers it: static void methods of the Java host class, called
// through JNI. Every call looks the method up at that moment, skips (and logs) a missing one,
// attaches a thread the JVM does not know for the length of the call, and releases every
// local reference it makes.
#include <jni.h>

#include <string>

#include "App/CHostBridge.h"

class JniHost : public CHostBridge::Host {
public:
    explicit JniHost(JavaVM* vm);
    ~JniHost() override;

    // Keeps the class loader that sees the host's classes (found through `env`, the thread
    // that loads the library), so that threads attached later still find the host class.
    // Without it the JVM's default class lookup is used.
    void rememberClassLoader(JNIEnv* env);
    void forgetClassLoader(JNIEnv* env);

    bool hasMethod(CHostBridge::Method m) override;
    bool umengEvent(const char* id) override;
    bool shareToSns(const std::string& text) override;
    bool buy(int pack, int random) override;
    bool payForCoin(int index) override;

    // UTF-8 to UTF-16 for a Java string; bytes that are not UTF-8 become U+FFFD.
    static std::u16string toUtf16(const std::string& utf8);

private:
    // Looks `m` up and, when found, calls it with `args` (a jvalue array of its arguments).
    // False when the class or the method is missing; exceptions are logged and cleared.
    bool call(CHostBridge::Method m, const jvalue* args, bool withString, const std::string& text);
    // The host class as a local reference, or null (with the exception cleared).
    jclass findHostClass(JNIEnv* env);

    JavaVM* m_vm;
    jobject m_classLoader = nullptr;  // global reference
    jmethodID m_loadClass = nullptr;
};
