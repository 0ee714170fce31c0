#include "comm/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::string text;
    std::string expected;
};

void ExpectRedacted(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(RedactPasswords(c.text), c.expected) << c.text.substr(0, 200);
}

// JSON texts are judged by their parsed keys: a key spelt with escapes is still "pass", at any depth. A
// text with a password is written out again on one line; one without is kept byte for byte.
TEST(LogRedactionTest, PasswordMembersAreMaskedByTheirParsedKeys)
{
    ExpectRedacted({
        {R"({"SSID":"Office","pass":"s3cret","type":"wifi"})", R"({"SSID":"Office","pass":"***","type":"wifi"})"},
        {R"({"p\u0061ss":"s3cret","SSID":"Office"})", R"({"SSID":"Office","pass":"***"})"},
        {R"({"\u0070\u0061\u0073\u0073" : "s3cret"})", R"({"pass":"***"})"},
        {R"({"pass" : "with \"quotes\" and \\ back","x":1})", R"({"pass":"***","x":1})"},
        {R"({"types":[{"type":"wifi","p\u0061ss":"a","ips":{"pass":"b"}},{"pass":{"nested":"c"}}],"pass":[1]})",
            R"({"pass":"***","types":[{"ips":{"pass":"***"},"pass":"***","type":"wifi"},{"pass":"***"}]})"},
        {R"({"pass":12345,"n":2})", R"({"n":2,"pass":"***"})"},
        {R"({"pass":"first","pass":"second"})", R"({"pass":"***"})"},
        // The rest stays readable, line end included.
        {"{\"SSID\":\"Caf\\u00e9 \xe2\x98\x95\",\"pass\":\"s3cret\"}\n",
            "{\"SSID\":\"Caf\xc3\xa9 \xe2\x98\x95\",\"pass\":\"***\"}\n"},
        // Only a member named exactly "pass" is a secret.
        {R"({"name": "pass", "password": "shown", "passes": 3, "Pass": 1})",
            R"({"name": "pass", "password": "shown", "passes": 3, "Pass": 1})"},
        {R"({"note":"say \"pass\": here","p\u0061ssword":1})", R"({"note":"say \"pass\": here","p\u0061ssword":1})"},
        {"", ""},
    });
}

// What cannot be parsed may still carry a password: anything that looks like a "pass" member is masked,
// however its key is spelt, and the rest is kept as it came.
TEST(LogRedactionTest, TextsThatAreNotJsonAreMaskedByTheirLook)
{
    ExpectRedacted({
        {R"({"types":[{"p\u0061ss":"unterminated)", R"({"types":[{"p\u0061ss":"***")"},
        {R"({"pass":{"open":[1,2)", R"({"pass":"***")"},
        {R"({"a":1} {"pass":"s3cret"})", R"({"a":1} {"pass":"***"})"},
        {R"({"a":1 /* "p\u0061ss": "s3cret" */})", R"({"a":1 /* "p\u0061ss": "***" */})"},
        // A stray quote before it does not hide the key.
        {R"(x" {"pass":"s3cret", "SSID":"Office"})", R"(x" {"pass":"***", "SSID":"Office"})"},
        {R"(<p>"pass": hunter2 and more</p>)", R"(<p>"pass": "***" and more</p>)"},
        {"not json at all", "not json at all"},
        {R"({"pass")", R"({"pass")"},
    });
    // Beyond the bounds of a parse (too large, too deep) the look still finds it.
    const std::string large = R"({"pad":")" + std::string(1100 * 1024, 'x') + R"(","p\u0061ss":"s3cret"})";
    const std::string deep = std::string(40, '[') + R"({"pass":"s3cret"})" + std::string(40, ']');
    for (const std::string& text : {large, deep}) {
        const std::string redacted = RedactPasswords(text);
        EXPECT_EQ(redacted.find("s3cret"), std::string::npos);
        EXPECT_NE(redacted.find(R"(ss":"***")"), std::string::npos);
    }
}

} // namespace
