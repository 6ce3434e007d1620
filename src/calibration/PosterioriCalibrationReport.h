/*
 * Report page adding only a constructor to CalibrationReportPage.
 */
#pragma once

#include "CalibrationReportPage.h"

// Page 13: the post-verification calibrations.
class PosterioriCalibrationReport : public CalibrationReportPage
{
    Q_OBJECT
public:
    explicit PosterioriCalibrationReport(QWidget* parent = nullptr);
};
