/*
 * Accepts non-empty passwords up to MaxLength characters, without leading or trailing whitespace.
 */
#include "PasswordRule.h"

bool PasswordRule::acceptable(const QString& password)
{
    return !password.isEmpty() && password.size() <= MaxLength && password.trimmed() == password;
}
