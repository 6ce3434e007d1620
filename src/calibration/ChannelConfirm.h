#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ChannelConfirm;
}
struct SystemContext;

// The channels of a pre-verification calibration: every channel measured
// in ℃ is calibrated, in batches of the probes per batch.
class ChannelConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit ChannelConfirm(QWidget* parent = nullptr);
    ~ChannelConfirm() override;

    void SetSystemContext(SystemContext* context);

public slots:
    void pt_OK_clicked();
    void pt_Quit_clicked();

private:
    std::unique_ptr<Ui::ChannelConfirm> ui;
    SystemContext* m_context = nullptr;
};
