#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QPushButton;
class QVBoxLayout;

// Small modal busy dialog with an animation and one line of text, shown by a
// page or dialog while its worker does long work. It is never smaller than
// 300 x 80 and grows to a text that needs more.
class QWaiting : public QDialog
{
public:
    explicit QWaiting(QWidget* parent = nullptr);
    ~QWaiting() override;

    void SetText(const QString& text);
    // While work that must end on its own runs, Escape and the close button
    // do nothing; hide() still ends the dialog.
    void setClosable(bool closable) { m_closable = closable; }
    bool isClosable() const { return m_closable; }
    void reject() override;
    // A button under the text for work that can be stopped; the owner
    // connects its clicked() to the stop. Made once, on first call.
    QPushButton* addCancelButton(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitToText();

    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QMovie* m_movie = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_closable = true;
};
