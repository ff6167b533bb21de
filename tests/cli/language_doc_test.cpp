// docs/language.md, held to the library: every example in it runs through zentrel run and
// prints exactly what the page shows, and every message the library can raise is on the page.
//
// The page's examples are fenced blocks. A block tagged calc holds a script; the block after
// it, tagged output, holds what zentrel run prints for it: the table after a clean run, or the
// diagnostic of a failed one. A json block just before a calc block is the document the script
// runs in (its parameters, objects, formula libraries and options, without the script); without
// one the script runs bare, its parameters starting empty. The script is example.calc, or the
// inline script of example.json, in a folder of its own. Every fenced block of the page belongs
// to such an example, so none goes unchecked.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "golden_text.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

struct Block {
    std::string info;  // what follows the opening fence
    std::string text;
    int line = 0;  // of the opening fence
};

struct DocExample {
    std::optional<Block> document;
    Block script;
    Block output;
};

std::vector<Block> fencedBlocks(const std::string& page) {
    std::vector<Block> blocks;
    std::istringstream in(page);
    std::optional<Block> open;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) != 0) {
            if (open) open->text += line + "\n";
        } else if (open) {
            blocks.push_back(*open);
            open.reset();
        } else {
            open = Block{line.substr(3), "", number};
        }
    }
    if (open) blocks.push_back(*open);  // unclosed: the pairing below reports it
    return blocks;
}

// The examples, and a message for each block that is not part of one.
std::vector<DocExample> examplesOf(const std::vector<Block>& blocks,
                                   std::vector<std::string>& strays) {
    std::vector<DocExample> examples;
    for (size_t i = 0; i < blocks.size(); ++i) {
        DocExample example;
        if (blocks[i].info == "json" && i + 1 < blocks.size() && blocks[i + 1].info == "calc") {
            example.document = blocks[i++];
        }
        if (blocks[i].info != "calc" || i + 1 >= blocks.size() || blocks[i + 1].info != "output") {
            strays.push_back("line " + std::to_string(blocks[i].line) + ": a block tagged \"" +
                             blocks[i].info + "\" that is no calc/output example");
            continue;
        }
        example.script = blocks[i];
        example.output = blocks[++i];
        examples.push_back(example);
    }
    return examples;
}

std::string page() { return readToolText(LANGUAGE_DOC); }

// Runs the example from inside its own folder, so that the diagnostic names example.calc.
ToolRun runExample(const DocExample& example) {
    const ScratchDirectory scratch;
    std::string file = "example.calc";
    if (example.document) {
        nlohmann::ordered_json document = nlohmann::ordered_json::parse(example.document->text);
        document["script"] = example.script.text;
        file = "example.json";
        scratch.write(file, document.dump(2));
    } else {
        scratch.write(file, example.script.text);
    }
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path());
    ToolRun run = runTool({"run", file});
    fs::current_path(before);
    return run;
}

TEST(LanguageDoc, EveryFencedBlockIsACheckedExample) {
    std::vector<std::string> strays;
    const std::vector<DocExample> examples = examplesOf(fencedBlocks(page()), strays);
    EXPECT_FALSE(examples.empty());
    for (const std::string& stray : strays) ADD_FAILURE() << stray;
}

TEST(LanguageDoc, EveryExamplePrintsWhatThePageShows) {
    std::vector<std::string> strays;
    for (const DocExample& example : examplesOf(fencedBlocks(page()), strays)) {
        SCOPED_TRACE("the example at line " + std::to_string(example.script.line));
        const ToolRun run = runExample(example);
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err;
        // A clean run prints its table; a failed one only its diagnostic.
        const std::string& printed = run.exitCode == 0 ? run.out : run.err;
        EXPECT_EQ(run.exitCode == 0 ? run.err : run.out, "");
        const std::string difference = goldenDifference(example.output.text, printed);
        EXPECT_TRUE(difference.empty()) << difference;
    }
}

TEST(LanguageDoc, EveryMessageOfTheLibraryIsOnThePage) {
    const std::string text = page();
    for (int code = 0; code < kErrorCount; ++code) {
        const std::string message = errorMessageFormat(static_cast<Errors>(code));
        EXPECT_NE(text.find("`" + message + "`"), std::string::npos)
            << "error " << code << ", " << message << ", is not on the page";
    }
}

}  // namespace
