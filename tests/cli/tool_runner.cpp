/*
 * Runs the tool in a child process and hands back its exit code and both output streams. runTool
 * writes the input to a scratch directory, gives runChild the paths of three files to use as the
 * standard streams, and reads the two outputs back before the directory goes. runChild has one
 * version on CreateProcess and one on posix_spawn; both return after the child has ended, so the
 * output files are complete when they are read. A child that cannot be started is reported by an
 * exception, not by an exit code.
 */
#include "tool_runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#ifndef _WIN32
extern char** environ;
#endif

namespace {


#ifdef _WIN32

// A word of the command line, quoted as the C runtime's parsing of it takes it back.
std::string quoted(const std::string& word) {
    std::string text = "\"";
    // Counts a run of backslashes that is held back until the next character shows whether the run
    // stands before a quote.
    size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote itself: one
        // backslash and a quote become three backslashes and a quote. Before another character the
        // run is copied as it was.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote follows here, so a trailing run is doubled as well; otherwise its last
    // backslash would escape that quote and the next word would run into this one.
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

HANDLE inheritedFile(const std::string& path, bool writing) {
    // The last member makes the handle inheritable. Without it the handle values put in
    // STARTUPINFO would mean nothing in the child.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                                    FILE_SHARE_READ, &inherit,
                                    writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return file;
}

int runChild(const std::vector<std::string>& words, const std::string& in, const std::string& out,
             const std::string& err) {
    std::string commandLine;
    for (const std::string& word : words) {
        // A quoted word has at least its two quotes, so the line is empty for the first word
        // alone, and an empty argument still reaches the child as a word.
        commandLine += (commandLine.empty() ? "" : " ") + quoted(word);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritedFile(in, false);
    startup.hStdOutput = inheritedFile(out, true);
    startup.hStdError = inheritedFile(err, true);
    PROCESS_INFORMATION child{};
    // The words carry the program's path first, as the child's argv[0]. The TRUE lets the child
    // inherit the three stream handles.
    const BOOL started = CreateProcessA(ZENTREL_TOOL_PATH, commandLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &child);
    // The child has its own copies by now, so these are closed whether or not it started. Left
    // open, they would keep the files from being deleted with the scratch directory.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) throw std::runtime_error("cannot start " ZENTREL_TOOL_PATH);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return static_cast<int>(code);
}

#else

int waitForExit(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // With no options given, waitpid returns for a child that has ended, so one that did not exit
    // was killed by a signal: signal 9 gives 137.
    return 128 + WTERMSIG(status);
}

// The words are taken by value because argv needs writable characters, and these copies provide
// them.
int runChild(std::vector<std::string> words, const std::string& in, const std::string& out,
             const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not change until posix_spawn has
    // returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno, and child is meaningful only
    // when that number is 0.
    const int failed = posix_spawn(&child, ZENTREL_TOOL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " ZENTREL_TOOL_PATH);
    return waitForExit(child);
}

#endif

}  // namespace

ScratchDirectory::ScratchDirectory() {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if no one has it yet.
    std::random_device seed;
    // create_directory returns false for a name that already exists, which leaves path_ empty and
    // brings another number. After 100 tries the constructor throws.
    for (int attempt = 0; path_.empty(); ++attempt) {
        if (attempt == 100) throw std::runtime_error("no scratch directory");
        const std::filesystem::path candidate = std::filesystem::path(testing::TempDir()) /
                                                ("zentrel_cli_" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
#else
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "zentrel_cli_XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds the
    // name of the directory it made.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned. Binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input) {
    // Must outlive both reads below, since its destructor deletes the files.
    const ScratchDirectory scratch;
    const std::string in = scratch.write("stdin", input);
    const std::string out = (scratch.path() / "stdout").string();
    const std::string err = (scratch.path() / "stderr").string();

    std::vector<std::string> words{ZENTREL_TOOL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());

    ToolRun run;
    run.exitCode = runChild(words, in, out, err);
    run.out = readToolText(out);
    run.err = readToolText(err);
    return run;
}

std::string readToolText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
#ifdef _WIN32
    // The tool writes its streams in text mode there, lines ending in CR LF.
    std::string lines;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Drops a CR only where an LF follows, so a lone CR in the output survives: "a\r\nb\r"
        // becomes "a\nb\r".
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
    }
    return lines;
#else
    return bytes;
#endif
}
