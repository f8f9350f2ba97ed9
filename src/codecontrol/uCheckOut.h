#pragma once

// Check-out of one object (TFcheckOut) and of the objects selected in a list
// (TFcheckOutMultiple): the object becomes held by the user, with a history row of the
// description typed here.

#include "codecontrol/uCheckDialog.h"

class TFcheckOut : public TFcheckDialog
{
public:
    explicit TFcheckOut(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::CheckOut, TCheckDialogDef::Single, "FcheckOut", "Check Out", 396, 245}, parent)
    {
    }
    void Init(const QString& objectType, const QString& objectName, const QString& user, TdmSourceCode& connection)
    {
        InitSingle(objectType, objectName, user, connection);
    }
};

class TFcheckOutMultiple : public TFcheckDialog
{
public:
    explicit TFcheckOutMultiple(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::CheckOut, TCheckDialogDef::Multiple, "FcheckOutMultiple", "Check Out", 396,
                         245},
                        parent)
    {
    }
    // Keeps the names that are free.
    void Init(const QString& objectType, const QString& user, const QStringList& names, TdmSourceCode& connection)
    {
        InitMultiple(objectType, user, names, connection);
    }
};
