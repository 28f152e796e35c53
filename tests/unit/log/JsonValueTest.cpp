// The tests' JSON parser, which the trace's tests rely on to refuse a file a viewer would refuse.
#include "support/JsonValue.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonValueTest, RefusesEveryTextTheGrammarDoesNotAllow)
{
    // Two refused texts are well formed by the JSON grammar itself: the object that repeats the
    // key "a", and the 300 nested arrays, whose brackets balance, so only their depth can rule
    // them out.
    const struct
    {
        // A std::string rather than a char pointer, so that the case built with length 4 keeps its
        // trailing NUL; cut at the NUL it would read as the valid "[1]".
        std::string sText;
        bool bJson;
    } cases[] = {
        {R"( {"a":[1,-2.5e3,0.25,true,false,null,"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"],"b":{}} )", true},
        {"[]", true},
        {"", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{'a':1}", false},
        {"{\"a\" 1}", false},
        {"{\"a\":1,\"a\":2}", false},
        {"[01]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[1e]", false},
        {"[+1]", false},
        {"[\"tab\there\"]", false},
        {"[\"\\x\"]", false},
        {"[\"\\u12\"]", false},
        {"[\"\\udc00\"]", false},
        {"[\"\\ud83d\"]", false},
        {"[\"open]", false},
        {"[1] [2]", false},
        {"[tru]", false},
        {std::string("[1]\0", 4), false},
        {std::string(300, '[') + std::string(300, ']'), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sText);
        JsonValue value;
        std::string sProblem;
        EXPECT_EQ(ParseJson(c.sText, value, &sProblem), c.bJson) << sProblem;
        // The problem text must be filled on refusal and stay empty on success.
        EXPECT_EQ(sProblem.empty(), c.bJson);
    }
}

TEST(JsonValueTest, KeepsValuesAndTheOrderOfMembers)
{
    JsonValue value;
    std::string sProblem;
    ASSERT_TRUE(ParseJson(R"({"z":[1.5,"a\u00e9"],"a":{"n":-3}})", value, &sProblem)) << sProblem;
    ASSERT_EQ(value.members.size(), 2u);
    // "z" comes first in the text but sorts after "a", so a sorted container would fail here.
    EXPECT_EQ(value.members[0].first, "z");
    const JsonValue* pList = value.Find("z");
    ASSERT_TRUE(pList && pList->items.size() == 2);
    EXPECT_EQ(pList->items[0].dValue, 1.5);
    // The raw literal hands the parser the six-character escape, which must come back as the two
    // UTF-8 bytes of U+00E9.
    EXPECT_EQ(pList->items[1].sValue, "a\xc3\xa9");
    EXPECT_EQ(value.Find("a")->Find("n")->dValue, -3.0);
    EXPECT_EQ(value.Find("missing"), nullptr);
}
