// The stand-in runtime's scenario format: every command, the escapes and the rejected lines.
#include <gtest/gtest.h>

#include "standin/scenario.h"

namespace {

// Flattens a step to kind|text|value|value2 so that a whole scenario can be compared as strings.
// The kind is used as an index, so names must stay in the order of the enum. The headers are left
// out and have to be checked separately.
std::string describe(const ScenarioStep& step) {
    const char* names[] = {"request", "message-string", "message-json", "keys", "key", "delay", "quit", "fault"};
    return std::string(names[static_cast<int>(step.kind)]) + "|" + step.text + "|" + std::to_string(step.value) +
           "|" + std::to_string(step.value2);
}

TEST(StandInScenario, EveryCommand) {
    const Scenario s = parse_scenario(
        "# comment\r\n"
        "\n"
        "request http://localhost:8080/index.html?x=1\r\n"
        "request https://game.test/a.ogg  Range: bytes=5-9\\r\\nIf-Range: \\x22x\\x22 \n"
        "request-as HEAD  https://game.test/a.ogg Range: bytes=0-0\n"
        "message-string  two spaces\\nand a break \n"
        "message-json {\"a\": [1, 2]}\n"
        "keys ctrl+shift\n"
        "keys alt ctrl\n"
        "keys none\n"
        "key down F11\n"
        "key SYSTEM_KEY_DOWN return\n"
        "key up 0x4D\n"
        "key sysup 82\n"
        "delay 250\n"
        "quit 3\n"
        "quit\n"
        "fault thread\n"
        "fault callback\n"
        "fault thread overflow\n"
        "fault callback illegal\n"
        "fault callback divide\n"
        "fault thread raise\n"
        "fault callback access\n"
        "fault pair\n"
        "clear-result 0x80004004 500\n"
        "clear-result -2147467259\n"
        "navigation-request off");
    const std::vector<std::string> expected = {
        "request|http://localhost:8080/index.html?x=1|0|0",
        "request|https://game.test/a.ogg|0|0",
        "request|https://game.test/a.ogg|0|0",
        "message-string| two spaces\nand a break |0|0",
        "message-json|{\"a\": [1, 2]}|0|0",
        "keys||3|0",
        "keys||5|0",
        "keys||0|0",
        "key||0|122",
        "key||2|13",
        "key||1|77",
        "key||3|82",
        "delay||250|0",
        "quit||3|0",
        "quit||0|0",
        "fault||0|0",
        "fault||1|0",
        "fault||0|4",
        "fault||1|1",
        "fault||1|2",
        "fault||0|3",
        "fault||1|0",
        "fault||2|0",
    };
    ASSERT_EQ(s.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(describe(s.steps[i]), expected[i]) << i;
    }
    EXPECT_EQ(s.steps[0].headers, "");
    EXPECT_EQ(s.steps[1].headers, "Range: bytes=5-9\r\nIf-Range: \"x\"");
    EXPECT_EQ(s.steps[1].method, "GET");
    EXPECT_EQ(s.steps[2].method, "HEAD");
    EXPECT_EQ(s.steps[2].headers, "Range: bytes=0-0");
    ASSERT_EQ(s.clearResults.size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(s.clearResults[0].code), 0x80004004u);
    EXPECT_EQ(s.clearResults[0].delayMs, 500u);
    EXPECT_EQ(static_cast<uint32_t>(s.clearResults[1].code), 0x80004005u);
    EXPECT_EQ(s.clearResults[1].delayMs, 0u);
    EXPECT_FALSE(s.navigationRequest);
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
}

TEST(StandInScenario, LinesNotUnderstoodAreReportedWithTheirNumber) {
    const Scenario s = parse_scenario("request\nkeys meta\nkey press F11\nkey down NOPE\ndelay -1\nquit x\n"
                                      "clear-result\nfly away\nnavigation-request maybe\nfault\nfault everywhere\n"
                                      "fault thread melt\nfault callback divide twice\nfault pair divide\n"
                                      "request-as HEAD\n");
    EXPECT_TRUE(s.steps.empty());
    ASSERT_EQ(s.errors.size(), 15u);
    EXPECT_EQ(s.errors[0], "line 1: not understood: request");
    EXPECT_EQ(s.errors[1].rfind("line 2: ", 0), 0u);
    EXPECT_EQ(s.errors[8].rfind("line 9: ", 0), 0u);
    EXPECT_EQ(s.errors[14], "line 15: not understood: request-as HEAD");
}

// A sequence that is not a known escape stays as written, backslash included, and so does a lone
// backslash at the end.
TEST(StandInScenario, TextEscapes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"}, {"a\\r\\n", "a\r\n"}, {"\\t", "\t"}, {"c:\\\\x", "c:\\x"},
        {"\\x41\\x7e", "A~"}, {"\\xZZ", "\\xZZ"}, {"\\q", "\\q"}, {"end\\", "end\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unescape_scenario_text(c.in), c.out) << c.in;
    }
}

// A single digit names its key, so "7" is the character code 55, while "13" is taken as the code
// itself. F24 is 0x70 + 23 = 0x87, and F25 and 256 lie out of range.
TEST(StandInScenario, VirtualKeys) {
    const struct {
        const char* in;
        int32_t vk;
    } cases[] = {
        {"F1", 0x70}, {"f11", 122}, {"F24", 0x87}, {"F25", -1}, {"m", 'M'}, {"7", '7'},
        {"13", 13}, {"0x7A", 122}, {"RETURN", 13}, {"enter", 13}, {"Escape", 27}, {"SPACE", 32},
        {"256", -1}, {"", -1}, {"shift", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_virtual_key(c.in), c.vk) << c.in;
    }
}

}  // namespace
