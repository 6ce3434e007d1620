/*
 * Constructs the base page with false and gives it a fixed object name and size.
 */
#include "PriorCalibrationReport.h"

PriorCalibrationReport::PriorCalibrationReport(QWidget* parent)
    : CalibrationReportPage(false, parent)
{
    setObjectName(QStringLiteral("PriorCalibrationReport"));
    resize(1078, 653);
}
