// Account names: which names make an account, and which are refused.
#include <gtest/gtest.h>

#include "core/account_name.h"
#include "core/errors.h"

using namespace qc;

TEST(AccountName, AcceptsAndRefusesByTheNameRule) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"main", true},
        {"clips-2_b", true},
        {"主号", true},
        {"剪辑号-01", true},
        {"サブ", true},                            // kana
        {"부계정", true},                          // Hangul
        {std::string(32, 'a'), true},              // 32 characters
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二", true},  // 32 CJK characters (96 bytes)
        {"", false},
        {std::string(33, 'a'), false},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三", false},  // 33 CJK characters
        {"a b", false},                            // blank
        {"a.b", false},                            // dot: never a folder trick
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"主号　", false},                         // ideographic space
        {"ｍａｉｎ", false},                       // full-width letters
        {"１２", false},                           // full-width digits
        {"é", false},                              // a letter outside ASCII and CJK
        {"😀", false},
        {"CON", false},                            // Windows device names
        {"nul", false},
        {"com1", false},
        {"com10", true},
        {std::string("a\xff", 2), false},          // invalid UTF-8
    };
    for (const Case& c : cases) {
        bool accepted = true;
        try {
            validate_account_name(c.name);
        } catch (const ValidationError& error) {
            accepted = false;
            EXPECT_NE(std::string(error.what()).find("account name"), std::string::npos) << error.what();
        }
        EXPECT_EQ(accepted, c.accepted) << "name: " << c.name;
    }
}
