#include <gtest/gtest.h>

#include "support/on_windows.h"
#include "platform/locale_info.h"
#include "platform/stand_in_settings.h"

namespace {

TEST(LocaleInfo, DecimalSeparatorOfTheUserAsWindowsGivesIt) {
    char text[8] = {};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text), 2);
    EXPECT_STREQ(text, ".");

    StandInSetUserDecimalSeparator(",,,,");  // cut to three characters
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text), 4);
    EXPECT_STREQ(text, ",,,");
    char small[2] = {'x', 'x'};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, small, sizeof small), 0);
    StandInSetUserDecimalSeparator(nullptr);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text), 2);
    EXPECT_STREQ(text, ".");
}

// Our layer knows the one setting of the one locale the library asks for, and writes nothing
// to a buffer too small, which Windows does not promise.
TEST(LocaleInfo, OurLayerKnowsOnlyTheUsersDecimalSeparator) {
    SKIP_ON_WINDOWS("Windows knows every setting of every locale, and Wine fills a buffer too "
                    "small with what fits");
    char text[8] = {};
    StandInSetUserDecimalSeparator(",,,");
    char small[2] = {'x', 'x'};
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, small, sizeof small), 0);
    EXPECT_EQ(small[0], 'x') << "nothing written to a buffer too small";
    StandInSetUserDecimalSeparator(nullptr);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL, text, sizeof text), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x0F, text, sizeof text), 0);
}

}  // namespace
