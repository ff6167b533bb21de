/*
 * Runs one catalogue command against a historian loaded from a file and prints the result as text
 * lines or as one JSON object. runCatalogue loads the historian under the node name, then
 * runCommand picks a handler, which calls an export and turns its answer into an Outcome.
 * ExportArguments owns most of the values passed to the exports and has to outlive the call that
 * uses them. A successful change is saved, when asked for, before report prints anything. Load,
 * script-reading and save failures end with the usage exit code, while a message from the
 * historian ends with the script-error code.
 */
#include "catalogue_command.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalogue_values.h"
#include "platform/ole_auto.h"
#include "source_file.h"
#include "tessora_api_testing.h"
#include "zentrel/zentrel.h"

namespace zentrel_tool {
namespace {

using Json = nlohmann::ordered_json;

// One command's outcome: what it found (printed as lines, or as JSON), or the historian's
// message.
struct Outcome {
    bool ok = true;
    std::string message;
    // Built alongside lines, so report can choose the form at the end; keys are printed in the
    // order they were added.
    Json data = Json::object();
    std::string lines;
    bool changed = false;  // it wrote to the historian
};

// The arguments every export takes first, and the values passed in and out, cleared
// afterwards. A deque, so the addresses handed out stay put as more are added.
class ExportArguments {
public:
    explicit ExportArguments(const std::string& node) { node_ = add(node); }
    ~ExportArguments() {
        for (VARIANT& value : values_) VariantClear(&value);
    }
    // A copy would hold the same strings, and both destructors would clear them.
    ExportArguments(const ExportArguments&) = delete;
    ExportArguments& operator=(const ExportArguments&) = delete;

    VARIANT* node() { return &values_[node_]; }
    // Zeroed, which makes it an empty VARIANT; it lives outside values_ and the destructor does
    // not clear it.
    VARIANT* reserved() { return &reserved_; }
    VARIANT* text(const std::string& value) { return &values_[add(value)]; }
    // An out value, cleared afterwards with the rest.
    VARIANT* out() {
        values_.emplace_back();
        // Starts out empty, so the destructor's VariantClear is valid even if the export fails
        // before writing to it.
        VariantInit(&values_.back());
        return &values_.back();
    }

private:
    // Returns an index, which the constructor keeps for the node: it is added first and so sits at
    // 0, with later texts and out values following it.
    size_t add(const std::string& value) {
        values_.push_back(textVariant(value));
        return values_.size() - 1;
    }

    std::deque<VARIANT> values_;
    size_t node_ = 0;
    VARIANT reserved_{};
};

// With a heading, the items are indented under it, as in "units:", then "  degC"; with a null
// heading they are printed bare, one to a line. The JSON key is written even when the list is
// empty, giving [].
void addList(Outcome& outcome, const char* key, const char* heading,
             const std::vector<std::string>& items) {
    outcome.data[key] = items;
    if (heading != nullptr) outcome.lines += std::string(heading) + ":\n";
    for (const std::string& item : items) {
        outcome.lines += (heading != nullptr ? "  " : "") + item + "\n";
    }
}

// Keeps the typed value for JSON apart from the text shown: a field tag of 26 is the number 26 in
// JSON and 0x0000001A in the lines.
void addField(Outcome& outcome, const char* key, const char* label, const Json& value,
              const std::string& shown) {
    outcome.data[key] = value;
    outcome.lines += std::string(label) + ": " + shown + "\n";
}

void addText(Outcome& outcome, const char* key, const char* label, const std::string& value) {
    addField(outcome, key, label, value, value);
}

Outcome failed(const std::string& message) {
    Outcome outcome;
    outcome.ok = false;
    outcome.message = message;
    return outcome;
}

// The outcome of an export that answers with a list, a message or nothing.
Outcome listOrMessage(VARIANT answer, const char* key) {
    Answer taken = takeAnswer(answer);
    // Text in this place is the historian's error message; an answer of another kind counts as
    // success, with whatever list it carries.
    if (taken.kind == Answer::Text) return failed(taken.text);
    Outcome outcome;
    addList(outcome, key, nullptr, taken.list);
    return outcome;
}

// The outcome of an administration export: the empty value is success.
Outcome doneOrMessage(VARIANT answer) {
    Answer taken = takeAnswer(answer);
    if (taken.kind == Answer::Text) return failed(taken.text);
    Outcome outcome;
    // Set nowhere else, so only a create, delete or update that succeeded can lead runCatalogue to
    // save the file.
    outcome.changed = true;
    outcome.lines = "done\n";
    return outcome;
}

// This and the next two helpers read one part of an out value without looking at its kind. Use
// them after the export has returned and its own answer has proved not to be a message.
std::vector<std::string> listOf(VARIANT* value) { return takeAnswer(*value).list; }

std::string textOf(VARIANT* value) { return takeAnswer(*value).text; }

bool flagOf(VARIANT* value) { return takeAnswer(*value).flag; }

std::string hex(int32_t value) {
    char text[16];
    // The cast shows negative values as their 32-bit pattern, so -1 becomes 0xFFFFFFFF. The ten
    // characters and the NUL fit in the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

using Command = std::function<Outcome(const CatalogueOptions&, ExportArguments&)>;

// Like the other handlers, reads options.arguments by index without checking the count, so the
// arguments a command needs must be present before runCatalogue is called.
Outcome tags(const CatalogueOptions& options, ExportArguments& call) {
    return listOrMessage(TessoraTagList(call.node(), call.reserved(), call.text(options.arguments[0])),
                         "tags");
}

Outcome fields(const CatalogueOptions& options, ExportArguments& call) {
    return listOrMessage(TessoraFieldList2(call.node(), call.reserved(),
                                           call.text(options.arguments[0]),
                                           options.upperFields ? 1 : 0),
                         "fields");
}

Outcome repositories(const CatalogueOptions&, ExportArguments& call) {
    // Any record that exists will do for the export; its repository definition does.
    return listOrMessage(
        TessoraRepositoryList(call.node(), call.reserved(), call.text("DiskHistoryDef")),
        "repositories");
}

// The export returns the formats themselves and fills four out values. Their addresses are taken
// first because they are read again after the call, and the deque keeps them valid while the text
// argument is added.
Outcome formats(const CatalogueOptions& options, ExportArguments& call) {
    VARIANT* units = call.out();
    VARIANT* areas = call.out();
    VARIANT* hasMaximum = call.out();
    VARIANT* hasMinimum = call.out();
    Answer answer = takeAnswer(TessoraFormatList(call.node(), call.reserved(),
                                                 call.text(options.arguments[0]), units, areas,
                                                 hasMaximum, hasMinimum));
    if (answer.kind == Answer::Text) return failed(answer.text);
    Outcome outcome;
    addList(outcome, "formats", "formats", answer.list);
    addList(outcome, "units", "units", listOf(units));
    addList(outcome, "plant_areas", "plant areas", listOf(areas));
    // JSON gets true or false, the printed lines yes or no.
    const bool maximum = flagOf(hasMaximum), minimum = flagOf(hasMinimum);
    addField(outcome, "has_graph_maximum", "graph maximum field", maximum, maximum ? "yes" : "no");
    addField(outcome, "has_graph_minimum", "graph minimum field", minimum, minimum ? "yes" : "no");
    return outcome;
}

Outcome definitions(const CatalogueOptions&, ExportArguments& call) {
    VARIANT* branches = call.out();
    Answer answer = takeAnswer(TessoraTagDefinitions(call.node(), call.reserved(), branches));
    if (answer.kind == Answer::Text) return failed(answer.text);
    Outcome outcome;
    addList(outcome, "definitions", "definitions", answer.list);
    addList(outcome, "branches", "branches", listOf(branches));
    return outcome;
}

// Called for nonzero codes only, as zero means success to units. A code missing from the table,
// such as 5, gives "unknown result", and the caller appends the number so that it is not lost.
const char* unitsCodeText(int32_t code) {
    static const std::map<int32_t, const char*> texts = {
        {1, "no server chosen"},
        {2, "the tag does not decode"},
        {3, "the tag's definition has no map record"},
        {4, "the map record cannot be read"},
        {6, "the map record names no value field"},
    };
    const auto found = texts.find(code);
    return found != texts.end() ? found->second : "unknown result";
}

// Texts the units export fills: sized well past the longest name a server gives.
constexpr size_t kNameBuffer = 600;
// One more than the 64 characters that units reads back, which leaves room for a closing NUL.
constexpr size_t kUnitsBuffer = 65;

// Stops at the first NUL or at limit, so a buffer filled to the end without a NUL is not read
// past. The limit must not exceed the buffer's size.
std::string bufferText(const std::vector<char>& buffer, size_t limit) {
    size_t length = 0;
    while (length < limit && buffer[length] != '\0') ++length;
    return std::string(buffer.data(), length);
}

Outcome units(const CatalogueOptions& options, ExportArguments&) {
    const std::string& tag = options.arguments[0];
    // The tag needs a NUL after it: 599 characters still fit in the 600-byte buffer, 600 do not.
    // The copy below adds no NUL itself and relies on the buffer being filled with zeros.
    if (tag.size() >= kNameBuffer) return failed("the tag text is too long");
    std::vector<char> tagText(kNameBuffer, '\0'), field(kNameBuffer, '\0'),
        unitsText(kUnitsBuffer, '\0'), history(kNameBuffer, '\0');
    tag.copy(tagText.data(), tag.size());
    // This export works on plain character buffers, so the handler leaves ExportArguments unused.
    // tagText goes in holding the tag and is read back afterwards as the record.
    const int32_t code = TessoraFieldUnitHist2(options.node.c_str(), 0, tagText.data(),
                                               field.data(), unitsText.data(), history.data());
    if (code != 0) return failed(unitsCodeText(code) + std::string(" (code ") +
                                 std::to_string(code) + ")");
    Outcome outcome;
    addText(outcome, "record", "record", bufferText(tagText, kNameBuffer));
    addText(outcome, "value_field", "value field", bufferText(field, kNameBuffer));
    // Trailing blanks are padding here: "degC  " is shown as "degC", and units made up of blanks
    // alone become empty.
    std::string unitsShown = bufferText(unitsText, 64);
    while (!unitsShown.empty() && unitsShown.back() == ' ') unitsShown.pop_back();
    addText(outcome, "units", "units", unitsShown);
    addText(outcome, "history_field", "history field", bufferText(history, kNameBuffer));
    return outcome;
}

Outcome validate(const CatalogueOptions& options, ExportArguments& call) {
    int32_t reserved = 0, outs[7] = {}, secondTag = 0;
    VARIANT* record = call.text(options.arguments[0]);
    VARIANT* field = call.text(options.arguments[1]);
    // Null when no second field was asked for; the second field tag is then left out of the report
    // as well.
    const char* fieldName = options.fieldName.empty() ? nullptr : options.fieldName.c_str();
    int32_t access = options.access.value_or(0);
    // A given access value selects the variant that takes one, even when that value is 0. It is
    // passed by address from a local copy, since the options are const.
    VARIANT answer =
        options.access.has_value()
            ? TessoraTagValidate4(call.node(), &reserved, record, field, &outs[0], &outs[1],
                                  &outs[2], &outs[3], &outs[4], &outs[5], &outs[6], fieldName,
                                  &secondTag, &access)
            : TessoraTagValidate2(call.node(), &reserved, record, field, &outs[0], &outs[1],
                                  &outs[2], &outs[3], &outs[4], &outs[5], &outs[6], fieldName,
                                  &secondTag);
    Answer taken = takeAnswer(answer);
    if (taken.kind == Answer::Text) return failed(taken.text);
    // A false flag without any text is a failure too, and the out numbers are not reported then.
    if (!taken.flag) return failed("no server for the node");
    Outcome outcome;
    outcome.lines = options.access.has_value() ? "valid, access granted\n" : "valid\n";
    addField(outcome, "record_id", "record id", outs[0], std::to_string(outs[0]));
    addField(outcome, "field_tag", "field tag", outs[1], hex(outs[1]));
    addField(outcome, "definition_id", "definition id", outs[2], std::to_string(outs[2]));
    addField(outcome, "field_info", "field info", outs[3], hex(outs[3]));
    addField(outcome, "word_42", "word 42", outs[4], std::to_string(outs[4]));
    addField(outcome, "word_40", "word 40", outs[5], std::to_string(outs[5]));
    if (fieldName != nullptr) {
        addField(outcome, "second_field_tag", "second field tag", secondTag, hex(secondTag));
    }
    return outcome;
}

// Gives the export a pointer that is not null. An omitted limit arrives as 0, just like a given 0.
// The cell belongs to the caller and must last until the export returns, hence the locals in the
// create and update handlers.
double* limit(const std::optional<double>& given, double& cell) {
    cell = given.value_or(0.0);
    return &cell;
}

Outcome createTag(const CatalogueOptions& options, ExportArguments& call) {
    double minimum = 0, maximum = 0;
    return doneOrMessage(TessoraCreateTag(
        call.node(), call.reserved(), call.text(options.arguments[0]),
        call.text(options.arguments[1]), call.text(options.description),
        call.text(options.valueFormat), call.text(options.repository), call.text(options.units),
        call.text(options.plantArea), limit(options.graphMinimum, minimum),
        limit(options.graphMaximum, maximum)));
}

Outcome deleteTag(const CatalogueOptions& options, ExportArguments& call) {
    return doneOrMessage(
        TessoraDeleteTag(call.node(), call.reserved(), call.text(options.arguments[0])));
}

// The script a calc command writes, from its file; a file that cannot be read is a usage
// error.
struct ScriptFile {
    bool ok = false;
    std::string text;
    std::string error;
};

// The error built here is not empty on failure, which matters because runCatalogue recognises the
// failure by testing for a non-empty error.
ScriptFile scriptFrom(const std::string& path) {
    const SourceText source = readSource(path);
    if (!source.ok) return {false, "", "cannot read " + displayName(path) + ": " + source.error};
    return {true, source.bytes, ""};
}

// Takes the script's text as an extra parameter, so it does not fit the Command signature;
// runCommand calls it directly after reading the file. The same goes for updateCalc.
Outcome createCalc(const CatalogueOptions& options, ExportArguments& call,
                   const std::string& script) {
    double minimum = 0, maximum = 0;
    return doneOrMessage(CreateCalcTag(
        call.node(), call.reserved(), call.text(options.arguments[0]),
        call.text(options.arguments[1]), call.text(options.description),
        call.text(options.valueFormat), call.text(script), call.text(options.units),
        call.text(options.plantArea), limit(options.graphMinimum, minimum),
        limit(options.graphMaximum, maximum), call.text(options.stepped)));
}

// Has no counterpart to the second argument that createCalc passes on, which is why the script
// path comes one place earlier on the command line.
Outcome updateCalc(const CatalogueOptions& options, ExportArguments& call,
                   const std::string& script) {
    double minimum = 0, maximum = 0;
    return doneOrMessage(UpdateCalcTag(
        call.node(), call.reserved(), call.text(options.arguments[0]),
        call.text(options.description), call.text(options.valueFormat), call.text(script),
        call.text(options.units), call.text(options.plantArea),
        limit(options.graphMinimum, minimum), limit(options.graphMaximum, maximum),
        call.text(options.stepped)));
}

Outcome readCalc(const CatalogueOptions& options, ExportArguments& call) {
    // The order is shared by the export's parameters and the two tables below: outs[0] to outs[6]
    // pair with the keys and labels by index, and outs[7] is the script. The graph limits come
    // back as text and stay strings in the JSON.
    VARIANT* outs[8];
    for (VARIANT*& out : outs) out = call.out();
    Answer answer = takeAnswer(ReadCalcTagFields(call.node(), call.reserved(),
                                                 call.text(options.arguments[0]), outs[0],
                                                 outs[1], outs[2], outs[3], outs[4], outs[5],
                                                 outs[6], outs[7]));
    if (answer.kind == Answer::Text) return failed(answer.text);
    Outcome outcome;
    const char* keys[7] = {"description", "graph_minimum", "graph_maximum", "stepped",
                           "value_format", "plant_area", "units"};
    const char* labels[7] = {"description", "graph minimum", "graph maximum", "stepped",
                             "value format", "plant area", "units"};
    for (int i = 0; i < 7; ++i) addText(outcome, keys[i], labels[i], textOf(outs[i]));
    const std::string script = textOf(outs[7]);
    outcome.data["script"] = script;
    // Adds a line end only where the script lacks one, so the output closes cleanly; the JSON copy
    // above is left as it was read. An empty script prints just the heading.
    outcome.lines += "script:\n" + script + (script.empty() || script.back() == '\n' ? "" : "\n");
    return outcome;
}

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int report(const CatalogueOptions& options, const Outcome& outcome) {
    if (options.json) {
        Json out = {{"command", options.command}, {"ok", outcome.ok}};
        if (!outcome.ok) out["message"] = outcome.message;
        // Copied after the command and ok entries, so a handler must not use those names as keys
        // or it would overwrite them.
        for (const auto& [key, value] : outcome.data.items()) out[key] = value;
        // Written on a single line. Bytes that are not valid UTF-8 are replaced, where the default
        // handler would throw.
        print(stdout, out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
    } else if (outcome.ok) {
        print(stdout, outcome.lines);
    } else {
        print(stderr, "zentrel: " + outcome.message + "\n");
    }
    // The exit code follows the outcome in both forms, so a failed command printed as JSON on
    // stdout still returns the error code.
    return outcome.ok ? kExitClean : kExitScriptError;
}

// Loads the historian the command works on under the node name it will be asked for.
bool loadHistorian(const CatalogueOptions& options, std::string& error) {
    char message[512] = {};
    // Without a historian file, the demo one is loaded.
    const std::string path = options.historian.empty() ? ZENTREL_DEMO_HISTORIAN : options.historian;
    if (TessoraStandInLoadServerFile(options.node.c_str(), path.c_str(), message,
                                     static_cast<int32_t>(sizeof message)) == 0) {
        return true;
    }
    error = "cannot load the historian " + path + ": " + message;
    return false;
}

Outcome runCommand(const CatalogueOptions& options, ExportArguments& call, std::string& error) {
    // Names found here run straight away. Of the rest, create-calc is tested by name and anything
    // else is treated as update-calc, so a new command has to be added to this table.
    static const std::map<std::string, Command> commands = {
        {"tags", tags},         {"fields", fields},       {"formats", formats},
        {"repositories", repositories}, {"definitions", definitions}, {"units", units},
        {"validate", validate}, {"create-tag", createTag}, {"delete-tag", deleteTag},
        {"read-calc", readCalc},
    };
    const auto found = commands.find(options.command);
    if (found != commands.end()) return found->second(options, call);
    const bool creating = options.command == "create-calc";
    // For create-calc the script path is the third argument, for update-calc the second.
    const ScriptFile script = scriptFrom(options.arguments[creating ? 2 : 1]);
    if (!script.ok) {
        error = script.error;
        // This empty Outcome has ok set to true, so the caller must test error before it uses the
        // result.
        return {};
    }
    return creating ? createCalc(options, call, script.text) : updateCalc(options, call, script.text);
}

}  // namespace

int runCatalogue(const CatalogueOptions& given) {
    CatalogueOptions options = given;
    // The name is filled in before loading, because the historian is registered under it and every
    // later call asks for it by the same name.
    if (options.node.empty()) options.node = "DEMO";
    std::string error;
    if (!loadHistorian(options, error)) {
        print(stderr, "zentrel: " + error + "\n");
        return kExitUsage;
    }
    ExportArguments call(options.node);
    const Outcome outcome = runCommand(options, call, error);
    if (!error.empty()) {
        print(stderr, "zentrel: " + error + "\n");
        return kExitUsage;
    }
    // Saving comes before report, so "done" is not printed when the file could not be written.
    if (outcome.changed && options.save &&
        TessoraStandInSaveServerFile(options.node.c_str(), options.historian.c_str()) != 0) {
        print(stderr, "zentrel: cannot write " + options.historian + "\n");
        return kExitUsage;
    }
    return report(options, outcome);
}

}  // namespace zentrel_tool
