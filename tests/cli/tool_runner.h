// Runs the built zentrel binary in a child process with files for its standard streams, so that
// large outputs cannot block it.
#ifndef TESTS_CLI_TOOL_RUNNER_H
#define TESTS_CLI_TOOL_RUNNER_H

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended the child
    std::string out;
    std::string err;
};

// A directory of its own for one test's files, removed with it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Writes the bytes to a file of that name here and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input = "");

// A file's bytes; on Windows with CR LF read as LF, as the tool's text-mode output is.
std::string readToolText(const std::filesystem::path& path);

#endif
