#pragma once

#include <QString>
#include <QWidget>

struct SystemContext;

namespace Ui {
class ChannelConfig;
}

// The register of channel configurations: shows one stored configuration,
// read-only, and leads to the chooser, the new-configuration dialog and the
// deletion of the one shown.
class ChannelConfig : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelConfig(QWidget* parent = nullptr);
    ~ChannelConfig() override;

    void SetSystemContext(SystemContext* context);
    void ShowChannelConfig(const QString& name);

public slots:
    void pt_Open_clicked();
    void pt_New_clicked();
    void pt_Delete_clicked();

private:
    void audit(const QString& content);

    Ui::ChannelConfig* ui;
    SystemContext* m_context = nullptr;
    QString m_information;
    QString m_warning;
};
