/*
 * Builds a modal busy dialog with an animated picture above one line of text, and optionally a
 * cancel button, in a vertical layout without margins. fitToText sizes the dialog to the polished
 * text and the picture, never under 300 x 80. It runs on construction, on each SetText and again
 * at each show. While the closable flag is off, Escape and the window's close button are ignored.
 */
#include "QWaiting.h"

#include "Pictures.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QSize kMinimum(300, 80);
constexpr int kTextMargin = 12;  // keeps a translated text off the frame
}

QWaiting::QWaiting(QWidget* parent)
    : QDialog(parent)
{
    Pictures::init();
    setModal(true);
    setFixedSize(kMinimum);
    setWindowIcon(QIcon(QStringLiteral(":/HMQR5800/Image/HMQR5800.ico")));

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_picture, 0, Qt::AlignCenter);
    m_layout->addWidget(m_text, 0, Qt::AlignCenter);

    m_movie = new QMovie(QStringLiteral(":/HMQR5800/Image/wait.gif"), QByteArray(), this);
    m_picture->setMovie(m_movie);
    m_movie->start();

    // No meta-object of its own, so the text is looked up under "QDialog".
    m_text->setText(QDialog::tr("参数设置中，请稍等..."));
    fitToText();
}

QWaiting::~QWaiting() = default;

void QWaiting::SetText(const QString& text)
{
    m_text->setText(text);
    fitToText();
}

void QWaiting::fitToText()
{
    // The owner's style sheet may give the text a larger font, so measure
    // with the polished label.
    m_text->ensurePolished();
    const QSize text = m_text->sizeHint();
    const QSize picture = m_picture->sizeHint();
    // Example: a text 400 wide gives a width of 424; a text 200 wide keeps the width at 300.
    setFixedSize(qMax(kMinimum.width(), text.width() + 2 * kTextMargin),
                 qMax(kMinimum.height(), text.height() + picture.height() + m_layout->spacing()));
}

void QWaiting::showEvent(QShowEvent* event)
{
    fitToText();
    QDialog::showEvent(event);
}

QPushButton* QWaiting::addCancelButton(const QString& text)
{
    if (!m_cancel) {
        m_cancel = new QPushButton(text, this);
        m_cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
        m_layout->addWidget(m_cancel, 0, Qt::AlignCenter);
        // This fixed 300 x 120 replaces the text-fitted size, but the next SetText or show refits
        // it without counting the button's height.
        setFixedSize(300, 120);
    }
    return m_cancel;
}

void QWaiting::reject()
{
    if (m_closable)
        QDialog::reject();
}

void QWaiting::closeEvent(QCloseEvent* event)
{
    if (m_closable)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
