/*
 * Declares a CalibrationReportPage subclass that adds only a constructor.
 */
#pragma once

#include "CalibrationReportPage.h"

// Page 12: the pre-verification calibrations.
class PriorCalibrationReport : public CalibrationReportPage
{
    Q_OBJECT
public:
    explicit PriorCalibrationReport(QWidget* parent = nullptr);
};
