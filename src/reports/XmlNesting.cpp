/*
 * Checks, chunk by chunk, that a stream of XML bytes is one well-nested element tree. feed() scans
 * for tags; tag() pushes each start tag's name onto one flat byte buffer and pops it at the
 * matching end tag; text() refuses non-blank text outside the root. A tag cut between two chunks
 * is kept, with any quote open in it, and completed by the next feed(). Only the first failure's
 * text is kept. finish(), called after the last feed(), then returns false; it also fails when a
 * tag or element is left open or no element was seen.
 */
#include "XmlNesting.h"

#include <cstring>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ">" that ends a tag, from `from` on, past quoted values; `quote` is the
// quote open at `from` and at the end when there is none.
const char* tagEnd(const char* from, const char* end, char& quote)
{
    const char* p = from;
    while (p < end) {
        if (quote) {
            // Inside a quoted value a ">" ends nothing, so the scan jumps to the closing quote;
            // with none in this chunk, the tag stays unfinished.
            const auto* close = static_cast<const char*>(std::memchr(p, quote, size_t(end - p)));
            if (!close)
                return nullptr;
            quote = 0;
            p = close + 1;
            continue;
        }
        const char c = *p;
        if (c == '>')
            return p;
        if (c == '"' || c == '\'')
            quote = c;
        ++p;
    }
    return nullptr;
}

}

bool XmlNesting::fail(const char* what)
{
    if (m_error.isEmpty())
        m_error = QByteArray(what);
    return false;
}

void XmlNesting::text(const char* begin, const char* end)
{
    // Text inside the root is anything; outside it only blanks.
    if (!m_starts.empty())
        return;
    for (const char* c = begin; c < end; ++c) {
        if (!blank(*c)) {
            fail("text outside the root element");
            return;
        }
    }
}

void XmlNesting::tag(const char* begin, const char* end)
{
    const char* name = begin + 1;
    const char* last = end - 1;  // the ">"
    // Empty tags, anything starting "<!" (comments, CDATA, DOCTYPE) and a blank after "<" are
    // refused rather than parsed.
    if (name == last || *name == '!' || blank(*name)) {
        fail("a tag this check does not read");
        return;
    }
    if (*name == '?') {
        // An instruction passes only before the root element and only when it ends in "?>".
        if (m_rootSeen || last[-1] != '?')
            fail("an instruction that is not the declaration");
        return;
    }
    if (*name == '/') {
        ++name;
        const char* nameEnd = last;
        while (nameEnd > name && blank(nameEnd[-1]))
            --nameEnd;
        const auto size = size_t(nameEnd - name);
        if (m_starts.empty()) {
            fail("an end tag with no element open");
            return;
        }
        const int start = m_starts.back();
        // Open names sit end to end in m_names, with each one's offset in m_starts. After <a><bc>,
        // m_names is "abc" and m_starts is {0, 1}, so </bc> must match the 2 bytes from offset 1.
        if (m_names.size() - size_t(start) != size || std::memcmp(m_names.data() + start, name, size) != 0) {
            fail("an end tag that does not close the element open");
            return;
        }
        m_names.resize(size_t(start));
        m_starts.pop_back();
        return;
    }
    if (m_starts.empty() && m_rootSeen) {
        fail("a second root element");
        return;
    }
    m_rootSeen = true;
    // A self-closing tag counts as the root, yet it leaves nothing open.
    if (last[-1] == '/')
        return;
    const char* nameEnd = name;
    while (nameEnd < last && !blank(*nameEnd) && *nameEnd != '/')
        ++nameEnd;
    m_starts.push_back(int(m_names.size()));
    m_names.insert(m_names.end(), name, nameEnd);
}

void XmlNesting::feed(const char* data, qint64 size)
{
    const char* p = data;
    const char* const end = data + size;
    // A tag cut at the end of the previous chunk is finished first, resuming from its saved quote
    // state.
    if (!m_pending.isEmpty() && m_error.isEmpty()) {
        const char* close = tagEnd(p, end, m_quote);
        if (!close) {
            m_pending.append(p, int(size));
            return;
        }
        m_pending.append(p, int(close + 1 - p));
        tag(m_pending.constData(), m_pending.constData() + m_pending.size());
        m_pending.clear();
        p = close + 1;
    }
    // One pass over the bytes: most tags and texts are a few bytes long,
    // shorter than a library call to search them is worth.
    const char* open = nullptr;
    char quote = 0;
    const char* textStart = p;
    for (; p < end; ++p) {
        const char c = *p;
        if (!open) {
            if (c == '<') {
                if (m_starts.empty())
                    text(textStart, p);
                open = p;
            }
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            tag(open, p + 1);
            if (!m_error.isEmpty())
                return;
            open = nullptr;
            textStart = p + 1;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    if (open) {
        // The cut tag is kept from its "<", so tag() later gets it as one contiguous run of bytes.
        m_pending = QByteArray(open, int(end - open));
        m_quote = quote;
    } else if (m_starts.empty()) {
        text(textStart, end);
    }
}

bool XmlNesting::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (!m_pending.isEmpty())
        return fail("the document ends inside a tag");
    if (!m_rootSeen)
        return fail("the document has no element");
    if (!m_starts.empty())
        return fail("the document ends with elements still open");
    return true;
}
