// Field rules of a person's row (CLIENT or DEPEND) shared by the client
// window and the dependent editor: the formats and checks of typed values,
// the greeting of a new row, the preferred phone and its label, the picked
// reference-list items and the age; and the boxes both windows show alike.
#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QWidget;
class TDataSet;
class TDataSource;
class TDBLookupComboBox;

// The columns PreferredPhoneName may name, in the order of its choice list.
const QStringList& PreferredPhoneNames();
// The suggestions of the best-call-time box.
const QStringList& BestCallTimeItems();
// The customer-number box takes at most 10 characters, fewer than the
// column holds.
void LimitCustomerNumber(QLineEdit* box);

// Smoker status (StateCode) texts and their stored values.
const QStringList& SmokerTexts();
const QStringList& SmokerValues();

// Edit masks and display formats of an open person table, and the checks
// that refuse a typed value not filling its pattern (phones, ZIP codes,
// social security number, tax id) with a clear message.
void SetContactFieldFormats(TDataSet& row);
// The social security number's mask and check alone (a family member's row,
// whose other columns have no rules of their own).
void SetSocialSecurityFormat(TDataSet& row);

// Leaving the first-name box while a new row is inserted: the first name is
// also the greeting.
void CopyFirstNameToGreeting(TDataSet& row);

// PreferredPhone := the number of the column PreferredPhoneName names (at
// most its first 10 characters); "Home" first when the name is empty and
// defaultHome is set; empty when the name is no phone column.
void CopyPreferredPhone(TDataSet& row, bool defaultHome = false);

// The preferred phone's label: "ext." in black with the extension box shown
// when the preferred phone is the office, otherwise the phone's name in blue
// with the extension hidden.
void ShowPreferredPhoneLabel(QLabel* label, QWidget* extension, const QString& phoneName);

// A reference-list item chosen with a picker button (tag 1 company, 3 agent,
// 9 tags) written into the row, which is put into edit first when browsing:
// a tag is appended after a comma unless the row has none yet.
void ApplyPickedItem(TDataSet& row, int tag, const QString& item);

// Calc_aged: the age in years from DOB to today (0 without a birth date).
double ContactAge(const TDataSet& row);

// Keeps what is typed into a box in upper case (tags).
void KeepUpperCase(QLineEdit* box);
// ... and in lower case (folder boxes).
void KeepLowerCase(QLineEdit* box);

// The preferred telephone (read-only: always the copy of the number
// PreferredPhoneName names) with the office extension beside it
// ("DBPreferredPhone", "DBOfficeExtGeneral").
QWidget* MakePreferredPhoneBox(QWidget* parent, TDataSource* row);

// The agent choice over the agents' list (COMAGENT), "<unassigned>" when the
// row names none ("DBAgentName").
TDBLookupComboBox* MakeAgentCombo(QWidget* parent, TDataSource* agents, TDataSource* row);
