#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ole_auto.h"

namespace {

using OleString = std::basic_string<OLECHAR>;

// The 32-bit byte length that the layout places just before the text.
uint32_t prefixOf(BSTR text) {
    uint32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(text) - sizeof length, sizeof length);
    return length;
}

TEST(Bstr, AllocStringStoresByteLengthPrefixAndTerminator) {
    const OleString text = OLESTR("h\u00e9llo \U0001F600");
    BSTR value = SysAllocString(text.c_str());
    ASSERT_NE(value, nullptr);
    EXPECT_NE(static_cast<const void*>(value), static_cast<const void*>(text.c_str()));
    EXPECT_EQ(prefixOf(value), text.size() * 2);
    EXPECT_EQ(SysStringLen(value), text.size());
    EXPECT_EQ(SysStringByteLen(value), text.size() * 2);
    EXPECT_EQ(OleString(value, text.size()), text);
    EXPECT_EQ(value[text.size()], OLESTR('\0'));
    SysFreeString(value);
}

TEST(Bstr, AllocStringLenKeepsEmbeddedZerosAndZeroFillsWithoutText) {
    const OLECHAR source[] = {OLESTR('a'), OLESTR('\0'), OLESTR('b'), OLESTR('c')};
    BSTR copied = SysAllocStringLen(source, 3);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(SysStringLen(copied), 3u);
    EXPECT_EQ(OleString(copied, 3), OleString(source, 3));
    EXPECT_EQ(copied[3], OLESTR('\0'));  // terminated even though the source continues

    BSTR blank = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(prefixOf(blank), 10u);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(blank[i], OLESTR('\0')) << i;
    }

    BSTR empty = SysAllocStringLen(OLESTR("ignored"), 0);
    ASSERT_NE(empty, nullptr);  // an empty BSTR is not a null one
    EXPECT_EQ(prefixOf(empty), 0u);
    EXPECT_EQ(empty[0], OLESTR('\0'));

    SysFreeString(copied);
    SysFreeString(blank);
    SysFreeString(empty);
}

TEST(Bstr, ByteLenStringsKeepExactLengthAndAreTerminatedForAnyParity) {
    const char data[] = "\x01\x00\xff\x7f\x80\x00\x42";
    for (UINT length : {0u, 1u, 2u, 3u, 4u, 7u}) {
        SCOPED_TRACE(length);
        BSTR value = SysAllocStringByteLen(data, length);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(prefixOf(value), length);
        EXPECT_EQ(SysStringByteLen(value), length);
        EXPECT_EQ(SysStringLen(value), length / 2);
        const auto* bytes = reinterpret_cast<const unsigned char*>(value);
        EXPECT_EQ(std::memcmp(bytes, data, length), 0);
        EXPECT_EQ(bytes[length], 0);
        EXPECT_EQ(bytes[length + 1], 0);
        // The first whole character after the data is a zero character, so that scanning by
        // characters stops even when the last one is only half filled.
        EXPECT_EQ(value[(length + 1) / 2], OLESTR('\0'));
        SysFreeString(value);
    }

    BSTR blank = SysAllocStringByteLen(nullptr, 3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringByteLen(blank), 3u);
    SysFreeString(blank);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, LengthsWhoseByteCountOverflowsAreRejected) {
    // 0x80000000 characters are 2^32 bytes: the prefix would wrap to 0 and the block be tiny.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
