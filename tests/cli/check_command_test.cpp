// zentrel check, end to end: scripts in files or on standard input, the binary's streams and
// exit codes as a user or an editor integration sees them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_runner.h"

namespace {

using namespace std::string_literals;

// Covers every usage class and a tag in both spellings.
const std::string kClassesScript =
    "total = {TANK1}:{LEVEL} + TANK2:LEVEL\n"
    "IF total > 10 THEN\n"
    "    alarm = 1\n"
    "ENDIF\n"
    "count = count + 1\n"
    "prev = TANK1:LEVEL\n";
// The same with a time-shifted reference, where TimeShift calls are taken as such.
const std::string kShiftedScript =
    kClassesScript.substr(0, kClassesScript.rfind("prev")) + "prev = TimeShift(TANK1:LEVEL, -1:00)\n";

// The options go between the command name and the script file, and table is the whole of standard
// output, down to the last line feed.
struct CleanCase {
    const char* label;
    std::vector<std::string> options;
    std::string script;
    std::string table;
};

TEST(CheckCleanScript, ListsParametersInAlignedColumns) {
    // total is written outright, so it is Output; alarm is written only inside the IF, so
    // PartialOutput; count is read before it is written, so InputOutput. TANK1:LEVEL is used in
    // both spellings and still gets one row, and what an assignment reads is listed before its
    // target. With the shift, -1:00 is minus one hour, -1/24 = -0.0416667 day, which makes a
    // separate row beside the unshifted one. The NUL case needs the s suffix: a plain literal
    // converted to std::string would stop at the NUL, and the broken second line would not reach
    // the tool.
    const std::vector<CleanCase> cases = {
        {"every usage class", {}, kClassesScript,
         "NAME             RECORD  FIELD  USAGE          OFFSET\n"
         "{TANK1}:{LEVEL}  TANK1   LEVEL  Input          0\n"
         "{TANK2}:{LEVEL}  TANK2   LEVEL  Input          0\n"
         "total            -       -      Output         0\n"
         "alarm            -       -      PartialOutput  0\n"
         "count            -       -      InputOutput    0\n"
         "prev             -       -      Output         0\n"},
        {"time-shifted reference", {"--time-shift-calls"}, kShiftedScript,
         "NAME                        RECORD  FIELD  USAGE          OFFSET\n"
         "{TANK1}:{LEVEL}             TANK1   LEVEL  Input          0\n"
         "{TANK2}:{LEVEL}             TANK2   LEVEL  Input          0\n"
         "total                       -       -      Output         0\n"
         "alarm                       -       -      PartialOutput  0\n"
         "count                       -       -      InputOutput    0\n"
         "{TANK1}:{LEVEL},-0.0416667  TANK1   LEVEL  Input          -0.0416667\n"
         "prev                        -       -      Output         0\n"},
        {"a NUL byte ends the script", {}, "a = 1\n\0b = 1 +\n"s,
         "NAME  RECORD  FIELD  USAGE   OFFSET\n"
         "a     -       -      Output  0\n"},
    };
    for (const CleanCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDirectory scratch;
        std::vector<std::string> arguments{"check"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(scratch.write("clean.calc", c.script));
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.table);
        EXPECT_EQ(run.err, "");
    }
}

// The diagnostic starts at the line number because the path before it is known only once the
// script has been written to its directory.
struct ErrorCase {
    const char* label;
    std::string script;
    std::string diagnostic;  // what follows "FILE:"
};

TEST(CheckScriptError, ReportsLineColumnSourceAndCaret) {
    // Line and column count from 1, and the column counts bytes: "x = 1 +" has seven, so its end
    // is column 8. A carriage return counts too, which puts the new line of the fourth case at
    // column 9. The accented letter takes two bytes, so the new line is at column 11, yet nine
    // blanks precede the caret, since both bytes fill one cell. A tab before the error is repeated
    // in the caret line, which keeps the caret under the quote at whatever tab width is shown.
    const std::vector<ErrorCase> cases = {
        {"at the end of the text", "x = 1 +",
         "1:8: error: Expecting expression, found \"end of file\" at line 1\n"
         "x = 1 +\n"
         "       ^\n"},
        {"on a later line", "a = 1\nb = 1:60\n",
         "2:5: error: Number of minutes out of range: 60 at line 2\n"
         "b = 1:60\n"
         "    ^\n"},
        {"tabs stay in the caret line", "IF a THEN\n\tb = \"x\t+\nENDIF\n",
         "2:6: error: Closing double quote missing for: x\t+ at line 2\n"
         "\tb = \"x\t+\n"
         "\t    ^\n"},
        {"carriage returns are not shown", "a = 1\r\nb = 1 +\r\n",
         "2:9: error: Expecting expression, found \"new line\" at line 2\n"
         "b = 1 +\n"
         "        ^\n"},
        {"a multi-byte character takes one cell", "x = \"\xC3\xA9\" +\n",
         "1:11: error: Expecting expression, found \"new line\" at line 1\n"
         "x = \"\xC3\xA9\" +\n"
         "         ^\n"},
        // The tool is given no formula libraries: a call finds its formula in none.
        {"a formula call", "Report()\n",
         "1:1: error: Formula \"Report\" not found in any library at line 1\n"
         "Report()\n"
         "^\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDirectory scratch;
        const std::string file = scratch.write("broken.calc", c.script);
        const ToolRun run = runTool({"check", file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, file + ":" + c.diagnostic);
        EXPECT_EQ(run.out, "");
    }
}

// A clean script and a broken one both print an object, so the exit code is given per case.
struct JsonCase {
    const char* label;
    std::string script;
    int exitCode;
    std::string json;
};

TEST(CheckJson, PrintsOneObjectAndNothingOnStandardError) {
    // position is a byte offset from 0 over the whole script: in the scanner error, six bytes of
    // the first line and four of the second come before the number, giving 10 where the text form
    // says 2:5. One second is 1/86400 day; offset carries it in full, while the name holds it
    // rounded to 1.15741e-05. After an error parameters is empty, even where an earlier line
    // assigned a name.
    const std::vector<JsonCase> cases = {
        {"clean", "{TANK1}:{LEVEL} = 2 * SETPOINT\nOUT = TimeShift(TANK1:TEMP, 0:00:01)\n", 0,
         "{\"result\":45,\"error\":null,\"parameters\":["
         "{\"name\":\"SETPOINT\",\"record\":\"\",\"field\":\"\",\"usage\":\"Input\",\"offset\":0},"
         "{\"name\":\"{TANK1}:{LEVEL}\",\"record\":\"TANK1\",\"field\":\"LEVEL\","
         "\"usage\":\"Output\",\"offset\":0},"
         "{\"name\":\"{TANK1}:{TEMP},1.15741e-05\",\"record\":\"TANK1\",\"field\":\"TEMP\","
         "\"usage\":\"Input\",\"offset\":1.1574074074074073e-05},"
         "{\"name\":\"OUT\",\"record\":\"\",\"field\":\"\",\"usage\":\"Output\",\"offset\":0}]}\n"},
        {"syntax error", "x = 1 +", 1,
         "{\"result\":11,\"error\":{\"message\":\"Expecting expression, found "
         "\\\"end of file\\\" at line 1\",\"position\":7},\"parameters\":[]}\n"},
        {"scanner error", "a = 1\nb = 1:60\n", 1,
         "{\"result\":9,\"error\":{\"message\":\"Number of minutes out of range: 60 at line 2\","
         "\"position\":10},\"parameters\":[]}\n"},
        {"control characters and backslashes in the message", "x = \"a\tb\\\x01\n", 1,
         "{\"result\":1,\"error\":{\"message\":\"Closing double quote missing for: "
         "a\\tb\\\\\\u0001 at line 1\",\"position\":4},\"parameters\":[]}\n"},
        // A record name keeps the script's bytes: one that is not UTF-8 prints as U+FFFD.
        {"a byte that is not UTF-8", "x = {caf\xE9}:{PV}\n", 0,
         "{\"result\":45,\"error\":null,\"parameters\":["
         "{\"name\":\"{caf\xEF\xBF\xBD}:{PV}\",\"record\":\"caf\xEF\xBF\xBD\",\"field\":\"PV\","
         "\"usage\":\"Input\",\"offset\":0},"
         "{\"name\":\"x\",\"record\":\"\",\"field\":\"\",\"usage\":\"Output\",\"offset\":0}]}\n"},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDirectory scratch;
        // --time-shift-calls is given in all the cases, though just the clean one has a TimeShift
        // call that needs it.
        const ToolRun run = runTool(
            {"check", "--json", "--time-shift-calls", scratch.write("script.calc", c.script)});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.json);
        EXPECT_EQ(run.err, "");
    }
}

TEST(CheckStandardInput, DashReadsTheScriptFromStandardInput) {
    const ToolRun clean = runTool({"check", "-"}, "level = TANK1:LEVEL\n");
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.out,
              "NAME             RECORD  FIELD  USAGE   OFFSET\n"
              "{TANK1}:{LEVEL}  TANK1   LEVEL  Input   0\n"
              "level            -       -      Output  0\n");

    // With no path to name, the diagnostic puts a fixed name for standard input in its place; the
    // rest reads as it does for a file.
    const ToolRun broken = runTool({"check", "-"}, "a = 1\nb = 1:60\n");
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err,
              "<stdin>:2:5: error: Number of minutes out of range: 60 at line 2\n"
              "b = 1:60\n"
              "    ^\n");
}

TEST(CheckUsage, BadArgumentsAndUnreadableFilesExitWithTwo) {
    const ScratchDirectory scratch;
    // This script parses, so the cases that name it must fail for their arguments and not for its
    // text.
    const std::string script = scratch.write("ok.calc", "a = 1\n");
    // The last two are well-formed command lines: one path does not exist, and the other is the
    // directory itself.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"lint", script},
        {"--verbose"},
        {"check"},
        {"check", "--json"},
        {"check", "--strict", script},
        {"check", script, script},
        {"check", (scratch.path() / "missing.calc").string()},
        {"check", scratch.path().string()},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the prefix.
        EXPECT_EQ(run.err.rfind("zentrel: ", 0), 0u) << run.err;
    }
    // After "--" an argument that looks like an option is the FILE.
    const ToolRun dashed = runTool({"check", "--", "--json"});
    // Exit code 2 would also fit a rejected option; the message shows that --json was taken as a
    // path. The working directory must hold no file of that name.
    EXPECT_EQ(dashed.exitCode, 2);
    EXPECT_NE(dashed.err.find("cannot read --json"), std::string::npos) << dashed.err;
}

// Asking for help is a success even as check --help with no FILE, whereas check alone exits with
// 2.
TEST(CheckUsage, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"check", "--help"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        // Fragments of the help are looked for, so the wording around them is free to change.
        EXPECT_NE(run.out.find("zentrel check [--time-shift-calls] [--json] FILE"),
                  std::string::npos);
        EXPECT_NE(run.out.find("0  the script parses"), std::string::npos);
        EXPECT_NE(run.out.find("1  the script has an error"), std::string::npos);
        EXPECT_NE(run.out.find("2  usage, file, document or series CSV error"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "zentrel 0.1.0\n");
}

}  // namespace
