#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <functional>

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
    // Writes the audit entry of a stored picture (its name given); it runs
    // inside the transaction of the store and its failure undoes the store.
    void setAudit(std::function<bool(const QString&)> audit) { m_audit = std::move(audit); }

public slots:
    void pt_Save_clicked();

private:
    QPixmap m_picture;
    QString m_savedName;
    std::function<bool(const QString&)> m_audit;
    QLabel* m_pictureLabel = nullptr;
    QLineEdit* m_name = nullptr;
};
