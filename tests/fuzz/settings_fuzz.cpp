// Arbitrary bytes as the stored settings file: loading never crashes, a damaged file is set
// aside, and the store keeps working (a value written and flushed reads back after a restart).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/services/UserDefault.h"
#include "fuzz_dir.h"

using bamboo::UserDefault;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bamboo::setLogEnabled(false);
    // Power cuts are not what is tried here; waiting for the disk would only slow the search.
    bamboo::FileUtils::getInstance()->setDurableWrites(false);
    bamboo::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir());
    const std::string path = fuzz::scratchDir() + UserDefault::fileName();
    std::remove((path + ".corrupt").c_str());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    UserDefault::destroyInstance();
    UserDefault* ud = UserDefault::getInstance();
    // Whatever was read answers every reader with a value of the asked type.
    for (const char* key : {"bgm", "effect", "", "a", "year"}) {
        (void)ud->getBoolForKey(key, true);
        (void)ud->getIntegerForKey(key, 7);
        (void)ud->getFloatForKey(key, 0.5f);
        (void)ud->getStringForKey(key, "x");
        (void)ud->hasKey(key);
    }
    ud->setIntegerForKey("fuzz_probe", 20261224);
    if (!ud->flush()) __builtin_trap();
    UserDefault::destroyInstance();
    if (UserDefault::getInstance()->getIntegerForKey("fuzz_probe", 0) != 20261224) __builtin_trap();
    UserDefault::destroyInstance();
    return 0;
}
