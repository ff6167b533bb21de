// The usage classification of conditional writes, checked against a plain statement of its
// rules over random nested scripts. The binder keeps lists so that it does not walk its whole
// table for every conditional body; the reference below walks the whole table every time, so
// any entry those lists miss or visit wrongly shows as a difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;
using testing_support::usageName;

// What binding does to the entries of a generated script, in source order.
struct Step {
    enum Kind { Read, Write, ReadWrite, Conditional, IfElse } kind;
    int name;
    std::vector<Step> body;       // Conditional: the body; IfElse: the THEN part
    std::vector<Step> otherwise;  // IfElse: the ELSE part
};
using Steps = std::vector<Step>;

Step access(Step::Kind kind, int name) { return Step{kind, name, {}, {}}; }
Step branch(Step::Kind kind) { return Step{kind, -1, {}, {}}; }

std::string nameOf(int name) { return "N" + std::to_string(name); }

// The rules, applied to the whole table at every body.
class Reference {
public:
    void run(const Steps& steps) {
        for (const Step& step : steps) apply(step);
    }

    std::string usages() const {
        std::string text;
        for (const auto& [name, usage] : table_) {
            if (!text.empty()) text += ' ';
            text += nameOf(name) + ":" + usageName(usage);
        }
        return text;
    }

private:
    ParamUsage& usage(int name) {
        for (auto& [known, usage] : table_) {
            if (known == name) return usage;
        }
        table_.emplace_back(name, Unclassified);
        return table_.back().second;
    }

    void read(int name) {
        ParamUsage& u = usage(name);
        if (u == Unclassified) u = Input;
        if (u == PartialOutput) u = InputOutput;
    }

    void write(int name) {
        ParamUsage& u = usage(name);
        if (u == Unclassified) u = Output;
        if (u == Input) u = InputOutput;
    }

    void apply(const Step& step) {
        switch (step.kind) {
        case Step::Read: read(step.name); return;
        case Step::Write: write(step.name); return;
        case Step::ReadWrite: read(step.name); write(step.name); return;
        case Step::Conditional: conditional(step.body); return;
        case Step::IfElse: ifElse(step); return;
        }
    }

    // Whether each entry is Unclassified now; entries made later count as Unclassified.
    std::vector<bool> unclassified() const {
        std::vector<bool> now;
        for (const auto& entry : table_) now.push_back(entry.second == Unclassified);
        return now;
    }

    static bool wasUnclassified(const std::vector<bool>& before, size_t i) {
        return i >= before.size() || before[i];
    }

    // A body that may not run: what was Unclassified before it and is Output after it is
    // written on some paths only.
    void conditional(const Steps& body) {
        const std::vector<bool> before = unclassified();
        run(body);
        for (size_t i = 0; i < table_.size(); ++i) {
            if (wasUnclassified(before, i) && table_[i].second == Output) {
                table_[i].second = PartialOutput;
            }
        }
    }

    // What the THEN part wrote of the entries Unclassified before the IF is set Unclassified
    // again for the ELSE part; the older of those that the THEN part left alone become
    // PartialOutput. After the ELSE part, what the THEN part wrote and the ELSE part did not
    // is PartialOutput, or InputOutput when the ELSE part read it first; what only the ELSE
    // part made and wrote is PartialOutput.
    void ifElse(const Step& step) {
        const std::vector<bool> before = unclassified();
        run(step.body);
        std::vector<size_t> writtenInThen;
        for (size_t i = 0; i < table_.size(); ++i) {
            if (!wasUnclassified(before, i)) continue;
            ParamUsage& u = table_[i].second;
            if (u == Output) {
                writtenInThen.push_back(i);
                u = Unclassified;
            } else if (u == Unclassified && i < before.size()) {
                u = PartialOutput;
            }
        }
        const size_t elseStart = table_.size();
        run(step.otherwise);
        for (size_t i = elseStart; i < table_.size(); ++i) {
            if (table_[i].second == Output) table_[i].second = PartialOutput;
        }
        for (size_t i : writtenInThen) {
            ParamUsage& u = table_[i].second;
            if (u == Input) u = InputOutput;
            if (u == Unclassified) u = PartialOutput;
        }
    }

    std::vector<std::pair<int, ParamUsage>> table_;  // in order of first use
};

// Writes a random script and, beside it, the steps its binding takes.
class Generator {
public:
    // Few names make bodies meet entries that enclosing IFs set pending.
    Generator(uint32_t seed, int names) : random_(seed), names_(names) {}

    // One to three statements, nested at most depth levels further.
    void statements(int depth, std::string& text, Steps& steps) {
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) statement(depth, text, steps);
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // Now and then a name not met before, so that names first appear deep inside bodies.
    int name() {
        if (met_ == 0 || (met_ < names_ && pick(0, 2) == 0)) return ++met_;
        return pick(1, met_);
    }

    // Always a primary, so that it fits wherever the grammar takes one. Constants are as
    // common as names, so that not every entry is read before anything writes it.
    void expression(int depth, std::string& text, Steps& steps) {
        switch (pick(0, depth > 0 ? 4 : 2)) {
        case 0: case 1:
            text += std::to_string(pick(1, 9));
            return;
        case 2: {
            const int n = name();
            text += nameOf(n);
            steps.push_back(access(Step::Read, n));
            return;
        }
        case 3:
            text += "(";
            expression(depth - 1, text, steps);
            text += " + ";
            expression(depth - 1, text, steps);
            text += ")";
            return;
        default:
            ifExpression(depth - 1, text, steps);
            return;
        }
    }

    // An IF expression is bound as an IF statement whose parts read and never write.
    void ifExpression(int depth, std::string& text, Steps& steps) {
        text += "(IF ";
        expression(depth, text, steps);
        text += " THEN ";
        Step step = branch(Step::Conditional);
        expression(depth, text, step.body);
        if (pick(0, 1) == 1) {
            step.kind = Step::IfElse;
            text += " ELSE ";
            expression(depth, text, step.otherwise);
        }
        text += ")";
        steps.push_back(std::move(step));
    }

    // IFs with an ELSE part are the most common statement: their rules are the intricate ones.
    void statement(int depth, std::string& text, Steps& steps) {
        switch (depth > 0 ? pick(0, 13) : pick(0, 3)) {
        case 0: case 1: case 2: assignment(text, steps, ""); return;
        case 3: assignment(text, steps, ".STATUS"); return;
        case 4: case 5: case 6: case 7: ifStatement(depth, true, text, steps); return;
        case 8: case 9: ifStatement(depth, false, text, steps); return;
        case 10: forLoop(depth, text, steps); return;
        case 11: doLoop(depth, pick(0, 1) == 0 ? "WHILE " : "UNTIL ", text, steps); return;
        case 12: doLoopTestedAfter(depth, text, steps); return;
        default: select(depth, text, steps); return;
        }
    }

    // The value is bound before the target; a tag's status is loaded and stored.
    void assignment(std::string& text, Steps& steps, const char* member) {
        const int target = name();
        text += nameOf(target) + member + " = ";
        expression(2, text, steps);
        text += "\n";
        steps.push_back(access(*member != '\0' ? Step::ReadWrite : Step::Write, target));
    }

    // As often as not, a part of an IF starts with a write: what the parts write is what the
    // IF's rules decide.
    void part(int depth, std::string& text, Steps& steps) {
        if (pick(0, 1) == 0) assignment(text, steps, "");
        statements(depth - 1, text, steps);
    }

    void ifStatement(int depth, bool withElse, std::string& text, Steps& steps) {
        text += "IF ";
        expression(1, text, steps);
        text += " THEN\n";
        Step step = branch(withElse ? Step::IfElse : Step::Conditional);
        part(depth, text, step.body);
        if (withElse) elsePart(depth, text, step.otherwise);
        text += "ENDIF\n";
        steps.push_back(std::move(step));
    }

    // ELSE, or ELSEIF: an IF of its own in the ELSE part, ended by the same ENDIF.
    void elsePart(int depth, std::string& text, Steps& steps) {
        if (pick(0, 1) == 0) {
            text += "ELSE\n";
            part(depth, text, steps);
            return;
        }
        text += "ELSEIF ";
        expression(1, text, steps);
        text += " THEN\n";
        Step step = branch(Step::Conditional);
        part(depth, text, step.body);
        if (pick(0, 1) == 1) {
            step.kind = Step::IfElse;
            elsePart(depth, text, step.otherwise);
        }
        steps.push_back(std::move(step));
    }

    // The header is bound as start, limit, the loop variable's write, then the step.
    void forLoop(int depth, std::string& text, Steps& steps) {
        const int variable = name();
        text += "FOR " + nameOf(variable) + " = ";
        expression(1, text, steps);
        text += " TO ";
        expression(1, text, steps);
        steps.push_back(access(Step::Write, variable));
        if (pick(0, 1) == 1) {
            text += " STEP ";
            expression(1, text, steps);
        }
        text += "\n";
        Step body = branch(Step::Conditional);
        statements(depth - 1, text, body.body);
        text += "NEXT\n";
        steps.push_back(std::move(body));
    }

    void doLoop(int depth, const char* test, std::string& text, Steps& steps) {
        text += std::string("DO ") + test;
        expression(1, text, steps);
        text += "\n";
        Step body = branch(Step::Conditional);
        statements(depth - 1, text, body.body);
        text += "LOOP\n";
        steps.push_back(std::move(body));
    }

    // Bound as if it ran once, whatever its test.
    void doLoopTestedAfter(int depth, std::string& text, Steps& steps) {
        text += "DO\n";
        statements(depth - 1, text, steps);
        text += pick(0, 1) == 0 ? "LOOP WHILE " : "LOOP UNTIL ";
        expression(1, text, steps);
        text += "\n";
    }

    // Every clause, its values and its body, is one conditional body.
    void select(int depth, std::string& text, Steps& steps) {
        text += "SELECT CASE ";
        expression(1, text, steps);
        text += "\n";
        Step clauses = branch(Step::Conditional);
        const int count = pick(1, 3);
        for (int i = 0; i < count; ++i) {
            text += "CASE ";
            caseValues(text, clauses.body);
            text += "\n";
            statements(depth - 1, text, clauses.body);
        }
        if (pick(0, 1) == 1) {
            text += "CASE ELSE\n";
            statements(depth - 1, text, clauses.body);
        }
        text += "ENDSELECT\n";
        steps.push_back(std::move(clauses));
    }

    void caseValues(std::string& text, Steps& steps) {
        const int count = pick(1, 2);
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ", ";
            switch (pick(0, 2)) {
            case 0: expression(1, text, steps); break;
            case 1: text += "IS > "; expression(1, text, steps); break;
            default:
                expression(1, text, steps);
                text += " TO ";
                expression(1, text, steps);
                break;
            }
        }
    }

    std::mt19937 random_;
    int names_;
    int met_ = 0;
};

TEST(UsageRules, RandomNestedScriptsClassifyAsThePlainRulesDo) {
    for (uint32_t seed = 1; seed <= 5000; ++seed) {
        Generator generator(seed, 2 + static_cast<int>(seed % 7));
        std::string text;
        Steps steps;
        generator.statements(2 + static_cast<int>(seed % 3), text, steps);
        Reference reference;
        reference.run(steps);
        ParsedScript parsed(text);
        ASSERT_EQ(parsed.result(), Success) << parsed.message() << "\n" << text;
        ASSERT_EQ(parsed.usages(), reference.usages()) << "seed " << seed << "\n" << text;
    }
}

}  // namespace
