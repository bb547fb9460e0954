// assetgen: draws, synthesises and writes every resource of the game.
//   assetgen --out DIR       generate everything into DIR
//   assetgen --preview DIR   one contact sheet per sprite sheet into DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "Generator.h"

namespace {
// Returns the exit status 2 so that main can hand it straight back; a failed generation exits with
// 1, which lets a calling script tell the two apart.
int usage() {
    std::fprintf(stderr,
                 "usage: assetgen --out DIR | --preview DIR [--latin-font FILE] [--cjk-font FILE]\n"
                 "                [--rounded-font FILE]\n"
                 "  --out DIR       write all sprite sheets, fonts, sounds and strings into DIR\n"
                 "  --preview DIR   write one labelled contact sheet per sprite sheet into DIR\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string out, preview;
    // The values are matched by position, so their order must follow that of FontPaths. The font
    // options below replace these build-time defaults.
    assetgen::FontPaths fonts{ASSETGEN_LATIN_FONT,  ASSETGEN_CJK_FONT,     ASSETGEN_LATIN_LICENCE,
                              ASSETGEN_CJK_LICENCE, ASSETGEN_ROUNDED_FONT, ASSETGEN_ROUNDED_LICENCE};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option in last place has no value, so it matches no branch and ends in the error
        // below. A repeated option keeps its last value.
        bool hasValue = i + 1 < argc;
        if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if (a == "--preview" && hasValue) {
            preview = argv[++i];
        } else if (a == "--latin-font" && hasValue) {
            fonts.latin = argv[++i];
        } else if (a == "--cjk-font" && hasValue) {
            fonts.cjk = argv[++i];
        } else if (a == "--rounded-font" && hasValue) {
            fonts.rounded = argv[++i];
        } else {
            std::fprintf(stderr, "assetgen: unknown or incomplete argument '%s'\n", a.c_str());
            return usage();
        }
    }
    // Equal emptiness means neither mode or both were given: exactly one directory must be set. An
    // empty argument counts as not given.
    if (out.empty() == preview.empty()) return usage();
    std::string error;
    // Just one of the two is set here, so testing out alone picks the mode.
    bool ok = out.empty() ? assetgen::generatePreviews(preview, fonts, error)
                          : assetgen::generateAll(out, fonts, error);
    if (!ok) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
