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
//
// A block lost where the document happens to nest the same on both sides
// (between two rows, or from one value's text into another's) leaves it
// whole to this check; what it cannot see, the length of the content of one
// element named beforehand (measure()) lets the caller compare with what was
// meant to stand there.
class XmlNesting
{
public:
    // The first element called `name` is measured; before any feed().
    void measure(const QByteArray& name) { m_measureName = name; }
    // The bytes between that element's start and end tag (0 for an empty
    // element tag), or -1 when the document has no such element, whole.
    qint64 measured() const { return m_measured; }

    void feed(const char* data, qint64 size);
    // True when the document ended whole; else errorText() says how it is not.
    bool finish();
    const QByteArray& errorText() const { return m_error; }

private:
    bool fail(const char* what);
    // The tag from its "<" to its ">" (both included), which ends `after`
    // bytes into the document.
    void tag(const char* begin, const char* end, qint64 after);
    void text(const char* begin, const char* end);

    qint64 m_fed = 0;        // the bytes of the pieces before this one
    QByteArray m_measureName;
    int m_measureDepth = -1;      // of the measured element while it is open
    qint64 m_measureFrom = 0;     // where its content begins
    qint64 m_measured = -1;
    QByteArray m_pending;    // a tag cut by the end of the last piece
    char m_quote = 0;        // the quote open where the pending tag was cut
    bool m_rootSeen = false;
    std::vector<char> m_names;  // the open elements' names, one after another
    std::vector<int> m_starts;  // where each open element's name begins
    QByteArray m_error;
};
