// Every client call an export makes on its successful path, made to fail in turn: the export
// still answers with the empty value or a message, keeps its promises about what it stores, and
// breaks no rule of the client library (leaks are the sanitizer build's to find).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "admin_support.h"
#include "calc_support.h"
#include "zentrel/zentrel.h"

namespace admin {
namespace {

// The failing call: its operation, and what it was made to answer.
struct Failure {
    std::string operation;
    const Injection& injection;
    Answer answer;

    // A write that answers "no value" claims success but stores nothing, which no caller can
    // tell: what was stored is then beyond the export's promise.
    bool silentWrite() const {
        static const std::vector<std::string> kWrites = {
            "WDBVALS", "WDBASCII", "SHRT2DB",  "LONG2DB",  "REID2DB",  "DUBL2DB",
            "CHBF2DB", "CREATEREC", "MAKUSABL", "MAKUNUSA", "DELETREC"};
        return injection.kind == TESSORA_FAULT_NO_VALUE &&
               std::find(kWrites.begin(), kWrites.end(), operation) != kWrites.end();
    }
};

class FaultLoopTest : public AdminTest {
protected:
    // Runs the export once cleanly, then again for each call of that run failing in turn.
    void everyCallFailing(const std::function<Answer()>& run,
                          const std::function<void(const Failure&)>& promise) {
        ASSERT_EQ(run(), Answer::empty());
        const std::vector<std::string> calls = loggedOperations();
        ASSERT_FALSE(calls.empty());
        for (const Injection& injection : kInjections) {
            for (size_t n = 0; n < calls.size(); ++n) {
                // The nth call is the kth call of its operation.
                const auto nth = static_cast<int32_t>(
                    std::count(calls.begin(), calls.begin() + static_cast<long>(n) + 1, calls[n]));
                SCOPED_TRACE("call " + std::to_string(n + 1) + " (" + calls[n] + " #" +
                             std::to_string(nth) + ") answering " + injection.what);
                TessoraStandInReset();
                load();
                TessoraStandInFail(calls[n].c_str(), nth, injection.kind, injection.value);
                const Answer answer = run();
                // A length fault answers only the calls that report a length.
                if (injection.kind != TESSORA_FAULT_LENGTH) {
                    EXPECT_EQ(TessoraStandInFaultsFired(), 1);
                }
                EXPECT_TRUE(answer.type == VT_EMPTY || answer.type == VT_BSTR) << answer.type;
                promise(Failure{calls[n], injection, answer});
                EXPECT_EQ(misuseMessages(), "");
            }
        }
    }
};

constexpr int32_t kFirstFree = 2000;
const std::string kScript = scriptOf(130);

TEST_F(FaultLoopTest, CreateTag) {
    const auto run = [] {
        Value node(kNode), reserved, definition("PumpDef"), name("P100"), description("Feed"),
            format("F1"), repository("Disk1"), units("kg"), area("North");
        double minimum = 1.5, maximum = 9.5;
        return take(TessoraCreateTag(node.get(), reserved.get(), definition.get(), name.get(),
                                     description.get(), format.get(), repository.get(),
                                     units.get(), area.get(), &minimum, &maximum));
    };
    // Nothing is undone after a failure; but success is never claimed for a tag not made.
    everyCallFailing(run, [](const Failure& failure) {
        if (failure.answer == Answer::empty() && !failure.silentWrite()) {
            EXPECT_GT(recordOf("P100"), 0);
        }
    });
}

TEST_F(FaultLoopTest, DeleteTag) {
    const auto run = [] {
        Value node(kNode), reserved, record("P1");
        return take(TessoraDeleteTag(node.get(), reserved.get(), record.get()));
    };
    everyCallFailing(run, [](const Failure& failure) {
        if (failure.answer == Answer::empty() && !failure.silentWrite()) {
            EXPECT_FALSE(exists(1000));
        }
    });
}

// A created record is either complete and reported as made, or gone and reported as failed;
// the one exception is the documented one: a record that could not be made usable stays.
TEST_F(FaultLoopTest, CreateCalcTag) {
    const auto run = [] {
        Calc calc;
        calc.script = kScript;
        return createCalc(calc);
    };
    everyCallFailing(run, [](const Failure& failure) {
        if (failure.silentWrite()) return;
        const int32_t record = recordOf("CALC9");
        if (failure.answer != Answer::empty()) {
            if (failure.operation != "MAKUSABL") {
                EXPECT_EQ(record, 0);
            }
            return;
        }
        ASSERT_GT(record, 0);
        const std::string lines = stored(record, tag::kLineCount);
        if (lines == "0") {  // the definition's map was not found: nothing is written
            EXPECT_EQ(TessoraStandInCallCount("CHBF2DB"), 0);
            return;
        }
        EXPECT_EQ(lines, "2");
        EXPECT_EQ(stored(record, tag::kLines + 1) + stored(record, tag::kLines + 2), kScript);
    });
}

TEST_F(FaultLoopTest, UpdateCalcTag) {
    const auto run = [] {
        Calc calc;
        calc.name = "CALC1";
        calc.script = kScript;
        return updateCalc(calc);
    };
    // Reported as done, the script is the new one whole, or, when the map was not found, the
    // old one untouched.
    everyCallFailing(run, [](const Failure& failure) {
        if (failure.answer != Answer::empty() || failure.silentWrite()) return;
        const std::string lines = stored(1100, tag::kLineCount);
        if (lines == "1") {
            EXPECT_EQ(TessoraStandInCallCount("CHBF2DB"), 0);
            EXPECT_EQ(stored(1100, tag::kLines + 1), "A = 1\nB = 2");
            return;
        }
        EXPECT_EQ(lines, "2");
        EXPECT_EQ(stored(1100, tag::kLines + 1) + stored(1100, tag::kLines + 2), kScript);
    });
}

TEST_F(FaultLoopTest, ReadCalcTagFields) {
    ReadBack read;
    const auto run = [&read] {
        read = readCalc("CALC1");
        return read.answer;
    };
    // A message leaves the script as it was; the empty value fills every out value.
    everyCallFailing(run, [&read](const Failure& failure) {
        if (failure.answer != Answer::empty()) {
            EXPECT_EQ(read.script, "<type 0>");
            return;
        }
        for (const std::string* out : {&read.description, &read.graphMinimum, &read.graphMaximum,
                                       &read.stepped, &read.valueFormat, &read.plantArea,
                                       &read.units, &read.script}) {
            EXPECT_NE(*out, "<type 0>");
        }
    });
}

}  // namespace
}  // namespace admin
