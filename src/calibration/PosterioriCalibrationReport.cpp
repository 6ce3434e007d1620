/*
 * Report page with its base's flag set true, named and sized.
 */
#include "PosterioriCalibrationReport.h"

PosterioriCalibrationReport::PosterioriCalibrationReport(QWidget* parent)
    : CalibrationReportPage(true, parent)
{
    setObjectName(QStringLiteral("PosterioriCalibrationReport"));
    resize(1038, 642);
}
