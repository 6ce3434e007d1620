#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class Collection;
class QLineEdit;

namespace Ui {
class ChannelConfigBatch;
}

// One set of channel settings for every ticked row of the channel table
// editor. Which coefficient fields can be edited follows the chosen range.
class ChannelConfigBatch : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigBatch(QWidget* parent = nullptr);
    ~ChannelConfigBatch() override;

    // The driver stays owned by the caller.
    void SetDevice(Collection* device);

    // Empty until confirmed; then type (shown text), range, wiring (shown
    // text), M, B, unit and the seven coefficients.
    QStringList BatchValues;

public slots:
    void pt_OK_clicked();
    void pt_Cancel_clicked();
    void cb_Type_clicked(const QString& type);
    void cb_Range_clicked(const QString& range);

private:
    QList<QLineEdit*> coefficientEdits() const;

    Ui::ChannelConfigBatch* ui;
    Collection* m_device = nullptr;
};
