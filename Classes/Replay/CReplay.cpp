/*
 * Packs a recorded game into bytes and reads it back. encode writes the start state, the frame
 * times as runs, the inputs as four streams and the end into a Writer, deflates that body and puts
 * a plain header before it. decode goes the other way with Readers, checking the header's counts
 * before it inflates and each value as it is read. The body carries no field names, so both must
 * handle the same fields in the same order and carry the same running values from one input to the
 * next. peekHeader reads the header alone.
 */
#include "Replay/CReplay.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace {
// "MBRP", then the format (u16), rules (u32), frames (u32), inputs (u32), body length (u32),
// the end's kind (u8) and score (i32), all little-endian; then the body as one zlib stream.
constexpr char MAGIC[4] = {'M', 'B', 'R', 'P'};
// 27 bytes. The sum follows the fields that encode writes and that decode and peekHeader read, so
// a change to one of them changes all of these.
constexpr size_t HEADER_SIZE = 4 + 2 + 4 + 4 + 4 + 4 + 1 + 4;
// Upper bounds of one encoded item of the body, for the length a header may claim.
constexpr size_t START_MAX =
    8 + CReplay::CELLS * 2 + CReplay::COLUMNS * 2 + 12 + 5 * 3 + 4 + 5 * CReplay::PROPS;
// A run's length, at most 5 bytes as a 32-bit varint, and the 4 bytes of its frame time.
constexpr size_t RUN_MAX = 5 + 4;
// Head, id and two coordinates. A coordinate takes 4 bytes as a float, and the largest grid step
// decode accepts also fits in 4 varint bytes.
constexpr size_t INPUT_MAX = 5 + 5 + 8;
// The lengths of the four input streams.
constexpr size_t STREAMS_MAX = size_t{4} * 10;
constexpr size_t END_MAX = 5 + 5 + 8 + 5 + 5;
constexpr int32_t MAX_SCORE = 999999999;
constexpr int32_t MAX_PROPS = 999999;
constexpr int32_t MAX_LEVEL = 1000;
// Touches far outside any screen are no game's.
constexpr float MAX_COORD = 100000;
constexpr float MAX_FRAME_SIDE = 16384;
constexpr float MAX_DT = 1.0f;

// Appends values to a growing string, low byte first whatever the machine's own byte order, so the
// bytes are the same everywhere.
class Writer {
public:
    void u8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) {
        u8(v & 0xff);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xff);
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8((v >> (8 * i)) & 0xff);
    }
    // The bits are copied, not the value converted, so a float comes back exactly, -0 and NaN
    // included.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02, and anything below 128 takes one byte.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit, so small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Without it, -1 would take ten bytes.
    void svarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    std::string& bytes() { return m_out; }

private:
    std::string m_out;
};

// Reads what Writer wrote, from bytes it does not own and that must outlive it. A read past the
// end gives 0 and clears m_ok, which no later read sets again, so a caller may read several values
// and test ok() once before it uses them.
class Reader {
public:
    Reader(const char* p, size_t n) : m_p(reinterpret_cast<const uint8_t*>(p)), m_end(m_p + n) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    uint8_t u8() {
        if (m_p >= m_end) {
            m_ok = false;
            return 0;
        }
        return *m_p++;
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own, because C++ does not fix which side of |
        // runs first.
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
        return v;
    }
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Ten bytes carry 64 bits, so a tenth byte that still announces another fails. At the end of
    // the data u8 gives 0, which ends the loop with m_ok already false.
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = u8();
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        m_ok = false;
        return 0;
    }
    // The next n bytes as a reader of their own; false when fewer are left.
    bool slice(uint64_t n, Reader* out) {
        // The length is compared with the bytes left instead of being added to the pointer, so a
        // huge claim cannot run past the end. Testing m_ok also catches a length that itself
        // failed to read.
        if (!m_ok || n > static_cast<uint64_t>(m_end - m_p)) return m_ok = false;
        *out = Reader(reinterpret_cast<const char*>(m_p), static_cast<size_t>(n));
        m_p += n;
        return true;
    }
    int64_t svarint() {
        uint64_t v = varint();
        // Undoes the fold of Writer::svarint: 3 gives 1 ^ -1, which is -2.
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    // A varint that must lie in [lo, hi].
    bool ranged(int64_t lo, int64_t hi, int64_t* out) {
        // Here the bounds are tested in 64 bits, so callers can narrow the result without losing
        // anything. On failure *out keeps its old value and the reader stays failed.
        int64_t v = svarint();
        if (!m_ok || v < lo || v > hi) return m_ok = false;
        *out = v;
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_ok = true;
};

// Lets a check refuse in one statement, as "return fail(...)"; error may be null when the caller
// wants no reason.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The type is stored one higher, so an empty cell's -1 becomes 0 and fits an unsigned byte.
void writeCell(Writer& w, const CReplay::Cell& c) {
    w.u8(static_cast<uint8_t>(c.type + 1));
    w.u8(static_cast<uint8_t>(c.variant));
}

bool readCell(Reader& r, CReplay::Cell* c) {
    const int type = static_cast<int>(r.u8()) - 1;
    const int variant = r.u8();
    // Types run from -1 to 6 and variants from 0 to 5. An empty cell must have variant 0, so that
    // it has just one form; other variants would make boards that look alike hash differently.
    if (!r.ok() || type < -1 || type > 6 || variant > 5 || (type < 0 && variant != 0)) return false;
    c->type = static_cast<int8_t>(type);
    c->variant = static_cast<int8_t>(variant);
    return true;
}

bool finiteIn(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Whether v lies on the touch grid, and which step of it.
bool onTouchGrid(float v, int64_t* step) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused before
    // llround sees it.
    if (!(std::fabs(v) <= MAX_COORD)) return false;
    const double scaled = static_cast<double>(v) * CReplay::TOUCH_GRID;
    const int64_t n = static_cast<int64_t>(std::llround(scaled));
    // The step must give back the very same float. 12.375 is step 99 and passes; 12.4 scales to
    // 99.2, rounds to 99 and comes back as 12.375, so it is not on the grid. The sign test refuses
    // -0, which compares equal to 0 but would lose its sign as a step.
    if (static_cast<float>(n) / CReplay::TOUCH_GRID != v ||
        std::signbit(v) != std::signbit(static_cast<float>(n) / CReplay::TOUCH_GRID))
        return false;
    *step = n;
    return true;
}
}  // namespace

namespace {
// Inputs compare by their bits, so -0 and 0 (stored differently) are told apart.
uint32_t bitsOf(float v) {
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
}  // namespace

bool CReplay::Input::operator==(const Input& o) const {
    return frame == o.frame && kind == o.kind && id == o.id && bitsOf(x) == bitsOf(o.x) &&
           bitsOf(y) == bitsOf(o.y);
}

float CReplay::snapTouch(float v) {
    // Far off-screen points (and NaN) pass unchanged; the reader refuses them anyway.
    if (!(std::fabs(v) < MAX_COORD)) return v;
    // 12.4 becomes 99.2, then 99, then 12.375. Below MAX_COORD the step stays within 800000, which
    // a float holds exactly, so the snapped point can be stored as steps. A result of -0 keeps its
    // sign and is stored whole instead.
    return std::round(v * TOUCH_GRID) / TOUCH_GRID;
}

// Mixes 140 bytes, two for each of the 63 cells and then the 7 waiting ones, in array order. The
// order and the shift of type by one are part of the result: change either and hashes in stored
// replays no longer match.
uint64_t CReplay::hashBoard(const Cell* cells, const Cell* nextRow) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int i = 0; i < CELLS; ++i) {
        mix(static_cast<uint8_t>(cells[i].type + 1));
        mix(static_cast<uint8_t>(cells[i].variant));
    }
    for (int i = 0; i < COLUMNS; ++i) {
        mix(static_cast<uint8_t>(nextRow[i].type + 1));
        mix(static_cast<uint8_t>(nextRow[i].variant));
    }
    return h;
}

// Inputs must be in frame order, since only the distance from one to the next is stored. Counts
// and the final size are checked here; the ranges of scores, cells and times are left to decode.
// An empty string means failure, as a real result has at least its header.
std::string CReplay::encode() const {
    const size_t frames = frameTimes.size();
    // The same limits as decode's, so no replay is written that its counts alone would make
    // unreadable. The spare 64 leaves room for inputs when few or no frames were stepped.
    if (frames > MAX_FRAMES || inputs.size() > MAX_INPUTS ||
        inputs.size() > frames * MAX_INPUTS_PER_FRAME + 64)
        return std::string();
    Writer body;
    body.f32(start.frameWidth);
    body.f32(start.frameHeight);
    for (const Cell& c : start.cells) writeCell(body, c);
    for (const Cell& c : start.nextRow) writeCell(body, c);
    for (uint16_t v : start.buildRand48) body.u16(v);
    for (uint16_t v : start.rand48) body.u16(v);
    body.svarint(start.score);
    body.svarint(start.level);
    body.svarint(start.cleared);
    body.f32(start.playTime);
    for (int32_t n : start.props) body.svarint(n);

    // Frame times as runs of equal values: a steady frame rate costs a few bytes a game.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (float dt : frameTimes) {
        // Runs compare bits, not values, so that each frame time comes back exactly. 600 equal
        // frames make one run of 6 bytes: 2 for the length and 4 for the time.
        uint32_t bits;
        std::memcpy(&bits, &dt, 4);
        if (!runs.empty() && runs.back().second == bits)
            ++runs.back().first;
        else
            runs.emplace_back(1, bits);
    }
    body.varint(runs.size());
    for (const auto& run : runs) {
        body.varint(run.first);
        body.u32(run.second);
    }

    // Inputs go in four streams, each of like values (heads; ids; steps across; steps up),
    // which deflate packs far better than the four interleaved.
    Writer heads, ids, steps, ysteps;
    uint32_t lastFrame = 0;
    int64_t lastX = 0, lastY = 0;
    int32_t lastId = 0;
    for (const Input& in : inputs) {
        // Relies on the four touch kinds coming first in InputKind.
        const bool touch = in.kind <= TOUCH_CANCELLED;
        int64_t gx = 0, gy = 0;
        // A touch on the grid is written as grid steps from the last one; any other point whole.
        const bool onGrid = touch && onTouchGrid(in.x, &gx) && onTouchGrid(in.y, &gy);
        // The finger's id only when it is another than the last touch's.
        const bool newId = touch && in.id != lastId;
        // The low four bits hold the kind, 0x10 marks a point stored whole, 0x20 a new id, and the
        // bits above count frames since the last input. A move one frame later by the same finger,
        // on the grid, is 64 + 1 = 65, a single byte; a new kind must stay below 16 to fit.
        heads.varint((static_cast<uint64_t>(in.frame - lastFrame) << 6) | (newId ? 0x20 : 0) |
                     (touch && !onGrid ? 0x10 : 0) | in.kind);
        lastFrame = in.frame;
        switch (in.kind) {
            case TOUCH_BEGAN:
            case TOUCH_MOVED:
            case TOUCH_ENDED:
            case TOUCH_CANCELLED:
                if (newId) ids.svarint(in.id);
                // Starts from 0, so a first touch with id 0 writes no id. A prop's index shares
                // the stream but leaves lastId alone, and decode does the same.
                lastId = in.id;
                if (onGrid) {
                    steps.svarint(gx - lastX);
                    ysteps.svarint(gy - lastY);
                    // Only touches on the grid move the last point. One stored whole leaves it
                    // where it was, so the next step is still counted from the last grid touch.
                    lastX = gx;
                    lastY = gy;
                } else {
                    steps.f32(in.x);
                    ysteps.f32(in.y);
                }
                break;
            case PROP: ids.svarint(in.id); break;
            default: break;
        }
    }
    // Each stream goes behind its own length, which is how decode cuts them apart again; the order
    // here must be the order it slices them in.
    for (Writer* stream : {&heads, &ids, &steps, &ysteps}) {
        body.varint(stream->bytes().size());
        body.bytes() += stream->bytes();
    }

    body.svarint(end.level);
    // Must equal the number of frame times, or decode refuses the replay.
    body.varint(end.frames);
    body.u64(end.boardHash);

    std::string& raw = body.bytes();
    // The most room deflate can need for this input. compress2 replaces it with the size really
    // used, and the string is then cut to that.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        return std::string();
    packed.resize(packedSize);

    Writer out;
    for (char c : MAGIC) out.u8(static_cast<uint8_t>(c));
    out.u16(static_cast<uint16_t>(FORMAT_VERSION));
    out.u32(RULES_VERSION);
    out.u32(static_cast<uint32_t>(frames));
    out.u32(static_cast<uint32_t>(inputs.size()));
    // The size before packing, so that decode can check it and make its buffer before it inflates.
    out.u32(static_cast<uint32_t>(raw.size()));
    // Kind and score stand outside the packed body, where peekHeader can reach the score without
    // inflating anything.
    out.u8(end.kind);
    out.u32(static_cast<uint32_t>(end.score));
    std::string result = std::move(out.bytes());
    result += packed;
    if (result.size() > MAX_ENCODED_SIZE) return std::string();
    return result;
}

// Hands back the rules version without comparing it, so the caller can tell a replay of other
// rules from bytes that are no replay. The score is only what the header claims; its range and the
// body are not looked at. Either pointer may be null.
bool CReplay::peekHeader(const std::string& bytes, uint32_t* rules, int32_t* endScore) {
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.data(), MAGIC, 4) != 0) return false;
    Reader r(bytes.data() + 4, HEADER_SIZE - 4);
    if (r.u16() != FORMAT_VERSION) return false;
    const uint32_t rulesVersion = r.u32();
    // Steps over the frame, input and body counts and the end's kind to reach the score.
    r.u32();
    r.u32();
    r.u32();
    r.u8();
    const int32_t score = static_cast<int32_t>(r.u32());
    if (rules) *rules = rulesVersion;
    if (endScore) *endScore = score;
    return r.ok();
}

// Works from cheap to costly: sizes and magic, header bounds, inflating, then each value in the
// order encode wrote it. The results are gathered in locals and reach the members only after the
// last check.
bool CReplay::decode(const std::string& bytes, std::string* error) {
    if (bytes.size() > MAX_ENCODED_SIZE) return fail(error, "the replay is too large");
    if (bytes.size() < HEADER_SIZE || std::memcmp(bytes.data(), MAGIC, 4) != 0)
        return fail(error, "not a replay");
    Reader h(bytes.data() + 4, HEADER_SIZE - 4);
    const uint32_t format = h.u16();
    const uint32_t rules = h.u32();
    const uint32_t frames = h.u32();
    const uint32_t inputCount = h.u32();
    const uint32_t bodySize = h.u32();
    const uint8_t endKind = h.u8();
    const int32_t endScore = static_cast<int32_t>(h.u32());
    if (format != FORMAT_VERSION) return fail(error, "a replay format this version cannot read");
    if (rules != RULES_VERSION) return fail(error, "a replay of another version of the rules");
    // Bounds first: nothing is inflated or allocated for a replay no game could have made.
    if (frames > MAX_FRAMES) return fail(error, "the replay claims more frames than a game can hold");
    // Ten frames allow 10 * 4 + 64 = 104 inputs.
    if (inputCount > MAX_INPUTS || inputCount > static_cast<uint64_t>(frames) * MAX_INPUTS_PER_FRAME + 64)
        return fail(error, "the replay claims more inputs than a game can hold");
    // The longest body these counts could make: 272 bytes for start, lengths and end, 9 more a
    // frame and 18 an input. With 60 frames and 10 inputs that is 992, and a header claiming more
    // is refused before the buffer is allocated.
    const uint64_t bodyLimit = START_MAX + 5 + STREAMS_MAX + static_cast<uint64_t>(frames) * RUN_MAX +
                               static_cast<uint64_t>(inputCount) * INPUT_MAX + END_MAX;
    if (bodySize > bodyLimit) return fail(error, "the replay's body is larger than its counts allow");
    if (endKind > END_LEFT) return fail(error, "the replay's end is of no known kind");
    if (endScore < 0 || endScore > MAX_SCORE) return fail(error, "the replay's score is out of range");

    std::string raw(bodySize, '\0');
    uLongf rawSize = bodySize;
    uLong packedSize = bytes.size() - HEADER_SIZE;
    const int z = uncompress2(reinterpret_cast<Bytef*>(raw.empty() ? nullptr : &raw[0]), &rawSize,
                              reinterpret_cast<const Bytef*>(bytes.data() + HEADER_SIZE), &packedSize);
    // uncompress2 writes back how much it produced and how much it consumed. Comparing both
    // refuses a stream that inflates to less than claimed and stray bytes after its end.
    if (z != Z_OK || rawSize != bodySize || packedSize != bytes.size() - HEADER_SIZE)
        return fail(error, "the replay's data is damaged");

    Reader r(raw.data(), raw.size());
    Start s;
    s.frameWidth = r.f32();
    s.frameHeight = r.f32();
    if (!finiteIn(s.frameWidth, 1, MAX_FRAME_SIDE) || !finiteIn(s.frameHeight, 1, MAX_FRAME_SIDE))
        return fail(error, "the replay's frame size is out of range");
    for (Cell& c : s.cells)
        if (!readCell(r, &c)) return fail(error, "the replay's board holds an unknown piece");
    for (Cell& c : s.nextRow)
        if (!readCell(r, &c)) return fail(error, "the replay's waiting row holds an unknown piece");
    for (uint16_t& v : s.buildRand48) v = r.u16();
    for (uint16_t& v : s.rand48) v = r.u16();
    int64_t v = 0;
    if (!r.ranged(0, MAX_SCORE, &v)) return fail(error, "the replay's start score is out of range");
    s.score = static_cast<int32_t>(v);
    if (!r.ranged(0, MAX_LEVEL, &v)) return fail(error, "the replay's start level is out of range");
    s.level = static_cast<int32_t>(v);
    if (!r.ranged(0, INT32_MAX, &v)) return fail(error, "the replay's cleared count is out of range");
    s.cleared = static_cast<int32_t>(v);
    s.playTime = r.f32();
    if (!finiteIn(s.playTime, 0, 1e9f)) return fail(error, "the replay's play time is out of range");
    for (int32_t& n : s.props) {
        if (!r.ranged(0, MAX_PROPS, &v)) return fail(error, "the replay's prop stock is out of range");
        n = static_cast<int32_t>(v);
    }

    std::vector<float> times;
    times.reserve(frames);
    const uint64_t runCount = r.varint();
    // A run covers at least one frame, so there can be no more runs than frames.
    if (!r.ok() || runCount > frames) return fail(error, "the replay's frame times are damaged");
    for (uint64_t i = 0; i < runCount; ++i) {
        const uint64_t length = r.varint();
        // The length is held to the frames still missing before anything is inserted, so times
        // never outgrows its reserve and the subtraction never goes below zero.
        const float dt = r.f32();
        if (!r.ok() || length == 0 || length > frames - times.size())
            return fail(error, "the replay's frame times do not add up to its frames");
        // finiteIn lets 0 through, so it is refused separately: a frame time must be above 0 and
        // at most one second.
        if (!finiteIn(dt, 0, MAX_DT) || dt <= 0)
            return fail(error, "the replay holds an impossible frame time");
        times.insert(times.end(), length, dt);
    }
    if (times.size() != frames) return fail(error, "the replay's frame times do not add up to its frames");

    std::vector<Input> ins;
    ins.reserve(inputCount);
    Reader heads(nullptr, 0), ids(nullptr, 0), steps(nullptr, 0), ysteps(nullptr, 0);
    // The || runs these from left to right, so each length is read just before its stream and the
    // streams come out in encode's order.
    if (!r.slice(r.varint(), &heads) || !r.slice(r.varint(), &ids) || !r.slice(r.varint(), &steps) ||
        !r.slice(r.varint(), &ysteps))
        return fail(error, "the replay's inputs are damaged");
    // 64 bits wide, so that adding a head's largest distance to a checked frame cannot wrap round
    // before the next check.
    uint64_t frame = 0;
    int64_t lastX = 0, lastY = 0;
    int32_t lastId = 0;
    for (uint32_t i = 0; i < inputCount; ++i) {
        const uint64_t head = heads.varint();
        Input in;
        frame += head >> 6;
        const uint8_t kind = head & 0x0f;
        const bool whole = (head & 0x10) != 0;
        const bool newId = (head & 0x20) != 0;
        // A frame equal to the count is allowed: it belongs to an input taken after the last step.
        if (!heads.ok() || frame > frames) return fail(error, "the replay's inputs run past its frames");
        if (kind >= INPUT_KINDS) return fail(error, "the replay holds an unknown input");
        in.frame = static_cast<uint32_t>(frame);
        in.kind = static_cast<InputKind>(kind);
        switch (in.kind) {
            case TOUCH_BEGAN:
            case TOUCH_MOVED:
            case TOUCH_ENDED:
            case TOUCH_CANCELLED:
                if (newId) {
                    if (!ids.ranged(INT32_MIN, INT32_MAX, &v))
                        return fail(error, "the replay's touches are damaged");
                    lastId = static_cast<int32_t>(v);
                }
                // Without the new-id flag the touch belongs to the last touch's finger, or to id 0
                // if there was none.
                in.id = lastId;
                if (whole) {
                    in.x = steps.f32();
                    in.y = ysteps.f32();
                    if (!steps.ok() || !ysteps.ok()) return fail(error, "the replay's touches are damaged");
                } else {
                    // Steps are bounded before they are added: a step of 2^63 must not wrap round.
                    const int64_t limit = static_cast<int64_t>(MAX_COORD) * TOUCH_GRID;
                    int64_t dx = 0, dy = 0;
                    // A step from one edge of the grid to the other is 1600000, twice the limit of
                    // 800000. The sum is tested again below, because a permitted step may still
                    // lead outside.
                    if (!steps.ranged(-2 * limit, 2 * limit, &dx) ||
                        !ysteps.ranged(-2 * limit, 2 * limit, &dy))
                        return fail(error, "the replay holds a touch outside any screen");
                    lastX += dx;
                    lastY += dy;
                    if (lastX < -limit || lastX > limit || lastY < -limit || lastY > limit)
                        return fail(error, "the replay holds a touch outside any screen");
                    in.x = static_cast<float>(lastX) / TOUCH_GRID;
                    in.y = static_cast<float>(lastY) / TOUCH_GRID;
                }
                // Mainly for points stored whole, which may hold any bits, NaN and infinity
                // included.
                if (!finiteIn(in.x, -MAX_COORD, MAX_COORD) || !finiteIn(in.y, -MAX_COORD, MAX_COORD))
                    return fail(error, "the replay holds a touch outside any screen");
                break;
            case PROP:
                if (!ids.ranged(0, PROPS - 1, &v))
                    return fail(error, "the replay taps a prop that does not exist");
                in.id = static_cast<int32_t>(v);
                break;
            default:
                // Pause, resume, background and foreground consist of a head alone, so a touch
                // flag on one of them makes no sense.
                if (whole || newId) return fail(error, "the replay holds an unknown input");
                break;
        }
        ins.push_back(in);
    }
    // The streams must be used up exactly; bytes left in one mean that its length and the heads
    // disagree.
    if (!heads.atEnd() || !ids.atEnd() || !steps.atEnd() || !ysteps.atEnd())
        return fail(error, "the replay's inputs are damaged");

    End e;
    e.kind = static_cast<EndKind>(endKind);
    e.score = endScore;
    if (!r.ranged(0, MAX_LEVEL, &v)) return fail(error, "the replay's end level is out of range");
    e.level = static_cast<int32_t>(v);
    e.frames = static_cast<uint32_t>(r.varint());
    e.boardHash = r.u64();
    if (!r.ok()) return fail(error, "the replay is cut short");
    if (!r.atEnd()) return fail(error, "the replay has data past its end");
    // The count is stored in the header and again in the body, and the two must agree.
    if (e.frames != frames) return fail(error, "the replay's end does not match its frames");

    // The first change to the members; a replay refused above has not touched them.
    start = s;
    inputs = std::move(ins);
    frameTimes = std::move(times);
    end = e;
    return true;
}
