#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class ChannelSet;
}
class QCheckBox;
struct SystemContext;

// The channels of a post-verification check: those that passed the chosen
// pre-verification calibration, ticked by the operator.
class ChannelSet : public QDialog
{
    Q_OBJECT
public:
    explicit ChannelSet(QWidget* parent = nullptr);
    ~ChannelSet() override;

    void SetSystemContext(SystemContext* context);

public slots:
    void pt_All_clicked();
    void pt_OK_clicked();
    void pt_Quit_clicked();

private:
    QCheckBox* box(int row) const;

    std::unique_ptr<Ui::ChannelSet> ui;
    SystemContext* m_context = nullptr;
    QStringList m_results;
};
