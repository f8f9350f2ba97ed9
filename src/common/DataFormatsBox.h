#pragma once

#include "platform/export/DataFormats.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The data formats of an export or import file, shown with their defaults and read back.
class TDataFormatsBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TDataFormatsBox(QWidget* parent = nullptr);
    void setFormats(const DataFormats& formats);
    DataFormats formats() const;

    QComboBox* cbDateOrder = nullptr;
    QLineEdit *edtDateSeparator = nullptr, *edtTimeSeparator = nullptr, *edtDecimalSeparator = nullptr,
              *edtThousandSeparator = nullptr, *edtCurrency = nullptr, *edtTrueText = nullptr, *edtFalseText = nullptr;
    QCheckBox *chkFourDigitYear = nullptr, *chkLeadingZeros = nullptr;
};
