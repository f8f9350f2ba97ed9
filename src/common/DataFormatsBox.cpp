/*
 * Builds a group box of labelled controls for date, number, currency and true/false formats, and
 * moves a DataFormats value in and out of them. The constructor makes the controls and fills them
 * from a default DataFormats. setFormats and formats then mirror each other field by field, so a
 * field added to one needs its line in the other. The controls alone hold the state between calls.
 */
#include "DataFormatsBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
// The limit holds for setText as well as for typing, so a text longer than length is cut when
// setFormats puts it in.
QLineEdit* charEdit(QWidget* parent, const char* name, int length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    return e;
}
// An empty string has no at(0), so a cleared edit yields the fallback.
QChar firstOr(const QLineEdit* e, QChar fallback)
{
    return e->text().isEmpty() ? fallback : e->text().at(0);
}
} // namespace

TDataFormatsBox::TDataFormatsBox(QWidget* parent) : QGroupBox(QStringLiteral("Data formats"), parent)
{
    setObjectName(QStringLiteral("gbDataFormats"));
    auto* form = new QFormLayout(this);
    cbDateOrder = new QComboBox(this);
    cbDateOrder->setObjectName(QStringLiteral("cbDateOrder"));
    // The item index is cast to and from DataFormats::DateOrder, so the items must stand in the
    // order of that enum's values.
    cbDateOrder->addItems({QStringLiteral("DMY"), QStringLiteral("MDY"), QStringLiteral("YMD")});
    form->addRow(QStringLiteral("Date order:"), cbDateOrder);
    edtDateSeparator = charEdit(this, "edtDateSeparator", 1);
    form->addRow(QStringLiteral("Date separator:"), edtDateSeparator);
    edtTimeSeparator = charEdit(this, "edtTimeSeparator", 1);
    form->addRow(QStringLiteral("Time separator:"), edtTimeSeparator);
    chkFourDigitYear = new QCheckBox(QStringLiteral("Four-digit years"), this);
    chkFourDigitYear->setObjectName(QStringLiteral("chkFourDigitYear"));
    chkLeadingZeros = new QCheckBox(QStringLiteral("Leading zeros in dates"), this);
    chkLeadingZeros->setObjectName(QStringLiteral("chkLeadingZeros"));
    form->addRow(chkFourDigitYear);
    form->addRow(chkLeadingZeros);
    edtDecimalSeparator = charEdit(this, "edtDecimalSeparator", 1);
    form->addRow(QStringLiteral("Decimal separator:"), edtDecimalSeparator);
    edtThousandSeparator = charEdit(this, "edtThousandSeparator", 1);
    form->addRow(QStringLiteral("Thousand separator:"), edtThousandSeparator);
    edtCurrency = charEdit(this, "edtCurrency", 10);
    form->addRow(QStringLiteral("Currency:"), edtCurrency);
    edtTrueText = charEdit(this, "edtTrueText", 20);
    form->addRow(QStringLiteral("True:"), edtTrueText);
    edtFalseText = charEdit(this, "edtFalseText", 20);
    form->addRow(QStringLiteral("False:"), edtFalseText);
    // Comes last because setFormats writes through the control pointers, which are null until the
    // controls are made.
    setFormats(DataFormats());
}

void TDataFormatsBox::setFormats(const DataFormats& f)
{
    cbDateOrder->setCurrentIndex(int(f.dateOrder));
    edtDateSeparator->setText(f.dateSeparator);
    edtTimeSeparator->setText(f.timeSeparator);
    chkFourDigitYear->setChecked(f.fourDigitYear);
    chkLeadingZeros->setChecked(f.leadingZeros);
    edtDecimalSeparator->setText(f.decimalSeparator);
    edtThousandSeparator->setText(f.thousandSeparator);
    edtCurrency->setText(f.currency);
    edtTrueText->setText(f.trueText);
    edtFalseText->setText(f.falseText);
}

DataFormats TDataFormatsBox::formats() const
{
    DataFormats f;
    f.dateOrder = DataFormats::DateOrder(cbDateOrder->currentIndex());
    f.dateSeparator = firstOr(edtDateSeparator, QLatin1Char('/'));
    f.timeSeparator = firstOr(edtTimeSeparator, QLatin1Char(':'));
    f.fourDigitYear = chkFourDigitYear->isChecked();
    f.leadingZeros = chkLeadingZeros->isChecked();
    f.decimalSeparator = firstOr(edtDecimalSeparator, QLatin1Char(','));
    // No fallback here: an emptied thousand separator stays empty, while an emptied decimal
    // separator comes back as a comma.
    f.thousandSeparator = edtThousandSeparator->text();
    f.currency = edtCurrency->text();
    f.trueText = edtTrueText->text();
    f.falseText = edtFalseText->text();
    return f;
}
