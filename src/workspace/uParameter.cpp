/*
 * Collects values for the named parameters of an SQL statement and converts them for the server.
 * AskParameterValues fills the list from remembered values, lets the dialog edit that same list in
 * place and remembers the result once the user accepts; ParameterValues then turns the list into
 * typed values. In between, values travel as text in fixed formats, and NormalizeParameterValue is
 * the shared check for what reads as a type. The dialog shows one parameter at a time: the shown
 * one is stored when the user moves to another row or presses OK, and a flag mutes its change
 * signals while it fills its own widgets.
 */
#include "uParameter.h"

#include "sql/uFuncoes.h"
#include "common/uRegistry.h"
#include "common/uStatementRun.h"

#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// These formats are used for display, for the remembered text and for parsing alike, so changing
// one makes values remembered earlier unreadable. In Qt's notation MM is the month and mm the
// minutes.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
// Has to remain the date format, one space and the time format, because StoreShown joins the two
// editors' texts that way.
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString numberText(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

// Quotes the text as it was entered, before any normalizing, so the user recognizes it.
QString conversionError(int dataType, const QString& text)
{
    switch (dataType) {
    case ftInteger: return QStringLiteral("'%1' is not a valid integer value").arg(text);
    case ftFloat: return QStringLiteral("'%1' is not a valid floating point value").arg(text);
    case ftDate: return QStringLiteral("'%1' is not a valid date").arg(text);
    case ftTime: return QStringLiteral("'%1' is not a valid time").arg(text);
    case ftDateTime: return QStringLiteral("'%1' is not a valid date and time").arg(text);
    default: return QStringLiteral("'%1' is not a valid value").arg(text);
    }
}

} // namespace

QList<TQueryParameter> QueryParameters(const QString& sql)
{
    QList<TQueryParameter> out;
    for (const QString& name : ParameterNames(sql))
        out.append({name, ftUnknown, {}, false});
    return out;
}

void RestoreParameters(QList<TQueryParameter>& parameters)
{
    for (TQueryParameter& p : parameters) {
        const QStringList stored = GetParameterValues(p.name);
        // The stored list starts with a type name followed by its value. With fewer than two
        // entries there is no complete pair, and the parameter stays unassigned.
        if (stored.size() < 2)
            continue;
        p.dataType = StrToFieldType(stored.at(0));
        p.value = stored.at(1);
        p.assigned = true;
    }
}

// The value goes first in SaveParameterValue, then the type, then the name, whereas
// GetParameterValues returns the type ahead of the value.
void SaveParameters(const QList<TQueryParameter>& parameters)
{
    // A parameter the user never gave a value has nothing to remember: an empty item would
    // come back as an empty text instead of no value.
    for (const TQueryParameter& p : parameters)
        if (p.assigned)
            SaveParameterValue(p.value, FieldTypeToStr(p.dataType), p.name);
}

// On failure the target is left untouched, and it may be null when only the check is wanted. Good
// input comes out in one canonical form, so a second pass returns the same text.
bool NormalizeParameterValue(int dataType, const QString& text, QString* normalized)
{
    QString out;
    bool ok = true;
    switch (dataType) {
    case ftInteger:
        // Called only for its check: empty text, letters and numbers beyond 64 bits clear ok. The
        // trimmed text itself is kept, so "007" stays "007".
        text.trimmed().toLongLong(&ok);
        out = text.trimmed();
        break;
    case ftFloat:
        out = numberText(text);
        out.toDouble(&ok);
        break;
    case ftBoolean:
        out = text.trimmed().toLower() == QLatin1String("false") ? QStringLiteral("False") : QStringLiteral("True");
        break;
    case ftDate: {
        // Impossible dates fail as well: "31/02/2024" gives an invalid QDate.
        const QDate d = QDate::fromString(text.trimmed(), kDateFormat);
        ok = d.isValid();
        out = d.toString(kDateFormat);
        break;
    }
    case ftTime: {
        QTime t = QTime::fromString(text.trimmed(), kTimeFormat);
        // The seconds may be left out: "09:30" is read by the second format and comes out as
        // "09:30:00".
        if (!t.isValid())
            t = QTime::fromString(text.trimmed(), QStringLiteral("hh:mm"));
        ok = t.isValid();
        out = t.toString(kTimeFormat);
        break;
    }
    case ftDateTime: {
        QDateTime dt = QDateTime::fromString(text.trimmed(), kDateTimeFormat);
        // A date alone counts as midnight: "05/03/2024" becomes "05/03/2024 00:00:00".
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(text.trimmed(), kDateFormat);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        ok = dt.isValid();
        out = dt.toString(kDateTimeFormat);
        break;
    }
    // Strings and unknown types always pass and keep their blanks, since spaces may be part of the
    // value.
    default:
        out = text;
        break;
    }
    if (ok && normalized)
        *normalized = out;
    return ok;
}

// Builds one entry per parameter, in list order. Values are normalized again here because the list
// may hold remembered text the dialog never checked: only the shown parameter goes through
// StoreShown.
PgParams ParameterValues(const QList<TQueryParameter>& parameters)
{
    PgParams out;
    for (const TQueryParameter& p : parameters) {
        // Stays an invalid QVariant for an unassigned parameter, which is how NULL is passed on.
        QVariant v;
        if (p.assigned) {
            QString text;
            if (!NormalizeParameterValue(p.dataType, p.value, &text))
                throw PgError(conversionError(p.dataType, p.value) + QStringLiteral(" (parameter :%1)").arg(p.name));
            switch (p.dataType) {
            case ftBoolean: v = text == QLatin1String("True"); break;
            // The parse cannot fail here, because the text was just written in this very format.
            case ftDate: v = QDate::fromString(text, kDateFormat); break;
            case ftTime: v = QTime::fromString(text, kTimeFormat); break;
            case ftDateTime: v = QDateTime::fromString(text, kDateTimeFormat); break;
            default: v = text; break; // numbers travel as their text, exactly as typed
            }
        }
        out.append({p.name, v});
    }
    return out;
}

// The dialog works on the caller's list directly, so after a cancel the list may already hold
// restored or edited values. The return value alone tells whether to go on.
bool AskParameterValues(QList<TQueryParameter>& parameters, QWidget* parent)
{
    RestoreParameters(parameters);
    TFparameter dialog(parent);
    dialog.Init(&parameters);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SaveParameters(parameters);
    return true;
}

// ---------------------------------------------------------------------------------------------

TFparameter::TFparameter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fparameter"));
    setWindowTitle(QStringLiteral("Parameters"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(522, 169);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lbParameter = new QListWidget(this);
    named(lbParameter, "lbParameter");
    GroupBox1 = new QGroupBox(QStringLiteral("Data Type/Value"), this);
    named(GroupBox1, "GroupBox1");
    edtName = new QLineEdit(GroupBox1);
    named(edtName, "edtName");
    // The name identifies the parameter in the statement and in the settings, so it is shown but
    // cannot be edited.
    edtName->setEnabled(false);
    cbDataType = new QComboBox(GroupBox1);
    named(cbDataType, "cbDataType");
    // The entries must match the names used by StrToFieldType and FieldTypeToStr. The box is not
    // editable, so selecting a text that is missing from it would have no effect.
    cbDataType->addItems({QStringLiteral("ftBoolean"), QStringLiteral("ftDate"), QStringLiteral("ftFloat"),
                          QStringLiteral("ftInteger"), QStringLiteral("ftString"), QStringLiteral("ftTime"),
                          QStringLiteral("ftDateTime"), QStringLiteral("ftUnknown")});

    cbValueBoolean = new QComboBox(GroupBox1);
    named(cbValueBoolean, "cbValueBoolean");
    cbValueBoolean->setEditable(true);
    cbValueBoolean->addItems({QStringLiteral("True"), QStringLiteral("False")});
    edtFloatValue = new QLineEdit(QStringLiteral("0"), GroupBox1);
    named(edtFloatValue, "edtFloatValue");
    edtFloatValue->setAlignment(Qt::AlignRight);
    // Filters keystrokes only: both decimal marks are let through, and so are unfinished texts
    // such as "-" or "1.2.3". NormalizeParameterValue makes the real decision when the value is
    // stored.
    edtFloatValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,.]*")), edtFloatValue));
    edtIntegerValue = new QLineEdit(QStringLiteral("0"), GroupBox1);
    named(edtIntegerValue, "edtIntegerValue");
    edtIntegerValue->setAlignment(Qt::AlignRight);
    // Also lets an empty text and too many digits through; both are caught on storing.
    edtIntegerValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edtIntegerValue));
    edtStringValue = new QLineEdit(GroupBox1);
    named(edtStringValue, "edtStringValue");
    edtTimeValue = new QTimeEdit(GroupBox1);
    named(edtTimeValue, "edtTimeValue");
    edtTimeValue->setDisplayFormat(kTimeFormat);
    edtValueData = new QDateEdit(GroupBox1);
    named(edtValueData, "edtValueData");
    edtValueData->setDisplayFormat(kDateFormat);
    edtValueData->setCalendarPopup(true);
    edtDateTimeDate = new QDateEdit(GroupBox1);
    named(edtDateTimeDate, "edtDateTimeDate");
    edtDateTimeDate->setDisplayFormat(kDateFormat);
    edtDateTimeDate->setCalendarPopup(true);
    edtDateTimeTime = new QTimeEdit(GroupBox1);
    named(edtDateTimeTime, "edtDateTimeTime");
    edtDateTimeTime->setDisplayFormat(kTimeFormat);

    // All value editors share one spot; only the chosen type's is visible.
    auto* valueRow = new QWidget(GroupBox1);
    auto* valueLayout = new QHBoxLayout(valueRow);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    // ApplyDataType hides the same set of widgets, so a new editor has to be added to both lists.
    // The casts give the braced list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(cbValueBoolean), static_cast<QWidget*>(edtFloatValue),
                       static_cast<QWidget*>(edtIntegerValue), static_cast<QWidget*>(edtStringValue),
                       static_cast<QWidget*>(edtTimeValue), static_cast<QWidget*>(edtValueData),
                       static_cast<QWidget*>(edtDateTimeDate), static_cast<QWidget*>(edtDateTimeTime)})
        valueLayout->addWidget(w);

    auto* form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Data Type:"), cbDataType);
    form->addRow(QStringLiteral("Value:"), valueRow);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    named(btnOk, "btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    named(btnCancel, "btnCancel");

    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    lbParameter->setMaximumWidth(160);
    top->addWidget(lbParameter);
    top->addLayout(right, 1);

    // OK goes through btnOkClick rather than straight to accept, so a number that does not read
    // keeps the dialog open.
    connect(btnOk, &QPushButton::clicked, this, &TFparameter::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbParameter, &QListWidget::currentRowChanged, this, &TFparameter::lbParameterChange);
    // Reacts to the user's choice only. While the dialog sets the type itself, m_showing is true,
    // and ShowParameter calls ApplyDataType on its own afterwards.
    connect(cbDataType, &QComboBox::currentTextChanged, this, [this] {
        if (!m_showing)
            ApplyDataType();
    });
}

// Keeps the pointer, so the list must outlive the dialog's use of it. Every editor gets a starting
// value here, which is what the user sees on choosing a type the parameter did not have before.
void TFparameter::Init(QList<TQueryParameter>* parameters)
{
    m_parameters = parameters;
    // Filling the list and selecting its first row emit currentRowChanged; without the flag
    // lbParameterChange would store editor contents that belong to no parameter yet.
    m_showing = true;
    lbParameter->clear();
    for (const TQueryParameter& p : *parameters)
        lbParameter->addItem(p.name);
    // With -1 for an empty list, ShowParameter and StoreShown return early instead of indexing
    // into it.
    m_shown = parameters->isEmpty() ? -1 : 0;
    if (m_shown >= 0)
        lbParameter->setCurrentRow(0);
    edtName->setText(m_shown >= 0 ? parameters->at(0).name : QString());
    cbValueBoolean->setCurrentText(QStringLiteral("False"));
    edtValueData->setDate(QDate::currentDate());
    edtDateTimeDate->setDate(QDate::currentDate());
    edtDateTimeTime->setTime(QTime::currentTime());
    edtFloatValue->setText(QStringLiteral("0"));
    edtIntegerValue->setText(QStringLiteral("0"));
    edtStringValue->clear();
    edtTimeValue->setTime(QTime::currentTime());
    m_showing = false;
    ShowParameter();
}

// Fills only the editor that belongs to the parameter's type, with signals muted, then calls
// ApplyDataType to make that editor visible.
void TFparameter::ShowParameter()
{
    if (!m_parameters || m_shown < 0 || m_shown >= m_parameters->size())
        return;
    const TQueryParameter& p = m_parameters->at(m_shown);
    m_showing = true;
    edtName->setText(p.name);
    const QString type = FieldTypeToStr(p.dataType);
    switch (p.dataType) {
    case ftString: edtStringValue->setText(p.value); break;
    case ftInteger: edtIntegerValue->setText(p.value); break;
    case ftBoolean: cbValueBoolean->setCurrentText(p.value); break;
    case ftFloat: edtFloatValue->setText(p.value); break;
    case ftDate: {
        const QDate d = QDate::fromString(p.value.trimmed(), kDateFormat);
        // A remembered text that is no date falls back to today, so the editor never receives an
        // invalid date.
        edtValueData->setDate(d.isValid() ? d : QDate::currentDate());
        break;
    }
    case ftTime: {
        QString text;
        const QTime now = QTime::currentTime();
        // An unreadable time falls back to the current hour and minute with zero seconds: at
        // 14:25:37 the editor shows 14:25:00.
        edtTimeValue->setTime(NormalizeParameterValue(ftTime, p.value, &text) ? QTime::fromString(text, kTimeFormat)
                                                                              : QTime(now.hour(), now.minute()));
        break;
    }
    case ftDateTime: {
        QString text;
        if (NormalizeParameterValue(ftDateTime, p.value, &text)) {
            const QDateTime dt = QDateTime::fromString(text, kDateTimeFormat);
            edtDateTimeDate->setDate(dt.date());
            edtDateTimeTime->setTime(QTime(dt.time().hour(), dt.time().minute()));
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            edtDateTimeDate->setDate(now.date());
            edtDateTimeTime->setTime(now.time());
        }
        break;
    }
    default:
        edtStringValue->setText(p.value);
        break;
    }
    cbDataType->setCurrentText(type.isEmpty() ? QStringLiteral("ftUnknown") : type);
    m_showing = false;
    ApplyDataType();
}

// Hides all value editors, then shows those of the chosen type; a date-time is the one type that
// needs two. The chosen type is written to the caller's list at once, before any value is stored.
void TFparameter::ApplyDataType()
{
    for (QWidget* w : {static_cast<QWidget*>(cbValueBoolean), static_cast<QWidget*>(edtFloatValue),
                       static_cast<QWidget*>(edtIntegerValue), static_cast<QWidget*>(edtStringValue),
                       static_cast<QWidget*>(edtTimeValue), static_cast<QWidget*>(edtValueData),
                       static_cast<QWidget*>(edtDateTimeDate), static_cast<QWidget*>(edtDateTimeTime)})
        w->setVisible(false);
    QString chosen = cbDataType->currentText();
    // An unknown type has no editor of its own, so it is turned into a string at once. The flag
    // keeps setCurrentText from calling this method again through the signal.
    if (chosen == QLatin1String("ftUnknown")) {
        chosen = QStringLiteral("ftString");
        m_showing = true;
        cbDataType->setCurrentText(chosen);
        m_showing = false;
    }
    const int type = StrToFieldType(chosen);
    switch (type) {
    case ftBoolean: cbValueBoolean->setVisible(true); break;
    case ftDate: edtValueData->setVisible(true); break;
    case ftFloat: edtFloatValue->setVisible(true); break;
    case ftInteger: edtIntegerValue->setVisible(true); break;
    case ftTime: edtTimeValue->setVisible(true); break;
    case ftDateTime:
        edtDateTimeDate->setVisible(true);
        edtDateTimeTime->setVisible(true);
        break;
    default: edtStringValue->setVisible(true); break;
    }
    // The check covers an empty list and a dialog not yet initialized, where there is no parameter
    // to take the type.
    if (m_parameters && m_shown >= 0 && m_shown < m_parameters->size())
        (*m_parameters)[m_shown].dataType = type;
}

bool TFparameter::StoreShown()
{
    // Nothing shown means nothing to refuse, so OK still closes the dialog for an empty list.
    if (!m_parameters || m_shown < 0 || m_shown >= m_parameters->size())
        return true;
    TQueryParameter& p = (*m_parameters)[m_shown];
    const int type = StrToFieldType(cbDataType->currentText());
    QString raw;
    switch (type) {
    case ftBoolean: raw = cbValueBoolean->currentText(); break;
    case ftFloat: raw = edtFloatValue->text(); break;
    case ftInteger: raw = edtIntegerValue->text(); break;
    case ftTime: raw = edtTimeValue->time().toString(kTimeFormat); break;
    case ftDate: raw = edtValueData->date().toString(kDateFormat); break;
    case ftDateTime:
        // Gives, for instance, "05/03/2024" and "14:30:00" joined as "05/03/2024 14:30:00", the
        // form kDateTimeFormat reads.
        raw = edtDateTimeDate->date().toString(kDateFormat) + QLatin1Char(' ')
              + edtDateTimeTime->time().toString(kTimeFormat);
        break;
    default: raw = edtStringValue->text(); break;
    }
    QString value;
    // The check comes before any write to the parameter, so a rejected number leaves its previous
    // value and assigned flag as they were.
    if (!NormalizeParameterValue(type, raw, &value)) {
        prompts().warning(conversionError(type, raw), this);
        return false;
    }
    p.dataType = type == ftUnknown ? int(ftString) : type;
    p.value = value;
    // Set even for an empty text: a string parameter that was shown and left blank is sent as an
    // empty string, while one never shown and never remembered stays NULL.
    p.assigned = true;
    return true;
}

void TFparameter::lbParameterChange()
{
    // Row changes made by Init are not the user's and must not store anything.
    if (m_showing || !m_parameters)
        return;
    const int row = lbParameter->currentRow();
    // A negative row means that nothing is selected, so the parameter shown before stays in place.
    if (row == m_shown || row < 0)
        return;
    StoreShown(); // a number that does not read keeps the parameter's previous value
    // Moved only after storing, because StoreShown writes to the parameter m_shown points at; the
    // other order would put the old row's value into the new one.
    m_shown = row;
    ShowParameter();
}

// Only the shown parameter is left to store, since the others were stored when the user moved off
// their rows.
void TFparameter::btnOkClick()
{
    if (!StoreShown())
        return;
    accept();
}
