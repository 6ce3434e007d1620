#pragma once

#include <QString>

// The one rule every stored password follows, so that each of them can be
// typed into the login again: the login trims what is typed and takes at
// most 10 characters.
class PasswordRule
{
public:
    PasswordRule() = delete;

    static constexpr int MaxLength = 10;
    static bool acceptable(const QString& password);
};
