#pragma once

// The object-list filter dialog: edits the filter settings of one kind (one page of pcFilter)
// and, on OK, stores them, sets the kind's active flag and writes the "Tools\filter" key.
// What the settings do to the lists is uFilterSql's.

#include "common/uParametros.h"

#include <QDialog>
#include <QGroupBox>
#include <QList>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// A titled group of radio buttons chosen by item index, 0 first.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);

private:
    QButtonGroup* m_buttons;
};

class TFfilter : public QDialog
{
    Q_OBJECT
public:
    explicit TFfilter(QWidget* parent = nullptr);

    // Shows only the page of the kind word ("table", "view", "trigger", "tg_function",
    // "function", "pk", "fk", "index", "check", "rule", "domain") with its settings.
    void Init(const QString& kindWord);
    int pageIndex() const { return m_page; }

    void btnOkClick();
    // The Triggers and Rules pages' event boxes after a click on one of them.
    void SyncTriggerEvents(QCheckBox* clicked);
    void SyncRuleEvents(QCheckBox* clicked);

    QTabWidget* pcFilter = nullptr;
    QPushButton* btnOk = nullptr;

private:
    // A name condition: the part combo box and its edit box.
    struct NameBinding
    {
        QComboBox* part;
        QLineEdit* edit;
        int TFilterSettings::*partSetting;
        QString TFilterSettings::*nameSetting;
    };
    // A combo box or radio group stored as its item index.
    struct ChoiceBinding
    {
        QWidget* control;
        int TFilterSettings::*setting;
    };
    struct FlagBinding
    {
        QCheckBox* box;
        bool TFilterSettings::*setting;
        bool initial;
    };
    struct Page
    {
        QWidget* sheet = nullptr;
        QVBoxLayout* layout = nullptr;
        QFormLayout* form = nullptr;
        QList<NameBinding> names;
        QList<ChoiceBinding> choices;
        QList<FlagBinding> flags;
        bool TFilterSettings::*active = nullptr;
    };

    Page beginPage(const char* name, const char* caption);
    void endPage(Page& page, const char* defaultButton);
    void addName(Page& page, const QString& label, const char* partName, const char* editName,
                 int TFilterSettings::*partSetting, QString TFilterSettings::*nameSetting);
    QComboBox* addCombo(Page& page, const QString& label, const char* name, const QStringList& items,
                        int TFilterSettings::*setting);
    TRadioGroup* addRadio(Page& page, const char* name, const QString& title, const QStringList& items,
                          int TFilterSettings::*setting);
    QCheckBox* addFlag(Page& page, QWidget* parent, const char* name, const QString& caption,
                       bool TFilterSettings::*setting, bool initial);

    void buildTables();
    void buildViews();
    void buildTriggers();
    void buildTriggerFunctions();
    void buildFunctions();
    void buildPrimaryKeys();
    void buildForeignKeys();
    void buildIndexes();
    void buildChecks();
    void buildRules();
    void buildDomains();

    void loadPage(int index);
    void restoreDefault(int index);
    void storePage(int index);
    void syncRecordRange();
    void syncCheckTime();

    QList<Page> m_pages;
    int m_page = -1;
    // Controls with rules of their own.
    QComboBox* cbWithOidTable = nullptr;
    QCheckBox* cbxNumberRecordTable = nullptr;
    QLineEdit* edtRecordTableIni = nullptr;
    QLabel* lblToTable = nullptr;
    QLineEdit* edtRecordTableFim = nullptr;
    QComboBox* cbDeferrableFK = nullptr;
    QLabel* lblCheckTimeFK = nullptr;
    QComboBox* cbCheckTimeFK = nullptr;
    QList<QCheckBox*> m_triggerEvents; // All, Insert, Update, Delete
    QList<QCheckBox*> m_ruleEvents;    // All, Update, Insert, Delete, Select
};

// The open filter dialog; cleared when it closes.
extern QPointer<TFfilter> Ffilter;
