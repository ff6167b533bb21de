#include <gtest/gtest.h>

#include <string>

#include "com/bstr_text.h"
#include "platform/code_page.h"
#include "platform/ole_auto.h"

namespace {

using OleText = std::basic_string<OLECHAR>;

// What the code page makes of the whole text: the answer for every text, ASCII or not.
std::string throughCodePage(const OleText& text) {
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(needed), '?');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

// Each text is narrowed into strings that held nothing, a longer text (on the heap) and a
// shorter one, as the values' texts are from run to run.
TEST(BstrText, NarrowingAgreesWithTheCodePageWhateverTheTextAndTheBufferHeld) {
    const OleText texts[] = {
        OLESTR(""),
        OLESTR("A"),
        OLESTR("\x7F"),
        OLESTR("\x80"),
        OLESTR("caf\u00E9"),
        OLESTR("\u00E9t\u00E9"),
        OLESTR("\u0141"),  // its low byte is 'A': a unit past ASCII must not narrow to it
        OLESTR("x\u0100y"),
        OleText(OLESTR("a\0b"), 3),
        OLESTR("\xD800"),  // a lone surrogate
        OleText(40, OLESTR('m')),
        OleText(20, OLESTR('m')) + OLESTR("\u00E9") + OleText(20, OLESTR('n')),
    };
    const std::string previous[] = {"", std::string(64, 'p'), "q"};
    for (const OleText& text : texts) {
        SCOPED_TRACE(testing::Message() << "text " << &text - texts);
        BstrHolder held(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
        const std::string expected = throughCodePage(text);
        EXPECT_EQ(ansiFromBstr(held.get()), expected);
        for (const std::string& before : previous) {
            std::string out = before;
            ansiFromBstr(held.get(), out);
            EXPECT_EQ(out, expected) << "after \"" << before << "\"";
        }
    }
}

TEST(BstrText, NullBstrIsTheEmptyText) {
    EXPECT_EQ(ansiFromBstr(nullptr), "");
    std::string out(64, 'p');
    ansiFromBstr(nullptr, out);
    EXPECT_EQ(out, "");
}

}  // namespace
