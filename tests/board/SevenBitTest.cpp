// The data-byte encodings against the firmware's own examples, and each
// reader against its writer.

#include <gtest/gtest.h>

#include <firmata-client/ofSevenBit.h>

namespace {

TEST(SevenBit, GroupsCarryNumbersLeastSignificantFirst) {
    struct Case {
        std::uint32_t value;
        int groups;
        ofDataBytes bytes;
    };
    const Case cases[] = {
        {1023, 2, {0x7F, 0x07}},
        {9600, 3, {0x00, 0x4B, 0x00}},  // a serial port's speed
        {200, 2, {0x48, 0x01}},
        {16384, 3, {0x00, 0x00, 0x01}},
        {0x1FFFFF, 3, {0x7F, 0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        ofDataBytes out;
        ofAppendGroups(out, c.value, c.groups);
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(ofReadGroups(c.bytes, 0, c.groups), c.value);
    }
    EXPECT_EQ(ofGroupCount(0), 1);
    EXPECT_EQ(ofGroupCount(16383), 2);
    EXPECT_EQ(ofGroupCount(16384), 3);
    EXPECT_EQ(ofValue14(0x7F, 0x07), 1023);
    // Never past the end, never a status bit into the value.
    EXPECT_EQ(ofReadGroups({0x05}, 0, 3), 5u);
    EXPECT_EQ(ofReadGroups({0xFF, 0x01}, 0, 2), 0x7Fu | (1u << 7));
    // Wider numbers (a pin state of eight groups) in 64 bits.
    EXPECT_EQ(ofReadWideGroups(ofDataBytes(8, 0x7F), 0, 8), (std::uint64_t(1) << 56) - 1);
    EXPECT_EQ(ofReadWideGroups({0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, 5), std::uint64_t(1) << 28);
    EXPECT_EQ(ofReadWideGroups({0x85, 0x01}, 0, 4), 5u | (1u << 7));
}

TEST(SevenBit, PairsCarryBytesAndText) {
    ofDataBytes out;
    ofAppendPairs(out, std::string("A\xE9"));
    EXPECT_EQ(out, (ofDataBytes{0x41, 0x00, 0x69, 0x01}));
    EXPECT_EQ(ofReadPairString(out, 0), "A\xE9");
    out.push_back(0x42);  // a byte without its partner is dropped
    EXPECT_EQ(ofReadPairs(out, 0), (ofDataBytes{0x41, 0xE9}));
    EXPECT_EQ(ofReadPairs(out, 2, 4), (ofDataBytes{0xE9}));
}

TEST(SevenBit, PackedBytesMatchTheOneWireExamples) {
    // A ROM found by a search on pin 10, as the firmware sends it.
    const ofDataBytes rom{0x28, 0xFF, 0x4C, 0x6E, 0x74, 0x16, 0x03, 0xD0};
    const ofDataBytes packedRom{0x28, 0x7E, 0x33, 0x72, 0x46, 0x4E, 0x45, 0x01, 0x50, 0x01};
    ofDataBytes out;
    ofAppendPacked(out, rom);
    EXPECT_EQ(out, packedRom);
    EXPECT_EQ(ofPackedSize(8), 10u);
    EXPECT_EQ(ofReadPacked(packedRom, 0), rom);

    // Read 9 bytes with correlation id 0x1234, then write BE.
    out.clear();
    ofAppendPacked(out, {0x09, 0x00, 0x34, 0x12, 0xBE});
    EXPECT_EQ(out, (ofDataBytes{0x09, 0x00, 0x50, 0x11, 0x61, 0x17}));
    EXPECT_EQ(ofReadPacked(out, 0), (ofDataBytes{0x09, 0x00, 0x34, 0x12, 0xBE}));
}

TEST(SevenBit, Signed28IsSignAndMagnitude) {
    for (std::int32_t v : {0, 1, 200, -200, -15, OF_SIGNED28_MAX, -OF_SIGNED28_MAX}) {
        ofDataBytes out;
        ofAppendSigned28(out, v);
        ASSERT_EQ(out.size(), 5u);
        for (unsigned char b : out) EXPECT_LT(b, 0x80);
        EXPECT_EQ(ofReadSigned28(out, 0), v);
    }
    ofDataBytes out;
    ofAppendSigned28(out, -200);
    EXPECT_EQ(out, (ofDataBytes{0x48, 0x01, 0x00, 0x00, 0x08}));
}

TEST(SevenBit, CustomFloatMatchesTheFirmwareAndRoundTrips) {
    ofDataBytes out;
    ASSERT_TRUE(ofAppendCustomFloat(out, 500));
    EXPECT_EQ(out, (ofDataBytes{0x05, 0x00, 0x00, 0x34}));
    for (double v : {0.0, 1.0, 0.5, 123.456, -250.0, 8000.0, 1e6}) {
        ofDataBytes bytes;
        ASSERT_TRUE(ofAppendCustomFloat(bytes, v)) << v;
        ASSERT_EQ(bytes.size(), 4u);
        for (unsigned char b : bytes) EXPECT_LT(b, 0x80);
        EXPECT_NEAR(ofReadCustomFloat(bytes, 0), v, 1e-9 * (1 + std::fabs(v))) << v;
    }
    ofDataBytes refused;
    EXPECT_FALSE(ofAppendCustomFloat(refused, 1e12));
    EXPECT_FALSE(ofAppendCustomFloat(refused, std::nan("")));
    EXPECT_TRUE(refused.empty());
}

}  // namespace
