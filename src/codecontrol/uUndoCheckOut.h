#pragma once

// Undo of the check-out of one object (TFundoCheckOut), of the objects selected in a list
// (TFundoCheckOutMultiple) and of every object the user holds (TFundocheckOutAll): the object
// becomes free, its history row goes, and it gets back the definition of its last check-in.

#include "codecontrol/uCheckDialog.h"

class TFundoCheckOut : public TFcheckDialog
{
public:
    explicit TFundoCheckOut(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::UndoCheckOut, TCheckDialogDef::Single, "FundoCheckOut", "Undo check out",
                         375, 262},
                        parent)
    {
    }
    void Init(const QString& objectType, const QString& objectName, const QString& user, TdmSourceCode& connection)
    {
        InitSingle(objectType, objectName, user, connection);
    }
};

class TFundoCheckOutMultiple : public TFcheckDialog
{
public:
    explicit TFundoCheckOutMultiple(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::UndoCheckOut, TCheckDialogDef::Multiple, "FundoCheckOutMultiple",
                         "Undo check out", 375, 262},
                        parent)
    {
    }
    // Keeps the names the user holds.
    void Init(const QString& objectType, const QString& user, const QStringList& names, TdmSourceCode& connection)
    {
        InitMultiple(objectType, user, names, connection);
    }
};

class TFundocheckOutAll : public TFcheckDialog
{
public:
    explicit TFundocheckOutAll(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::UndoCheckOut, TCheckDialogDef::All, "FundocheckOutAll", "Undo check out all",
                         396, 270},
                        parent)
    {
    }
    // names and types are parallel lists.
    void Init(const QString& user, const QStringList& names, const QStringList& types, TdmSourceCode& connection)
    {
        InitAll(user, names, types, connection);
    }
};
