// Arbitrary bytes as a harness script: a refusal names the line and keeps nothing; an accepted
// script holds only events the harness can deliver.
#include <cmath>
#include <cstdint>
#include <string>

#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, "fuzz.txt", &error)) {
        if (error.rfind("fuzz.txt:", 0) != 0 || !script.events().empty()) __builtin_trap();
        return 0;
    }
    long long last = 0;
    for (const ScriptEvent& e : script.events()) {
        if (e.frame < last || e.frame > 1000000000LL || e.line < 1) __builtin_trap();
        last = e.frame;
        switch (e.kind) {
            case ScriptEvent::Down:
            case ScriptEvent::Move:
            case ScriptEvent::Up:
                if (e.id < 0 || e.id > 1000 || !std::isfinite(e.x) || !std::isfinite(e.y)) __builtin_trap();
                break;
            case ScriptEvent::Text:
            case ScriptEvent::Screenshot:
                if (e.text.empty()) __builtin_trap();
                break;
            default: break;
        }
    }
    if (script.lastFrame() != (script.events().empty() ? -1 : last)) __builtin_trap();
    return 0;
}
