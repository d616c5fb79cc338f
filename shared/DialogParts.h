#pragma once

#include "platform/WindowEvent.h"

#include <QAbstractButton>
#include <QString>
#include <initializer_list>

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces both programs' windows are built from.
namespace DialogParts {
// Places a control at the window's design values in twips, relative to its container.
void place(QWidget* widget, int left, int top, int width, int height);
QLabel* label(QWidget* parent, const QString& name, const QString& text);
// A button that Return in a text box does not press.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption);
QLineEdit* textBox(QWidget* parent, const QString& name);
// A text box named for the caption beside it, for readers of the screen.
QLineEdit* textBox(QWidget* parent, const QString& name, const QLabel* caption);
// Hides what is typed in a box behind "*" rather than the style's bullet.
void maskAsPassword(QLineEdit* box);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption);
// A caption label for a text box; the box takes the caption as its accessible name.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, QLineEdit* box);
// The dialogs' "ตกลง" (default) and "ยกเลิก" buttons, named OKButton and CancelButton; Cancel rejects.
void okCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
// The two buttons at the right of a row.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel);
// The order Tab moves the focus in, first to last.
void tabOrder(std::initializer_list<QWidget*> chain);

// A click (or, for a check box, any change of its tick, from code too) runs action as a window event:
// an error that reaches it ends the program through fatal's report.
template <typename Action> void onClick(QAbstractButton* button, IFatalError& fatal, Action action)
{
    const bool checkable = button->isCheckable();
    QObject::connect(button, checkable ? &QAbstractButton::toggled : &QAbstractButton::clicked, button,
                     [&fatal, action] { runWindowEvent(fatal, action); });
}
} // namespace DialogParts
