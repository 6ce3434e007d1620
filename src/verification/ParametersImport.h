#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class LoggedRunStore;
struct SystemContext;

namespace Ui {
class ParametersImport;
}

// Stores a verification run from log files the user picks, one per run
// instrument. It never talks to an instrument: the instrument objects only
// read their own log format.
class ParametersImport : public QDialog
{
    Q_OBJECT
public:
    explicit ParametersImport(QWidget* parent = nullptr);
    ~ParametersImport() override;

    void SetSystemContext(SystemContext* context);
    // The files chosen for run instruments 1 to 4 (empty: none chosen).
    QStringList chosenPaths() const;

public slots:
    void pt_Set1_clicked();
    void pt_Set2_clicked();
    void pt_Set3_clicked();
    void pt_Set4_clicked();
    void pt_OK_clicked();

private:
    void choose(int k);

    std::unique_ptr<Ui::ParametersImport> ui;
    SystemContext* m_context = nullptr;
    std::unique_ptr<LoggedRunStore> m_store;
    std::array<QString, 4> m_paths;
};
