#pragma once
// Values shared across the game: the screen-scale statics that place every sprite, the
// language, the game mode, fonts, analytics event ids, prices and the addresses of the online
// services. Nothing is instantiated.
#include <string>

class CConstants {
public:
    // ---- screen scale, set once at start-up ----
    // Frame width / 640.
    static float SCALE_X;
    // Frame height / 1136.
    static float SCALE_Y;
    // The smaller of SCALE_X and SCALE_Y.
    static float SCALE;
    // The director's content scale factor as set at start-up (equal to SCALE_X). A design point
    // (x, y) sits at (x * SCALE_X / POSITION_SCALE, y * SCALE_Y / POSITION_SCALE).
    static float POSITION_SCALE;

    // ---- language and mode ----
    // 0 Chinese, 1 English; picked from the device language at start-up.
    static int CUR_LANG;
    // Language codes indexed by CUR_LANG ("zh", "en"); file names are built from them.
    static const char* const LC[2];
    // 0 classic game, 1 versus game; set by the screens that start a game.
    static int MODE;

    // ---- fonts ----
    // Font of every TTF label.
    static const char* const DEF_FONT_TYPE;
    // Fixed when the library loads, before the screen is known, so they do not follow it.
    static float FONT_SIZE_DLG;
    static float FONT_SIZE_RANK;
    static float FONT_SIZE_USER_NAME;
    static float FONT_SIZE_SHOP_DESP;
    static float FONT_SIZE_ABOUT;
    static float FONT_SIZE_CHALLENGE;

    // ---- analytics event ids sent to the host ----
    static const char* const UMENG_CLASSIC;
    static const char* const UMENG_NET;
    static const char* const UMENG_RANK;
    static const char* const UMENG_OPTIONAL;
    static const char* const UMENG_GLOBALRANK;
    static const char* const UMENG_GETCOIN;

    // ---- props ----
    // Number of props: 0 storm, 1 rocket, 2 key, 3 wand, 4 lock, 5 ban-touch, 6 up-row.
    static constexpr int PROPS_COUNT = 7;
    // Price in coins of each prop, by prop index.
    static const int PROPS_VALUE[PROPS_COUNT];
    // String-table keys of the prop descriptions shown in the lobbies.
    static const char* const KEY_ITEM_STROMDESCR;
    static const char* const KEY_ITEM_ROCKETDESCR;
    static const char* const KEY_ITEM_KEYDESCR;
    static const char* const KEY_ITEM_WANDDESCR;
    static const char* const KEY_ITEM_LOCKDESCR;
    static const char* const KEY_ITEM_BANTOUCHDESCR;
    static const char* const KEY_ITEM_UPROWDESCR;

    // ---- the five coin packs of the purchase layer ----
    static constexpr int COIN_PACK_COUNT = 5;
    // Whole dollars of each pack's price (shown as "$N.99").
    static const int COIN_DOLLOR_VALUE[COIN_PACK_COUNT];
    // Price in yuan of each pack.
    static const int COIN_RMB_VALUE[COIN_PACK_COUNT];
    // Coins each pack credits.
    static const int COIN_ADD[COIN_PACK_COUNT];

    // ---- online services (settings: a default, overridable at start-up) ----
    // The versus server as dotted IPv4 text, and the same server's host name.
    static const char* const SERVER_ADDRESS_IP;
    static const char* const SERVER_ADDRESS_DN;
    // TCP port of the versus server.
    static int SERVER_PORT;
    // Host (name or dotted IPv4) and HTTP port of the rank service.
    static const char* const RANK_SERVICE_HOST;
    static int RANK_SERVICE_PORT;

    // Setters for the settings above. Each checks its value (a dotted IPv4 address; a host name
    // of letters, digits, '-' and '.' up to 63 characters; a port 1..65535) and returns false,
    // keeping the old value, when it does not fit.
    static bool setServerAddressIP(const std::string& ip);
    static bool setServerAddressDN(const std::string& host);
    static bool setServerPort(int port);
    static bool setRankServiceHost(const std::string& host);
    static bool setRankServicePort(int port);
    // Applies MOSSBELL_VERSUS_SERVER_IP, MOSSBELL_VERSUS_SERVER_HOST, MOSSBELL_VERSUS_SERVER_PORT,
    // MOSSBELL_RANK_SERVICE_HOST and MOSSBELL_RANK_SERVICE_PORT when set; a bad value is logged
    // and ignored. Returns false when any value was refused.
    static bool loadSettingsFromEnvironment();
    // "http://<RANK_SERVICE_HOST>:<RANK_SERVICE_PORT>", the base the rank endpoints' paths join.
    static std::string rankServiceBaseUrl();

    CConstants() = delete;
};
