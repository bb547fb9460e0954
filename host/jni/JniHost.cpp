/*
 * Calls static void methods of a Java class from whatever thread the C++ side is on. The event,
 * share and purchase methods pack their arguments into a two-element jvalue array and hand it to
 * call(), which gets a JNIEnv, looks the class and method up afresh, makes the call and clears
 * what it threw. The class loader and its loadClass ID are the state kept between calls.
 * rememberClassLoader() must run on a thread whose FindClass sees the app's classes, and
 * forgetClassLoader() before destruction, or the global reference stays held.
 */
#include "JniHost.h"

#include "bamboo/base/Log.h"

namespace {

// A JNIEnv for the current thread; a thread the JVM does not know is attached for the
// lifetime of this object and detached after (threads the JVM already knows are left be).
class ScopedEnv {
public:
    explicit ScopedEnv(JavaVM* vm) : m_vm(vm) {
        jint r = vm->GetEnv(reinterpret_cast<void**>(&m_env), JNI_VERSION_1_6);
        if (r == JNI_EDETACHED) {
#ifdef __ANDROID__
            // Android's jni.h declares this parameter as JNIEnv**, the JDK's as void**, hence the
            // two spellings.
            r = vm->AttachCurrentThread(&m_env, nullptr);
#else
            r = vm->AttachCurrentThread(reinterpret_cast<void**>(&m_env), nullptr);
#endif
            // Set only for an attachment made here: detaching a thread that was already known
            // would take the JNIEnv from the code that called us.
            m_attached = r == JNI_OK;
        }
        // r holds the result of GetEnv, or of the attach when one was tried, so this covers both
        // failures.
        if (r != JNI_OK) {
            BBLOG("jni: no JNIEnv for this thread (error %d)", static_cast<int>(r));
            m_env = nullptr;
        }
    }
    ~ScopedEnv() {
        if (m_attached) m_vm->DetachCurrentThread();
    }
    JNIEnv* get() const { return m_env; }

private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    bool m_attached = false;
};

// Clears a pending exception; true when there was one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();  // prints it, and clears it
    env->ExceptionClear();
    return true;
}

// ClassLoader.loadClass wants dots where FindClass wants slashes: "java/lang/Class" becomes
// "java.lang.Class".
std::string dottedName(const char* jniName) {
    std::string s = jniName;
    for (char& c : s)
        if (c == '/') c = '.';
    return s;
}

}  // namespace

JniHost::JniHost(JavaVM* vm) : m_vm(vm) {}

// The class loader's global reference is dropped by forgetClassLoader(), which has a JNIEnv.
JniHost::~JniHost() = default;

void JniHost::rememberClassLoader(JNIEnv* env) {
    // The first loader found is kept, so a repeated call cannot leak its global reference.
    if (m_classLoader) return;
    // The host class, or failing that the class whose natives we implement, tells which
    // loader holds the app's classes.
    const char* candidates[] = {CHostBridge::HOST_CLASS, "com/tallowin/mossbell/ShopHandler"};
    for (const char* name : candidates) {
        jclass cls = env->FindClass(name);
        if (!cls) {
            // A failed FindClass leaves an exception pending, which must go before the next
            // lookup.
            env->ExceptionClear();
            continue;
        }
        jclass classClass = env->FindClass("java/lang/Class");
        jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        jobject loader = env->CallObjectMethod(cls, getLoader);
        // The result of a call that threw must not be used. A null loader sends the loop on to the
        // next candidate.
        if (clearException(env)) loader = nullptr;
        if (loader) {
            jclass loaderClass = env->FindClass("java/lang/ClassLoader");
            m_loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
            // A local reference is valid only in this thread and until the native returns, so
            // other threads need a global one.
            m_classLoader = env->NewGlobalRef(loader);
            env->DeleteLocalRef(loaderClass);
            env->DeleteLocalRef(loader);
        }
        env->DeleteLocalRef(classClass);
        env->DeleteLocalRef(cls);
        if (m_classLoader) return;
    }
}

void JniHost::forgetClassLoader(JNIEnv* env) {
    if (m_classLoader) env->DeleteGlobalRef(m_classLoader);
    // With the loader null, findHostClass() goes back to plain FindClass and rememberClassLoader()
    // may run again.
    m_classLoader = nullptr;
    m_loadClass = nullptr;
}

jclass JniHost::findHostClass(JNIEnv* env) {
    jclass cls = nullptr;
    // On a thread attached from native code FindClass searches the system loader, which does not
    // see the app's classes, so the remembered loader is asked first.
    if (m_classLoader) {
        jstring name = env->NewStringUTF(dottedName(CHostBridge::HOST_CLASS).c_str());
        // If the name could not be allocated, the pending OutOfMemoryError is cleared just below
        // and the class counts as not found.
        jobject found = name ? env->CallObjectMethod(m_classLoader, m_loadClass, name) : nullptr;
        if (env->ExceptionCheck()) {
            env->ExceptionClear();  // ClassNotFoundException: the host has no such class
            found = nullptr;
        }
        if (name) env->DeleteLocalRef(name);
        cls = static_cast<jclass>(found);
    } else {
        cls = env->FindClass(CHostBridge::HOST_CLASS);
        if (!cls) env->ExceptionClear();  // NoClassDefFoundError
    }
    if (!cls) BBLOG("jni: host class %s not found", CHostBridge::HOST_CLASS);
    return cls;
}

// Null arguments make call() stop after the lookup, so nothing is invoked on the Java side.
bool JniHost::hasMethod(CHostBridge::Method m) { return call(m, nullptr, false, std::string()); }

bool JniHost::call(CHostBridge::Method m, const jvalue* args, bool withString, const std::string& text) {
    const char* name = CHostBridge::methodName(m);
    const char* signature = CHostBridge::methodSignature(m);
    if (!name) return false;
    ScopedEnv scoped(m_vm);
    JNIEnv* env = scoped.get();
    if (!env) return false;
    if (env->ExceptionCheck()) {
        // Not ours to clear; JNI allows no calls until the caller handles it.
        BBLOG("jni: a Java exception is pending, %s skipped", name);
        return false;
    }
    jclass cls = findHostClass(env);
    if (!cls) {
        BBLOG("jni: %s%s skipped", name, signature);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    if (!method) {
        env->ExceptionClear();  // NoSuchMethodError
        BBLOG("jni: static method %s%s not found, call skipped", name, signature);
        env->DeleteLocalRef(cls);
        return false;
    }
    if (args) {
        // Copied because slot 0 may be replaced by the string. Both elements are read, so callers
        // pass an array of two even for a method with one parameter.
        jvalue values[2] = {args[0], args[1]};
        jstring str = nullptr;
        if (withString) {
            std::u16string utf16 = toUtf16(text);
            // NewString takes an explicit length, so the text needs no terminator. NewStringUTF
            // would expect modified UTF-8, which encodes characters above U+FFFF differently.
            str = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                 static_cast<jsize>(utf16.size()));
            if (!str) {
                env->ExceptionClear();  // OutOfMemoryError
                BBLOG("jni: no memory for the text of %s, call skipped", name);
                env->DeleteLocalRef(cls);
                return false;
            }
            values[0].l = str;
        }
        env->CallStaticVoidMethodA(cls, method, values);
        // A method that threw was still found and called, so the result stays true.
        if (clearException(env)) BBLOG("jni: %s threw; the exception was cleared", name);
        // On a thread that stays attached, local references would pile up until control returns to
        // Java.
        if (str) env->DeleteLocalRef(str);
    }
    env->DeleteLocalRef(cls);
    return true;
}

bool JniHost::umengEvent(const char* id) {
    jvalue args[2] = {};
    return call(CHostBridge::UMENG_EVENT, args, true, id);
}

bool JniHost::shareToSns(const std::string& text) {
    jvalue args[2] = {};
    return call(CHostBridge::SHARE_TO_SNS, args, true, text);
}

bool JniHost::buy(int pack, int random) {
    jvalue args[2];
    args[0].i = pack;
    args[1].i = random;
    return call(CHostBridge::BUY, args, false, std::string());
}

bool JniHost::payForCoin(int index) {
    jvalue args[2] = {};
    args[0].i = index;
    return call(CHostBridge::PAY_FOR_COIN, args, false, std::string());
}

std::u16string JniHost::toUtf16(const std::string& utf8) {
    std::u16string out;
    // Enough for the whole result: one to three bytes give one unit, four bytes give two, and each
    // bad sequence gives one.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        char32_t cp;
        size_t len;
        // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        char32_t min;
        if (c < 0x80) {
            cp = c, len = 1, min = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4, min = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // k counts the bytes used, lead byte included, and stops at the first one that is not a
        // continuation. E2 82 41 stops at k = 2, giving U+FFFD, and 41 is then read afresh as 'A'.
        size_t k = 1;
        for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        // Truncated, overlong, surrogate or out-of-range sequences are not characters.
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            i += k;
            continue;
        }
        if (cp >= 0x10000) {
            // A surrogate pair carries 20 bits, ten in each half. U+1F600 leaves 0xF600, whose
            // high bits 0x3D give D83D and low bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}
