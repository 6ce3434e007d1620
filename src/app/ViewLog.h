#pragma once

#include <QWidget>

class QPainter;
class QPdfWriter;
struct SystemContext;

namespace Ui {
class ViewLog;
}

// The audit trail: filter, list and print it as a PDF report.
class ViewLog : public QWidget
{
    Q_OBJECT

public:
    explicit ViewLog(QWidget* parent = nullptr);
    ~ViewLog() override;

    void SetSystemContext(SystemContext* context);
    void QueryLog(const QString& start, const QString& end, const QString& operatorName, const QString& type);
    void ExportLogPdf();
    void DrawLogPdfHeader(QPdfWriter& writer, QPainter& painter, int row, int width);

public slots:
    void pt_Search_clicked();

private:
    // refused: why the file system refused the document (the file and the
    // system's reason), empty when it did not.
    bool writePdf(const QString& fileName, QString& refused);
    void audit(const QString& content);

    Ui::ViewLog* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    QString m_start;
    QString m_end;
    QString m_operator;
    QString m_type;
};
