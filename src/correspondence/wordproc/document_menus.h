// The Edit, View, Insert, Format and Tools menus of the two document windows
// (the word processor and the Quick Write editor), and the style items at
// the top of their editor's pop-up menu. Every item runs a command of the
// document's notes panel; where the two windows differ in a caption or a
// key, the window's kind decides.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;
class TRichEditPanel;

enum class TDocumentWindow { WordProcessor, QuickWrite };

struct TDocumentMenus {
  QMenu* edit = nullptr;
  QMenu* view = nullptr;
  QMenu* insert = nullptr;
  QMenu* format = nullptr;
  QMenu* tools = nullptr;
};

// Adds the menus to the window's menu bar, after what it holds already.
TDocumentMenus AddDocumentMenus(TRichEditPanel& panel, QMenuBar* bar, QWidget* window, TDocumentWindow kind);
