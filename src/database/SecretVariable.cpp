#include "SecretVariable.h"

#include <QtGlobal>

#include <cstring>
#include <string.h>  // explicit_bzero

extern char** environ;

QByteArray SecretVariable::take(const char* name)
{
    const size_t length = std::strlen(name);
    QByteArray value;
    bool found = false;
    // Every entry of that name: a program may be started with one twice,
    // and unsetenv drops them all from the list.
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=')
            continue;
        char* bytes = *entry + length + 1;
        if (!found)
            value = QByteArray(bytes);
        found = true;
        ::explicit_bzero(bytes, std::strlen(bytes));
    }
    qunsetenv(name);
    return value;
}
