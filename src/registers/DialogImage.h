#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;

// Names an imported picture and stores it as a layout at full size.
class DialogImage : public QDialog
{
    Q_OBJECT

public:
    explicit DialogImage(QWidget* parent = nullptr);

    void SetImage(const QPixmap& picture);
    QString SavedName() const { return m_savedName; }

public slots:
    void pt_Save_clicked();

private:
    QPixmap m_picture;
    QString m_savedName;
    QLabel* m_pictureLabel = nullptr;
    QLineEdit* m_name = nullptr;
};
