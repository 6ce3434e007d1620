#pragma once

#include <QByteArray>

#include <vector>

// Whether an XML document fed in pieces of any size is whole: one root
// element, every element closed in the order opened, every tag and quoted
// value ended, nothing but blanks outside the root. A part cut short (at its
// end or by a block lost in its middle) fails it, which is what a workbook
// writer's unchecked temporary files leave. It does not read entities,
// comments or a document type (a workbook writer writes none): a "<!" is
// refused rather than skipped unread. A sheet of a day's samples is some
// hundreds of megabytes, so tags are taken whole from the piece in hand and
// only one cut by the end of a piece is carried over.
class XmlNesting
{
public:
    void feed(const char* data, qint64 size);
    // True when the document ended whole; else errorText() says how it is not.
    bool finish();
    const QByteArray& errorText() const { return m_error; }

private:
    bool fail(const char* what);
    // The tag from its "<" to its ">" (both included).
    void tag(const char* begin, const char* end);
    void text(const char* begin, const char* end);

    QByteArray m_pending;    // a tag cut by the end of the last piece
    char m_quote = 0;        // the quote open where the pending tag was cut
    bool m_rootSeen = false;
    std::vector<char> m_names;  // the open elements' names, one after another
    std::vector<int> m_starts;  // where each open element's name begins
    QByteArray m_error;
};
