// zentrel run --series, end to end: one run per input row with every parameter kept between
// rows, time-shifted references read from the series, the output rows, broken input refused
// before anything runs, failed rows, standard input, and an interrupted series.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_runner.h"

// Drives the built zentrel tool as a separate process and compares its exit code, standard error
// and CSV output with exact expected text. The tests write their documents and rows into a
// ScratchDirectory and hand the paths to runTool, which returns once the tool has ended; only the
// interrupt test needs a live child, so it uses startTool and polls the output file through
// readFile. Expected exit codes are 0 when every row ran, 1 when a row failed, 2 for refused
// input, options or output, and 130 after an interrupt. Row numbers in messages count the header
// as row 1.
extern char** environ;

namespace {

// Binary mode keeps line ends as written, so comparisons are byte for byte. A file that does not
// exist yet reads as an empty text, which lets the interrupt test poll for an output the tool has
// still to create.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A totaliser: FLOW in m3/h over one-minute rows, a bad reading leaving the total as it was.
const std::string kTotaliser = R"({
  "script": "IF FLOW.LEVEL < QLEVEL_BAD THEN\n    TOTAL = TOTAL + FLOW * DT\nENDIF\nRUNS = RUNS + 1\n",
  "parameters": {
    "TOTAL": {"value": 100.0},
    "RUNS": {"value": 0},
    "DT": {"value": 0.5}
  }
})";

// Between them the rows cover good, suspect, missing and bad readings, a quoted time, and both
// time formats. There is no FLOW.level column, so the level has to follow from the status: -3
// gives level 1 and -6 gives level 2, which the script's test then sees as bad.
const std::string kFlowRows =
    "timestamp,FLOW,FLOW.status\n"
    "2024-03-01T00:00:00,10,\n"
    "2024-03-01T00:01:00,20,-3\n"
    "2024-03-01T00:02:00,,\n"           // a gap: no value, bad quality
    "\"2024-03-01T00:03:00\",30,-6\n"   // bad by its status
    "45352.0041666667,4,\n";            // 00:06:00 as an OLE date number

// With DT at 0.5 the total goes 100 + 10 * 0.5 = 105, then + 20 * 0.5 = 115, stays there over the
// two bad rows, and ends at 115 + 4 * 0.5 = 117. RUNS goes up on bad rows too, which shows that
// the script ran for them. FLOW and DT are only read by the script and get no output columns.
TEST(SeriesRun, EachRowRunsOnceAndEveryParameterKeepsItsValueBetweenRows) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("total.json", kTotaliser);
    const std::string rows = scratch.write("flow.csv", kFlowRows);
    const std::string saved = (scratch.path() / "saved.json").string();
    const ToolRun run = runTool({"run", document, "--series", rows, "--save", saved});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The total takes the worse quality of what it sums: a suspect row leaves it suspect.
    EXPECT_EQ(run.out,
              "timestamp,TOTAL,TOTAL.status,TOTAL.level,RUNS,RUNS.status,RUNS.level,error\n"
              "2024-03-01T00:00:00,105,-1,0,1,-1,0,\n"
              "2024-03-01T00:01:00,115,-3,1,2,-1,0,\n"
              "2024-03-01T00:02:00,115,-3,1,3,-1,0,\n"
              "2024-03-01T00:03:00,115,-3,1,4,-1,0,\n"
              "2024-03-01T00:06:00,117,-3,1,5,-1,0,\n");
    // A regular expression, because the elapsed seconds differ from run to run; the rest of the
    // line is fixed.
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("zentrel: series done: 5 of 5 rows ran, 0 failed, [0-9.]+ s\n")))
        << run.err;
    // --save keeps what the last row left.
    const nlohmann::json after = nlohmann::json::parse(readFile(saved));
    EXPECT_EQ(after["parameters"]["TOTAL"]["value"], 117.0);
    EXPECT_EQ(after["parameters"]["FLOW"]["value"], 4);
}

// Only N.level is given, so N.STATUS must be derived from it: level 1 comes out as status -3, and
// an empty level as -1 with level 0. The two rows share one timestamp, which is accepted because a
// time need only be no earlier than the one before. A date without a time prints as midnight.
TEST(SeriesRun, QualityColumnsImplyEachOtherAndADocumentTypeRulesItsColumn) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("types.json", R"({
      "script": "OUT = CODE & \"/\" & N\nOUT.STATUS = N.STATUS\nOUT.LEVEL = N.LEVEL\n",
      "parameters": {"CODE": {"type": "BSTR", "value": ""}, "N": {"type": "I2", "value": 0}}})");
    const std::string rows = scratch.write(
        "rows.csv",
        "timestamp,CODE,N,N.level\n"
        "2024-03-01,007,\" 5\",1\n"   // a quoted blank is kept, and I2 reads no blank
        "2024-03-01,\"a,\"\"b\"\"\",-7,\n");
    const ToolRun run = runTool({"run", document, "--series", rows});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "zentrel: " + rows +
                           ": row 2, column N: expected an integer from -32768 to 32767, found \" 5\"\n");
    // As a spreadsheet exports it: with a byte order mark and CR LF line ends.
    scratch.write("rows.csv",
                  "\xEF\xBB\xBFtimestamp,CODE,N,N.level\r\n"
                  "2024-03-01,007,5,1\r\n"
                  "2024-03-01,\"a,\"\"b\"\"\",-7,\r\n");
    // The same file name was written again, so the path in rows now leads to the corrected
    // content.
    const ToolRun fixed = runTool({"run", document, "--series", rows});
    EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
    // CODE stays a text ("007", not 7); a field with a comma or quotes goes out quoted.
    EXPECT_EQ(fixed.out,
              "timestamp,OUT,OUT.status,OUT.level,error\n"
              "2024-03-01T00:00:00,007/5,-3,1,\n"
              "2024-03-01T00:00:00,\"a,\"\"b\"\"/-7\",-1,0,\n");
}

// At 00:02 a shift of -0:01:30 asks for 00:00:30, between two rows, and gets the value 1 from
// 00:00. Before the first row the result is empty with status -6 and level 2. Past the end the
// last row holds: at 00:03 one minute ahead still reads 4. The quality travels with the value, so
// AHEAD at 00:00 is suspect because the row at 00:01 is.
TEST(SeriesTimeShift, AReferenceReadsTheLastRowAtOrBeforeItsTimeAndNullBeforeTheFirst) {
    const ScratchDirectory scratch;
    // Back two minutes, back ninety seconds (between rows), and forward one minute; a bare
    // TIMESTAMP carries no quality of its own.
    const std::string document = scratch.write("shift.json", R"({
      "script": "BACK = TimeShift(FLOW, -0:02)\nHALF = TimeShift(FLOW, -0:01:30)\nAHEAD = TimeShift(FLOW, 0:01)\nAT = TimeShift(FLOW, -0:02).TIMESTAMP\n",
      "options": {"time_shift_calls": true}})");
    const std::string rows = scratch.write("flow.csv",
                                           "timestamp,FLOW,FLOW.level\n"
                                           "2024-03-01T00:00:00,1,\n"
                                           "2024-03-01T00:01:00,2,1\n"
                                           "2024-03-01T00:02:00,3,\n"
                                           "2024-03-01T00:03:00,4,\n");
    const ToolRun run = runTool({"run", document, "--series", rows});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "timestamp,BACK,BACK.status,BACK.level,HALF,HALF.status,HALF.level,"
              "AHEAD,AHEAD.status,AHEAD.level,AT,AT.status,AT.level,error\n"
              "2024-03-01T00:00:00,,-6,2,,-6,2,2,-3,1,2024-02-29T23:58:00,-2,-1,\n"
              "2024-03-01T00:01:00,,-6,2,,-6,2,3,-1,0,2024-02-29T23:59:00,-2,-1,\n"
              "2024-03-01T00:02:00,1,-1,0,1,-1,0,4,-1,0,2024-03-01T00:00:00,-2,-1,\n"
              "2024-03-01T00:03:00,2,-3,1,2,-3,1,4,-1,0,2024-03-01T00:01:00,-2,-1,\n");
}

// Without a series there are no rows to look back into, so the value comes from a parameter whose
// name holds the reference and the shift in days: -1:00 is one hour back, and -1/24 is -0.0416667.
// The number in that name must agree with the shift in the script.
TEST(SeriesTimeShift, ASingleRunTakesTheShiftedValueTheDocumentGives) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("one.json", R"({
      "script": "BACK = TimeShift(FLOW, -1:00)\n",
      "options": {"time_shift_calls": true},
      "parameters": {"{}:{FLOW},-0.0416667": {"value": 7.5, "status": -3}}})");
    const ToolRun run = runTool({"run", "--json", document});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // Looking BACK up by index 1 also pins its place in the report, after the one parameter the
    // document itself lists.
    EXPECT_EQ(report["parameters"][1]["name"], "BACK");
    EXPECT_EQ(report["parameters"][1]["value"], 7.5);
    EXPECT_EQ(report["parameters"][1]["status"], -3);
}

// One broken CSV text with the complaint expected for it; the file name is left out of message
// because the scratch path is known only at run time.
struct CsvErrorCase {
    // Shown by SCOPED_TRACE when a check fails, as the cases share one loop.
    const char* label;
    std::string rows;
    std::string message;  // what follows "zentrel: FILE: "
};

// Column names are compared without regard to case, so flow repeats FLOW. Bad cells and times are
// placed in data rows: the first of these is row 2, so the month 13 in the second data row is
// reported at row 3.
TEST(SeriesCsvError, NamesTheRowAndColumnExitsTwoAndRunsNothing) {
    const std::vector<CsvErrorCase> cases = {
        {"no header", "", "row 1: expected a header row"},
        {"no time column", "FLOW\n1\n", "row 1: expected a column named timestamp"},
        {"a column twice", "timestamp,FLOW,flow\n", "row 1: column flow appears twice"},
        {"a nameless column", "timestamp,,FLOW\n", "row 1: column 2 has no name"},
        {"quality of no input", "timestamp,FLOW.status\n", "row 1: column FLOW.status has no column FLOW"},
        {"a time that is none", "timestamp,FLOW\n2024-03-01,1\n2024-13-01,2\n",
         "row 3, column timestamp: expected an ISO 8601 time (2024-03-01T06:30:00) or an OLE "
         "date number, found \"2024-13-01\""},
        {"time going back", "timestamp,FLOW\n2024-03-02,1\n2024-03-01,2\n",
         "row 3, column timestamp: expected a time no earlier than the row before's "
         "(2024-03-02T00:00:00), found 2024-03-01T00:00:00"},
        {"a status that is none", "timestamp,FLOW,FLOW.status\n1,2,good\n",
         "row 2, column FLOW.status: expected an integer from -32768 to 32767, found \"good\""},
        {"a level out of range", "timestamp,FLOW,FLOW.level\n1,2,40000\n",
         "row 2, column FLOW.level: expected an integer from -32768 to 32767, found \"40000\""},
        {"a typed cell", "timestamp,RATE\n1,fast\n",
         "row 2, column RATE: expected a number, found \"fast\""},
        {"too many fields", "timestamp,FLOW\n1,2,3\n", "row 2: 3 fields, but the header has 2"},
        {"a stray quote", "timestamp,FLOW\n1,a\"b\n",
         "row 2: a quote inside an unquoted field, text after a closing quote, or a quoted "
         "field left open"},
        {"a quote left open", "timestamp,FLOW\n1,\"2\n",
         "row 2: a quote inside an unquoted field, text after a closing quote, or a quoted "
         "field left open"},
    };
    // RATE is declared R8 so that "fast" is refused while reading. A column with no declared type
    // would take it as a text, and only the script could then fail on it.
    const ScratchDirectory scratch;
    const std::string document = scratch.write(
        "doc.json", R"({"script": "OUT = 1\n", "parameters": {"RATE": {"type": "R8", "value": 0}}})");
    const std::string output = (scratch.path() / "out.csv").string();
    for (const CsvErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rows = scratch.write("rows.csv", c.rows);
        const ToolRun run = runTool({"run", document, "--series", rows, "--output", output});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "zentrel: " + rows + ": " + c.message + "\n");
        // The output must not even be created: a refused input has to leave whatever the user
        // keeps at that path alone.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The last total can be checked by hand. 300000 rows are 3092 full cycles of 97 and 76 rows more:
// 3092 * 4656 + 2850 = 14399202, and the 300000 halves add 150000, giving 14549202. Row 0 already
// has status -3, so the total is suspect from the start and stays so.
TEST(SeriesLargeInput, ReadInPartsRunsAsReadWholeAndNamesRowsAsTheFileCountsThem) {
    // Over a megabyte, and without a quote: read in parts at once. One quoted field makes the same
    // rows be read as a whole.
    std::string rows = "timestamp,X,X.status\n";
    // The loop index serves as the OLE day number, so times rise by one day a row and index i
    // stands in file row i + 2.
    for (int i = 0; i < 300000; ++i) {
        rows += std::to_string(i) + "," + std::to_string(i % 97) + ".5," +
                (i % 10 == 0 ? "-3" : "") + "\n";
    }
    std::string quoted = rows;
    // Searching with the newline in front hits the first data row and not some other field or
    // number ending in 0. Quoting changes the bytes but not the value, so both outputs must be
    // equal.
    quoted.replace(quoted.find("\n0,"), 3, "\n\"0\",");
    const ScratchDirectory scratch;
    const std::string document =
        scratch.write("sum.json", R"({"script": "TOTAL = TOTAL + X\n", "parameters": {"TOTAL": {"value": 0}}})");
    const ToolRun parts = runTool({"run", document, "--series", scratch.write("parts.csv", rows)});
    const ToolRun whole = runTool({"run", document, "--series", scratch.write("whole.csv", quoted)});
    EXPECT_EQ(parts.exitCode, 0) << parts.err;
    EXPECT_EQ(parts.out, whole.out);
    EXPECT_NE(parts.out.find("\n2721-05-14T00:00:00,14549202,-3,1,\n"), std::string::npos);

    std::string broken = rows;
    // The + 1 steps over the newline found, so the replacement covers exactly the text of that
    // line and the row count stays as it was. Index 250000 is row 250002.
    const size_t line = broken.find("\n250000,") + 1;
    broken.replace(line, broken.find('\n', line) - line, "250000,1,bad");
    const ToolRun cell = runTool({"run", document, "--series", scratch.write("cell.csv", broken)});
    EXPECT_EQ(cell.exitCode, 2);
    EXPECT_EQ(cell.err, "zentrel: " + scratch.path().string() +
                            "/cell.csv: row 250002, column X.status: expected an integer from "
                            "-32768 to 32767, found \"bad\"\n");
    std::string backwards = rows;
    // Both texts are eight characters long, so nothing after them moves. 000001 reads as day 1,
    // 1899-12-31, which is earlier than day 279999 in the row before.
    backwards.replace(backwards.find("\n280000,"), 8, "\n000001,");
    const ToolRun order =
        runTool({"run", document, "--series", scratch.write("order.csv", backwards)});
    EXPECT_EQ(order.exitCode, 2);
    EXPECT_EQ(order.err.substr(order.err.find(": row ")),
              ": row 280002, column timestamp: expected a time no earlier than the row before's "
              "(2666-08-10T00:00:00), found 1899-12-31T00:00:00\n");
}

TEST(SeriesFailedRow, IsReportedAndTheSeriesGoesOnOrStopsWhenTold) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("doc.json", R"({
      "script": "N = N + 1\nOUT = X * 2\n", "parameters": {"N": {"value": 0}}})");
    const std::string rows = scratch.write("rows.csv",
                                           "timestamp,X\n"
                                           "2024-03-01T00:00:00,1\n"
                                           "2024-03-01T00:01:00,abc\n"
                                           "2024-03-01T00:02:00,3\n");
    const std::string output = (scratch.path() / "out.csv").string();
    // Row 3 is the second data row; 2:7 is the line and column of X in the script.
    const std::string failure = "zentrel: row 3 (2024-03-01T00:01:00): " + document +
                                "[script]:2:7: error: Invalid REAL value: \"abc\" at line 2\n";
    const ToolRun goesOn = runTool({"run", document, "--series", rows, "--output", output});
    EXPECT_EQ(goesOn.exitCode, 1);
    EXPECT_EQ(goesOn.out, "");
    // A failed run stores nothing: its row shows the parameters as the row before left them.
    EXPECT_EQ(readFile(output),
              "timestamp,N,N.status,N.level,OUT,OUT.status,OUT.level,error\n"
              "2024-03-01T00:00:00,1,-1,0,2,-1,0,\n"
              "2024-03-01T00:01:00,1,-1,0,2,-1,0,\"Invalid REAL value: \"\"abc\"\" at line 2\"\n"
              "2024-03-01T00:02:00,2,-1,0,6,-1,0,\n");
    // The failure text holds a path and characters such as [ and ( that mean something in a
    // pattern, so each is given a backslash first. Only the seconds at the end are matched
    // loosely. The failed row counts among the rows that ran.
    EXPECT_TRUE(std::regex_match(
        goesOn.err,
        std::regex(std::regex_replace(failure, std::regex(R"([\[\]().*+?^$\\{}|])"), R"(\$&)") +
                   "zentrel: series done: 3 of 3 rows ran, 1 failed, [0-9.]+ s\n")))
        << goesOn.err;

    const ToolRun stops =
        runTool({"run", document, "--series", rows, "--output", output, "--stop-on-error"});
    EXPECT_EQ(stops.exitCode, 1);
    EXPECT_EQ(stops.err.substr(0, failure.size()), failure);
    EXPECT_NE(stops.err.find("zentrel: series stopped at row 3 (--stop-on-error): 2 of 3 rows "
                             "ran, 1 failed, "),
              std::string::npos)
        << stops.err;
    // The first run left this row in the same file, so its absence shows both that the series
    // stopped and that the old output was replaced.
    EXPECT_EQ(readFile(output).find("2024-03-01T00:02:00"), std::string::npos);
}

TEST(SeriesStandardInput, ReadsTheRowsOrTheDocumentFromStdinButNotBoth) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("total.json", kTotaliser);
    const std::string rows = scratch.write("flow.csv", kFlowRows);
    // Serves as the reference for the two runs below, hence the ASSERT: comparing with the output
    // of a failed run would prove nothing.
    const ToolRun fromFile = runTool({"run", document, "--series", rows});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const ToolRun rowsOnStdin = runTool({"run", document, "--series", "-"}, kFlowRows);
    EXPECT_EQ(rowsOnStdin.exitCode, 0) << rowsOnStdin.err;
    EXPECT_EQ(rowsOnStdin.out, fromFile.out);
    const ToolRun documentOnStdin = runTool({"run", "-", "--series", rows}, kTotaliser);
    EXPECT_EQ(documentOnStdin.exitCode, 0) << documentOnStdin.err;
    EXPECT_EQ(documentOnStdin.out, fromFile.out);

    // Both inputs would have to come from the same stream, so this is refused as a usage error.
    // Only the first line of the message is compared.
    const ToolRun both = runTool({"run", "-", "--series", "-"}, kTotaliser);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
              "zentrel: only one of FILE and --series can be standard input");
    // On its own, standard input may still hold a bare script, even one opening with a tag.
    const ToolRun script = runTool({"run", "-"}, "{FT101}:{PV} = 2\n");
    EXPECT_EQ(script.exitCode, 0) << script.err;
    EXPECT_NE(script.out.find("{FT101}:{PV}  I4    2"), std::string::npos) << script.out;
    // Text that parses as a JSON object is taken as a document, so a script that is a number is an
    // error there and does not fall back to being read as a bare script.
    const ToolRun brokenDocument = runTool({"run", "-"}, "{\"script\": 1}");
    EXPECT_EQ(brokenDocument.exitCode, 2);
    EXPECT_EQ(brokenDocument.err, "zentrel: <stdin>: script: expected a text\n");
}

// None of the named files is created here, so the expected messages also show that options are
// checked before a file is opened.
TEST(SeriesUsage, SeriesOptionsAreRefusedWhereTheyMeanNothing) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"run", "x.json", "--output", "o.csv"}, "zentrel: --output needs --series"},
        {{"run", "x.json", "--stop-on-error"}, "zentrel: --stop-on-error needs --series"},
        {{"run", "x.json", "--series", "i.csv", "--json"},
         "zentrel: --json does not go with --series (the output is CSV)"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), message);
    }
}

// Two different failures: /dev/full opens normally but refuses every write for lack of space,
// while the path under the absent folder "no" cannot be opened at all. Both name the output and
// the system's reason.
TEST(SeriesOutput, AnOutputThatCannotBeWrittenEndsTheSeriesWithExitTwo) {
    const ScratchDirectory scratch;
    const std::string document = scratch.write("total.json", kTotaliser);
    const std::string rows = scratch.write("flow.csv", kFlowRows);
    const ToolRun full = runTool({"run", document, "--series", rows, "--output", "/dev/full"});
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.err, "zentrel: cannot write /dev/full: No space left on device\n");
    const std::string nowhere = (scratch.path() / "no" / "out.csv").string();
    const ToolRun missing = runTool({"run", document, "--series", rows, "--output", nowhere});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "zentrel: cannot write " + nowhere + ": No such file or directory\n");
}

// The tool in a child of its own, to be interrupted while it runs.
pid_t startTool(const std::vector<std::string>& arguments, const std::string& errPath) {
    // argv will hold pointers into these strings, so words must be complete before the loop below
    // and must outlive the spawn; adding to it later could move the strings and leave the pointers
    // dangling.
    std::vector<std::string> words = {ZENTREL_TOOL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard error to a file, emptied first, so that the test can read the
    // closing message after the child has ended. The other streams are inherited.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The test waits for the first row on disk, sends SIGINT, and then checks that the exit code, the
// closing message and the output file all agree on how many rows finished.
TEST(SeriesInterrupt, CtrlCEndsTheSeriesBetweenRowsWithEveryFinishedRowOnDisk) {
    const ScratchDirectory scratch;
    // Slow rows, so that the series is still running when the interrupt comes.
    const std::string document = scratch.write("slow.json", R"({
      "script": "S = 0\nFOR I = 1 TO 20000\n    S = S + X\nNEXT I\n"})");
    std::string rows = "timestamp,X\n";
    // Each row makes the script loop 20000 times, so 200000 rows are far more work than can finish
    // between the first row's arrival and the interrupt.
    for (int i = 0; i < 200000; ++i) rows += std::to_string(i) + ",1\n";
    const std::string input = scratch.write("rows.csv", rows);
    const std::filesystem::path output = scratch.path() / "out.csv";
    const std::string errors = (scratch.path() / "err.txt").string();
    const pid_t child =
        startTool({"run", document, "--series", input, "--output", output.string()}, errors);
    // Must hold before the kill below: a pid of 0 there would send the signal to the test's own
    // process group.
    ASSERT_GT(child, 0);
    // The first rows reach the disk within a second of the first run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Day 0 is 1899-12-30, so a line beginning with 1899 is the first data row, not the header.
    // The deadline keeps a tool that writes nothing from hanging the test.
    while (readFile(output).find("\n1899") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGINT);
    int status = 0;
    // Waiting for the end first means that both files are complete when they are read below.
    waitpid(child, &status, 0);
    // The tool has to catch the signal and exit by itself; a child killed by SIGINT would fail
    // here. 130 is the shell's convention of 128 plus signal number 2.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string written = readFile(output);
    const std::string err = readFile(errors);
    std::smatch ran;
    ASSERT_TRUE(std::regex_match(
        err, ran,
        std::regex("zentrel: series interrupted after row ([0-9]+): ([0-9]+) of 200000 rows "
                   "ran, 0 failed, [0-9.]+ s\n")))
        << err;
    const size_t runs = std::stoul(ran[2]);
    EXPECT_GT(runs, 0u);
    // Fewer than all rows proves that the interrupt came in mid-series and not after its end.
    EXPECT_LT(runs, 200000u);
    // The message gives the file's row number and the count of runs; the header makes them differ
    // by one, so five finished rows end at row 6.
    EXPECT_EQ(std::stoul(ran[1]), runs + 1);
    // The header and one whole line per finished row.
    EXPECT_EQ(static_cast<size_t>(std::count(written.begin(), written.end(), '\n')), runs + 1);
    // A last byte other than a newline would mean that a row was cut off halfway.
    EXPECT_EQ(written.back(), '\n');
}

}  // namespace
