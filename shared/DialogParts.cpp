/*
 * Helpers that create a dialog's widgets with object names, parented to the given widget so they
 * are deleted with it, and place them in twips converted to pixels. Captions tie a label to its
 * box for the mnemonic and the accessible name. okCancel creates the two buttons and wires only
 * Cancel; buttonRow and tabOrder then arrange widgets that already exist.
 */
#include "shared/DialogParts.h"

#include "platform/Twips.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace DialogParts {

void place(QWidget* widget, int left, int top, int width, int height)
{
    // Each of the four measures is converted on its own, so rounding applies to the width and
    // height, not to the right and bottom edges.
    widget->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                        Twips::toPixels(height));
}

QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    // With auto-default off, a button that gets focus by Tab does not take Enter; only the one
    // marked with setDefault answers it.
    result->setAutoDefault(false);
    return result;
}

QLineEdit* textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QLabel* caption)
{
    QLineEdit* box = textBox(parent, name);
    // The caption's text is trimmed, so spaces around it stay out of the accessible name.
    box->setAccessibleName(caption->text().trimmed());
    return box;
}

void maskAsPassword(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text, QLineEdit* box)
{
    QLabel* result = label(parent, name, text);
    // The buddy makes the label's mnemonic move focus to the box.
    result->setBuddy(box);
    box->setAccessibleName(text);
    return result;
}

void okCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = button(dialog, QStringLiteral("OKButton"), QStringLiteral("ตกลง"));
    ok->setDefault(true);
    cancel = button(dialog, QStringLiteral("CancelButton"), QStringLiteral("ยกเลิก"));
    // OK is left unconnected; the caller decides what accepting means.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    // The layout has no parent; it belongs to whatever layout or widget the caller installs it in.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void tabOrder(std::initializer_list<QWidget*> chain)
{
    QWidget* previous = nullptr;
    for (QWidget* next : chain) {
        // Consecutive widgets are paired: for {a, b, c} the order becomes a to b, then b to c; one
        // widget or none sets nothing.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

} // namespace DialogParts
