/*
 * Builds a PlistValue tree from XML text, with expat calling three handlers that share one State.
 * An opening tag pushes a container or starts collecting text, and a closing tag makes the
 * finished value. attach moves that value into the innermost open container, or keeps it as the
 * root when none is open. The first error is stored in State and stops expat; parse hands it to
 * the caller and writes the result only on success.
 */
#include "bamboo/core/PlistParser.h"

#include <expat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace bamboo {

const PlistValue* PlistValue::find(const std::string& key) const {
    auto it = m_dict.find(key);
    return it == m_dict.end() ? nullptr : &it->second;
}

// A boolean never yields fallback. For the text types strtod takes the longest numeric prefix, so
// "12px" gives 12, while "px" leaves end at the start and gives fallback.
double PlistValue::asNumber(double fallback) const {
    switch (m_type) {
        case Type::Bool: return m_text == "true" ? 1 : 0;
        case Type::Integer:
        case Type::Real:
        case Type::String: {
            const char* s = m_text.c_str();
            char* end = nullptr;
            double v = std::strtod(s, &end);
            return end == s ? fallback : v;
        }
        default: return fallback;
    }
}

// A String value gives fallback even when its text is "true". An Integer whose text holds no
// number counts as 0 and so gives false.
bool PlistValue::asBool(bool fallback) const {
    if (m_type == Type::Bool) return m_text == "true";
    if (m_type == Type::Integer) return asNumber() != 0;
    return fallback;
}

namespace {

// Bounds the number of open containers, and with it the recursion when the nested values are
// destroyed.
constexpr size_t kMaxDepth = 128;

struct Container {
    PlistValue value;
    std::string pendingKey;  // dict: the key waiting for its value
    bool haveKey = false;
};

struct State {
    XML_Parser parser = nullptr;
    std::vector<Container> stack;  // open dicts and arrays, innermost last
    std::vector<PlistValue> roots;
    int plistOpen = 0;
    bool inText = false;  // inside <key> or a scalar element
    bool isKey = false;
    PlistValue::Type scalarType = PlistValue::Type::None;
    std::string text;
    std::string error;
};

// Keeps the first reason only. It returns nothing, so that handlers can leave with return
// fail(...).
void fail(State* st, const std::string& why) {
    if (st->error.empty()) st->error = why;
    XML_StopParser(st->parser, XML_FALSE);
}

bool scalarTypeOf(const char* name, PlistValue::Type& t) {
    static const struct {
        const char* name;
        PlistValue::Type type;
    } kinds[] = {{"string", PlistValue::Type::String},
                 {"integer", PlistValue::Type::Integer},
                 {"real", PlistValue::Type::Real},
                 {"data", PlistValue::Type::Data},
                 {"date", PlistValue::Type::Date}};
    for (const auto& k : kinds)
        if (std::strcmp(name, k.name) == 0) {
            t = k.type;
            return true;
        }
    return false;
}

// Hands a finished value to the innermost container, or makes it the document's value.
void attach(State* st, PlistValue&& v) {
    if (st->stack.empty()) {
        if (!st->roots.empty()) return fail(st, "more than one top-level value");
        st->roots.push_back(std::move(v));
        return;
    }
    Container& c = st->stack.back();
    if (c.value.isDict()) {
        if (!c.haveKey) return fail(st, "dict value without a key");
        c.haveKey = false;
        // A repeated key replaces the earlier value.
        c.value.insert(c.pendingKey, std::move(v));
    } else {
        c.value.push(std::move(v));
    }
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char**) {
    auto* st = static_cast<State*>(user);
    if (!st->error.empty()) return;  // expat may still report the end of the element that failed
    if (st->inText) return fail(st, std::string("element <") + name + "> inside a text value");
    if (std::strcmp(name, "plist") == 0) {
        if (st->plistOpen || !st->stack.empty() || !st->roots.empty()) return fail(st, "misplaced <plist>");
        ++st->plistOpen;
        return;
    }
    if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
        if (st->stack.size() >= kMaxDepth) return fail(st, "nesting too deep");
        // Checked before pushing, because the parent's haveKey stays set while the child is open
        // and is consumed only when attach stores the closed child.
        if (!st->stack.empty() && st->stack.back().value.isDict() && !st->stack.back().haveKey)
            return fail(st, "dict value without a key");
        Container c;
        c.value = PlistValue(name[0] == 'd' ? PlistValue::Type::Dict : PlistValue::Type::Array);
        st->stack.push_back(std::move(c));
        return;
    }
    if (std::strcmp(name, "key") == 0) {
        if (st->stack.empty() || !st->stack.back().value.isDict() || st->stack.back().haveKey)
            return fail(st, "<key> outside a dict or twice in a row");
        st->inText = true;
        st->isKey = true;
        st->text.clear();
        return;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        // The element name is the whole value, so it is attached at once; scalarType None then
        // tells onEnd that nothing is left to store.
        attach(st, PlistValue(PlistValue::Type::Bool, name));
        st->inText = true;  // must be empty; closed by onEnd
        st->isKey = false;
        st->scalarType = PlistValue::Type::None;
        st->text.clear();
        return;
    }
    PlistValue::Type t;
    if (scalarTypeOf(name, t)) {
        st->inText = true;
        st->isKey = false;
        st->scalarType = t;
        st->text.clear();
        return;
    }
    fail(st, std::string("unknown element <") + name + ">");
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
    auto* st = static_cast<State*>(user);
    if (!st->error.empty()) return;
    if (std::strcmp(name, "plist") == 0) {
        --st->plistOpen;
        return;
    }
    if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
        if (st->stack.empty()) return fail(st, "unbalanced container");
        // Popped before attaching, so that attach sees the parent: closing an array under key "a"
        // goes from two open containers to one, and the array lands in that dict at "a".
        Container c = std::move(st->stack.back());
        st->stack.pop_back();
        if (c.haveKey) return fail(st, "key '" + c.pendingKey + "' without a value");
        attach(st, std::move(c.value));
        return;
    }
    if (!st->inText) return;
    st->inText = false;
    if (st->isKey) {
        Container& c = st->stack.back();
        c.pendingKey = st->text;
        c.haveKey = true;
    } else if (st->scalarType != PlistValue::Type::None) {
        attach(st, PlistValue(st->scalarType, st->text));
    } else if (st->text.find_first_not_of(" \t\r\n") != std::string::npos) {
        fail(st, "text inside <true/> or <false/>");
    }
}

// expat may deliver one text in several pieces, hence the append; whitespace between elements
// arrives here too and is dropped.
void XMLCALL onText(void* user, const XML_Char* s, int len) {
    auto* st = static_cast<State*>(user);
    if (st->inText) st->text.append(s, static_cast<size_t>(len));
}

}  // namespace

bool PlistParser::parse(const std::string& xml, PlistValue& out, std::string* error) {
    // XML_Parse takes its length as an int.
    if (xml.size() > static_cast<size_t>(INT32_MAX)) {
        if (error) *error = "document too large";
        return false;
    }
    State st;
    st.parser = XML_ParserCreate("UTF-8");
    if (!st.parser) {
        if (error) *error = "out of memory";
        return false;
    }
    XML_SetUserData(st.parser, &st);
    XML_SetElementHandler(st.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(st.parser, onText);
    // XML_TRUE marks this as the last input, so a document that ends with open elements is an
    // error.
    bool ok = XML_Parse(st.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    // A reason set by fail wins over expat's own abort message. The parser is still needed to
    // build the message, so this comes before XML_ParserFree.
    if (!ok && st.error.empty())
        st.error = std::string(XML_ErrorString(XML_GetErrorCode(st.parser))) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(st.parser));
    XML_ParserFree(st.parser);
    // Reached when the document is well formed but holds no value, such as an empty plist element;
    // attach has already refused a second value.
    if (ok && st.roots.size() != 1) {
        ok = false;
        st.error = "no value in the document";
    }
    if (!ok) {
        if (error) *error = st.error;
        return false;
    }
    out = std::move(st.roots.front());
    return true;
}

}  // namespace bamboo
