#pragma once

// Values for the :name marks of a statement: the "Parameters" dialog, the values remembered by
// name and type in the settings, and their conversion for the server.

#include "platform/pg/PgConnection.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;

// Data type codes of a parameter (names "ftString"... through StrToFieldType/FieldTypeToStr).
enum TFieldType {
    ftUnknown = 0,
    ftString = 1,
    ftInteger = 3,
    ftBoolean = 5,
    ftFloat = 6,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
};

// One parameter of a statement. The value is held as text in the form the dialog writes it:
// dates "dd/mm/yyyy", times "hh:mm:ss", date-times "dd/mm/yyyy hh:mm:ss", booleans "True" or
// "False", numbers with "." as the decimal point.
struct TQueryParameter
{
    QString name;
    int dataType = ftUnknown;
    QString value;
    bool assigned = false;
};

// The parameters of a statement's marks, in order of first use, none assigned.
QList<TQueryParameter> QueryParameters(const QString& sql);

// Fills type and value of each parameter from the first item stored under its name.
void RestoreParameters(QList<TQueryParameter>& parameters);
// Stores the value and type of each parameter that has a value under its name.
void SaveParameters(const QList<TQueryParameter>& parameters);

// The values as the connection sends them; an unassigned parameter is NULL. Throws PgError
// when a value cannot be read as its type.
PgParams ParameterValues(const QList<TQueryParameter>& parameters);

// The text of a value read back in the dialog's form: false when it does not read as the type.
bool NormalizeParameterValue(int dataType, const QString& text, QString* normalized);

// Restores the values, asks for them and stores them. False when the user cancelled: then
// nothing is stored and the statement must not run.
bool AskParameterValues(QList<TQueryParameter>& parameters, QWidget* parent = nullptr);

class TFparameter : public QDialog
{
    Q_OBJECT
public:
    explicit TFparameter(QWidget* parent = nullptr);

    // Shows the parameters of the list (not owned) starting with the first one.
    void Init(QList<TQueryParameter>* parameters);
    void ShowParameter();
    void ApplyDataType();

    QListWidget* lbParameter;
    QGroupBox* GroupBox1;
    QLineEdit* edtName;
    QComboBox* cbDataType;
    QComboBox* cbValueBoolean;
    QLineEdit* edtFloatValue;
    QLineEdit* edtIntegerValue;
    QLineEdit* edtStringValue;
    QTimeEdit* edtTimeValue;
    QDateEdit* edtValueData;
    QDateEdit* edtDateTimeDate;
    QTimeEdit* edtDateTimeTime;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    // Writes the shown parameter from the editor of the chosen type; false (after telling the
    // user) when the text does not read as a number.
    bool StoreShown();
    void btnOkClick();
    void lbParameterChange();

    QList<TQueryParameter>* m_parameters = nullptr;
    int m_shown = -1;
    bool m_showing = false;
};
