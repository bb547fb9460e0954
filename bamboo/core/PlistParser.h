#pragma once
// Reads Apple XML property lists (the format of sheet frame lists) into a small value tree.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bamboo {

// One property-list value. Scalars keep their text; integers and reals are converted on request.
class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Integer, Real, Bool, Data, Date };

    Type type() const { return m_type; }
    bool isDict() const { return m_type == Type::Dict; }
    // A member of a dictionary, or null.
    const PlistValue* find(const std::string& key) const;
    const std::map<std::string, PlistValue>& dict() const { return m_dict; }
    const std::vector<PlistValue>& array() const { return m_array; }
    const std::string& text() const { return m_text; }
    // Numbers and booleans as numbers; strings that hold a number too; otherwise fallback.
    double asNumber(double fallback = 0) const;
    // true/false, and integers other than 0.
    bool asBool(bool fallback = false) const;

    // Building (the parser uses these).
    explicit PlistValue(Type t = Type::None, std::string text = {}) : m_type(t), m_text(std::move(text)) {}
    void insert(const std::string& key, PlistValue&& v) { m_dict[key] = std::move(v); }
    void push(PlistValue&& v) { m_array.push_back(std::move(v)); }

private:
    Type m_type = Type::None;
    std::string m_text;
    std::map<std::string, PlistValue> m_dict;
    std::vector<PlistValue> m_array;
};

class PlistParser {
public:
    // Parses a whole document; false with a reason (and out untouched) when it is not a
    // well-formed property list.
    static bool parse(const std::string& xml, PlistValue& out, std::string* error = nullptr);
};

}  // namespace bamboo
