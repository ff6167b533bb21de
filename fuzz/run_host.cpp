#include "run_host.h"

#include <cctype>
#include <cstring>

// What the heap holds: AddressSanitizer's allocator when there is one, else the C library's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_UNDER_ASAN 1
#endif
#if defined(FUZZ_UNDER_ASAN)
// The sanitizer runtimes of GCC and clang both have it; GCC's ships without its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#define FUZZ_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#elif defined(__GLIBC__)
#include <malloc.h>
// Large blocks are mapped apart from the heap: hblkhd counts those.
#define FUZZ_HEAP_BYTES() (mallinfo2().uordblks + mallinfo2().hblkhd)
#else
#define FUZZ_HEAP_BYTES() heapNotMeasured()
#endif

namespace fuzzing {

namespace {

// Where the heap cannot be asked, the budget counts steps only.
[[maybe_unused]] size_t heapNotMeasured() {
    static volatile size_t none = 0;
    return none;
}

// More than a run's texts need unless a script makes them grow on purpose; the growth one line
// can make from there (a text times the references on the line) stays far below the
// fuzzer's memory limit.
constexpr size_t kHeldBytes = 1u << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

bool isNameChar(char c, bool dotted) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || c == '#' || c == '$' || (dotted && c == '.');
}

bool isWord(const std::string& text, size_t at, size_t length, const char* word) {
    if (length != std::strlen(word)) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    return true;
}

// Where a string constant, a braced name or a comment that starts at `at` ends (at its line
// break at the latest), as the scanner reads them: a doubled closer stands for itself.
size_t skipDelimited(const std::string& text, size_t at) {
    const char opener = text[at];
    const char closer = opener == '{' ? '}' : opener;
    size_t i = at + 1;
    while (i < text.size() && text[i] != '\n') {
        if (opener != '\'' && text[i] == closer) {
            if (i + 1 < text.size() && text[i + 1] == closer) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// The script's lines, each with the budget's call before every LOOP and NEXT word; a loop's
// end may follow the end of a block on the same line.
std::string budgetLoops(const std::string& script, bool dotted, const std::string& call) {
    std::string out;
    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c == '"' || c == '{' || c == '\'') {
            const size_t end = skipDelimited(script, i);
            out.append(script, i, end - i);
            i = end;
        } else if (isNameChar(c, dotted)) {
            size_t end = i;
            while (end < script.size() && isNameChar(script[end], dotted)) ++end;
            if (isWord(script, i, end - i, "LOOP") || isWord(script, i, end - i, "NEXT")) {
                out += '\n';
                out += call;
            }
            out.append(script, i, end - i);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The first word of a line, in capitals.
std::string firstWord(const std::string& line, bool dotted) {
    size_t at = 0;
    while (at < line.size() && isBlank(line[at])) ++at;
    std::string word;
    while (at < line.size() && isNameChar(line[at], dotted)) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
    }
    return word;
}

bool endsInJoin(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && isBlank(line[end - 1])) --end;
    return end > 0 && line[end - 1] == '_';
}

// The budget's call after every line that may make a text longer: a line holds one simple
// statement at most. Not after a SELECT's first line, which its first CASE must follow.
std::string budgetGrowth(const std::string& script, bool dotted, const std::string& call) {
    std::string out;
    bool growing = false;    // a line of the statement so far has & or +
    bool selecting = false;  // the statement is a SELECT
    bool continued = false;  // the line before ended in a join
    size_t start = 0;
    for (;;) {
        size_t end = script.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = script.size();
        const std::string line = script.substr(start, end - start);
        if (!continued) selecting = firstWord(line, dotted) == "SELECT";
        out += line;
        out += '\n';
        growing = growing || line.find_first_of("&+") != std::string::npos;
        continued = endsInJoin(line);
        if (growing && !continued && !selecting) {
            out += call;
            growing = false;
        }
        if (last) return out;
        start = end + 1;
    }
}

// The budget's object: a formula with no parameter but its return value, whose every run
// spends a step.
class BudgetInstance : public hostkit::ReportingCalculation {
public:
    explicit BudgetInstance(StepBudget& budget)
        : budget_(budget), returned_(new hostkit::Parameter("ReturnValue", kDirectionOutput)) {
        ++budget_.liveInstances;
    }
    ~BudgetInstance() override {
        returned_->Release();
        --budget_.liveInstances;
    }
    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        *result = nullptr;
        if (!hostkit::sameNameAnyCase(ansiFromBstr(name), returned_->name)) return E_FAIL;
        returned_->AddRef();
        *result = returned_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection** result) override {
        *result = new hostkit::ParameterList({returned_});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Execute() override {
        if (budget_.spend()) return S_OK;
        message = "step budget spent";
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EndUse() override { return S_OK; }

private:
    StepBudget& budget_;
    hostkit::Parameter* returned_;
};

class BudgetFormula : public hostkit::FormulaDefinitionBase {
public:
    explicit BudgetFormula(StepBudget& budget) : budget_(budget) {}
    HRESULT STDMETHODCALLTYPE GetInstance(ICalculation** instance, LONG) override {
        *instance = new BudgetInstance(budget_);
        return S_OK;
    }

private:
    StepBudget& budget_;
};

}  // namespace

std::string withStepBudget(const std::string& script, bool dotted) {
    const std::string call = std::string(kBudgetFormula) + "()\n";
    return budgetGrowth(budgetLoops(script, dotted, call), dotted, call);
}

void StepBudget::start(int given) {
    steps = given;
    heldAtStart = FUZZ_HEAP_BYTES();
}

bool StepBudget::spend() {
    if (FUZZ_HEAP_BYTES() > heldAtStart + kHeldBytes) return false;
    return steps-- > 0;
}

RunHost::RunHost(Bytes& values, MadeObjects& objects, StepBudget& budget)
    : WithFormulas(-1), values_(values), objects_(objects), budget_(budget) {
    libraries = &runFormulas();
}

RunHost::~RunHost() {
    for (auto& [name, parameter] : parameters_) parameter->Release();
}

hostkit::Parameter* RunHost::find(const std::string& name) const {
    const auto found = parameters_.find(name);
    return found == parameters_.end() ? nullptr : found->second;
}

HRESULT STDMETHODCALLTYPE RunHost::GetParameterByName(BSTR name, ICalcParameter** result) {
    const std::string key = ansiFromBstr(name);
    hostkit::Parameter*& parameter = parameters_[key];
    if (parameter == nullptr) {
        parameter = new hostkit::Parameter(key, kDirectionInputOutput);
        HostValue given = readHostValue(values_, objects_);
        VariantCopy(&parameter->value, const_cast<VARIANT*>(&given.value.get()));  // mingw's source is not const
        parameter->level = given.level;
        parameter->status = given.status;
        parameter->timestamp = given.timestamp;
        parameter->recordId = values_.byte();
        parameter->hostText[values_.byte() % 4] = values_.text(8);
        parameter->calls = &calls;
    }
    parameter->AddRef();
    *result = parameter;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RunHost::FindFormula(BSTR name, IFormulaDefinition** definition,
                                               LONG* several) {
    if (hostkit::sameNameAnyCase(ansiFromBstr(name), kBudgetFormula)) {
        *several = 0;
        *definition = new BudgetFormula(budget_);
        return S_OK;
    }
    return WithFormulas::FindFormula(name, definition, several);
}

hostkit::FormulaLibraries& runFormulas() {
    static hostkit::FormulaLibraries* const libraries = [] {
        auto* made = new hostkit::FormulaLibraries;
        made->add(0, {"F", "ReturnValue = X\n", {{"X", kDirectionInput}}});
        made->add(0, {"DIFF", "ReturnValue = A - B\n",
                      {{"A", kDirectionInput}, {"B", kDirectionInput, 1, true}}});
        made->add(0, {"SPLIT", "LOW = X - 1\nHIGH = X * 2\nReturnValue = X\n",
                      {{"X", kDirectionInput}, {"LOW", kDirectionOutput}, {"HIGH", kDirectionInputOutput}}});
        made->add(0, {"NESTED", "ReturnValue = F(X) * 2\n", {{"X", kDirectionInput}}});
        made->add(0, {"FAILS", "ReturnValue = X / \"text\"\n", {{"X", kDirectionInput}}});
        made->add(0, {"SELF", "ReturnValue = SELF(X)\n", {{"X", kDirectionInput}}});
        made->add(0, {"TagSetValue", "ReturnValue = 1\n", {{"TAG", kDirectionInputOutput}, {"VALUE", kDirectionInput}}});
        made->add(0, {"TWICE", "ReturnValue = 1\n", {}});
        made->add(1, {"TWICE", "ReturnValue = 2\n", {}});
        return made;
    }();
    return *libraries;
}

}  // namespace fuzzing
