// Every allocation a catalogue export makes (the library's, the platform layer's and the client
// library's), made to fail in turn: the export answers as a clean call does or with a message,
// never claims a tag it did not make, breaks no rule of the client library, and the next call
// is clean.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "admin_support.h"
#include "calc_support.h"
#include "hardening/failing_allocations.h"
#include "support/on_windows.h"
#include "zentrel/zentrel.h"

namespace admin {
namespace {

using failing_allocations::Plan;

// An export's call with its arguments made outside the plan, the call alone under it.
using Call = std::function<Answer(Plan*)>;

class CatalogueAllocationFailures : public AdminTest {
protected:
    void everyAllocationFailing(const Call& call,
                                const std::function<void(const Answer&)>& promise) {
        const Answer clean = call(nullptr);
        TessoraStandInReset();
        load();
        Plan counting;
        ASSERT_EQ(call(&counting), clean);
        ASSERT_GT(counting.count, 3);
        for (long n = 1; n <= counting.count; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            TessoraStandInReset();
            load();
            Plan plan;
            plan.failAt = n;
            const Answer answer = call(&plan);
            EXPECT_TRUE(answer == clean || answer.type == VT_BSTR) << answer.type;
            promise(answer);
            EXPECT_EQ(misuseMessages(), "");
            TessoraStandInReset();
            load();
            EXPECT_EQ(call(nullptr), clean) << "the next call";
        }
    }
};

TEST_F(CatalogueAllocationFailures, CreateTag) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const Call call = [](Plan* plan) {
        Value node(kNode), reserved, definition("PumpDef"), name("P100"), description("Feed"),
            format("F1"), repository("Disk1"), units("kg"), area("North");
        double minimum = 1.5, maximum = 9.5;
        VARIANT result;
        {
            const failing_allocations::Armed armed(plan);
            result = TessoraCreateTag(node.get(), reserved.get(), definition.get(), name.get(),
                                      description.get(), format.get(), repository.get(),
                                      units.get(), area.get(), &minimum, &maximum);
        }
        return take(result);
    };
    everyAllocationFailing(call, [](const Answer& answer) {
        if (answer == Answer::empty()) {
            EXPECT_GT(recordOf("P100"), 0);
        }
    });
}

TEST_F(CatalogueAllocationFailures, ReadCalcTagFields) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const Call call = [](Plan* plan) {
        Value node(kNode), reserved, name("CALC1");
        Value description, minimum, maximum, stepped, format, area, units, script;
        VARIANT result;
        {
            const failing_allocations::Armed armed(plan);
            result = ReadCalcTagFields(node.get(), reserved.get(), name.get(), description.get(),
                                       minimum.get(), maximum.get(), stepped.get(), format.get(),
                                       area.get(), units.get(), script.get());
        }
        Answer answer = take(result);
        // What it read, so that a clean answer with a value lost is seen.
        if (answer == Answer::empty()) answer.text = textOf(*description) + "|" + textOf(*script);
        return answer;
    };
    everyAllocationFailing(call, [](const Answer&) {});
}

// The names of an array answer, joined: an answer that lost names would be seen.
Answer takeList(VARIANT result) {
    if (result.vt != (VT_ARRAY | VT_VARIANT)) return take(result);
    Answer answer{result.vt, ""};
    LONG upper = -1;
    SafeArrayGetUBound(result.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        SafeArrayGetElement(result.parray, &i, &element);
        answer.text += textOf(element) + ";";
        VariantClear(&element);
    }
    VariantClear(&result);
    return answer;
}

TEST_F(CatalogueAllocationFailures, TagList) {
    SKIP_ON_WINDOWS("operator new is replaced in the test program; the DLL has its own");
    const Call call = [](Plan* plan) {
        Value node(kNode), definition("PumpDef");
        VARIANT result;
        {
            const failing_allocations::Armed armed(plan);
            result = TessoraTagList(node.get(), nullptr, definition.get());
        }
        return takeList(result);
    };
    everyAllocationFailing(call, [](const Answer&) {});
}

}  // namespace
}  // namespace admin
