/*
 * Turns the parameter values into a JSON text or plain lines, and reads a JSON text back. Reading
 * runs in two passes. The parse sends every event to DuplicateKeys, which tracks the path of each
 * list and object, reports repeated keys and stops texts nested too deep. Then SettingsFromJson
 * checks the top fields and hands each row to ReadRow, which checks index, name, shown and value
 * against RangeOfSettingsText. A shared seenAt vector finds repeated and missing indices, and
 * ErrorList caps what is reported.
 */
#include "model/SettingsText.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

#include "panel/PanelTables.h"
#include "panel/Readout.h"
#include "resources/StringTable.h"

namespace {

using Json = nlohmann::ordered_json;

// More than this many complaints help nobody; the rest are counted.
constexpr size_t ERRORS_SHOWN_MAX = 20;
// Text quoted from the input is cut here: a message names a row, it does not echo a file.
constexpr size_t QUOTED_TEXT_MAX = 40;

// A settings text is three levels deep; a text far deeper is no settings text, and parsing
// it whole would cost memory by its depth.
constexpr size_t NESTING_MAX = 32;

// Thrown by the parse's callback to end the parsing of a text nested too deep.
struct NestedTooDeep {};

// Any other key in a row is reported as unknown, but the row is still read.
constexpr const char* kRowKeys[] = {"index", "name", "value", "shown"};
// Only "parameters" is required; "format" and "version" are checked only when present.
constexpr const char* kTopKeys[] = {"format", "version", "parameters"};

// Text from the input, quoted and escaped as JSON, so that nothing in it reaches a terminal
// as it stands.
std::string Quoted(std::string_view text)
{
    // The cut counts input bytes, so it may split a multi-byte character; the replace handler then
    // puts a replacement character there instead of throwing.
    std::string cut(text.substr(0, QUOTED_TEXT_MAX));
    const Json j = cut;
    return j.dump(-1, ' ', true, Json::error_handler_t::replace) +
           (text.size() > QUOTED_TEXT_MAX ? "..." : "");
}

// What a value is, for a message about a value of the wrong kind.
std::string Describe(const Json& j)
{
    // Whole numbers take the default branch and appear as their digits, so 7 is described as "7".
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return "the text " + Quoted(j.get_ref<const std::string&>());
        case Json::value_t::number_float:
            return "the number " + j.dump();
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return j.dump();
    }
}

// A whole number that fits 32 bits.
std::optional<int64_t> WholeNumber(const Json& j)
{
    // Returns any 64-bit integer and leaves the range to the caller; floats, even 5.0, give
    // nullopt.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) {
            // The clamped value fails every caller's range check, just as the true value would.
            return INT64_MAX;  // outside every range all the same
        }
        return static_cast<int64_t>(u);
    }
    if (j.is_number_integer()) {
        return j.get<int64_t>();
    }
    return std::nullopt;
}

// Keys given twice in one object: the parsed value keeps only the last, so the text would
// not say what it seems to. Found while parsing, where the path of each object is known.
class DuplicateKeys {
public:
    // Called for every parse event; returning true keeps every parsed value. The depth is tracked
    // by m_frames rather than by the argument.
    bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed)
    {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // Checked before the push, so 32 nested containers parse and the 33rd throws.
                if (m_frames.size() >= NESTING_MAX) {
                    throw NestedTooDeep{};
                }
                // The label comes from the enclosing frame before the push, so it names where the
                // new container sits in its parent.
                m_frames.push_back(
                    {event == Json::parse_event_t::array_start, 0, {}, {}, ElementLabel()});
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                // After the pop, Counted advances the parent list, since the finished container
                // was one of its elements.
                if (!m_frames.empty()) {
                    m_frames.pop_back();
                }
                Counted();
                break;
            case Json::parse_event_t::key: {
                // Key events only come inside an object, so a frame is always open here.
                Frame& f = m_frames.back();
                f.key = parsed.get<std::string>();
                // Repeats beyond ERRORS_SHOWN_MAX are dropped here without being counted.
                if (!f.keys.insert(f.key).second && errors.size() < ERRORS_SHOWN_MAX) {
                    // For a key repeated in the third row, the labels "", ".parameters" and "[2]"
                    // join to ".parameters[2]", which prints as "parameters[2]"; at the top level
                    // the path is empty and the message has no prefix.
                    const std::string path = Path();
                    errors.push_back((path.empty() ? std::string() : path + ": ") + "the field " +
                                     Quoted(f.key) + " is given twice");
                }
                break;
            }
            case Json::parse_event_t::value:
                Counted();
                break;
        }
        return true;
    }

    std::vector<std::string> errors;

private:
    // next is the position the next element of a list will take; key is the last key read in an
    // object and labels the child that follows it; keys holds every key seen so far in the object.
    struct Frame {
        bool array;
        size_t next;
        std::string key;
        std::set<std::string> keys;
        std::string label;  // where it stands in the frame that holds it: "[3]" or ".key"
    };

    // The label of the element that starts now. Only labels are kept: whole paths, built
    // for every element, would cost time by the square of the depth of a nested text.
    std::string ElementLabel() const
    {
        if (m_frames.empty()) {
            return {};
        }
        const Frame& f = m_frames.back();
        return f.array ? "[" + std::to_string(f.next) + "]" : "." + f.key;
    }

    // The path of the innermost object, as "parameters[3]".
    std::string Path() const
    {
        std::string path;
        for (const Frame& f : m_frames) {
            path += f.label;
        }
        return !path.empty() && path[0] == '.' ? path.substr(1) : path;
    }

    // An element of a list has ended.
    void Counted()
    {
        if (!m_frames.empty() && m_frames.back().array) {
            ++m_frames.back().next;
        }
    }

    std::vector<Frame> m_frames;
};

class ErrorList {
public:
    // Keeps the first ERRORS_SHOWN_MAX lines and counts the rest. For example, 25 adds give 20
    // lines, and Take then appends "... and 5 more".
    void Add(std::string text)
    {
        if (m_lines.size() < ERRORS_SHOWN_MAX) {
            m_lines.push_back(std::move(text));
        } else {
            ++m_more;
        }
    }
    // Any add keeps its line while fewer than the cap are stored, so this is true only when
    // nothing was added.
    bool Empty() const { return m_lines.empty(); }
    std::vector<std::string> Take()
    {
        if (m_more > 0) {
            m_lines.push_back("... and " + std::to_string(m_more) + " more");
        }
        return std::move(m_lines);
    }

private:
    std::vector<std::string> m_lines;
    size_t m_more = 0;
};

// position is the row's place in the list and index is the parameter it names, as in
// "parameters[4] (index 4, <name>)". Without an index, only the position is given.
std::string RowLabel(size_t position, std::optional<int> index)
{
    std::string label = "parameters[" + std::to_string(position) + "]";
    if (index) {
        label += " (index " + std::to_string(*index) + ", " + SettingsRowName(*index) + ")";
    }
    return label;
}

// The indices whose row has this name.
std::vector<int> IndicesNamed(const std::string& name)
{
    // Scans every parameter and loads each name, so more than one index is returned when names
    // repeat.
    std::vector<int> found;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (SettingsRowName(i) == name) {
            found.push_back(i);
        }
    }
    return found;
}

std::string IndexList(const std::vector<int>& indices)
{
    // For example, {3} gives "3", {3, 7} gives "3 and 7", and {3, 7, 9} gives "3, 7 and 9".
    std::string text;
    for (size_t k = 0; k < indices.size(); ++k) {
        text += (k == 0                    ? ""
                 : k + 1 == indices.size() ? " and "
                                           : ", ") +
                std::to_string(indices[k]);
    }
    return text;
}

// Checks one row; returns its index when it names one.
std::optional<int> ReadRow(const Json& row, size_t position, SettingsValues& values,
                           std::vector<int>& seenAt, ErrorList& errors)
{
    // The row is given no index, so any index it was meant to hold is later reported as missing.
    if (!row.is_object()) {
        errors.Add(RowLabel(position, std::nullopt) +
                   ": a row is an object with index, name and value, not " + Describe(row));
        return std::nullopt;
    }
    for (const auto& [key, value] : row.items()) {
        if (std::find(std::begin(kRowKeys), std::end(kRowKeys), key) == std::end(kRowKeys)) {
            errors.Add(RowLabel(position, std::nullopt) + ": unknown field " + Quoted(key));
        }
    }
    const auto index = row.find("index");
    if (index == row.end()) {
        errors.Add(RowLabel(position, std::nullopt) + ": no \"index\"");
        return std::nullopt;
    }
    const std::optional<int64_t> i = WholeNumber(*index);
    if (!i) {
        errors.Add(RowLabel(position, std::nullopt) + ": index must be a whole number, not " +
                   Describe(*index));
        return std::nullopt;
    }
    // The check runs on the 64-bit value before narrowing to int, so a value such as 2^40 is
    // reported and not wrapped.
    if (*i < 0 || *i >= PARAM_COUNT) {
        errors.Add(RowLabel(position, std::nullopt) + ": index " + index->dump() +
                   " is outside 0.." + std::to_string(PARAM_COUNT - 1));
        return std::nullopt;
    }
    const int idx = static_cast<int>(*i);
    const std::string label = RowLabel(position, idx);
    // seenAt holds the position of the first row with this index. A repeat is reported, and its
    // name and value are neither checked nor taken.
    if (seenAt[idx] >= 0) {
        errors.Add(label + ": index " + std::to_string(idx) + " is given again (first at " +
                   RowLabel(static_cast<size_t>(seenAt[idx]), std::nullopt) + ")");
        return idx;
    }
    // Recorded before the name and value are checked, so a row with a bad name still counts as
    // present.
    seenAt[idx] = static_cast<int>(position);

    const auto name = row.find("name");
    if (name == row.end()) {
        errors.Add(label + ": no \"name\"");
    } else if (!name->is_string()) {
        errors.Add(label + ": name must be text, not " + Describe(*name));
    } else if (const std::string& n = name->get_ref<const std::string&>();
               n != SettingsRowName(idx)) {
        const std::vector<int> owners = IndicesNamed(n);
        errors.Add(label + ": " +
                   (owners.empty()
                        ? "unknown name " + Quoted(n)
                        : "the name " + Quoted(n) + " is that of index " + IndexList(owners) +
                              ", not of index " + std::to_string(idx)));
    }

    const auto shown = row.find("shown");
    // Only its kind is checked; the text itself is never compared or taken.
    if (shown != row.end() && !shown->is_string() && !shown->is_null()) {
        errors.Add(label + ": shown must be text or null, not " + Describe(*shown));
    }

    const auto value = row.find("value");
    if (value == row.end()) {
        errors.Add(label + ": no \"value\"");
        return idx;
    }
    const std::optional<int64_t> v = WholeNumber(*value);
    // The range includes the panel's button values. A value is stored only inside it, and every
    // bound is an int32_t, so the cast keeps the number.
    const SettingsTextRange range = RangeOfSettingsText(idx);
    if (!v) {
        errors.Add(label + ": value must be a whole number, not " + Describe(*value));
    } else if (*v < range.minimum || *v > range.maximum) {
        errors.Add(label + ": value " + value->dump() + " is outside " +
                   std::to_string(range.minimum) + ".." + std::to_string(range.maximum));
    } else {
        values[idx] = static_cast<int32_t>(*v);
    }
    return idx;
}

// The parser's own words, without its exception's id.
std::string ParseErrorText(const std::exception& e)
{
    // The parser's messages begin with an id such as "[json.exception.parse_error.101] ";
    // everything through "] " is removed. Other texts pass through unchanged.
    std::string text = e.what();
    if (const size_t end = text.find("] ");
        text.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
        text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

SettingsTextRange RangeOfSettingsText(int index)
{
    // An index outside the table gives 0..0.
    if (index < 0 || index >= PARAM_COUNT) {
        return {0, 0};
    }
    SettingsTextRange range{g_paramTable[index].minimum, g_paramTable[index].maximum};
    // Every radio group on this parameter widens the range: a range of 0..0 with buttons writing 0
    // and 1 becomes 0..1.
    for (const RadioGroupDef& group : g_radioGroups) {
        if (group.param != index) {
            continue;
        }
        for (const RadioButtonDef& button : group.buttons) {
            range.minimum = std::min(range.minimum, static_cast<int32_t>(button.value));
            range.maximum = std::max(range.maximum, static_cast<int32_t>(button.value));
        }
    }
    return range;
}

std::string SettingsRowName(int index)
{
    if (index < 0 || index >= PARAM_COUNT) {
        return {};
    }
    return std::string(LoadString(g_paramTable[index].nameId));
}

std::string SettingsToLines(const SettingsValues& values)
{
    std::string out;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // %-30s pads names to 30 columns so the values line up, and snprintf cuts any line longer
        // than 95 characters.
        char line[96];
        std::snprintf(line, sizeof line, "%2d  %-30s %d\n", i, SettingsRowName(i).c_str(),
                      values[i]);
        out += line;
    }
    return out;
}

std::string SettingsToJson(const SettingsValues& values)
{
    // The outer object is written by hand so that each row stays on a single line. The format
    // string goes through Json so that it is quoted and escaped.
    std::string out = "{\n  \"format\": " + Json(std::string(SETTINGS_TEXT_FORMAT)).dump() +
                      ",\n  \"version\": " + std::to_string(SETTINGS_TEXT_VERSION) +
                      ",\n  \"parameters\": [\n";
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // ordered_json keeps the fields in insertion order: index, name, value, shown.
        Json row;
        row["index"] = i;
        row["name"] = SettingsRowName(i);
        row["value"] = values[i];
        const std::optional<std::string> shown = PanelValueText(i, values[i]);
        row["shown"] = shown ? Json(*shown) : Json(nullptr);
        // ensure_ascii is false, so non-ASCII names stay as UTF-8, and invalid bytes are replaced.
        // The last row has no comma.
        out += "    " + row.dump(-1, ' ', false, Json::error_handler_t::replace) +
               (i + 1 < PARAM_COUNT ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

std::string SettingsValueText(int index, int32_t value)
{
    std::string text = std::to_string(value);
    const std::optional<std::string> shown = PanelValueText(index, value);
    if (shown && *shown != text) {
        text += " (" + *shown + ")";
    }
    return text;
}

SettingsTextResult SettingsFromJson(std::string_view text)
{
    SettingsTextResult result;
    DuplicateKeys duplicates;
    Json doc;
    try {
        // NestedTooDeep is not a Json::exception, so it leaves the parse through its own catch
        // below.
        doc = Json::parse(text.begin(), text.end(), std::ref(duplicates));
    } catch (const Json::exception& e) {
        result.errors.push_back("not JSON: " + ParseErrorText(e));
        return result;
    } catch (const NestedTooDeep&) {
        result.errors.push_back("not a settings text: lists and objects nested more than " +
                                std::to_string(NESTING_MAX) + " deep");
        return result;
    }

    ErrorList errors;
    // Repeated-key messages come first and count toward the cap.
    for (std::string& e : duplicates.errors) {
        errors.Add(std::move(e));
    }
    // Without an object, no field can be checked, so reading stops here.
    if (!doc.is_object()) {
        errors.Add("not a settings text: it is " + Describe(doc) +
                   ", not an object with \"parameters\"");
        result.errors = errors.Take();
        return result;
    }
    for (const auto& [key, value] : doc.items()) {
        if (std::find(std::begin(kTopKeys), std::end(kTopKeys), key) == std::end(kTopKeys)) {
            errors.Add("unknown field " + Quoted(key));
        }
    }
    if (const auto format = doc.find("format");
        format != doc.end() &&
        (!format->is_string() || format->get_ref<const std::string&>() != SETTINGS_TEXT_FORMAT)) {
        errors.Add("format is " + Describe(*format) + ", not " + Quoted(SETTINGS_TEXT_FORMAT));
    }
    if (const auto version = doc.find("version"); version != doc.end()) {
        const std::optional<int64_t> v = WholeNumber(*version);
        // Zero, negative numbers and non-integers are all refused, as is any version above the one
        // this code reads.
        if (!v || *v < 1) {
            errors.Add("version must be a whole number from 1, not " + Describe(*version));
        } else if (*v > SETTINGS_TEXT_VERSION) {
            errors.Add("version " + std::to_string(*v) + " is newer than this program reads (" +
                       std::to_string(SETTINGS_TEXT_VERSION) + ")");
        }
    }
    const auto rows = doc.find("parameters");
    if (rows == doc.end() || !rows->is_array()) {
        errors.Add(rows == doc.end() ? std::string("no \"parameters\"")
                                     : "parameters must be a list of rows, not " + Describe(*rows));
        result.errors = errors.Take();
        return result;
    }

    std::vector<int> seenAt(PARAM_COUNT, -1);
    // Every row is checked even after errors, so one reading reports all problems, up to the cap.
    for (size_t k = 0; k < rows->size(); ++k) {
        ReadRow((*rows)[k], k, result.values, seenAt, errors);
    }
    // An index counts as present once any row named it, even if that row's name or value was
    // wrong.
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (seenAt[i] < 0) {
            errors.Add("index " + std::to_string(i) + " (" + SettingsRowName(i) + ") is missing");
        }
    }
    // On any error the values are zeroed, so a partly filled array is never returned.
    result.ok = errors.Empty();
    result.errors = errors.Take();
    if (!result.ok) {
        result.values = {};
    }
    return result;
}

std::vector<int> DifferingRows(const SettingsValues& a, const SettingsValues& b)
{
    std::vector<int> rows;
    // For example, arrays that differ only at 5 and 12 give {5, 12}.
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (a[i] != b[i]) {
            rows.push_back(i);
        }
    }
    return rows;
}
