#pragma once
// Account names: a platform may hold several logins, each a named account
// with its own browser profile beside the default one. The default account
// has no name (empty text) and keeps the platform's original profile.

#include <string>

namespace qc {

// Longest account name, in characters (code points).
inline constexpr int ACCOUNT_NAME_MAX_CHARS = 32;

// Accepts 1 to 32 characters, each an ASCII letter or digit, "-", "_" or a
// CJK character (Han, kana, Hangul), and no Windows device name (CON, NUL,
// COM1 ...) since the name becomes a folder name. ValidationError otherwise,
// naming the value and the rule.
void validate_account_name(const std::string& name);

// Whether two account names share a folder on a case-insensitive file
// system (Windows): equal when ASCII letter case is ignored.
bool same_account_folder(const std::string& a, const std::string& b);

// "默认账号" for the default account, else the name: how messages name an account.
std::string account_label(const std::string& account);

}  // namespace qc
