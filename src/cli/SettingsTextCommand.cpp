/*
 * Carries out the export, import and diff commands on settings. ParseSettingsTextArgs turns the
 * command's words into a SettingsTextArgs. SettingsTextNeedsCamera tells the caller whether a
 * camera reader is needed, and RunSettingsTextCommand passes the parsed words to one runner per
 * command. Each source is either a settings file, decoded through ReadSettingsFile, or the camera
 * word, read through the caller's CameraSettingsReader. Results go to out as text lines or JSON;
 * each refusal is written to err and ends with an exit status.
 */
#include "cli/SettingsTextCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cli/Cli.h"
#include "model/FileAccess.h"
#include "model/SettingsText.h"
#include "model/TalvoDoc.h"
#include "panel/Readout.h"

namespace {

using Json = nlohmann::ordered_json;

// The same three words RunSettingsTextCommand dispatches on; any other word is not this command.
constexpr const char* kCommandWords[] = {"export", "import", "diff"};

bool IsCamera(const std::string& source)
{
    // An exact match, so "Camera" or "./camera" is taken as a file name.
    return source == SETTINGS_SOURCE_CAMERA;
}

// The values of a settings file, or 0 and the exit status after saying why not.
int ReadSettingsFile(const std::string& path, SettingsValues& values, std::ostream& err)
{
    std::vector<uint8_t> bytes;
    std::string error;
    const FileReadStatus read = ReadFileBytes(path, bytes, error);
    if (read != FileReadStatus::Ok) {
        err << error << '\n';
        // A file over the size limit counts as refused, like a bad file; any other read failure is
        // a file that cannot be read.
        return read == FileReadStatus::TooLarge ? EXIT_FILE_REFUSED : EXIT_NO_INPUT;
    }
    const DecodedSettings d = DecodeSettings(bytes.data(), bytes.size());
    if (d.status != DecodedSettings::Ok) {
        // "Unexpected file format." does not say which of two files it was.
        if (d.status == DecodedSettings::Truncated) {
            err << FileNamePart(path) << ": ";
        }
        err << CTalvoDoc::RefusalText(d.status, path) << '\n';
        return EXIT_FILE_REFUSED;
    }
    // Values are written only on success, so on failure the caller's values stay as they were.
    values = d.values;
    return 0;
}

int ReadSource(const std::string& source, const CameraSettingsReader& readCamera,
               SettingsValues& values, std::ostream& err)
{
    if (IsCamera(source)) {
        // A camera source with no reader is a usage error; the reader's own status, a camera
        // failure code or a stop, passes through unchanged.
        return readCamera ? readCamera(values) : EXIT_USAGE;
    }
    return ReadSettingsFile(source, values, err);
}

Json ShownJson(int index, int32_t value)
{
    const std::optional<std::string> shown = PanelValueText(index, value);
    // JSON null where PanelValueText has no text for the value, so the key is always present.
    return shown ? Json(*shown) : Json(nullptr);
}

std::string Dump(const Json& j)
{
    // Compact and not ASCII-escaped; invalid UTF-8, such as odd bytes in a file name, is replaced
    // instead of making the dump throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int RunExport(const SettingsTextArgs& a, bool json, const CameraSettingsReader& readCamera,
              std::ostream& out, std::ostream& err)
{
    SettingsValues values{};
    // No file means the camera; the parser clears a lone "camera", so both spellings arrive here
    // the same way.
    const std::string source = a.sources.empty() ? SETTINGS_SOURCE_CAMERA : a.sources[0];
    if (const int status = ReadSource(source, readCamera, values, err); status != 0) {
        return status;
    }
    out << (json ? SettingsToJson(values) : SettingsToLines(values));
    return 0;
}

int RunImport(const SettingsTextArgs& a, bool json, std::ostream& out, std::ostream& err)
{
    std::vector<uint8_t> bytes;
    std::string error;
    const FileReadStatus read = ReadFileBytes(a.textFile, bytes, error);
    if (read != FileReadStatus::Ok) {
        err << error << '\n';
        return read == FileReadStatus::TooLarge ? EXIT_FILE_REFUSED : EXIT_NO_INPUT;
    }
    // Writing the settings file over the text it came from would lose the text.
    std::error_code ec;
    // With the error code set and no exception, an OUT that does not exist yet compares as not
    // equivalent and passes. "import s.json ./s.json" is refused before anything is parsed.
    if (std::filesystem::equivalent(a.textFile, a.outFile, ec)) {
        err << "velancam-cli: " << FileNamePart(a.outFile)
            << " is the settings text itself; choose another name for the settings file\n";
        return EXIT_USAGE;
    }
    const SettingsTextResult r = SettingsFromJson(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!r.ok) {
        err << "velancam-cli: " << FileNamePart(a.textFile)
            << " is not taken; nothing was written:\n";
        // Every error is listed, each prefixed with the text file's name; the output file is not
        // touched.
        for (const std::string& line : r.errors) {
            err << "velancam-cli: " << FileNamePart(a.textFile) << ": " << line << '\n';
        }
        return EXIT_FILE_REFUSED;
    }
    if (!WriteFileSafely(a.outFile, EncodeSettings(r.values), error)) {
        err << error << '\n';
        return EXIT_CANNOT_CREATE;
    }
    if (json) {
        Json done;
        done["file"] = a.outFile;
        // The fixed size of a settings file, not a count returned by the write.
        done["bytes"] = SETTINGS_FILE_SIZE;
        out << Dump(done) << '\n';
    }
    return 0;
}

int RunDiff(const SettingsTextArgs& a, bool json, const CameraSettingsReader& readCamera,
            std::ostream& out, std::ostream& err)
{
    // The files first: a file that is refused ends the command before any camera work.
    std::vector<size_t> order = {0, 1};
    // Sources that are files sort before the camera; stable, so {"camera","b.qx"} gives the order
    // {1,0} and two files keep {0,1}. Values still land at their own index, so a and b keep their
    // meaning.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return !IsCamera(a.sources[x]) && IsCamera(a.sources[y]);
    });
    SettingsValues values[2] = {};
    for (size_t k : order) {
        if (const int status = ReadSource(a.sources[k], readCamera, values[k], err); status != 0) {
            return status;
        }
    }
    const std::vector<int> rows = DifferingRows(values[0], values[1]);
    if (json) {
        Json doc;
        doc["a"] = a.sources[0];
        doc["b"] = a.sources[1];
        doc["equal"] = rows.empty();
        doc["differences"] = Json::array();
        for (int i : rows) {
            Json row;
            row["index"] = i;
            row["name"] = SettingsRowName(i);
            row["a"] = values[0][i];
            row["b"] = values[1][i];
            row["aShown"] = ShownJson(i, values[0][i]);
            row["bShown"] = ShownJson(i, values[1][i]);
            doc["differences"].push_back(row);
        }
        out << Dump(doc) << '\n';
    } else if (rows.empty()) {
        out << "No differences\n";
    } else {
        for (int i : rows) {
            char head[48];
            // 48 bytes hold "%2d", two spaces, a name padded to 30 and a space; snprintf cuts a
            // longer name rather than overrun.
            std::snprintf(head, sizeof head, "%2d  %-30s ", i, SettingsRowName(i).c_str());
            out << head << SettingsValueText(i, values[0][i]) << " -> "
                << SettingsValueText(i, values[1][i]) << '\n';
        }
    }
    // Differences give EXIT_DIFFERENT in text and JSON alike.
    return rows.empty() ? 0 : EXIT_DIFFERENT;
}

}  // namespace

bool IsSettingsTextCommand(const std::string& command)
{
    return std::find(std::begin(kCommandWords), std::end(kCommandWords), command) !=
           std::end(kCommandWords);
}

std::string ParseSettingsTextArgs(const std::string& command, const std::vector<std::string>& args,
                                  SettingsTextArgs& parsed)
{
    // Reset first, so no field from an earlier parse survives.
    parsed = {};
    parsed.command = command;
    std::vector<std::string> words;
    for (const std::string& w : args) {
        if (w == "--json") {
            parsed.json = true;
        } else if (w.size() > 1 && w[0] == '-') {
            return "'" + command + "' takes no option '" + w +
                   "' (the connection is chosen before the command)";
        } else if (w.empty()) {
            return "'" + command + "' needs file names, not an empty word";
        } else {
            words.push_back(w);
        }
    }
    if (command == "export") {
        if (words.size() > 1) {
            return "'export' takes at most one settings file: export [FILE.qx] [--json]";
        }
        parsed.sources = words;
        if (!words.empty() && IsCamera(words[0])) {
            parsed.sources.clear();  // "export camera" reads the camera, as with no file
        }
        return {};
    }
    if (command == "import") {
        if (words.size() != 2) {
            return "'import' takes a settings text and the settings file to write: import "
                   "FILE.json OUT.qx";
        }
        parsed.textFile = words[0];
        parsed.outFile = words[1];
        return {};
    }
    // Any command that is neither export nor import is checked by diff's rules.
    if (words.size() != 2) {
        return "'diff' takes two settings files, or a file and the word camera: diff A B";
    }
    // One camera side is allowed; two would compare the camera with itself.
    if (IsCamera(words[0]) && IsCamera(words[1])) {
        return "'diff' compares the camera with a settings file, not with itself";
    }
    parsed.sources = words;
    return {};
}

bool SettingsTextNeedsCamera(const SettingsTextArgs& args)
{
    if (args.command == "export") {
        // Export needs the camera only when no file was given.
        return args.sources.empty();
    }
    // Import leaves sources empty, so it never needs the camera; diff needs it when either side is
    // the camera word.
    return std::any_of(args.sources.begin(), args.sources.end(), IsCamera);
}

int RunSettingsTextCommand(const SettingsTextArgs& args, bool json,
                           const CameraSettingsReader& readCamera, std::ostream& out,
                           std::ostream& err)
{
    // --json counts whether it came before the command or among its words.
    json = json || args.json;
    if (args.command == "export") {
        return RunExport(args, json, readCamera, out, err);
    }
    if (args.command == "import") {
        return RunImport(args, json, out, err);
    }
    if (args.command == "diff") {
        return RunDiff(args, json, readCamera, out, err);
    }
    // An unknown command is a usage error.
    return EXIT_USAGE;
}
