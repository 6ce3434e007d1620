#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QVBoxLayout;

// Small modal busy dialog with an animation and one line of text, shown by a
// page or dialog while its worker does long work.
class QWaiting : public QDialog
{
public:
    explicit QWaiting(QWidget* parent = nullptr);
    ~QWaiting() override;

    void SetText(const QString& text);

private:
    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QMovie* m_movie = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
