#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class PriorIndex;
}
class QLineEdit;
struct SystemContext;

// The calibration parameters: name, instrument, order, probes per batch,
// set points, delay, cooling and the indices. First dialog of both
// calibration chains; nine of its fields persist as settings.
class PriorIndex : public QDialog
{
    Q_OBJECT
public:
    explicit PriorIndex(QWidget* parent = nullptr);
    ~PriorIndex() override;

    // mode 0: pre-verification calibration, 1: post-verification check.
    void SetSystemContext(SystemContext* context, int mode);

public slots:
    void pt_Start_clicked();
    void pt_CalibrationTemp_clicked();

private:
    void BuildTable(int columns);
    QList<QLineEdit*> persistedFields() const;
    bool refuse(const QString& text);

    std::unique_ptr<Ui::PriorIndex> ui;
    SystemContext* m_context = nullptr;
    bool m_posteriori = false;
    QStringList m_orders;
    QString m_title;
};
