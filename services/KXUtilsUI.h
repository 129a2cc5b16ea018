#pragma once

#include "platform/ColorRef.h" // LightenColor

#include <QSize>
#include <QString>

#include <cstdint>

class QWidget;

// Questions and reports for every window, shown through the prompts of platform/Prompts.h.
// An empty Title gives the helper's own title ("Question", "Error", "Info", "Warning").

// Yes/No (Yes/No/Cancel with WithCancel), Yes the default; the modal result MR_Yes, MR_No or
// MR_Cancel.
int AskQuestion(const QString &Instruction, const QString &Title = {}, const QString &Content = {},
                bool WithCancel = false);
void ShowErrorMsg(const QString &Instruction, const QString &Title = {}, const QString &Content = {});
void ShowInfoMsg(const QString &Instruction, const QString &Title = {}, const QString &Content = {});
void ShowWarningMsg(const QString &Instruction, const QString &Title = {}, const QString &Content = {});
// An edit field holding Text; true when confirmed with OK, Text then holds the edited text
// (unchanged otherwise).
bool InputTextQuery(const QString &Instruction, const QString &Content, QString &Text);
// A list of Items (lines separated by CR LF) with Query preselected; the 0-based index of the
// chosen item, or -1 when cancelled. Empty Items give -1 without asking.
int SelectFromList(const QString &Instruction, const QString &Content, const QString &Items,
                   const QString &Query);

// The hourglass cursor until EndWaitCursor. The pair does not nest: one saved cursor.
void BeginWaitCursor();
void EndWaitCursor();

// The placement of AForm in "Quandel.ini" under its object name: keys x, y, w, h, Maximized.
// Loading keeps the current values for missing keys, and all of them when the stored ones would
// not give a usable window.
void LoadFormBounds(QWidget *AForm);
// Whether AForm's geometry can be used: not smaller than ALeast nor than it can show, its title
// bar on a screen.
bool UsablePlacement(const QWidget &AForm, QSize ALeast = QSize(160, 120));
void SaveFormBounds(QWidget *AForm);
