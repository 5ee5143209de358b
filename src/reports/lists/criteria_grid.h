// The criteria grid of the client list reports: one condition a row on a
// column of LCLIENT, picked by its caption, with a comparison, a value, and
// brackets and And/Or between rows so that conditions group as the user
// means them: (A or B) and C.
//
//   grid->AddCriterion("LastName", "=", "O'Brien", "And", 1, 0);   // (A
//   grid->AddCriterion("Company", "Contains", "Mutual", "Or", 0, 1); // or B)
//   grid->AddCriterion("AgentName", "=", "Jones");                  // and C
//   QString where; QList<QPair<QString, QVariant>> params;
//   if (grid->BuildCondition("A.", where, params)) sql << "and (" + where + ")";
//
// Ctrl+C on a row opens the operator menu, Shift+F10 (or the right mouse
// button) the row menu: And, Or, brackets, insert, delete, clear. Column
// names come only from the fixed list; values reach SQL only as parameters.
#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

class QMenu;

class TCriteriaGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TCriteriaGrid(QWidget* parent = nullptr);

  enum TColumn { ccJoin = 0, ccOpen, ccField, ccOperator, ccValue, ccClose, ccCount };

  // The columns offered (LCLIENT names) and the caption each is shown by.
  static const QStringList& FieldNames();
  static QString FieldCaption(const QString& name);
  static const QStringList& Operators();

  // Adds a row; join ("And" or "Or") links it to the rows above; open and
  // close are the brackets before and after its condition.
  void AddCriterion(const QString& column, const QString& op, const QString& value,
                    const QString& join = QStringLiteral("And"), int open = 0, int close = 0);
  void InsertRow(int row);
  void DeleteRow(int row);
  void ClearRows();

  // The LCLIENT column, comparison, join and brackets of a row.
  QString RowField(int row) const;
  QString RowOperator(int row) const;
  QString RowJoin(int row) const;
  int RowOpen(int row) const;
  int RowClose(int row) const;
  void SetRowOperator(int row, const QString& op);
  void SetRowJoin(int row, const QString& join);
  void SetRowBrackets(int row, int open, int close);

  // The condition of all rows (empty without rows), columns prefixed with
  // `alias`, values as named parameters Crit0, Crit1, ... False, after a
  // message, when a value does not fit its column or the brackets do not
  // pair up.
  bool BuildCondition(const QString& alias, QString& where, QList<QPair<QString, QVariant>>& params) const;

  // The menus (shown without blocking, so that tests can choose in them).
  QMenu* OperatorMenu = nullptr;
  QMenu* RowMenu = nullptr;
  void PopupOperatorMenu();
  void PopupRowMenu(const QPoint& globalPos);

 signals:
  // Any change of the criteria.
  void criteriaChanged();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildMenus();
  void setBrackets(int row, int column, int count);
  int menuRow_ = -1;
};

inline constexpr const char* kBracketsDoNotMatch =
    "The brackets of the criteria do not pair up: every \"(\" needs a \")\" after it.";
