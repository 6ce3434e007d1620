#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PosterioriIndex;
}
struct SystemContext;

// The pre-verification calibration a post-verification check follows up,
// and the deviation limit per set point.
class PosterioriIndex : public QDialog
{
    Q_OBJECT
public:
    explicit PosterioriIndex(QWidget* parent = nullptr);
    ~PosterioriIndex() override;

    void SetSystemContext(SystemContext* context);

public slots:
    void pt_Start_clicked();

private:
    std::unique_ptr<Ui::PosterioriIndex> ui;
    SystemContext* m_context = nullptr;
};
