// zentrel run, end to end: documents and bare scripts run once through the reference engine,
// the table and the JSON object a user reads, errors in scripts and in documents, --save.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

namespace {

using nlohmann::json;

// Binary mode keeps carriage returns and line feeds as they are on disk. A file that cannot be
// opened yields an empty text, with no error raised here.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Two inputs of different quality and time, and outputs that carry them on.
const std::string kFlowDocument = R"({
  "script": "OUT = FLOW * 2 + BIAS\nTEXT = \"done\"\n",
  "parameters": {
    "FLOW": { "value": 2.5, "status": -3, "timestamp": "2024-03-01T06:30:00" },
    "BIAS": { "value": 1, "type": "I2", "timestamp": 45352.25 }
  }
})";

// EXAMPLES_DIR is joined to the literals beside it, so it has to be a macro that expands to a
// string literal. The table must match the expected file byte for byte.
TEST(RunExample, UnitConversionPrintsItsExpectedTable) {
    const ToolRun run = runTool({"run", EXAMPLES_DIR "/unit_conversion.json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, readFile(EXAMPLES_DIR "/unit_conversion.expected.txt"));
    EXPECT_EQ(run.err, "");
}

// OUT is 2.5 * 2 + 1 = 6. BIAS sets no status and so shows -1, and its timestamp 45352.25 is a
// quarter day past midnight, 06:00. TEXT comes from a constant, with no input to take quality or
// time from, hence -2, -1 and the zero date of 1899-12-30. The document's parameters come first,
// then those the script creates.
TEST(RunTable, ShowsEveryParameterWithItsQualityTimeAndWhetherTheRunWroteIt) {
    const ScratchDirectory scratch;
    const ToolRun run = runTool({"run", scratch.write("flow.json", kFlowDocument)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The output takes the worse input's quality; its time is FLOW's, the later of the two.
    EXPECT_EQ(run.out,
              "NAME  TYPE  VALUE   STATUS  LEVEL  TIMESTAMP            WRITTEN\n"
              "FLOW  R8    2.5     -3      1      2024-03-01T06:30:00  no\n"
              "BIAS  I2    1       -1      0      2024-03-01T06:00:00  no\n"
              "OUT   R8    6       -3      1      2024-03-01T06:30:00  yes\n"
              "TEXT  BSTR  \"done\"  -2      -1     1899-12-30T00:00:00  yes\n");
}

TEST(RunTable, ScriptWithParamsInfersTheirTypesAndLaterSettingsWin) {
    const ScratchDirectory scratch;
    const std::string script = scratch.write("quick.calc", "OUT = A & \"/\" & B & \"/\" & C\n");
    // The text after the equals sign decides the type: a whole number is I4, 0.5 is R8, and 12 in
    // double quotes is BSTR. A is set twice: it keeps its first row and takes the later value, so
    // OUT joins to -3/0.5/12. Parameters given this way have status -1, level 0 and the zero date.
    const ToolRun run = runTool({"run", script, "--param", "A=7", "--param", "B=0.5", "--param",
                                 "C=\"12\"", "--param", "A=-3"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "NAME  TYPE  VALUE        STATUS  LEVEL  TIMESTAMP            WRITTEN\n"
              "A     I4    -3           -1      0      1899-12-30T00:00:00  no\n"
              "B     R8    0.5          -1      0      1899-12-30T00:00:00  no\n"
              "C     BSTR  \"12\"         -1      0      1899-12-30T00:00:00  no\n"
              "OUT   BSTR  \"-3/0.5/12\"  -1      0      1899-12-30T00:00:00  yes\n");
}

// The name flow finds FLOW. Value and type are replaced, R8 giving way to I4, while status and
// timestamp stay. OUT becomes 4 * 2 + 1 = 9 and is now I4 as well.
TEST(RunTable, ParamOnADocumentReplacesAValueWhateverItsCaseAndKeepsItsQuality) {
    const ScratchDirectory scratch;
    const ToolRun run =
        runTool({"run", scratch.write("flow.json", kFlowDocument), "--param", "flow=4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nFLOW  I4    4       -3      1      2024-03-01T06:30:00  no\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nOUT   I4    9       -3      1"), std::string::npos) << run.out;
}

TEST(RunJson, OneObjectWithResultErrorAndParametersTimestampsInBothForms) {
    const ScratchDirectory scratch;
    const ToolRun run = runTool({"run", "--json", scratch.write("flow.json", kFlowDocument)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["result"], 45);
    EXPECT_TRUE(report["error"].is_null());
    ASSERT_EQ(report["parameters"].size(), 4u);
    // Parameters stand in the order of the table's rows, which makes OUT the third.
    const json& out = report["parameters"][2];
    EXPECT_EQ(out["name"], "OUT");
    EXPECT_EQ(out["type"], "R8");
    EXPECT_EQ(out["value"], 6.0);
    EXPECT_EQ(out["status"], -3);
    EXPECT_EQ(out["level"], 1);
    // 06:30 is 6.5/24 = 0.2708333 of a day. The tolerance of 1e-6 day is under a tenth of a second
    // and covers the digits cut off here.
    EXPECT_NEAR(out["timestamp"].get<double>(), 45352.2708333, 1e-6);
    EXPECT_EQ(out["timestamp_iso"], "2024-03-01T06:30:00");
    EXPECT_EQ(out["written"], true);
    EXPECT_EQ(report["parameters"][0]["written"], false);
}

TEST(RunFormulas, TheDocumentsLibrariesServeItsFormulaCallsWithDefaultsAndQuality) {
    const ScratchDirectory scratch;
    // The file lies beside the document, which names it without a folder.
    scratch.write("volume.calc", "ReturnValue = LEVEL * 3.5\n");
    // TankVolume returns 2 * 3.5 = 7, and the status and time of LEVEL pass through the call.
    // Scale gets X by name and takes FACTOR from its default, giving 2 * 10 = 20. Neither value
    // comes from a parameter of the document, so SCALED has the quality and date of a constant, as
    // TEXT has in the flow table.
    const std::string document = scratch.write("tank.json", R"({
      "script": "VOLUME = TankVolume(LEVEL)\nSCALED = Scale(X := 2)\n",
      "parameters": {"LEVEL": {"value": 2.0, "status": -3, "timestamp": "2024-03-01T06:00:00"}},
      "formula_libraries": [
        {"name": "tanks", "formulas": [
          {"name": "TankVolume", "script_file": "volume.calc", "parameters": [{"name": "LEVEL"}]}]},
        {"name": "maths", "formulas": [
          {"name": "Scale", "script": "ReturnValue = X * FACTOR\n",
           "parameters": [{"name": "X"}, {"name": "FACTOR", "default": 10}]}]}]})");
    const ToolRun run = runTool({"run", document});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "NAME    TYPE  VALUE  STATUS  LEVEL  TIMESTAMP            WRITTEN\n"
              "LEVEL   R8    2      -3      1      2024-03-01T06:00:00  no\n"
              "VOLUME  R8    7      -3      1      2024-03-01T06:00:00  yes\n"
              "SCALED  R8    20     -2      -1     1899-12-30T00:00:00  yes\n");
}

// line and column repeat the numbers at the start of diagnostic; they are held apart to be
// compared with the JSON object.
struct ScriptErrorCase {
    const char* label;
    std::string script;
    std::string diagnostic;  // what follows the file name
    int line, column;
};

TEST(RunScriptError, PrintsLikeCheckWritesNoOutputAndExitsOne) {
    // In the first script nine bytes precede the new line, so the error is at column 10. The
    // second one parses and fails when "abc" has to become a number; the place reported is that
    // operand, column 5. Both kinds of error exit with 1.
    const std::vector<ScriptErrorCase> cases = {
        {"a parse error", "OUT = 1 +\n",
         ":1:10: error: Expecting expression, found \"new line\" at line 1\n"
         "OUT = 1 +\n"
         "         ^\n",
         1, 10},
        // OUT is assigned before the error: a failed run stores nothing.
        {"an error while running", "OUT = 1\nX = \"abc\" * 2\n",
         ":2:5: error: Invalid REAL value: \"abc\" at line 2\n"
         "X = \"abc\" * 2\n"
         "    ^\n",
         2, 5},
    };
    for (const ScriptErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDirectory scratch;
        const std::string file = scratch.write("broken.calc", c.script);
        const ToolRun plain = runTool({"run", file});
        EXPECT_EQ(plain.exitCode, 1);
        EXPECT_EQ(plain.err, file + c.diagnostic);
        EXPECT_EQ(plain.out, "");
        const ToolRun asJson = runTool({"run", "--json", file});
        EXPECT_EQ(asJson.exitCode, 1);
        const json report = json::parse(asJson.out);
        EXPECT_EQ(report["error"]["line"], c.line);
        EXPECT_EQ(report["error"]["column"], c.column);
        // This holds for an empty list too; a parameter that is listed must not count as written,
        // OUT included.
        for (const json& parameter : report["parameters"]) EXPECT_EQ(parameter["written"], false);
    }
}

TEST(RunScriptError, InlineScriptIsNamedAfterItsDocumentAndStrictRefusesUnknownNames) {
    const ScratchDirectory scratch;
    // The parameters hold FLOW but no OUT. Under strict, assigning to OUT is an error at 1:1,
    // whereas scripts in the tests above create their outputs by assigning them.
    const std::string file = scratch.write(
        "strict.json",
        R"({"script": "OUT = FLOW\n", "options": {"strict": true}, "parameters": {"FLOW": {"value": 1}}})");
    const ToolRun run = runTool({"run", "--json", file});
    EXPECT_EQ(run.exitCode, 1);
    const json report = json::parse(run.out);
    EXPECT_EQ(report["result"], 16);
    EXPECT_EQ(report["error"]["message"],
              "Invalid parameter: OUT (Error getting parameter \"OUT\") at line 1");
    // Just the text before the first line feed is compared. The [script] after the path marks a
    // script held inside the document, so the line number counts within that script and not within
    // the JSON file.
    const ToolRun plain = runTool({"run", file});
    EXPECT_EQ(plain.err.substr(0, plain.err.find('\n')),
              file + "[script]:1:1: error: Invalid parameter: OUT (Error getting parameter "
                     "\"OUT\") at line 1");
}

struct DocumentErrorCase {
    const char* label;
    std::string document;
    std::string message;  // what follows "zentrel: FILE: "
};

TEST(RunDocumentError, NamesThePlaceExitsTwoAndRunsNothing) {
    // A message opens with the place in the document: keys joined by dots, array elements by their
    // index from 0, or the word document for the whole. 256 is one past the top of UI1, 2024-02-30
    // has the right form but names no real day, and the text "1" is not converted for R8. A
    // misspelt key is refused, since ignoring it would drop a setting without notice. The broken
    // JSON case pins the parser's own wording, so a change of parser can alter it.
    const std::vector<DocumentErrorCase> cases = {
        {"status not an integer", R"({"script": "X = 1", "parameters": {"FLOW": {"status": "good"}}})",
         "parameters.FLOW.status: expected an integer from -32768 to 32767"},
        {"misspelt key", R"({"script": "X = 1", "parameters": {"FLOW": {"stauts": 0}}})",
         "parameters.FLOW.stauts: unknown key"},
        {"unknown type", R"({"script": "X = 1", "parameters": {"F": {"value": 1, "type": "INT"}}})",
         "parameters.F.type: expected one of I2, I4, UI1, R4, R8, DATE, BSTR, BOOL, EMPTY, NULL"},
        {"value out of the type's range", R"({"script": "X = 1", "parameters": {"F": {"value": 256, "type": "UI1"}}})",
         "parameters.F.value: expected an integer from 0 to 255"},
        {"value of the wrong kind", R"({"script": "X = 1", "parameters": {"F": {"value": "1", "type": "R8"}}})",
         "parameters.F.value: expected a number"},
        {"typed value missing", R"({"script": "X = 1", "parameters": {"F": {"type": "DATE"}}})",
         "parameters.F.value: missing; type DATE needs a value"},
        {"timestamp not a date", R"({"script": "X = 1", "parameters": {"F": {"timestamp": "2024-02-30"}}})",
         "parameters.F.timestamp: expected an OLE date number or an ISO 8601 text (2024-03-01T06:30:00)"},
        {"array value", R"({"script": "X = 1", "parameters": {"F": {"value": [1]}}})",
         "parameters.F.value: expected a number, a text, true, false or null"},
        {"no script", R"({"parameters": {}})", "document: expected either \"script\" or \"script_file\""},
        {"both scripts", R"({"script": "X = 1", "script_file": "x.calc"})",
         "document: expected either \"script\" or \"script_file\""},
        {"unknown option", R"({"script": "X = 1", "options": {"strcit": true}})",
         "options.strcit: unknown option"},
        {"option not a flag", R"({"script": "X = 1", "options": {"strict": 1}})",
         "options.strict: expected true or false"},
        {"not an object", "[1]", "document: expected an object"},
        {"formula parameter direction",
         R"({"script": "X = 1", "formula_libraries": [{"formulas": [{"name": "F", "script": "",
             "parameters": [{"name": "A", "direction": "in"}]}]}]})",
         "formula_libraries[0].formulas[0].parameters[0].direction: expected \"input\", \"output\" or \"both\""},
        {"formula without a script",
         R"({"script": "X = 1", "formula_libraries": [{"formulas": [{"name": "F"}]}]})",
         "formula_libraries[0].formulas[0]: expected either \"script\" or \"script_file\""},
        {"broken JSON", "{\"script\": \"X = 1\",\n}",
         "document: invalid JSON: parse error at line 2, column 1: syntax error while parsing "
         "object key - unexpected '}'; expected string literal"},
    };
    for (const DocumentErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDirectory scratch;
        const std::string file = scratch.write("bad.json", c.document);
        const ToolRun run = runTool({"run", file});
        // 2 stands for a document that could not be used, as against 1 for a script that fails.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "zentrel: " + file + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(RunDocumentError, AMissingScriptFileOrParamWithoutValueIsRefused) {
    const ScratchDirectory scratch;
    // The relative name is looked up in the document's folder, as the full path in the expected
    // message shows.
    const std::string document = scratch.write("doc.json", R"({"script_file": "gone.calc"})");
    const ToolRun missing = runTool({"run", document});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "zentrel: " + document + ": script_file: cannot read " +
                               (scratch.path() / "gone.calc").string() + "\n");
    // The script would run; the setting without an equals sign is refused, and the message names
    // the argument instead of a file.
    const ToolRun bare = runTool({"run", scratch.write("x.calc", "X = 1\n"), "--param", "FLOW"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.err, "zentrel: --param FLOW: expected NAME=VALUE\n");
}

TEST(RunSave, WritesTheOutputsBackAndTheSavedDocumentRunsTheSame) {
    const ScratchDirectory scratch;
    scratch.write("flow.calc", "OUT = FLOW * 2\n");
    const std::string document = scratch.write(
        "flow.json", R"({"script_file": "flow.calc", "options": {"time_shift_calls": true},
                         "parameters": {"FLOW": {"value": 0.1, "type": "R4", "level": 1,
                                                 "timestamp": 45352.123456789}}})");
    // The folder has to exist before the run: --save into a missing one fails, as the next test
    // shows.
    std::filesystem::create_directory(scratch.path() / "out");
    const std::string saved = (scratch.path() / "out" / "saved.json").string();
    const ToolRun first = runTool({"run", document, "--save", saved});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const json written = json::parse(readFile(saved));
    // The saved document lies one folder deeper, so the relative path is rewritten to reach the
    // same flow.calc.
    EXPECT_EQ(written["script_file"], "../flow.calc");
    EXPECT_EQ(written["options"]["time_shift_calls"], true);
    // A single-precision input is saved as its shortest decimal, not as the widened double.
    EXPECT_EQ(written["parameters"]["FLOW"]["type"], "R4");
    // Widened to double, the R4 value would read 0.10000000149011612.
    EXPECT_EQ(written["parameters"]["FLOW"]["value"], 0.1);
    const json& out = written["parameters"]["OUT"];
    // FLOW was given level 1 and no status; OUT still ends with -3, the status that stands beside
    // level 1 in the tables above.
    EXPECT_EQ(out["status"], -3);
    // A time with more than milliseconds stays the exact OLE date.
    EXPECT_EQ(out["timestamp"], 45352.123456789);
    // The save goes through a file with .tmp added to its name, which must be gone after a
    // success.
    EXPECT_FALSE(std::filesystem::exists(saved + ".tmp"));
    const ToolRun again = runTool({"run", saved});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // OUT is now among the document's own parameters, yet the second run has to print the same
    // rows in the same order and show it as written again.
    EXPECT_EQ(again.out, first.out);
}

TEST(RunSave, ASaveThatCannotBeWrittenIsAUsageErrorAndAFailedRunSavesNothing) {
    const ScratchDirectory scratch;
    const std::string script = scratch.write("ok.calc", "OUT = 1\n");
    // The script runs without error, so the exit code of 2 comes from the save alone. The message
    // names the .tmp file because that is the one being written.
    const std::string nowhere = (scratch.path() / "no" / "such" / "dir.json").string();
    const ToolRun unwritable = runTool({"run", script, "--save", nowhere});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_EQ(unwritable.err, "zentrel: --save: cannot write " + nowhere + ".tmp\n");
    // A document already in place must come through the failed run with its bytes unchanged.
    const std::string target = scratch.write("kept.json", "{\"script\": \"OUT = 2\"}");
    const ToolRun failed = runTool({"run", scratch.write("bad.calc", "OUT = 1 +\n"), "--save", target});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(readFile(target), "{\"script\": \"OUT = 2\"}");
}

}  // namespace
