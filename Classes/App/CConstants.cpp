#include "App/CConstants.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "App/NumberText.h"
#include "bamboo/base/Log.h"

float CConstants::SCALE_X = 1.0f;
float CConstants::SCALE_Y = 1.0f;
float CConstants::SCALE = 1.0f;
float CConstants::POSITION_SCALE = 1.0f;

int CConstants::CUR_LANG = 1;
const char* const CConstants::LC[2] = {"zh", "en"};
int CConstants::MODE = 0;

const char* const CConstants::DEF_FONT_TYPE = "DroidSans";
// Base size times SCALE, which still holds 1.0 when these are written.
float CConstants::FONT_SIZE_DLG = 32 * CConstants::SCALE;
float CConstants::FONT_SIZE_RANK = 32 * CConstants::SCALE;
float CConstants::FONT_SIZE_USER_NAME = 20 * CConstants::SCALE;
float CConstants::FONT_SIZE_SHOP_DESP = 30 * CConstants::SCALE;
float CConstants::FONT_SIZE_ABOUT = 18 * CConstants::SCALE;
float CConstants::FONT_SIZE_CHALLENGE = 28 * CConstants::SCALE;

const char* const CConstants::UMENG_CLASSIC = "00001";
const char* const CConstants::UMENG_NET = "00002";
const char* const CConstants::UMENG_RANK = "00003";
const char* const CConstants::UMENG_OPTIONAL = "00004";
const char* const CConstants::UMENG_GLOBALRANK = "00005";
const char* const CConstants::UMENG_GETCOIN = "00006";

// Indexed by prop number, so the order is fixed: prop 2, the key, costs 40 coins.
const int CConstants::PROPS_VALUE[CConstants::PROPS_COUNT] = {160, 50, 40, 30, 60, 160, 20};
const char* const CConstants::KEY_ITEM_STROMDESCR = "stromdescr";
const char* const CConstants::KEY_ITEM_ROCKETDESCR = "rocketdescr";
const char* const CConstants::KEY_ITEM_KEYDESCR = "keydescr";
const char* const CConstants::KEY_ITEM_WANDDESCR = "wanddescr";
const char* const CConstants::KEY_ITEM_LOCKDESCR = "lockdescr";
const char* const CConstants::KEY_ITEM_BANTOUCHDESCR = "bantouchdescr";
const char* const CConstants::KEY_ITEM_UPROWDESCR = "uprowdescr";

// The three pack tables share one index: pack 2 shows 2 whole dollars, costs 18 yuan and credits
// 2000 coins. Reorder them only together.
const int CConstants::COIN_DOLLOR_VALUE[CConstants::COIN_PACK_COUNT] = {0, 1, 2, 4, 5};
const int CConstants::COIN_RMB_VALUE[CConstants::COIN_PACK_COUNT] = {6, 12, 18, 30, 40};
const int CConstants::COIN_ADD[CConstants::COIN_PACK_COUNT] = {600, 1300, 2000, 3400, 5000};

namespace {
// Storage behind the text settings; the public pointers always point into these. Plain arrays
// so they are filled before any code runs, whatever the order of static initialisation.
constexpr size_t kHostCapacity = 64;
char g_serverIP[kHostCapacity] = "127.0.0.1";
char g_serverDN[kHostCapacity] = "localhost";
char g_rankHost[kHostCapacity] = "127.0.0.1";

// Callers have checked the length (at most 63 characters).
void store(char (&dst)[kHostCapacity], const std::string& value) {
    std::snprintf(dst, kHostCapacity, "%s", value.c_str());
}

bool isDottedIPv4(const std::string& text) {
    // inet_pton takes just the full four-part form, so "localhost" is refused here though it
    // passes as a host name.
    if (text.size() >= kHostCapacity) return false;
    in_addr addr{};
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

// Letters, digits, '-' and '.', 1 to 63 characters: fits the connection's host buffer and can
// never smuggle a path, a port or a scheme into a URL. A number the resolver would read as an
// address is one only as a dotted quad of four parts: "1.2.3" (1.2.0.3 to the resolver) and
// "0x7f.1" are refused, as is a name of digits and dots that is no address.
bool isHostName(const std::string& text) {
    if (text.empty() || text.size() > 63) return false;
    bool onlyDigitsAndDots = true;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '-' && c != '.') return false;
        if (!std::isdigit(c) && c != '.') onlyDigitsAndDots = false;
    }
    if (text.front() == '-' || text.front() == '.') return false;
    in_addr addr{};
    const bool dottedQuad = inet_pton(AF_INET, text.c_str(), &addr) == 1;
    if (onlyDigitsAndDots) return dottedQuad;
    return dottedQuad || inet_aton(text.c_str(), &addr) == 0;
}

bool isPort(int port) { return port >= 1 && port <= 65535; }

// Parses a whole decimal port, digits only as on the command line (no blanks, sign or hex);
// -1 when the text is anything else.
int parsePort(const char* text) {
    const std::string s = text;
    if (!number_text::isDigits(s) || s.size() > 5) return -1;
    const long v = std::strtol(text, nullptr, 10);
    return v >= 1 && v <= 65535 ? static_cast<int>(v) : -1;
}
}  // namespace

// The pointers never move; a setter rewrites the characters behind them, so a pointer taken
// earlier reads the new host too.
const char* const CConstants::SERVER_ADDRESS_IP = g_serverIP;
const char* const CConstants::SERVER_ADDRESS_DN = g_serverDN;
int CConstants::SERVER_PORT = 53777;
const char* const CConstants::RANK_SERVICE_HOST = g_rankHost;
int CConstants::RANK_SERVICE_PORT = 53770;

bool CConstants::setServerAddressIP(const std::string& ip) {
    if (!isDottedIPv4(ip)) return false;
    store(g_serverIP, ip);
    return true;
}

bool CConstants::setServerAddressDN(const std::string& host) {
    if (!isHostName(host)) return false;
    store(g_serverDN, host);
    return true;
}

bool CConstants::setServerPort(int port) {
    if (!isPort(port)) return false;
    SERVER_PORT = port;
    return true;
}

bool CConstants::setRankServiceHost(const std::string& host) {
    if (!isHostName(host)) return false;
    store(g_rankHost, host);
    return true;
}

bool CConstants::setRankServicePort(int port) {
    if (!isPort(port)) return false;
    RANK_SERVICE_PORT = port;
    return true;
}

bool CConstants::loadSettingsFromEnvironment() {
    bool allGood = true;
    auto apply = [&allGood](const char* name, auto setter) {
        const char* value = std::getenv(name);
        // An unset variable keeps the default and is no failure. One set to empty text reaches the
        // setter, is refused and turns the result false, but the remaining variables are still
        // applied.
        if (!value) return;
        if (!setter(value)) {
            BBLOG("ignoring %s: \"%s\" is not a valid value", name, value);
            allGood = false;
        }
    };
    apply("MOSSBELL_VERSUS_SERVER_IP", [](const char* v) { return setServerAddressIP(v); });
    apply("MOSSBELL_VERSUS_SERVER_HOST", [](const char* v) { return setServerAddressDN(v); });
    // Unparsable text becomes -1, which the port setter refuses, so it is logged like a bad host.
    apply("MOSSBELL_VERSUS_SERVER_PORT", [](const char* v) { return setServerPort(parsePort(v)); });
    apply("MOSSBELL_RANK_SERVICE_HOST", [](const char* v) { return setRankServiceHost(v); });
    apply("MOSSBELL_RANK_SERVICE_PORT", [](const char* v) { return setRankServicePort(parsePort(v)); });
    return allGood;
}

std::string CConstants::rankServiceBaseUrl() {
    // Has no trailing slash, so a path joined to it must begin with one.
    return std::string("http://") + RANK_SERVICE_HOST + ":" + std::to_string(RANK_SERVICE_PORT);
}
