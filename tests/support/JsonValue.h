// JsonValue: a JSON text parsed whole, strictly by the grammar of RFC 8259, for the tests that read
// the files the library writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct JsonValue
{
    enum Kind
    {
        JSON_NULL,
        JSON_BOOL,
        JSON_NUMBER,
        JSON_STRING,
        JSON_ARRAY,
        JSON_OBJECT,
    };

    Kind kind = JSON_NULL;
    bool bValue = false;
    double dValue = 0.0;
    std::string sValue;
    std::vector<JsonValue> items;
    // In the text's order; a name given twice is refused by the parser.
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member of that name of an object; null when there is none or this is no object.
    const JsonValue* Find(const std::string& sName) const;
    bool IsNumber() const { return kind == JSON_NUMBER; }
    bool IsString() const { return kind == JSON_STRING; }
};

// The whole text as one value, with nothing but white space around it; false, with where and why in
// *pProblem, for any text that is not JSON.
bool ParseJson(const std::string& sText, JsonValue& value, std::string* pProblem);
