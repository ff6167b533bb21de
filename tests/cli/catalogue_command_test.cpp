// zentrel catalogue, end to end, on the shipped demo historian and on copies of it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace {

// Puts the subcommand in front of the arguments. The vector is taken by value, so the caller's
// list stays as it was.
std::vector<std::string> catalogue(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "catalogue");
    return arguments;
}

// Returns the demo historian's text, for tests that need a copy they may change. If the file
// cannot be opened the result is an empty string, not an error.
std::string demoDocument() {
    std::ifstream file(DEMO_HISTORIAN);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CatalogueCommand, ListsFromTheDemoHistorian) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Outputs are compared whole, so order, indentation and the final newline all count. The last
    // case shows that a definition without formats, units or graph limits still reports the plant
    // areas.
    const std::vector<Case> cases = {
        {{"tags", "DigitalDef"}, "XV201\nXS202\n"},
        {{"repositories"}, "DiskHistory1\nDiskHistory2\nFastHistory\n"},
        {{"--json", "tags", "DigitalDef"},
         "{\"command\":\"tags\",\"ok\":true,\"tags\":[\"XV201\",\"XS202\"]}\n"},
        {{"definitions"},
         "definitions:\n  AnalogDef\n  DigitalDef\n  QX_CalcDef\n"
         "branches:\n  Process\\Analog\n  Process\\Digital\n  Calculations\n"},
        {{"fields", "XV201"}, "NAME\nDESCRIPTION\nSTATE\nPLANT_AREA\nSTATE_HISTORY\n"},
        {{"fields", "--upper", "XV201"}, "HIST_MODE\nHIST_ENABLE\nHIST_REPOSITORY\n"},
        {{"units", "TI101"},
         "record: TI101\nvalue field: CV\nunits: degC\nhistory field: CV_HISTORY\n"},
        {{"--json", "formats", "DigitalDef"},
         "{\"command\":\"formats\",\"ok\":true,\"formats\":[],\"units\":[],"
         "\"plant_areas\":[\"Reactor\",\"Distillation\",\"Utilities\",\"Tank farm\"],"
         "\"has_graph_maximum\":false,\"has_graph_minimum\":false}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ToolRun run = runTool(catalogue(c.arguments));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST(CatalogueCommand, AHistorianMessageExitsWithOne) {
    const ToolRun run = runTool(catalogue({"tags", "NO_SUCH_DEFINITION"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can only match at the start, so this checks the prefix without fixing
    // the historian's wording.
    EXPECT_EQ(run.err.rfind("zentrel: ", 0), 0u) << run.err;
    // With --json the failure is reported as an object on standard output, while the exit code
    // stays 1.
    const ToolRun json = runTool(catalogue({"--json", "tags", "NO_SUCH_DEFINITION"}));
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("\"ok\":false,\"message\":\""), std::string::npos) << json.out;
}

TEST(CatalogueCommand, ACalculationTagReadsBackWithItsScript) {
    const ScratchDirectory scratch;
    const std::string historian = scratch.write("plant.json", demoDocument());
    // A comment line of 102 characters followed by a formula line, so the script read back has to
    // span more than one line.
    std::string script = "' " + std::string(100, 'x') + "\nOUT = {TI101}:{CV} * 2\n";
    // The three blanks go into the file only; script keeps the text expected back.
    const std::string scriptFile = scratch.write("calc.calc", script + "   ");
    const ToolRun created =
        runTool(catalogue({"--historian", historian, "--save", "create-calc", "QX_CalcDef",
                           "TI101_X2", scriptFile, "--description", "Twice the inlet",
                           "--format", "Fixed1", "--units", "degC", "--plant-area", "Reactor",
                           "--graph-min", "0", "--graph-max", "500", "--stepped", "NO"}));
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.out, "done\n");

    // Saved to the document: a later run finds it; the trailing blanks are gone.
    const ToolRun read =
        runTool(catalogue({"--historian", historian, "--json", "read-calc", "TI101_X2"}));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find("\"description\":\"Twice the inlet\""), std::string::npos) << read.out;
    // Builds the script as it appears inside JSON, with each newline as a backslash and an n. The
    // loop then strips such pairs from the end, so the text stops at "* 2". The search below has
    // no closing quote, so it passes whether or not the tool kept the final newline.
    std::string escaped;
    for (char c : script) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    while (escaped.size() >= 2 && escaped.substr(escaped.size() - 2) == "\\n") {
        escaped.resize(escaped.size() - 2);
    }
    EXPECT_NE(read.out.find("\"script\":\"" + escaped), std::string::npos) << read.out;

    // Without --save the document stays as it was.
    const ToolRun deleted = runTool(catalogue({"--historian", historian, "delete-tag", "TI101_X2"}));
    // The deletion succeeds within its own run, but nothing is written back, so the next run still
    // reads the tag.
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(runTool(catalogue({"--historian", historian, "read-calc", "TI101_X2"})).exitCode, 0);
}

TEST(CatalogueCommand, CreatesUpdatesAndDeletesInADocumentCopy) {
    const ScratchDirectory scratch;
    const std::string historian = scratch.write("plant.json", demoDocument());
    // Each step is a separate run of the tool on the same document, so a later step sees a change
    // only because --save wrote it. A step becomes, for example, "catalogue --historian <path>
    // --save tags AnalogDef".
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--historian", historian, "--save"});
        return runTool(catalogue(arguments));
    };
    ToolRun step = run({"create-tag", "AnalogDef", "TI900", "--description", "New inlet",
                        "--units", "bar", "--repository", "DiskHistory2"});
    ASSERT_EQ(step.exitCode, 0) << step.err;
    step = run({"tags", "AnalogDef"});
    // The new tag is listed after the three that the demo document already has.
    EXPECT_EQ(step.out, "TI101\nPI102\nFI103\nTI900\n");
    step = run({"units", "TI900"});
    EXPECT_NE(step.out.find("units: bar\n"), std::string::npos) << step.out;

    const std::string script = scratch.write("new.calc", "OUT = 1\n");
    // Replaces script, description, format and stepping of a calculation already in the demo
    // document; the read that follows checks the description and the script.
    step = run({"update-calc", "TI101_AVG", script, "--description", "Now a constant",
                "--format", "Fixed0", "--stepped", "YES"});
    ASSERT_EQ(step.exitCode, 0) << step.err;
    step = run({"read-calc", "TI101_AVG"});
    EXPECT_NE(step.out.find("description: Now a constant\n"), std::string::npos) << step.out;
    EXPECT_NE(step.out.find("script:\nOUT = 1\n"), std::string::npos) << step.out;

    step = run({"delete-tag", "TI900"});
    ASSERT_EQ(step.exitCode, 0) << step.err;
    // The list is back to the original three, so the deletion was saved and took no other tag with
    // it.
    EXPECT_EQ(run({"tags", "AnalogDef"}).out, "TI101\nPI102\nFI103\n");
}

TEST(CatalogueCommand, ValidatesAReferenceAndARight) {
    const ToolRun valid = runTool(catalogue({"validate", "TI101", "CV"}));
    EXPECT_EQ(valid.exitCode, 0) << valid.err;
    // Only the first two lines are fixed; whatever follows the record id is left open.
    EXPECT_EQ(valid.out.rfind("valid\nrecord id: 2000\n", 0), 0u) << valid.out;
    const ToolRun unknown = runTool(catalogue({"validate", "TI101", "NO_FIELD"}));
    EXPECT_EQ(unknown.exitCode, 1);
    // An access kind of 4 gets past argument parsing and is refused with a message, so it exits
    // with 1 and not with the usage code 2.
    const ToolRun badKind = runTool(catalogue({"validate", "TI101", "CV", "--access", "4"}));
    EXPECT_EQ(badKind.exitCode, 1);
    EXPECT_EQ(badKind.err, "zentrel: Access denied due to invalid parameter type!\n");
}

TEST(CatalogueCommand, UsageAndDocumentErrorsExitWithTwo) {
    const ScratchDirectory scratch;
    // Well-formed JSON whose "records" is a number, so it is the content that is refused, not the
    // syntax.
    const std::string broken = scratch.write("broken.json", "{\"records\": 5}");
    // Covers no command, an unknown command, too few and too many arguments, --save without
    // --historian, and a document or script file that is unusable or absent. The vector type is
    // spelled out because a nested braced list has no type of its own to loop over.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {},
             {"list"},
             {"tags"},
             {"tags", "A", "B"},
             {"--save", "tags", "AnalogDef"},
             {"--historian", broken, "tags", "AnalogDef"},
             {"--historian", (scratch.path() / "missing.json").string(), "repositories"},
             {"create-calc", "QX_CalcDef", "X", (scratch.path() / "missing.calc").string()},
         }) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun run = runTool(catalogue(arguments));
        // Code 2 marks a request that could not be carried out as given, as opposed to 1 for a
        // refusal by the historian. Standard output must stay empty, so a script reading it gets
        // no partial result.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("zentrel: ", 0), 0u) << run.err;
    }
}

}  // namespace
