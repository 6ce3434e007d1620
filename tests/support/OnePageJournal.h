#pragma once

#include <QByteArray>

// What another account can write beside a database: a rollback journal's
// header that says the database had one page of 4096 bytes before a write
// began, and no page to put back. SQLite, taking it for a write that did not
// end, cuts the database to that page. Header only, so the database layer's
// tests can use it without the widget layers' support library.
inline QByteArray onePageJournal()
{
    QByteArray header = QByteArray::fromHex("d9d505f920a163d7");
    for (const quint32 field : {0u, 0x12345678u, 1u, 512u, 4096u})  // records, checksum, pages, sector, page size
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((field >> shift) & 0xff));
    return header.leftJustified(8192, '\0');
}
