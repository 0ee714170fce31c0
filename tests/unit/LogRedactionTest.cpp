#include "comm/LogRedaction.h"

#include <gtest/gtest.h>

namespace {

TEST(LogRedactionTest, PasswordValuesAreMaskedAndTheRestKept)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"SSID":"Office","pass":"s3cret","type":"wifi"})", R"({"SSID":"Office","pass":"***","type":"wifi"})"},
        {R"({"pass" : "with \"quotes\" and \\ back","x":1})", R"({"pass" : "***","x":1})"},
        {R"({"types":[{"pass":"a"},{"pass":"b"}]})", R"({"types":[{"pass":"***"},{"pass":"***"}]})"},
        {R"({"pass":12345,"n":2})", R"({"pass":"***","n":2})"},
        {R"({"pass":{"nested":"x"}})", R"({"pass":"***"})"},
        {R"({"pass":"unterminated)", R"({"pass":"***")"},
        // Only the member named exactly "pass" is a secret.
        {R"({"name":"pass","password":"shown","passes":3})", R"({"name":"pass","password":"shown","passes":3})"},
        {R"({"note":"say \"pass\": here"})", R"({"note":"say \"pass\": here"})"},
        {"not json at all", "not json at all"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedactPasswords(c.text), c.expected) << c.text;
}

} // namespace
